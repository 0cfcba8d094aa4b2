#include "uninstaller/RegistryCleanup.h"

#include "common/routines_API.h"

namespace bw {

namespace {

std::wstring KeyPath(const std::string& key) {
    std::wstring path = Widen(key);
    while (!path.empty() && path.front() == L'\\')
        path.erase(0, 1);
    while (!path.empty() && path.back() == L'\\')
        path.pop_back();
    return path;
}

// Keys that hold what many programs share: emptied or not, they stay.
bool IsWellKnownKey(const std::wstring& path) {
    if (path.find(L'\\') == std::wstring::npos)
        return true;
    static const wchar_t* const keys[] = {
        L"Software\\Microsoft",
        L"Software\\Microsoft\\Windows",
        L"Software\\Microsoft\\Windows\\CurrentVersion",
        L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths",
        L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer",
        L"Software\\Microsoft\\Windows\\CurrentVersion\\Run",
        L"Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce",
        L"Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs",
        L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
        L"Software\\Microsoft\\Windows\\Help",
        L"Software\\Microsoft\\Windows NT",
        L"Software\\Microsoft\\Windows NT\\CurrentVersion",
        L"Software\\Classes",
        L"Software\\Classes\\CLSID",
        L"Software\\Policies",
        L"Software\\Wow6432Node",
        L"System\\CurrentControlSet",
        L"System\\CurrentControlSet\\Control",
        L"System\\CurrentControlSet\\Services",
    };
    for (const wchar_t* key : keys)
        if (CompareStringOrdinal(path.c_str(), -1, key, -1, TRUE) == CSTR_EQUAL)
            return true;
    return false;
}

class TOpenKey {
public:
    TOpenKey(HKEY root, const std::wstring& path, REGSAM access) {
        if (RegOpenKeyExW(root, path.c_str(), 0, access, &FKey) != ERROR_SUCCESS)
            FKey = nullptr;
    }
    ~TOpenKey() {
        if (FKey)
            RegCloseKey(FKey);
    }
    TOpenKey(const TOpenKey&) = delete;
    TOpenKey& operator=(const TOpenKey&) = delete;
    HKEY Get() const { return FKey; }

private:
    HKEY FKey = nullptr;
};

} // namespace

std::vector<std::string> ValueNames(HKEY root, const std::string& key) {
    std::vector<std::string> names;
    const TOpenKey open(root, KeyPath(key), KEY_QUERY_VALUE);
    if (!open.Get())
        return names;
    wchar_t name[16384];
    for (DWORD i = 0;; ++i) {
        DWORD length = 16384;
        if (RegEnumValueW(open.Get(), i, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        names.push_back(Narrow(std::wstring(name, length)));
    }
    return names;
}

LONG DeleteRegValue(HKEY root, const std::string& key, const std::string& name) {
    const std::wstring path = KeyPath(key);
    HKEY open = nullptr;
    LONG rc = RegOpenKeyExW(root, path.c_str(), 0, KEY_SET_VALUE, &open);
    if (rc == ERROR_SUCCESS) {
        rc = RegDeleteValueW(open, Widen(name).c_str());
        RegCloseKey(open);
    }
    return rc == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : rc;
}

void DeleteEmptyKeys(HKEY root, const std::string& key) {
    for (std::wstring path = KeyPath(key); !path.empty() && !IsWellKnownKey(path);) {
        DWORD subkeys = 1, values = 1;
        {
            const TOpenKey open(root, path, KEY_QUERY_VALUE);
            if (!open.Get() ||
                RegQueryInfoKeyW(open.Get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr,
                                 &values, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                return;
        }
        if (subkeys != 0 || values != 0 || RegDeleteKeyW(root, path.c_str()) != ERROR_SUCCESS)
            return;
        path.erase(path.rfind(L'\\'));
    }
}

} // namespace bw

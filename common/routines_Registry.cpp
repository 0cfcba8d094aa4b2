#include "common/routines_Registry.h"

#include "common/exceptions_Brackwen.h"
#include "common/routines_API.h"

namespace bw {

const rtl::TEnumInfo& EnumInfo(TRootKeys) {
    static const rtl::TEnumInfo info{"TRootKeys",
                                     {"hkClassesRoot", "hkCurrentConfig", "hkCurrentUser",
                                      "hkDynData", "hkLocalMachine", "hkUsers"}};
    return info;
}

namespace {

const HKEY kRootKeys[] = {HKEY_CLASSES_ROOT, HKEY_CURRENT_CONFIG, HKEY_CURRENT_USER,
                          HKEY_DYN_DATA,     HKEY_LOCAL_MACHINE,  HKEY_USERS};

// Every key in the 32-bit view (a no-op for the 32-bit build).
constexpr REGSAM kView = KEY_WOW64_32KEY;

// Windows wants key paths without a leading backslash.
std::wstring KeyPath(const std::string& key) {
    return Widen(!key.empty() && key.front() == '\\' ? std::string_view(key).substr(1)
                                                     : std::string_view(key));
}

} // namespace

// ---- TRegistry

void TRegistry::SetRootKey(HKEY root) {
    CloseKey();
    FRootKey = root;
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
    HKEY opened = nullptr;
    const std::wstring path = KeyPath(key);
    const REGSAM access = KEY_READ | KEY_WRITE | kView;
    const LONG rc = canCreate ? RegCreateKeyExW(FRootKey, path.c_str(), 0, nullptr, 0, access,
                                                nullptr, &opened, nullptr)
                              : RegOpenKeyExW(FRootKey, path.c_str(), 0, access, &opened);
    if (rc != ERROR_SUCCESS)
        return false;
    CloseKey();
    FCurrentKey = opened;
    return true;
}

bool TRegistry::OpenKeyReadOnly(const std::string& key) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(FRootKey, KeyPath(key).c_str(), 0, KEY_READ | kView, &opened) !=
        ERROR_SUCCESS)
        return false;
    CloseKey();
    FCurrentKey = opened;
    return true;
}

void TRegistry::CloseKey() {
    if (FCurrentKey)
        RegCloseKey(FCurrentKey);
    FCurrentKey = nullptr;
}

bool TRegistry::KeyExists(const std::string& key) const {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(FCurrentKey ? FCurrentKey : FRootKey, KeyPath(key).c_str(), 0,
                      KEY_READ | kView, &opened) != ERROR_SUCCESS)
        return false;
    RegCloseKey(opened);
    return true;
}

bool TRegistry::ValueExists(const std::string& name) const {
    return FCurrentKey && RegQueryValueExW(FCurrentKey, Widen(name).c_str(), nullptr, nullptr,
                                           nullptr, nullptr) == ERROR_SUCCESS;
}

bool TRegistry::ReadString(const std::string& name, std::string& value) const {
    if (!FCurrentKey)
        return false;
    const std::wstring wname = Widen(name);
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(FCurrentKey, wname.c_str(), nullptr, &type, nullptr, &size) !=
            ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return false;
    std::wstring data(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(data.size() * sizeof(wchar_t));
    if (RegQueryValueExW(FCurrentKey, wname.c_str(), nullptr, &type,
                         reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS)
        return false;
    data.resize(size / sizeof(wchar_t));
    // The stored terminator (if any) is not part of the value.
    while (!data.empty() && data.back() == L'\0')
        data.pop_back();
    value = Narrow(data);
    return true;
}

bool TRegistry::ReadInteger(const std::string& name, int& value) const {
    if (!FCurrentKey)
        return false;
    DWORD type = 0, data = 0, size = sizeof(data);
    if (RegQueryValueExW(FCurrentKey, Widen(name).c_str(), nullptr, &type,
                         reinterpret_cast<BYTE*>(&data), &size) != ERROR_SUCCESS ||
        type != REG_DWORD)
        return false;
    value = static_cast<int>(data);
    return true;
}

bool TRegistry::WriteString(const std::string& name, const std::string& value) {
    if (!FCurrentKey)
        return false;
    const std::wstring data = Widen(value);
    return RegSetValueExW(FCurrentKey, Widen(name).c_str(), 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(data.c_str()),
                          static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool TRegistry::WriteInteger(const std::string& name, int value) {
    if (!FCurrentKey)
        return false;
    const DWORD data = static_cast<DWORD>(value);
    return RegSetValueExW(FCurrentKey, Widen(name).c_str(), 0, REG_DWORD,
                          reinterpret_cast<const BYTE*>(&data), sizeof(data)) == ERROR_SUCCESS;
}

bool TRegistry::ReadBinary(const std::string& name, void* buffer, DWORD size) const {
    DWORD type = 0, read = size;
    return FCurrentKey &&
           RegQueryValueExW(FCurrentKey, Widen(name).c_str(), nullptr, &type,
                            static_cast<BYTE*>(buffer), &read) == ERROR_SUCCESS &&
           type == REG_BINARY && read == size;
}

bool TRegistry::WriteBinary(const std::string& name, const void* data, DWORD size) {
    return FCurrentKey && RegSetValueExW(FCurrentKey, Widen(name).c_str(), 0, REG_BINARY,
                                         static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
}

void TRegistry::FlushKey() {
    if (FCurrentKey)
        RegFlushKey(FCurrentKey);
}

std::vector<std::string> TRegistry::GetKeyNames() const {
    std::vector<std::string> names;
    wchar_t name[256];
    for (DWORD i = 0; FCurrentKey; ++i) {
        DWORD length = 256;
        if (RegEnumKeyExW(FCurrentKey, i, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        names.push_back(Narrow(std::wstring_view(name, length)));
    }
    return names;
}

bool TRegistry::DeleteKey(const std::string& key) {
    return RegDeleteKeyExW(FCurrentKey ? FCurrentKey : FRootKey, KeyPath(key).c_str(), kView, 0) ==
           ERROR_SUCCESS;
}

// ---- Helpers

void RootKeyToHKEY(TRegistry& registry, TRootKeys root) {
    const auto index = static_cast<std::size_t>(root);
    if (index < std::size(kRootKeys))
        registry.SetRootKey(kRootKeys[index]);
}

TRootKeys HKEYToRootKey(HKEY key, TRootKeys defaultRoot) {
    for (std::size_t i = 0; i < std::size(kRootKeys); ++i)
        if (kRootKeys[i] == key)
            return static_cast<TRootKeys>(i);
    return defaultRoot;
}

void WriteRegString(TRootKeys root, const std::string& key, const std::string& ident,
                    const std::string& value) {
    TRegistry registry;
    RootKeyToHKEY(registry, root);
    if (!registry.OpenKey(key, true) || !registry.WriteString(ident, value))
        throw EIRCannotWriteValue(rtl::Format(
            "Cannot install into registry. Key: %s Ident: %s Value %s", key, ident, value));
}

void WriteRegInteger(TRootKeys root, const std::string& key, const std::string& ident, int value) {
    TRegistry registry;
    RootKeyToHKEY(registry, root);
    if (!registry.OpenKey(key, true) || !registry.WriteInteger(ident, value))
        throw EIRCannotWriteValue(key);
}

std::string ReadRegString(TRootKeys root, const std::string& key, const std::string& ident,
                          const std::string& defaultValue) {
    TRegistry registry;
    RootKeyToHKEY(registry, root);
    std::string value;
    if (registry.OpenKeyReadOnly(key) && registry.ReadString(ident, value))
        return value;
    return defaultValue;
}

int ReadRegInteger(TRootKeys root, const std::string& key, const std::string& ident,
                   int defaultValue) {
    TRegistry registry;
    RootKeyToHKEY(registry, root);
    int value = 0;
    if (registry.OpenKeyReadOnly(key) && registry.ReadInteger(ident, value))
        return value;
    return defaultValue;
}

namespace {

void DeleteTree(TRegistry& registry, const std::string& key) {
    std::vector<std::string> subkeys;
    if (registry.OpenKeyReadOnly(key))
        subkeys = registry.GetKeyNames();
    registry.CloseKey();
    for (const std::string& subkey : subkeys)
        DeleteTree(registry, key + "\\" + subkey);
    registry.DeleteKey(key);
}

} // namespace

void DeleteRegKeyTree(TRootKeys root, const std::string& key) {
    TRegistry registry;
    RootKeyToHKEY(registry, root);
    DeleteTree(registry, key);
}

bool AddRunOnceValue(const std::string& name, const std::string& command, bool findFreeName) {
    TRegistry registry;
    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    if (!registry.OpenKey("\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce", true))
        return false;
    std::string valueName = name;
    for (int n = 1; findFreeName && registry.ValueExists(valueName); ++n)
        valueName = name + std::to_string(n);
    if (!registry.WriteString(valueName, command))
        return false;
    // The command must be on disk before a restart that may follow at once.
    registry.FlushKey();
    return true;
}

} // namespace bw

#include "common/routines_API.h"

#include "common/exceptions_Brackwen.h"

#include <windows.h>

extern "C" IMAGE_DOS_HEADER __ImageBase; // the module this code is linked into

namespace bw {

std::wstring Widen(std::string_view utf8) {
    if (utf8.empty())
        return {};
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

std::string Narrow(std::wstring_view utf16) {
    if (utf16.empty())
        return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), out.data(), n,
                        nullptr, nullptr);
    return out;
}

TWindowsVersion GetWindowsVersion() {
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof(info);
    if (!GetVersionExW(&info))
        throw EAPIRoutines("Could not get information about the current version of Windows");
    const std::string version =
        std::to_string(info.dwMajorVersion) + "." + std::to_string(info.dwMinorVersion);
    switch (info.dwPlatformId) {
    case VER_PLATFORM_WIN32s:
        return TWindowsVersion::wvWin32s;
    case VER_PLATFORM_WIN32_WINDOWS:
        return TWindowsVersion::wvWin95;
    case VER_PLATFORM_WIN32_NT:
        return version.find("3.5") != std::string::npos ? TWindowsVersion::wvWinNT35
                                                        : TWindowsVersion::wvWinNT;
    default:
        return TWindowsVersion::wvUnknown;
    }
}

std::string CreateTempBatchName(bool keepFile) {
    wchar_t dir[261];
    wchar_t name[MAX_PATH];
    const DWORD n = GetTempPathW(261, dir);
    if (n == 0 || n >= 261 || GetTempFileNameW(dir, L"bat", 0, name) == 0 || name[0] == L'\0')
        throw EAPIRoutines("Cannot create a temporary file");
    if (!keepFile)
        DeleteFileW(name);
    return Narrow(name);
}

std::string GetSystemDir() {
    wchar_t dir[261];
    const UINT n = GetSystemDirectoryW(dir, 261);
    if (n == 0 || n >= 261)
        throw EAPIRoutines("Could not retrieve the system directroy from windows");
    return Narrow(std::wstring_view(dir, n));
}

std::string GetWindowsDir() {
    wchar_t dir[261];
    const UINT n = GetWindowsDirectoryW(dir, 261);
    if (n == 0 || n >= 261)
        throw EAPIRoutines("Could not retrieve the windows directory from windows");
    return Narrow(std::wstring_view(dir, n));
}

std::string GetShortPath(const std::string& path) {
    wchar_t shortPath[401];
    const DWORD n = GetShortPathNameW(Widen(path).c_str(), shortPath, 401);
    // A path that does not exist, or one longer than the buffer, has no short form to give.
    if (n == 0 || n >= 401)
        return path;
    return Narrow(std::wstring_view(shortPath, n));
}

std::string ThisModuleFileName() {
    std::wstring file(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(reinterpret_cast<HMODULE>(&__ImageBase), file.data(),
                                           static_cast<DWORD>(file.size()));
        if (n < file.size()) {
            file.resize(n);
            return Narrow(file);
        }
        file.resize(file.size() * 2);
    }
}

void WriteToStandardError(const std::string& text) {
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    const std::string line = text + "\n";
    DWORD written = 0;
    if (error && error != INVALID_HANDLE_VALUE)
        WriteFile(error, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

void ReportFailure(const std::string& title, const std::string& text) {
    WriteToStandardError(title + ": " + text);
    MessageBoxW(nullptr, Widen(text).c_str(), Widen(title).c_str(),
                MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

std::optional<std::string> ReadTextResource(HMODULE module, const wchar_t* name) {
    HRSRC info = FindResourceW(module, name, MAKEINTRESOURCEW(10) /* RT_RCDATA */);
    if (!info)
        return std::nullopt;
    HGLOBAL data = LoadResource(module, info);
    const void* bytes = data ? LockResource(data) : nullptr;
    if (!bytes)
        return std::nullopt;
    return std::string(static_cast<const char*>(bytes), SizeofResource(module, info));
}

} // namespace bw

#include "uninstaller/FileRemoval.h"

#include "common/routines_API.h"
#include "common/routines_Strings.h"

#include <algorithm>
#include <cctype>

#include <windows.h>

#include <shlobj.h>

namespace bw {

namespace {

std::wstring FullLongPath(const std::string& path) {
    const std::wstring wide = Widen(path);
    wchar_t full[MAX_PATH * 4];
    const DWORD n = GetFullPathNameW(wide.c_str(), MAX_PATH * 4, full, nullptr);
    std::wstring result = n == 0 || n >= MAX_PATH * 4 ? wide : std::wstring(full, n);
    wchar_t longer[MAX_PATH * 4];
    const DWORD m = GetLongPathNameW(result.c_str(), longer, MAX_PATH * 4);
    if (m != 0 && m < MAX_PATH * 4)
        result.assign(longer, m);
    while (result.size() > 3 && result.back() == L'\\')
        result.pop_back();
    return result;
}

bool IsAncestor(const std::string& ancestor, const std::string& path) {
    const std::string parent = ParentDirectory(path);
    if (parent.empty() || parent.size() >= path.size())
        return false;
    return SamePath(ancestor, parent) || IsAncestor(ancestor, parent);
}

} // namespace

bool SamePath(const std::string& a, const std::string& b) {
    const std::wstring x = FullLongPath(a), y = FullLongPath(b);
    return CompareStringOrdinal(x.c_str(), static_cast<int>(x.size()), y.c_str(),
                                static_cast<int>(y.size()), TRUE) == CSTR_EQUAL;
}

std::string ParentDirectory(const std::string& path) {
    const std::string dir = ExtractFilePath(ExcludeTrailingBackslash(path));
    return dir.size() <= 3 ? dir : ExcludeTrailingBackslash(dir);
}

std::string SystemMessage(unsigned long code) {
    wchar_t* text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                       FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = text ? text : L"";
    LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                                message.back() == L' ' || message.back() == L'.'))
        message.pop_back();
    return message.empty() ? "error " + std::to_string(code) : Narrow(message);
}

std::string RefusedEntry(const std::string& path) {
    if (std::any_of(path.begin(), path.end(),
                    [](char c) { return static_cast<unsigned char>(c) < ' '; }))
        return "it holds control characters";
    if (path.find_first_of("*?") != std::string::npos)
        return "it holds a wildcard";
    if (path.find('/') != std::string::npos || path.find('"') != std::string::npos)
        return "it is not a normalised path";
    const bool drive = path.size() > 3 && std::isalpha(static_cast<unsigned char>(path[0])) &&
                       path[1] == ':' && path[2] == '\\';
    const bool share =
        path.size() > 2 && path.compare(0, 2, "\\\\") == 0 && path[2] != '?' && path[2] != '.';
    if (!drive && !share)
        return "it is not an absolute path";
    // The segments after the root: none empty, none "." or "..".
    std::size_t start = drive ? 3 : 2;
    for (;;) {
        const std::size_t end = path.find('\\', start);
        const std::string segment = path.substr(start, end - start);
        if (segment.empty() || segment == "." || segment == "..")
            return "it is not a normalised path";
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    const DWORD attributes = GetFileAttributesW(Widen(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return IsProtectedDirectory(path) ? "it is a folder of Windows or of the shell"
                                          : "it is a folder, not a file";
    return {};
}

TRemoveResult RemoveFile(const std::string& path, std::string& error) {
    const std::wstring wide = Widen(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return TRemoveResult::rrMissing;
    if (attributes & FILE_ATTRIBUTE_READONLY)
        SetFileAttributesW(wide.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    if (DeleteFileW(wide.c_str()))
        return TRemoveResult::rrRemoved;
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
        return TRemoveResult::rrMissing;
    // In use: a program holds it open, or it is a running program's image.
    if ((code == ERROR_SHARING_VIOLATION || code == ERROR_ACCESS_DENIED ||
         code == ERROR_LOCK_VIOLATION) &&
        MoveFileExW(wide.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT))
        return TRemoveResult::rrAtRestart;
    error = SystemMessage(code);
    return TRemoveResult::rrFailed;
}

bool IsProtectedDirectory(const std::string& dir) {
    if (ExcludeTrailingBackslash(dir).size() <= 2 || ExtractFileName(dir).empty())
        return true;
    static const int folders[] = {CSIDL_WINDOWS,
                                  CSIDL_SYSTEM,
                                  CSIDL_SYSTEMX86,
                                  CSIDL_PROGRAM_FILES,
                                  CSIDL_PROGRAM_FILESX86,
                                  CSIDL_PROGRAM_FILES_COMMON,
                                  CSIDL_PROGRAM_FILES_COMMONX86,
                                  CSIDL_PROGRAMS,
                                  CSIDL_COMMON_PROGRAMS,
                                  CSIDL_STARTMENU,
                                  CSIDL_COMMON_STARTMENU,
                                  CSIDL_STARTUP,
                                  CSIDL_COMMON_STARTUP,
                                  CSIDL_DESKTOPDIRECTORY,
                                  CSIDL_COMMON_DESKTOPDIRECTORY,
                                  CSIDL_APPDATA,
                                  CSIDL_LOCAL_APPDATA,
                                  CSIDL_COMMON_APPDATA,
                                  CSIDL_PERSONAL,
                                  CSIDL_COMMON_DOCUMENTS,
                                  CSIDL_PROFILE,
                                  CSIDL_FONTS,
                                  CSIDL_SENDTO,
                                  CSIDL_TEMPLATES,
                                  CSIDL_FAVORITES,
                                  CSIDL_MYMUSIC,
                                  CSIDL_MYPICTURES,
                                  CSIDL_MYVIDEO,
                                  CSIDL_COMMON_TEMPLATES,
                                  CSIDL_ADMINTOOLS,
                                  CSIDL_COMMON_ADMINTOOLS};
    for (const int folder : folders) {
        wchar_t path[MAX_PATH];
        if (SHGetFolderPathW(nullptr, folder, nullptr, SHGFP_TYPE_CURRENT, path) == S_OK &&
            SamePath(Narrow(path), dir))
            return true;
    }
    wchar_t temp[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    return n != 0 && n <= MAX_PATH && SamePath(Narrow(temp), dir);
}

void RemoveEmptyDirectories(const std::vector<std::string>& dirs,
                            const std::vector<std::string>& filesAtRestart) {
    // The folders between two listed ones were made by the installation too.
    std::vector<std::string> all;
    const auto add = [&all](const std::string& dir) {
        if (std::none_of(all.begin(), all.end(),
                         [&](const std::string& known) { return SamePath(known, dir); }))
            all.push_back(dir);
    };
    const auto underListed = [&dirs](const std::string& d) {
        return std::any_of(dirs.begin(), dirs.end(), [&](const std::string& listed) {
            return SamePath(listed, d) || IsAncestor(listed, d);
        });
    };
    for (const std::string& dir : dirs)
        for (std::string d = dir; !d.empty() && underListed(d);) {
            add(d);
            const std::string parent = ParentDirectory(d);
            if (parent.size() >= d.size())
                break;
            d = parent;
        }
    std::sort(all.begin(), all.end(), [](const std::string& a, const std::string& b) {
        return std::count(a.begin(), a.end(), '\\') > std::count(b.begin(), b.end(), '\\');
    });
    for (const std::string& dir : all) {
        if (IsProtectedDirectory(dir))
            continue;
        const std::wstring wide = Widen(dir);
        if (RemoveDirectoryW(wide.c_str()))
            continue;
        if (std::any_of(filesAtRestart.begin(), filesAtRestart.end(),
                        [&](const std::string& file) { return IsAncestor(dir, file); }))
            MoveFileExW(wide.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    }
}

} // namespace bw

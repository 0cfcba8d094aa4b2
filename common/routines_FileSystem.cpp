#include "common/routines_FileSystem.h"

#include "common/routines_API.h"
#include "common/routines_Strings.h"
#include "rtl/SysUtils.h"

#include <windows.h>

namespace bw {

bool DirectoryExists(const std::string& dir) {
    const DWORD attributes = GetFileAttributesW(Widen(dir).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool FileExists(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(Widen(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

void ForceDirectories(const std::string& dir) {
    if (dir.empty())
        throw rtl::Exception("Unable to create directory");
    const std::string target = ExcludeTrailingBackslash(dir);
    // "C:" and shorter are drives, not directories to make.
    if (target.size() < 3 || DirectoryExists(target))
        return;
    const std::string parent = ExtractFilePath(target);
    if (!parent.empty() && parent != target)
        ForceDirectories(parent);
    CreateDirectoryW(Widen(target).c_str(), nullptr);
}

std::string GetCurrentDir() {
    const DWORD n = GetCurrentDirectoryW(0, nullptr);
    std::wstring dir(n, L'\0');
    const DWORD written = GetCurrentDirectoryW(n, dir.data());
    dir.resize(written < n ? written : 0);
    return Narrow(dir);
}

} // namespace bw

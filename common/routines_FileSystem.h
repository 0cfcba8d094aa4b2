// File system helpers over the wide Windows API; paths are UTF-8.
#pragma once

#include <string>

namespace bw {

// True when Dir exists and is a directory.
bool DirectoryExists(const std::string& dir);
// True when Path exists and is not a directory.
bool FileExists(const std::string& path);

// Creates Dir and every missing parent. An empty Dir fails with "Unable to create directory"; a
// directory that Windows refuses is left to the file operation that follows to report.
void ForceDirectories(const std::string& dir);

// The process's current directory.
std::string GetCurrentDir();

} // namespace bw

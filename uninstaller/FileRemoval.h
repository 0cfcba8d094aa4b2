// Removing files and folders without losing anything the product did not install: a file in use
// is left to the next restart, a folder goes only when it is empty and is never one of Windows'
// own or the shell's folders.
#pragma once
#include <string>
#include <vector>

namespace bw {

// Whether two paths name the same file: compared as full long paths, without regard to case.
bool SamePath(const std::string& a, const std::string& b);

// The directory part of Path without its trailing backslash.
std::string ParentDirectory(const std::string& path);

// Why a file entry of the uninstall log must not be removed, or empty when it may: only an
// absolute, normalised path of a file ("C:\dir\file" or "\\server\share\file") is removed; a
// relative path, one with "." or ".." segments, a wildcard, a device path, or a folder (Windows'
// own above all) is left alone.
std::string RefusedEntry(const std::string& path);

enum class TRemoveResult { rrRemoved, rrMissing, rrAtRestart, rrFailed };

// Deletes the file Path (read-only or not); a file in use is scheduled for deletion at the next
// restart. On rrFailed, Error holds the system's reason.
TRemoveResult RemoveFile(const std::string& path, std::string& error);

// The system's text for the error code Code.
std::string SystemMessage(unsigned long code);

// True for a drive root, Windows' own folders and the shell's folders (Start menu, Programs,
// desktop, program files, profile, temporary folder...), which are never removed.
bool IsProtectedDirectory(const std::string& dir);

// Removes the folders of Dirs, and the folders between two of them, deepest first, each only
// when it is empty and not protected. A folder that still holds a file left to the restart is
// scheduled for removal at the restart too (Windows then removes it only when it is empty).
void RemoveEmptyDirectories(const std::vector<std::string>& dirs,
                            const std::vector<std::string>& filesAtRestart);

} // namespace bw

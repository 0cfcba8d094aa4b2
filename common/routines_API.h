// Windows helpers: the version of Windows, the system and Windows directories, temporary batch
// file names, short path names, the running module, and the UTF-8/UTF-16 conversion at the
// Windows boundary. Each failure raises EAPIRoutines with a message that says what failed.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <windows.h>

namespace bw {

// UTF-8 inside the program, UTF-16 at the Windows boundary.
std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

enum class TWindowsVersion { wvWin32s, wvWin95, wvWinNT, wvWinNT35, wvUnknown };

// By the platform of GetVersionEx: the Windows 95 family, Windows NT, or Windows NT 3.5x.
TWindowsVersion GetWindowsVersion();

// A new, empty file with a unique name ("bat" prefix) in the temporary directory; its path.
// Unless KeepFile is set the file is deleted again and only the name is returned.
std::string CreateTempBatchName(bool keepFile);

std::string GetSystemDir();
std::string GetWindowsDir();
// The short (8.3) form of Path; Path itself when Windows has none for it.
std::string GetShortPath(const std::string& path);

// The bytes of the RCDATA resource Name of Module; none when it has no such resource.
std::optional<std::string> ReadTextResource(HMODULE module, const wchar_t* name);

// The file of the module that holds this code: the program, or the library when it is one.
std::string ThisModuleFileName();

// Text as one line on the standard error, where one is connected (a window program started from
// a console or a script).
void WriteToStandardError(const std::string& text);
// Tells the user of a window program that it fails: Text as a line on the standard error (where
// one is connected), then in a message box titled Title. Without a display the box cannot be
// shown, and the line is all there is.
void ReportFailure(const std::string& title, const std::string& text);

} // namespace bw

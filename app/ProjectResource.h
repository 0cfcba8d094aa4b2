// Where a setup program carries its project: two RCDATA resources, "PROJECT" with the project
// text (UTF-8, as the project writer writes it) and "TITLE" with the application title (UTF-8).
// The author tool writes them into a copy of the setup program; the program reads its own.
#pragma once

#include <optional>
#include <string>
#include <windows.h>

namespace app {

extern const wchar_t kProjectResource[];
extern const wchar_t kTitleResource[];

// Writes the project text and title into the executable at ExePath (which must not be running).
// Throws rtl::Exception naming the file when Windows refuses.
void WriteProjectResources(const std::string& exePath, const std::string& projectText,
                           const std::string& title);

} // namespace app

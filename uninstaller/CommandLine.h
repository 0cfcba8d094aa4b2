// The uninstaller's command line. A user, a shortcut or "UninstallString" starts it as
//   uninstall.exe Product Name          (the product name unquoted, spaces allowed)
//   uninstall.exe /S Product Name       (quiet: no question, no window; "/S" may also come last)
// and it restarts itself from a temporary copy as
//   copy.exe /CLEANUP:<process handle> "<original uninstall.exe>"
// to remove its original file once the first process has ended.
#pragma once
#include <cstdint>
#include <string>

namespace bw {

struct TCommandLine {
    std::string ProductName; // empty when none was given
    bool Quiet = false;
    // Clean-up run: the inherited handle of the process to wait for, and the file to remove.
    bool Cleanup = false;
    std::uintptr_t WaitHandle = 0;
    std::string OriginalPath;
};

// Reads CommandLine as GetCommandLine gives it. The program's own path may stand unquoted with
// spaces in it ("UninstallString" is written so): it ends where the text names ModulePath.
TCommandLine ParseCommandLine(const std::wstring& commandLine, const std::wstring& modulePath);

// The program named at the start of Command, a command line such as "UninstallString" holds
// ("C:\Program Files\Café\uninstall.exe Café" or with the path in double quotes), when the
// rest of it is Arguments.
std::string ProgramOfCommand(const std::string& command, const std::string& arguments);

} // namespace bw

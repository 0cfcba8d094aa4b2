// uninstall.exe: removes a product by the uninstall log its installation wrote, after asking the
// user, then removes itself. Text is UTF-8 inside, UTF-16 at the Windows calls.
#include "common/routines_API.h"
#include "uninstaller/CommandLine.h"
#include "uninstaller/FileRemoval.h"
#include "uninstaller/ProgressWindow.h"
#include "uninstaller/Removal.h"
#include "uninstaller/SelfRemoval.h"
#include "uninstaller/UninstallLog.h"

#include <memory>

#include <windows.h>

namespace bw {

namespace {

// Exit codes.
constexpr int ExitRemoved = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;
constexpr int ExitDeclined = 3;
constexpr int ExitRestartNeeded = 3010; // removed; a restart deletes the files in use

int Message(const std::string& title, const std::string& text, UINT style) {
    // Also on standard error: a script (or a machine without a display, where no box can be
    // answered) reads it there.
    WriteToStandardError(title + ": " + text);
    return MessageBoxW(nullptr, Widen(text).c_str(), Widen(title).c_str(),
                       style | MB_SETFOREGROUND);
}

std::string Lines(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items)
        text += "\n" + item;
    return text;
}

int Uninstall(const TCommandLine& command, const std::string& self) {
    const std::string& product = command.ProductName;
    const std::string title = product.empty() ? "Uninstall" : "Uninstall " + product;
    const auto tell = [&](const std::string& text, UINT style) {
        if (!command.Quiet)
            Message(title, text, style);
    };
    if (product.empty()) {
        tell("Start the uninstaller with the name of the product to remove:\n"
             "uninstall.exe [/S] product name",
             MB_ICONERROR);
        return ExitUsage;
    }
    TUninstallLog log;
    if (!log.Read(product)) {
        tell("There is nothing to remove for " + product +
                 ": its uninstall information was not found. It may have been removed already.",
             MB_ICONERROR);
        return ExitUsage;
    }
    if (!command.Quiet && Message(title,
                                  "Do you want to remove " + product +
                                      " and all of its components from this computer?",
                                  MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2) != IDYES)
        return ExitDeclined;

    std::unique_ptr<TProgressWindow> window;
    if (!command.Quiet)
        window = std::make_unique<TProgressWindow>(title);
    const TRemovalReport report =
        RemoveProduct(log, [&window](const std::string& what, int done, int total) {
            if (window)
                window->Show(what, done, total);
        });
    window.reset();

    const std::string warnings =
        report.Warnings.empty() ? "" : "\n\nThere were problems:" + Lines(report.Warnings);
    if (!report.Failures.empty()) {
        // The log keeps what is left, so that running the uninstaller again retries it.
        tell(product + " could not be removed completely:" + Lines(report.Failures) + warnings +
                 "\n\nClose the programs that may use these files and run the uninstaller again.",
             MB_ICONERROR);
        return ExitFailed;
    }
    log.Remove();
    // Only the uninstaller the log names removes itself: a copy started elsewhere stays.
    const std::string installed = ProgramOfCommand(log.UninstallString(), product);
    if (!installed.empty() && SamePath(installed, self))
        StartSelfRemoval(self);
    if (!report.FilesAtRestart.empty()) {
        tell(product +
                 " was removed. Some of its files were in use: restart Windows to "
                 "complete the removal." +
                 warnings,
             MB_ICONINFORMATION);
        return ExitRestartNeeded;
    }
    tell(product + " was removed from this computer." + warnings,
         report.Warnings.empty() ? MB_ICONINFORMATION : MB_ICONWARNING);
    return ExitRemoved;
}

} // namespace

} // namespace bw

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    const std::string self = bw::ThisModuleFileName();
    const bw::TCommandLine command = bw::ParseCommandLine(GetCommandLineW(), bw::Widen(self));
    if (command.Cleanup) {
        bw::RunCleanup(command.WaitHandle, command.OriginalPath);
        return 0;
    }
    try {
        return bw::Uninstall(command, self);
    } catch (const std::exception& e) {
        if (!command.Quiet)
            bw::Message("Uninstall " + command.ProductName, e.what(), MB_ICONERROR);
        return bw::ExitFailed;
    }
}

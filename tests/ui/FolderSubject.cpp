// The folder browser as a program shows it, for the robot to drive: folder_subject [PATH]
// [--plain] [--refuse]. PATH is the folder to start on; --plain leaves out the create button and
// the path edit; --refuse makes OnCreateFolder refuse. It prints "confirmed: PATH" or "cancelled",
// and "asked: N", the number of times OnCreateFolder was asked, and exits 0.
#include "common/routines_API.h"
#include "ui/cmp_TOpenFolderDialog.h"
#include "ui/forms/Forms.h"

#include <shellapi.h>

namespace {

void Print(const std::string& line) {
    const std::string text = line + "\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()),
              &written, nullptr);
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    forms::TApplication application;
    application.Initialize();
    bw::TOpenFolderDialog dialog;
    int asked = 0;
    bool refuse = false;
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 1; i < count; ++i) {
        const std::wstring arg = argv[i];
        if (arg == L"--plain")
            dialog.ShowCreateButton = dialog.ShowPathEdit = false;
        else if (arg == L"--refuse")
            refuse = true;
        else
            dialog.Path = bw::Narrow(arg);
    }
    LocalFree(argv);
    dialog.OnCreateFolder = [&](bw::TOpenFolderDialog*, bool& allow) {
        ++asked;
        allow = !refuse;
    };
    Print(dialog.Execute() ? "confirmed: " + dialog.Path : "cancelled");
    Print("asked: " + std::to_string(asked));
    return 0;
}

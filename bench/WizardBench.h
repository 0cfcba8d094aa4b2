// What the wizard's benchmarks share: the program-wide objects a page needs, made as the setup
// program makes them, a line on the standard output, and a numeric option of the command line.
#pragma once

#include "engine/cmp_TInstall.h"
#include "system/SystemProgram.h"
#include "translate/cmp_TTranslator.h"
#include "ui/dlgcmp_TBaseDlg.h"

#include <algorithm>
#include <string>

#include <shellapi.h>

namespace bench {

struct TWizardProgram {
    TWizardProgram() {
        forms::RegisterFormClasses();
        bw::translation::RegisterTranslateClasses();
        Application.Initialize();
    }
    bw::TInstallProgram Install;
    bw::TSystemProgram System;
    bw::TDialogProgram Dialogs;
    forms::TApplication Application;
};

inline void Print(const std::string& line) {
    const std::string text = line + "\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()),
              &written, nullptr);
}

// The number after the option Name on the command line (at least 1), else Fallback.
inline int Option(const wchar_t* name, int fallback) {
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 1; i + 1 < count; ++i)
        if (std::wstring(argv[i]) == name)
            fallback = std::max(1, _wtoi(argv[i + 1]));
    LocalFree(argv);
    return fallback;
}

} // namespace bench

// An author's own setup program, written with the library: the toolkit's setup program with one
// event of the author's, a question before the user's Cancel takes effect (the engine's
// OnUserAbort). The toolkit's entry is taken as it stands; the event is hooked before the main
// form's first activation, which starts the installation, once the project is restored.
#define wWinMain ToolkitSetupMain
#include "app/main.cpp"
#undef wWinMain

#include "engine/cmp_TInstall.h"

namespace {

HHOOK ActivationHook = nullptr;

// Asks the user whether to quit; the answer is the engine's.
void AskBeforeQuitting(bw::TCustomInstall*, bool& quit) {
    quit = forms::Application->MessageBox("Do you want to quit the installation?",
                                          "Quit the installation?",
                                          MB_YESNO | MB_ICONQUESTION) == IDYES;
}

LRESULT CALLBACK BeforeActivation(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE)
        if (bw::TCustomInstall* engine = bw::InstallProgram().Engine;
            engine && !engine->OnUserAbort)
            engine->OnUserAbort = AskBeforeQuitting;
    return CallNextHookEx(ActivationHook, code, wParam, lParam);
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR line, int show) {
    ActivationHook = SetWindowsHookExW(WH_CBT, BeforeActivation, nullptr, GetCurrentThreadId());
    const int code = ToolkitSetupMain(instance, previous, line, show);
    UnhookWindowsHookEx(ActivationHook);
    return code;
}

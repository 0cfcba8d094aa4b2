// bwsetup.exe: the setup program. It carries an installation project, restores it into its main
// form, and lets the project's components decide what this run does.
#include "app/MainForm.h"
#include "app/ProjectResource.h"
#include "archive/cmp_TBrkwCompress.h"
#include "common/routines_API.h"
#include "components/cmp_TInstallContainer.h"
#include "net/cmp_TNetInstallLocation.h"
#include "system/SystemProgram.h"
#include "ui/ordlg_BadInstallForm.h"
#include "ui/ordlg_ChangeDisk.h"
#include "ui/ordlg_CopyFile.h"
#include "ui/ordlg_FileGroupSelect.h"
#include "ui/ordlg_GoodInstallForm.h"
#include "ui/ordlg_License.h"
#include "ui/ordlg_Reboot.h"
#include "ui/ordlg_SelectFolder.h"
#include "ui/ordlg_SelectLanguage.h"
#include "ui/ordlg_WelcomeDlg.h"

namespace {

// The wizard's pages, each once, in the order of the table of form classes. The dialog managers
// of the project show those that serve them.
void RegisterStandardDialogs() {
    bw::RegisterBaseInstallForm(bw::TSelectLanguageForm::StaticClass(), nullptr);
    bw::RegisterBaseInstallForm(bw::TWelcomeForm::StaticClass(), nullptr);
    bw::RegisterBaseInstallForm(bw::TLicenseForm::StaticClass(), nullptr);
    bw::RegisterBaseInstallForm(bw::TFileGroupSelectForm::StaticClass(), nullptr);
    bw::RegisterBaseInstallForm(bw::TSelectFolderForm::StaticClass(), nullptr);
    bw::RegisterBaseInstallForm(bw::TGoodInstallForm::StaticClass(), nullptr);
    bw::RegisterBaseInstallForm(bw::TBadInstallForm::StaticClass(), nullptr);
    bw::RegisterBaseInstallForm(bw::TRebootForm::StaticClass(), nullptr);
    // The forms of the file phase: the copy progress and the request for the next disk.
    bw::RegisterDuringCopyForm(bw::TCopyFileForm::StaticClass(), nullptr);
    bw::RegisterChangeDiskForm(bw::TChangeDiskForm::StaticClass(), nullptr);
}

} // namespace

#include <shellapi.h>

namespace {

// A "-b" among the arguments: the author asks for a build.
bool BuildRequested() {
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
    bool build = false;
    for (int i = 1; argv && i < count; ++i)
        build = build || (argv[i][0] == L'-' && (argv[i][1] == L'b' || argv[i][1] == L'B'));
    LocalFree(argv);
    return build;
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // The program-wide install objects outlive every component, the application's included.
    bw::TInstallProgram installProgram;
    bw::TNetProgram netProgram;
    // The registry and shortcut lists and the shared Program Manager client.
    bw::TSystemProgram systemProgram;
    // The form-class registries and the list of the wizard's forms.
    bw::TDialogProgram dialogProgram;
    forms::TApplication application;
    // Long archive and download loops let the user interface run, so that Cancel works.
    bw::CreateSharedBrkwCompress();
    struct TSharedEngine {
        ~TSharedEngine() { bw::FreeSharedBrkwCompress(); }
    } sharedEngine;
    // Closing the main window meanwhile ends the program: the loop is cancelled at its next block.
    bw::SharedBrkwCompress()->OnIdle = [&application] {
        application.ProcessMessages();
        if (application.Terminated())
            bw::SharedBrkwCompress()->SetAbort(true);
    };
    netProgram.ProcessMessages = [&application, &netProgram] {
        application.ProcessMessages();
        if (application.Terminated())
            netProgram.NetAbort = true;
    };
    app::RegisterProjectClasses();
    RegisterStandardDialogs();
    application.Initialize();
    application.SetTitle(
        bw::ReadTextResource(GetModuleHandleW(nullptr), app::kTitleResource).value_or("Setup"));
    try {
        application.CreateForm<app::TForm1>()->RestoreProject();
        // The run modes are the engine's: without one, a build would wait behind an empty window.
        if (!installProgram.Engine && BuildRequested()) {
            bw::ReportFailure(application.Title(),
                              "This setup program's project has no TInstall component: there is "
                              "nothing to build");
            return 1;
        }
        // The dialog forms of the program, which the chains do not show: each chain makes its own.
        application.CreateForm<bw::TLicenseForm>();
        application.CreateForm<bw::TWelcomeForm>();
        application.CreateForm<bw::TCopyFileForm>();
        application.CreateForm<bw::TFileGroupSelectForm>();
        application.CreateForm<bw::TBadInstallForm>();
        application.CreateForm<bw::TGoodInstallForm>();
        application.CreateForm<bw::TSelectFolderForm>();
        application.CreateForm<bw::TChangeDiskForm>();
        application.CreateForm<bw::TRebootForm>();
        application.CreateForm<bw::TSelectLanguageForm>();
        application.Run();
    } catch (const std::exception& e) {
        // Without its project, or without a display for its window, the program has nothing to
        // do: say why and fail.
        bw::ReportFailure(application.Title(), e.what());
        return 1;
    }
    return application.ExitCode;
}

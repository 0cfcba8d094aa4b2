#include "engine/cmp_TInstall.h"

#include "common/routines_API.h"
#include "common/routines_FileSystem.h"
#include "common/routines_Registry.h"
#include "common/routines_Strings.h"
#include "net/cmp_TNetInstallLocation.h"
#include "translate/cmp_TTranslator.h"

#include <shellapi.h>

namespace bw {

using namespace rtl;

const TEnumInfo& EnumInfo(TDistributeType) {
    static const TEnumInfo info{"TDistributeType", {"dtTraditional", "dtWeb", "dtTraditionalNet"}};
    return info;
}

TClassInfo& TCustomInstall::StaticClass() {
    static TClassInfo info = DefineClass<TCustomInstall>(
        "TCustomInstall", TFileContainer::StaticClass(), [](TClassBuilder<TCustomInstall>& b) {
            b.Property("AutoMaximizeWindow", &TCustomInstall::AutoMaximizeWindow,
                       &TCustomInstall::SetAutoMaximizeWindow, true);
            b.Property("BuildInfo", &TCustomInstall::BuildInfo, nullptr);
            // The engine's own defaults of inherited properties.
            b.Property("DestDir", &TCustomInstall::DestDir, &TCustomInstall::SetDestDir,
                       "\\MyApplication");
            b.Property("DialogThemeBitmap", &TCustomInstall::DialogThemeBitmap, nullptr);
            b.Property("DistributeType", &TCustomInstall::DistributeType,
                       &TCustomInstall::SetDistributeType, TDistributeType::dtTraditional);
            b.Property("GroupName", &TCustomInstall::GroupName, &TCustomInstall::SetGroupName,
                       "Main");
            b.Property("HideMainForm", &TCustomInstall::HideMainForm,
                       &TCustomInstall::SetHideMainForm, false);
            b.Property("Information", &TCustomInstall::Information, nullptr);
            b.Property("PresetupFiles", &TCustomInstall::PresetupFiles,
                       &TCustomInstall::SetPresetupFiles);
            b.Property("Reboot", &TCustomInstall::Reboot, &TCustomInstall::SetReboot, false);
            b.Property("RunAutomatic", &TCustomInstall::RunAutomatic,
                       &TCustomInstall::SetRunAutomatic, true);
            b.Property("UseLoadingProgram", &TCustomInstall::UseLoadingProgram,
                       &TCustomInstall::SetUseLoadingProgram, true);
        });
    return info;
}

TClassInfo& TInstall::StaticClass() {
    static TClassInfo info =
        DefineClass<TInstall>("TInstall", TCustomInstall::StaticClass(), [](auto&) {});
    return info;
}

// ---- Construction and destruction

TCustomInstall::TCustomInstall(TComponent* owner) : TFileContainer(owner) {
    if (InstallProgram().Engine)
        throw IEInstall("The TInstall component does not currently support the use of 2 TInstall "
                        "components in the "
                        "same project");
    if (!dynamic_cast<forms::TForm*>(owner))
        throw IEInstall("The owner of the TInstall component must be a form");
    // The engine's own specifiers validate against the program's engine: register first.
    InstallProgram().Engine = this;
    SetDestDir("\\MyApplication");
    SetGroupName("Main");
    FDialogThemeBitmap->LoadFromResource(GetModuleHandleW(nullptr), L"INSTALLTHEME1");
    // While a project is restored the standard specifiers may not exist yet: Loaded sets them.
    if (!owner->IsLoading()) {
        TStandardPathSpecList& standard = InstallProgram().StandardSpecifiers;
        SetDestDirType(standard.Find<TpsProgramFiles>());
        SetArchiveFileType(standard.Find<TpsMainArchiveFile>());
        FDestDirTypeAssigned = FArchiveFileTypeAssigned = false;
    }
    // Every exception of a run ends in the engine, which closes the run.
    if (!IsDesigning() && forms::Application) {
        forms::Application->OnException = [this](TComponent* sender, const std::exception& e) {
            HandleException(sender, e);
        };
        FExceptionHooked = true;
    }
}

TCustomInstall::~TCustomInstall() {
    if (FActivateHooked && FMainForm && !FMainForm->IsDestroying())
        FMainForm->OnActivate = FPreviousActivate;
    if (FExceptionHooked && forms::Application)
        forms::Application->OnException = nullptr;
    if (forms::Application)
        forms::Application->OnMessageBox = nullptr;
    if (FLogFile)
        std::fclose(FLogFile);
    if (InstallProgram().Engine == this)
        InstallProgram().Engine = nullptr;
    if (FCleanupBatchPending) {
        // The batch removes the directory this program ran in: it must not start inside it.
        SetCurrentDirectoryW(Widen(ExtractFilePath(FCleanupBatch)).c_str());
        // WinExec takes the ANSI code page; the short name is plain ASCII without blanks.
        WinExec(GetShortPath(FCleanupBatch).c_str(), SW_HIDE);
    }
}

// ---- Properties

void TCustomInstall::SetAutoMaximizeWindow(bool v) {
    FAutoMaximizeWindow = v;
    if (v && !IsLoading())
        FHideMainForm = false;
}

void TCustomInstall::SetHideMainForm(bool v) {
    FHideMainForm = v;
    if (v && !IsLoading())
        FAutoMaximizeWindow = false;
}

void TCustomInstall::SetUseLoadingProgram(bool v) {
    FUseLoadingProgram = v;
    if (v && !IsLoading()) {
        SetArchiveFileType(InstallProgram().StandardSpecifiers.Find<TpsMainArchiveFile>());
        SetArchiveFile("");
    }
}

void TCustomInstall::SetDistributeType(TDistributeType v) {
    if (!IsLoading()) {
        if (!IsDesigning())
            throw IEInstall("DistributeType can only be set at design-time");
        if (!NetLocation() && v != TDistributeType::dtTraditional)
            throw IEInstallNetLocNil(
                "Must assign a net location via the NetLocation property before you can set "
                "the distribute type");
    }
    FDistributeType = v;
}

void TCustomInstall::SetNetLocation(TCustomNetInstallLocation* location) {
    TFileContainer::SetNetLocation(location);
    NetProgram().InstallLocation = location;
    if (!location)
        FDistributeType = TDistributeType::dtTraditional;
}

void TCustomInstall::SetPresetupFiles(const TStrings& v) {
    TStringList lines;
    lines.Assign(v);
    for (int i = lines.Count() - 1; i >= 0; --i)
        if (Trim(lines[i]).empty())
            lines.Delete(i);
    FPresetupFiles->Assign(lines);
}

void TCustomInstall::AddPresetupFile(const std::string& fileName, bool checkDuplicates) {
    if (checkDuplicates)
        for (int i = 0; i < FPresetupFiles->Count(); ++i)
            if (SameText(ExtractFileName((*FPresetupFiles)[i]), ExtractFileName(fileName)))
                return;
    FPresetupFiles->Add(fileName);
}

// ---- The command line

void TCustomInstall::ParseCommandLine() {
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> args;
    for (int i = 1; argv && i < count; ++i)
        args.push_back(Narrow(argv[i]));
    LocalFree(argv);
    ParseArguments(args);
}

void TCustomInstall::ParseArguments(const std::vector<std::string>& args) {
    FSwitches.fill(false);
    FSwitchValues.fill(std::string());
    static const std::string letters = "bfderscql"; // in slot order
    for (const std::string& arg : args) {
        const std::size_t slot = arg.size() >= 2 && arg[0] == '-'
                                     ? letters.find(LowerCase(arg.substr(1, 1))[0])
                                     : std::string::npos;
        if (slot == std::string::npos)
            throw IException(
                "Invalid parameter <%s>. Valid command line parameters are: -b (Build), -d "
                "(Debug), -f "
                "(Transfer to floppies), -e (Called by self-extractor), -r (After reboot), -q "
                "(Quiet: no pages, windows or messages), -l<file> (Log the run into file)",
                arg);
        FSwitches[slot] = true;
        FSwitchValues[slot] = arg.substr(2);
    }
}

// ---- Loaded and the run modes

void TCustomInstall::Loaded() {
    TFileContainer::Loaded();
    // The defaults that a restored project did not set, now that the specifiers exist.
    TStandardPathSpecList& standard = InstallProgram().StandardSpecifiers;
    if (!DestDirType() && !FDestDirTypeAssigned)
        SetDestDirType(standard.Find<TpsProgramFiles>());
    if (!ArchiveFileType() && !FArchiveFileTypeAssigned)
        SetArchiveFileType(standard.Find<TpsMainArchiveFile>());

    // The language the install record keeps across a restart is the program's translator's.
    if (translation::TTranslator* translator = translation::TTranslator::Program();
        translator && !Translator.Language) {
        Translator.Language = [translator] { return translator->TranslateIntoLanguage(); };
        Translator.SetLanguage = [translator](TBrkwLanguage language) {
            translator->SetTranslateIntoLanguage(language);
        };
    }
    ParseCommandLine();
    if (HasSwitch(TInstallSwitch::sD) &&
        (!HasSwitch(TInstallSwitch::sS) || Trim(SwitchValue(TInstallSwitch::sS)).empty()))
        throw IEInstall("You forgot to pass in the build directory. In Run | Parameters, follow "
                        "this format: -d "
                        "\"-sC:\\My Build\"");
    FInstallSourceDir = HasSwitch(TInstallSwitch::sS)
                            ? SwitchValue(TInstallSwitch::sS)
                            : ExcludeTrailingBackslash(ExtractFilePath(ThisModuleFileName()));
    InstallProgram().InstallRecordKey = FindInstallRecord(false);
    std::string localFile;
    if (LookupLocalFile(localFile))
        SetLocalArchivePath(localFile);

    if (forms::Application && forms::Application->MainForm())
        FMainForm = forms::Application->MainForm();
    else if (auto* form = dynamic_cast<forms::TForm*>(Owner()))
        FMainForm = form;
    else if (FRunAutomatic)
        throw IEInstall("Application.MainForm is undefined and the TInstall is not on a form. "
                        "Therefore, therefore "
                        "the TInstall can't run the installation automatically");
    if (FMainForm)
        FMainForm->FreeNotification(this);
    HookMessageBoxes();

    SetCurrentInstallType(TInstallType::itAlways);
    for (TInstallType type : {TInstallType::itDefault, TInstallType::itCompact,
                              TInstallType::itFull, TInstallType::itCustom})
        if (InstallTypes().Contains(type)) {
            SetCurrentInstallType(type);
            break;
        }
    ChooseRunMode();
}

// The first switch that names a mode wins; without one the installation waits for the main form.
void TCustomInstall::ChooseRunMode() {
    if (HasSwitch(TInstallSwitch::sB))
        BuildFromBuildInf();
    else if (HasSwitch(TInstallSwitch::sF))
        TransferToFloppies("a:");
    else if (HasSwitch(TInstallSwitch::sR))
        ResumeAfterReboot();
    else if (Quiet() && forms::Application) {
        // Unattended: the main form is never shown; the run starts with the message loop.
        forms::Application->SetShowMainForm(false);
        forms::Application->OnStart = [this] {
            FActivatedOnce = true;
            if (FRunAutomatic)
                Process();
        };
    } else if (FMainForm) {
        FPreviousActivate = FMainForm->OnActivate;
        FMainForm->OnActivate = [this](TComponent* sender) { MainFormActivate(sender); };
        FActivateHooked = true;
        if (FHideMainForm)
            FMainForm->SetBounds(-2 * FMainForm->Width(), -2 * FMainForm->Height(),
                                 FMainForm->Width(), FMainForm->Height());
    }
}

void TCustomInstall::MainFormActivate(TComponent*) {
    if (FActivatedOnce)
        return;
    if (FPreviousActivate)
        FPreviousActivate(Owner());
    FActivatedOnce = true;
    if (FAutoMaximizeWindow)
        FMainForm->SetWindowState(forms::TWindowState::wsMaximized);
    if (!FRunAutomatic)
        return;
    if (Owner() && !Owner()->IsDestroying()) {
        FMainForm->OnActivate = FPreviousActivate;
        FActivateHooked = false;
    }
    Process();
}

void TCustomInstall::Notification(TComponent* component, TOperation operation) {
    if (operation == TOperation::opRemove && component == FMainForm) {
        FMainForm = nullptr;
        FActivateHooked = false;
    }
    TFileContainer::Notification(component, operation);
}

void RegisterEngineClasses() {
    RegisterClassInfo(TInstall::StaticClass());
}

} // namespace bw

// The installation run: from the first activation of the main form to the end of the program.
// The engine records the run, reads what the archives hold, lets the dialog chains and the install
// objects do their work in a fixed order, arranges a restart when files were in use, announces
// the outcome and ends the program. Every exception of the run ends in HandleException.
#include "engine/cmp_TInstall.h"

#include "archive/routines_FileStreams.h"
#include "common/routines_API.h"
#include "common/routines_Finally.h"
#include "common/routines_FileSystem.h"
#include "common/routines_Strings.h"
#include "components/cmp_TInstallFile.h"
#include "net/cmp_TNetInstallLocation.h"

#include <cstring>

namespace bw {

using namespace rtl;

namespace {

// The codes the engine broadcasts to its dialog managers.
enum : int {
    imBeforeInstallChain = -980,
    imBeforeReadInfo = -984,
    imAfterReadInfo = -983,
    imRebootChain = -987,
    imGoodInstall = -995,
    imGoodInstallChain = -979,
    imBadInstall = -994,
    imBadInstallChain = -978,
};
// Broadcast just before the before-install chain; no dialog manager acts on them.
const int kBeforeChain[] = {-986, -976, -975, -982, -981, -977};

void SetExitCode(int code) {
    if (forms::Application)
        forms::Application->ExitCode = code;
}

// The program ends when control returns to the message loop.
void Terminate() {
    if (forms::Application)
        forms::Application->Terminate();
}

std::int32_t GetInt(const std::uint8_t* p) {
    std::int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// ActiveX registrations that failed while other files were still missing, now for good.
void CompleteDeferredRegistrations() {
    TCustomInstallFileList& deferred = InstallProgram().DeferredRegistrations;
    while (deferred.Count() > 0) {
        TCustomInstallFile* file = deferred.Items(0);
        deferred.Remove(file);
        file->RegisterServer();
    }
}

} // namespace

void TCustomInstall::Process() {
    // A failed ActiveX registration waits for the end of the file phase (EngineRunning).
    TCustomInstallFileList& deferred = InstallProgram().DeferredRegistrations;
    while (deferred.Count() > 0)
        deferred.Remove(deferred.Items(0));
    FUnfinishedCount = 0;
    FCleanupBatchPending = false;
    FInstallationRunning = true;
    Log("Installation of " + Information()->ProductName() + " started");
    if (FUseLoadingProgram && !HasSwitch(TInstallSwitch::sS))
        throw IEInstall(
            "The path of the loading program was not passed correctly. If you are running your "
            "install project in the IDE, then you need to add two command line parameters. In "
            "Run | Parameters | \"Run Parameters\", type in: -d \"-sBUILDPATH\" where BUILDPATH "
            "is the path into which you built the distributables. Example: -d \"-sC:\\My "
            "Build\".");
    InstallProgram().InstallRecordKey = FindInstallRecord(true);
    ClearUnfinishedList();
    // From here on every change to the machine is journalled, to be taken back on failure.
    InstallProgram().Rollback.Begin(InstallProgram().InstallRecordKey);
    if (HasSwitch(TInstallSwitch::sE) && SharedBrkwCompress())
        SharedBrkwCompress()->SetOffset(ReadExtractionInfo(GetArchivePath()).Files1First);
    ReadInfoFromArchive();
    if (OnAfterInitialized)
        OnAfterInitialized(this);
    for (int code : kBeforeChain)
        NotifyHelpers(code, nullptr);
    NotifyHelpers(imBeforeInstallChain, nullptr);

    Log("Installing the files, shortcuts and registry entries");
    TFileContainer::Process();
    CompleteDeferredRegistrations();
    InstallProgram().UninstallLog.Flush();
    // The run's changes stand, a restart or not: the copies of replaced files can go.
    InstallProgram().Rollback.Commit();

    if (FUnfinishedCount > 0 || Reboot())
        RegisterRunOnce();
    const bool rebootAsked = Reboot();
    if (rebootAsked)
        NotifyHelpers(imRebootChain, nullptr);
    if (Reboot() && OnBeforeReboot) {
        bool proceed = Reboot();
        OnBeforeReboot(this, proceed);
        SetReboot(proceed);
    }
    if (Reboot()) {
        WriteLanguage();
        RebootWindows();
        Terminate();
    }
    if (rebootAsked) {
        // The record and the RunOnce command stay: the run goes on after the restart.
        Log("The installation completes after the next start of Windows (exit code 3010)");
        SetExitCode(ecRestartNeeded);
        Terminate();
        return;
    }
    FinishInstallation();
}

void TCustomInstall::FinishInstallation() {
    NotifyGoodInstall();
    WriteCleanupBatch();
    RemoveInstallRecord();
    SetExitCode(ecSuccess);
    Log("Installation completed (exit code 0)");
    if (FRunAutomatic)
        ShutdownAfterInstall();
    RunFilesAfterInstall();
    FInstallationRunning = false;
}

void TCustomInstall::ReadInfoFromArchive() {
    if (FInfoRead)
        return;
    if (OnBeforeReadArchiveInfo)
        OnBeforeReadArchiveInfo(this);
    NotifyHelpers(imBeforeReadInfo, nullptr);
    {
        const HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        const TFinally status([this, previous] {
            SetCursor(previous);
            ClearStatusMessage();
        });
        ShowStatusMessage("Reading file information...");
        TFileContainer::ReadInfoFromArchive();
        if (FDistributeType != TDistributeType::dtTraditional) {
            TCustomNetInstallLocation* location = NetLocation();
            if (!location)
                throw IEInstallNetLocNil(
                    "%s cannot fetch the remote list of files \"filelist.lst\" "
                    "without a net location",
                    Name());
            const std::string list = CreateTempBatchName(false);
            struct TTemporary {
                const std::string& Path;
                ~TTemporary() { DeleteFileW(Widen(Path).c_str()); }
            } temporary{list};
            // A record for each install file at most.
            location->Download(
                "filelist.lst", list,
                4 + 72 * static_cast<std::uint64_t>(InstallProgram().InstallFiles.Count()));
            const auto stream = TFileStream::Open(list, TFileMode::fmOpenRead);
            std::int32_t count = 0;
            if (!stream || stream->Read(&count, 4) != 4 || count < 0 ||
                stream->Size() < 4 + static_cast<std::int64_t>(count) * 72)
                throw IEInstall("Cannot read the remote list of files: %s", list);
            // Names and versions are stored as their UTF-8 bytes, zero-terminated.
            for (std::int32_t i = 0; i < count; ++i) {
                std::uint8_t record[72];
                stream->Read(record, 72);
                TDateTime date;
                std::memcpy(&date.Value, record + 4, 8);
                const std::string name(reinterpret_cast<const char*>(record + 12),
                                       strnlen(reinterpret_cast<const char*>(record + 12), 40));
                const std::string version(reinterpret_cast<const char*>(record + 52),
                                          strnlen(reinterpret_cast<const char*>(record + 52), 20));
                const TCustomInstallFileList& files = InstallProgram().InstallFiles;
                for (int f = 0; f < files.Count(); ++f)
                    if (SameText(files.Items(f)->Name(), name))
                        files.Items(f)->SetInfo(GetInt(record), date, version);
            }
        }
    }
    FInfoRead = true;
    if (OnAfterReadArchiveInfo)
        OnAfterReadArchiveInfo(this);
    NotifyHelpers(imAfterReadInfo, nullptr);
}

// ---- The outcome

void TCustomInstall::NotifyGoodInstall() {
    if (OnBeforeNotifyGoodInstall)
        OnBeforeNotifyGoodInstall(this);
    NotifyHelpers(imGoodInstall, nullptr);
    NotifyHelpers(imGoodInstallChain, nullptr);
    if (OnAfterNotifyGoodInstall)
        OnAfterNotifyGoodInstall(this);
}

void TCustomInstall::NotifyBadInstall() {
    if (OnBeforeNotifyBadInstall)
        OnBeforeNotifyBadInstall(this);
    NotifyHelpers(imBadInstall, nullptr);
    NotifyHelpers(imBadInstallChain, nullptr);
    if (OnAfterNotifyBadInstall)
        OnAfterNotifyBadInstall(this);
}

void TCustomInstall::RunFilesAfterInstall() {
    const TCustomInstallFileList& files = InstallProgram().InstallFiles;
    for (int i = 0; i < files.Count(); ++i) {
        TCustomInstallFile* file = files.Items(i);
        if (!file->RunAfterInstall())
            continue;
        if (Quiet()) {
            // An unattended installation starts no program: it would show a window.
            Log("Not started in an unattended installation: " + file->DestinationPath());
            continue;
        }
        bool defaultAction = true;
        if (OnBeforeRunFile)
            OnBeforeRunFile(this, file, defaultAction);
        // WinExec takes the ANSI code page; the short name of the installed file is ASCII.
        if (defaultAction)
            WinExec(GetShortPath(file->DestinationPath()).c_str(), SW_SHOWNORMAL);
    }
}

bool TCustomInstall::QueryUserAbort() {
    bool quit = true;
    if (OnUserAbort)
        OnUserAbort(this, quit);
    return quit;
}

void TCustomInstall::ShutdownAfterInstall() {
    bool quit = true;
    if (OnBeforeShutdown)
        OnBeforeShutdown(this, quit);
    if (quit)
        Terminate();
}

void TCustomInstall::RebootWindows() {
    bool restarted = false;
    switch (GetWindowsVersion()) {
    case TWindowsVersion::wvWin95:
        restarted = ExitWindowsEx(EWX_REBOOT, 0);
        break;
    case TWindowsVersion::wvWinNT: {
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token))
            break;
        TOKEN_PRIVILEGES privileges{};
        privileges.PrivilegeCount = 1;
        privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
        // AdjustTokenPrivileges succeeds without granting when the privilege is not held.
        restarted = LookupPrivilegeValueW(nullptr, L"SeShutdownPrivilege",
                                          &privileges.Privileges[0].Luid) &&
                    AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) &&
                    GetLastError() == ERROR_SUCCESS && ExitWindowsEx(EWX_REBOOT, 0);
        CloseHandle(token);
        break;
    }
    default:
        break; // Windows NT 3.5x and older: never tried
    }
    if (restarted)
        return;
    if (OnFailedReboot)
        OnFailedReboot(this);
    else if (forms::Application)
        forms::Application->MessageBox(
            TranslateMessage("Could not reboot windows. Please manually reboot windows."),
            forms::Application->Title(), MB_OK | MB_ICONWARNING);
}

// ---- Failures

void TCustomInstall::HandleException(TComponent*, const std::exception& e) {
    if (!FInstallationRunning) {
        if (forms::Application)
            forms::Application->ShowException(e);
        return;
    }
    // An error while the failure is being handled is shown the standard way.
    FInstallationRunning = false;
    try {
        // The machine is put back as it was before the failure is announced.
        TRollbackJournal& journal = InstallProgram().Rollback;
        if (journal.Active()) {
            journal.Rollback();
            // Nothing of the run is left to complete after a restart.
            if (!InstallProgram().InstallRecordKey.empty())
                ClearUnfinishedList();
        }
        if (dynamic_cast<const EAIUserAbort*>(&e)) {
            Log("Installation cancelled by the user (exit code 1602)");
            SetExitCode(ecUserCancel);
            NotifyBadInstall();
            WriteCleanupBatch();
            RemoveInstallRecord();
            if (FRunAutomatic)
                ShutdownAfterInstall();
        } else {
            // The install record stays: the next run of this program finds it again. The loading
            // program's copy goes: the next run unpacks its own.
            Log(std::string("Installation failed (exit code 1603): ") + e.what());
            SetExitCode(ecFailure);
            NotifyBadInstall();
            WriteCleanupBatch();
            if (forms::Application)
                forms::Application->ShowException(e);
            ShutdownAfterInstall();
        }
    } catch (const std::exception&) {
        if (FRunAutomatic)
            Terminate();
    }
}

} // namespace bw

// The installation engine. One TInstall on the main form carries the project's settings; when
// the project has been restored it reads the command line and chooses what this run is: a build
// of the distribution (-b), a transfer onto floppies (-f), the continuation of an installation
// after a restart (-r), or an installation that starts when the main form is first activated.
// The engine is itself a file container, the root of the tree of install objects.
#pragma once

#include "components/cmp_TFileRelated.h"
#include "engine/cmp_TInstallInformation.h"
#include "ui/forms/Forms.h"
#include "ui/forms/Graphics.h"

#include <array>

namespace bw {

// How the files of a distribution travel.
enum class TDistributeType { dtTraditional, dtWeb, dtTraditionalNet };
const rtl::TEnumInfo& EnumInfo(TDistributeType);

// The command-line switches, in the order of their value slots. -q (quiet) and -l<file> (log)
// make an unattended installation.
enum class TInstallSwitch { sB, sF, sD, sE, sR, sS, sC, sQ, sL };

using TInstallNotifyEvent = std::function<void(rtl::TComponent* sender)>;
using TInstallQueryEvent = std::function<void(TCustomInstall* install, bool& answer)>;

// The program's translator as the engine sees it: the language the wizard speaks, which the
// install record keeps across a restart. Both are empty while the project has no translator.
struct TTranslatorLink {
    std::function<TBrkwLanguage()> Language;
    std::function<void(TBrkwLanguage)> SetLanguage;
};

// The exit codes of the setup program after an installation run.
enum : int {
    ecSuccess = 0,
    ecUserCancel = 1602,
    ecFailure = 1603,
    ecRestartNeeded = 3010, // the installation completes after the next start of Windows
};

class TCustomInstall : public TFileContainer {
public:
    RTL_DECLARE_CLASS()
    // The program's only engine; its owner must be a form.
    explicit TCustomInstall(rtl::TComponent* owner);
    ~TCustomInstall() override;

    // Published.
    // Maximise the main form when it is first activated; turns HideMainForm off.
    bool AutoMaximizeWindow() const { return FAutoMaximizeWindow; }
    TBuildInfo* BuildInfo() const { return FBuildInfo.get(); }
    // The picture at the side of the wizard's dialogs; by default the program's bitmap resource
    // "INSTALLTHEME1".
    forms::TPicture* DialogThemeBitmap() const { return FDialogThemeBitmap.get(); }
    TDistributeType DistributeType() const { return FDistributeType; }
    // Move the main form off the screen; turns AutoMaximizeWindow off.
    bool HideMainForm() const { return FHideMainForm; }
    TInstallInformation* Information() const { return FInformation.get(); }
    // Full paths of the files that the loading program unpacks before this program starts.
    rtl::TStrings* PresetupFiles() const { return FPresetupFiles.get(); }
    // Restart Windows at the end of the installation.
    bool Reboot() const { return FReboot; }
    void SetReboot(bool v) { FReboot = v; }
    // Start the installation on the first activation of the main form, and end the program
    // after it.
    bool RunAutomatic() const { return FRunAutomatic; }
    void SetRunAutomatic(bool v) { FRunAutomatic = v; }
    // The distribution is started through the loading program "setup.exe".
    bool UseLoadingProgram() const { return FUseLoadingProgram; }

    // Events, raised by the installation run.
    TInstallNotifyEvent OnAfterInitialized;
    TInstallNotifyEvent OnBeforeReadArchiveInfo, OnAfterReadArchiveInfo;
    TInstallNotifyEvent OnBeforeNotifyGoodInstall, OnAfterNotifyGoodInstall;
    TInstallNotifyEvent OnBeforeNotifyBadInstall, OnAfterNotifyBadInstall;
    TInstallQueryEvent OnBeforeReboot;
    TInstallNotifyEvent OnFailedReboot;
    TInstallQueryEvent OnBeforeCleanup;
    std::function<void(TCustomInstall* install, TCustomInstallFile* fileToRun, bool& defaultAction)>
        OnBeforeRunFile;
    TInstallQueryEvent OnBeforeShutdown;
    TInstallQueryEvent OnUserAbort;

    // Run state: the switches of the command line and the text after each.
    bool HasSwitch(TInstallSwitch s) const { return FSwitches[static_cast<std::size_t>(s)]; }
    const std::string& SwitchValue(TInstallSwitch s) const {
        return FSwitchValues[static_cast<std::size_t>(s)];
    }
    // The -s value, or the running program's directory; no trailing backslash.
    const std::string& InstallSourceDir() const { return FInstallSourceDir; }
    bool ActivatedOnce() const { return FActivatedOnce; }
    // An installation run (or a resumption) is going on.
    bool InstallationRunning() const { return FInstallationRunning; }
    void SetInstallationRunning(bool v) { FInstallationRunning = v; }
    // Unfinished entries written during this run.
    int UnfinishedCount() const { return FUnfinishedCount; }
    // The batch file that removes the loading program's temporary copy at the program's end.
    bool CleanupBatchPending() const { return FCleanupBatchPending; }
    const std::string& CleanupBatch() const { return FCleanupBatch; }
    TTranslatorLink Translator;
    // -q: no page, window or message box; every question takes its default answer.
    bool Quiet() const { return HasSwitch(TInstallSwitch::sQ); }
    // With -l<file>, appends a line to the log of the run; otherwise does nothing.
    void Log(const std::string& line);

    // Operations, in slot order.
    // Deletes the install record with its downloaded archives, and the record list when empty.
    virtual void RemoveInstallRecord();
    // The failure (or cancel) and the completion announcements to the dialog managers.
    virtual void NotifyBadInstall();
    virtual void NotifyGoodInstall();
    // The registry key of this program's install record, found by the program file's size and
    // time; with Create, a new record when there is none. Empty when there is none.
    virtual std::string FindInstallRecord(bool create);
    // Reads the process's command line into the switches.
    virtual void ParseCommandLine();
    // Starts every install file marked RunAfterInstall, unless OnBeforeRunFile declines.
    virtual void RunFilesAfterInstall();
    virtual void SetAutoMaximizeWindow(bool v);
    void SetBuildInfo(const TBuildInfo& v) { FBuildInfo->Assign(v); }
    void SetDialogThemeBitmap(const forms::TPicture& v) { FDialogThemeBitmap->Assign(v); }
    // Only at design time, and other than dtTraditional only with a net location.
    virtual void SetDistributeType(TDistributeType v);
    virtual void SetHideMainForm(bool v);
    // Drops blank lines, then copies the list.
    virtual void SetPresetupFiles(const rtl::TStrings& v);
    virtual void SetUseLoadingProgram(bool v);
    // Makes Windows start this program with -r at its next start ("BrackwenUnfinished").
    virtual void RegisterRunOnce();
    // Appends FileName, unless CheckDuplicates is set and a file of that name is listed.
    virtual void AddPresetupFile(const std::string& fileName, bool checkDuplicates);
    // The application's exception handler: during a run, a cancel or an error ends the run with
    // the failure announcement; a cancel also removes the install record.
    virtual void HandleException(rtl::TComponent* sender, const std::exception& e);
    // With -c (and not -d), deletes the pre-setup files and writes the batch that removes this
    // temporary copy of the program and its directory when the program has ended.
    virtual void WriteCleanupBatch();
    // The unfinished list, one "name;kind" line an entry.
    virtual void ReadUnfinishedList(rtl::TStrings& list);
    // The user pressed Cancel: True to quit, unless OnUserAbort says otherwise.
    virtual bool QueryUserAbort();
    virtual void ClearUnfinishedList();
    // Records work for after the restart in the install record's "Unfinished" list: kind 0 an
    // install object to complete, kind 1 a temporary file to delete.
    virtual void AddUnfinishedEntry(const std::string& name, int kind);

    // The switches from Args, the arguments after the program's name. An argument that is not a
    // minus sign and one of the letters b, c, d, e, f, r, s fails with IException.
    void ParseArguments(const std::vector<std::string>& args);
    // The main form's activation handler while the engine has hooked it: the first activation
    // maximises the form and starts the installation.
    void MainFormActivate(rtl::TComponent* sender);
    forms::TForm* MainForm() const { return FMainForm; }

    // Starts an installation run.
    void Process() override;
    // Continues an installation after a restart (-r).
    void ResumeAfterReboot() override;
    // The engine's location is the installation's: every file group without a location of its
    // own uses it. Without a location the distribution is a traditional one again.
    void SetNetLocation(TCustomNetInstallLocation* location) override;
    // Reads the archives' headers and, for the internet, the remote file list; once a program run.
    void ReadInfoFromArchive() override;
    // Restarts Windows with the shutdown privilege; a failure is reported, not raised.
    void RebootWindows();
    // Ends the program after an installation, unless OnBeforeShutdown declines.
    void ShutdownAfterInstall();
    // The program the user started: the self-extracting setup.exe (-e), the loading program,
    // or this program.
    std::string LoadingProgramPath() const;
    // The translator's language into the install record before a restart, and back after it.
    void WriteLanguage();
    void RestoreLanguage();
    // Builds the distribution into the directory that the first line of "BUILD.INF", beside
    // this program, names (-b); errors are shown in a message box. The program ends either way.
    void BuildFromBuildInf();
    // Copies the self-extracting distribution this program was started from (-e) onto floppy
    // disks in Drive, asking for each further disk (-f). The program ends either way.
    void TransferToFloppies(const std::string& drive);

    // The distribution in BuildDir: setup.exe, setup.1 and files.1, and for the internet the
    // remote file list and the net archives; with StandAlone setup.1 and files.1 are appended to
    // setup.exe, which then carries the whole distribution.
    void BuildDistribution(const std::string& installProgram, const std::string& buildDir,
                           bool standAlone);
    // setup.1 and the loading program as setup.exe; without the loading program, a plain copy
    // of InstallProgram.
    void CopySetupProgram(const std::string& buildDir, const std::string& installProgram);
    // setup.1: InstallProgram first, then every pre-setup file.
    void BuildSetupArchive(const std::string& buildDir, const std::string& installProgram);
    // Appends Setup1 and Files1 (when it exists) to SetupExe, then the extraction info block.
    void CreateSelfExtractingExe(const std::string& setupExe, const std::string& setup1,
                                 const std::string& files1);
    // "filelist.lst" in the net directory beside the archive: a record of every install file
    // compressed by this build.
    void WriteRemoteFileList();
    // Every install file counts as not yet compressed, then the container's build step.
    void Compress(TCompressOptions options) override;

    // Parses the command line, finds the install record, sets the initial install type of the
    // tree and chooses the run mode.
    void Loaded() override;
    void Notification(rtl::TComponent* component, rtl::TOperation operation) override;

private:
    void ChooseRunMode();
    // Message boxes go to the log; unattended, they are not shown and answer their default.
    void HookMessageBoxes();
    // The information events of the file walk, for the log.
    void DoInformationEventControl(TInstallContainer* sender, int code,
                                   rtl::TPersistent* po) override;
    // The closing steps of a run that completed: announcement, clean-up, program end.
    void FinishInstallation();

    std::unique_ptr<TBuildInfo> FBuildInfo = std::make_unique<TBuildInfo>();
    std::unique_ptr<forms::TPicture> FDialogThemeBitmap = std::make_unique<forms::TPicture>();
    std::unique_ptr<TInstallInformation> FInformation = std::make_unique<TInstallInformation>();
    std::unique_ptr<rtl::TStringList> FPresetupFiles = std::make_unique<rtl::TStringList>();
    bool FAutoMaximizeWindow = true;
    TDistributeType FDistributeType = TDistributeType::dtTraditional;
    bool FHideMainForm = false;
    bool FReboot = false;
    bool FRunAutomatic = true;
    bool FUseLoadingProgram = true;

    std::array<bool, 9> FSwitches{};
    std::array<std::string, 9> FSwitchValues;
    std::string FInstallSourceDir;
    forms::TForm* FMainForm = nullptr;
    forms::TNotifyEvent FPreviousActivate;
    bool FActivateHooked = false;
    bool FActivatedOnce = false;
    bool FInstallationRunning = false;
    int FUnfinishedCount = 0;
    bool FCleanupBatchPending = false;
    std::string FCleanupBatch;
    bool FExceptionHooked = false;
    std::FILE* FLogFile = nullptr;
};

// The extraction info block, the last 56 bytes of a self-extracting setup.exe: the positions of
// the first and last bytes of the appended setup.1 and files.1 (0 and 0 without files.1).
struct TExtractionInfo {
    std::int32_t Setup1First, Setup1Last, Files1First, Files1Last;
};
TExtractionInfo ReadExtractionInfo(const std::string& path);

// The engine a project names.
class TInstall : public TCustomInstall {
public:
    RTL_DECLARE_CLASS()
    using TCustomInstall::TCustomInstall;
};

// Registers the engine's classes for the project format.
void RegisterEngineClasses();

} // namespace bw

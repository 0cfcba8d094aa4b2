// Install files: one file of the product. On the author's machine a file names its source
// (IncludeFromDir, FileName), which the build compresses into its archive; on the target machine
// it extracts itself from that archive, or from one fetched over the internet, into its
// destination under DestName. Around that step it keeps the rules of a shared system: overwrite
// by version and date, replacement of a file in use at the next start of Windows, the shared-DLL
// count, help-file registration and ActiveX self-registration.
#pragma once

#include "components/cmp_TFileRelated.h"

namespace bw {

class TStream;

enum class TInstallFileType {
    iftNormal,
    iftJustADLL,
    iftApplicationSpecificDLL,
    iftVendorSharedDLL,
    iftSystemWideDLL
};
const rtl::TEnumInfo& EnumInfo(TInstallFileType);

BW_DECLARE_IEXCEPTION(IECustomInstallFile, IException);
BW_DECLARE_IEXCEPTION(IEfcDuplicateFile, IEFileContainer);

class TCustomInstallFile : public TFileRelated {
public:
    RTL_DECLARE_CLASS()
    // Joins the program's list of install files and takes the lowest free UniqueID.
    explicit TCustomInstallFile(rtl::TComponent* owner);
    ~TCustomInstallFile() override;

    // Published.
    // After installing, register the file as an ActiveX server.
    bool ActiveX() const { return FActiveX; }
    // The file name at the destination; empty means FileName (InstalledName).
    const std::string& DestName() const { return FDestName; }
    // The source file's name, and the directory on the author's machine it is read from.
    const std::string& FileName() const { return FFileName; }
    TInstallFileType FileType() const { return FFileType; }
    const std::string& IncludeFromDir() const { return FIncludeFromDir; }
    TOverwriteType OverwriteMode() const { return FOverwriteMode; }
    void SetOverwriteMode(TOverwriteType v) { FOverwriteMode = v; }
    // Register the file in the Windows help index.
    bool RegisterAsHelp() const { return FRegisterAsHelp; }
    void SetRegisterAsHelp(bool v) { FRegisterAsHelp = v; }
    // The engine starts the file at the end of the run.
    bool RunAfterInstall() const { return FRunAfterInstall; }
    void SetRunAfterInstall(bool v) { FRunAfterInstall = v; }
    // Increment the file's shared-DLL count.
    bool UpdateDLLCounter() const { return FUpdateDLLCounter; }
    void SetUpdateDLLCounter(bool v) { FUpdateDLLCounter = v; }
    // The file's identifier in its archive (0 to 1999), stored with every file. A project may
    // leave it out: AssignProjectDefaults then gives the file the lowest number no other takes.
    int UniqueID() const { return FUniqueID; }
    void SetUniqueID(int v);
    // The project (or a program) gave the UniqueID.
    bool UniqueIDAssigned() const { return FUniqueIDAssigned; }

    TInstallFileNotifyEvent OnAfterCompress, OnAfterCopy, OnAfterInstall;
    TInstallFileNotifyEvent OnBeforeCompress, OnBeforeCopy, OnBeforeInstall;
    TInstallFileNotifyEvent OnReplacing;
    TInstallFileStatusEvent OnStatus;
    TInstallFileNewDiskEvent OnNewDisk;

    // What was recorded for the source file: in the archive header, or read from the source.
    int CompressedSize() const { return FCompressedSize; }
    int UncompressedSize() const { return FUncompressedSize; }
    rtl::TDateTime Date() const { return FDate; }
    const std::string& Version() const { return FVersion; }
    // Set by the remote file list (the engine reads it before installing).
    void SetInfo(int uncompressedSize, rtl::TDateTime date, const std::string& version);
    // Run state.
    bool InUse() const { return FInUse; }
    bool ShouldInstall() const { return FShouldInstall; }
    bool CompressedInThisBuild() const { return FCompressedInThisBuild; }
    void SetCompressedInThisBuild(bool v) { FCompressedInThisBuild = v; }
    TInstallFileState State() const { return FState; }

    // IncludeFromDir + FileName: the key in the archive and among the container's files.
    std::string SourcePath() const;
    // The name the file has at its destination: DestName, or FileName when DestName is empty.
    const std::string& InstalledName() const { return FDestName.empty() ? FFileName : FDestName; }
    // The destination directory + InstalledName: where the file stands, in this run or after
    // the restart that replaces a file in use. The uninstall log, the shared-DLL count, the help
    // index and shortcuts name it.
    std::string DestinationPath();
    // The name the file was extracted under because the destination was in use (InUse), in the
    // destination directory until the restart moves it into place; empty otherwise.
    const std::string& ReplacementName() const { return FReplacementName; }
    // The file's data travel in a small archive of its own when it comes from the net.
    bool HasOwnArchive() const;

    // Operations, in slot order after those of TFileRelated.
    // The archive engine's OnAborted: the user's cancel.
    virtual void Aborted();
    virtual void RegisterDllServer();
    virtual void RegisterExeServer();
    // The destination may exist and be in use: find an alternate name and arrange its move at
    // the next start of Windows.
    virtual void PrepareReplace();
    virtual void SetActiveX(bool v);
    virtual void SetDestName(const std::string& v);
    virtual void SetFileName(const std::string& v);
    virtual void SetFileType(TInstallFileType v);
    virtual void SetIncludeFromDir(const std::string& v);
    virtual void SetState(TInstallFileState v);
    // The build step: adds the source file to the archive (Include False: left out).
    virtual void Compress();
    // Copies the source file uncompressed to the destination.
    virtual void Copy();
    // Size, date and version from the archive header of this file.
    virtual void ReadInfoFromArchive();
    // Size, date and version from the source file.
    virtual void ReadInfoFromSource();
    // The source file's version resource declares "OLESelfRegister".
    virtual bool HasOleSelfRegister();
    virtual bool IncrementSharedDllCount();

    // A file read from SourcePath; then put into Container.
    static TCustomInstallFile* CreateFromFile(rtl::TComponent* owner,
                                              const std::string& sourcePath);
    static TCustomInstallFile* CreateInContainer(rtl::TComponent* owner,
                                                 TInstallContainer* container,
                                                 const std::string& sourcePath);

    // RegisterExeServer for an ".EXE", RegisterDllServer otherwise.
    void RegisterServer();
    // The file's 72-byte record of the remote file list.
    void WriteFileListRecord(TStream& stream) const;

    void SetContainer(TInstallContainer* c) override;
    void SetDestDir(const std::string& v) override;
    void SetDestDirType(TCustomPathSpecifier* specifier) override;
    std::string GetArchivePath() override;
    int RegisteredType() const override { return rtInstallFile; }
    void Install() override;
    void ResumeAfterReboot() override;
    void WriteUninstallLog(const std::string& key) override;
    void Loaded() override;

protected:
    // Outside loading every setting goes through here, with one of them changed, so that the
    // settings that follow from the name, the destination and the kind of file stay consistent.
    void ApplySettings(TInstallContainer* c, const std::string& includeFromDir, bool activeX,
                       TInstallFileType type, TCustomPathSpecifier* specifier,
                       const std::string& destName, const std::string& destDir,
                       const std::string& fileName);
    void AfterInstallSteps();

private:
    // Reads the header of this file from Archive into the recorded size, date and version.
    void ReadInfo(const std::string& archive);
    // Extracts from Engine into the destination; what stands there is kept until the new file is
    // complete.
    void Extract(TBrkwCompress& engine);
    void StatusHandler(const TlzhFileStats& stats);
    void NewDiskHandler(TBrkwCompress& engine, int disk, std::string& path);
    // Tells the container (when it is one) Code about this file.
    void TellContainer(int code, rtl::TPersistent* po);

    bool FInUse = false;
    std::string FReplacementName;
    bool FShouldInstall = false;
    int FCompressedSize = 0;
    bool FCompressedInThisBuild = false;
    rtl::TDateTime FDate;
    int FUncompressedSize = 0;
    TInstallFileState FState = TInstallFileState::ifsNone;
    int FUniqueID = 0;
    bool FOwnsUniqueID = false; // the number is this file's in the program's table
    bool FUniqueIDAssigned = false;
    friend void AssignProjectDefaults(rtl::TComponent& root);
    std::string FVersion;

    bool FActiveX = false;
    std::string FDestName;
    std::string FFileName;
    TInstallFileType FFileType = TInstallFileType::iftNormal;
    std::string FIncludeFromDir;
    TOverwriteType FOverwriteMode = TOverwriteType::owAlways;
    bool FRegisterAsHelp = false;
    bool FRunAfterInstall = false;
    bool FUpdateDLLCounter = false;
};

// The file an author places.
class TInstallFile : public TCustomInstallFile {
public:
    RTL_DECLARE_CLASS()
    using TCustomInstallFile::TCustomInstallFile;
};

// Appends Value to a list of the uninstall log under Key: "File<n>" values counted by "Entries"
// in the subkey List. With Alternatives, a list that cannot take it is followed by List1, List2,
// ... EIRCannotWriteValue when none can.
void AddUninstallLogEntry(const std::string& key, const std::string& list, const std::string& value,
                          bool alternatives);

// Two files of a project that name the same UniqueID.
struct TUniqueIDClash {
    TCustomInstallFile* First;
    TCustomInstallFile* Second;
};
std::vector<TUniqueIDClash> FindUniqueIDClashes(const rtl::TComponent& root);

// The defaults a project need not repeat, applied by the author tool to a project it has read
// (and whose folder includes it has expanded), so that the stamped project states them:
// - a file or group in a file container takes the container's archive (psContainerArchiveFile)
//   when it names no ArchiveFileType and no ArchiveFile, and the container's directory
//   (psContainerDestDir) when it names no DestDirType and its DestDir is empty or begins with
//   a backslash (a DestDir with a drive or a UNC path stays absolute, as it always was);
// - a shortcut in a shortcut folder without DestDirType goes into the folder
//   (psContainerDestDir);
// - a file without DestName gets its FileName;
// - a file without UniqueID gets the lowest number that no file of the project names, in the
//   order the files were created.
// Two files naming the same UniqueID fail with IECustomInstallFile naming both.
void AssignProjectDefaults(rtl::TComponent& root);

} // namespace bw

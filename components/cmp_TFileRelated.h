// File-related objects have an archive: the file in which their data travel to the target
// machine, named by a path specifier and a relative name, and possibly fetched from the
// internet. File containers are file-related objects that hold install files and further file
// containers; the engine and file groups are file containers. A busy container turns the
// progress its files report upward (DoInformationEventControl) into its own events and into
// messages to its dialogs, with totals over everything it is processing.
#pragma once

#include "archive/cmp_TBrkwCompress.h"
#include "components/cmp_TInstallContainer.h"

namespace bw {

class TCustomNetInstallLocation; // an internet location of a distribution
enum class TDistributeType;      // how the files of a distribution travel (the engine's)

const rtl::TEnumInfo& EnumInfo(TlzhCommand); // the archive engine's add modes

BW_DECLARE_IEXCEPTION(IEFileRelated, IException);
BW_DECLARE_IEXCEPTION(IEFileRel_NoNetLocation, IEFileRelated);
BW_DECLARE_IEXCEPTION(IEFileContainer, IException);

// Codes broadcast to dialogs about files and their containers.
enum : int {
    imFileStatus = -998,      // TFileStatusParameter
    imReplacing = -997,       // the install file about to replace an existing file
    imOperationEnds = -996,   // a compress, install or copy has ended
    imNewDisk = -993,         // TParameterList (file, TDiskParameter)
    imContainerBegins = -992, // a file container begins installing its objects
    imDownloadStatus = -988,  // TDownloadStatusParameter
};

// Information events: progress reported upward to the containers (DoInformationEventControl).
enum : int {
    ieFileInstalled = 1001,   // the file
    ieFileInstalling = 1002,  // the file
    ieFileReplacing = 1003,   // the file
    ieFileCompressing = 1004, // the file
    ieFileCompressed = 1005,  // the file
    ieFileCopying = 1006,     // the file
    ieFileCopied = 1007,      // the file
    ieStatusInstall = 1008,   // TParameterList (file, TFileStatusParameter)
    ieStatusCompress = 1009,  // the same
    ieStatusCopy = 1010,      // the same
    ieNewDisk = 1011,         // TParameterList (file, TDiskParameter)
    ieContainerBegins = 1012, // the sub-container
    ieContainerEnds = 1013,   // the sub-container
    ieDownloadStatus = 1014,  // TDownloadStatusParameter
    ieFileSkipped = 1015,     // the file
    ieFileNotReplaced = 1016, // the file
};

// Progress of one file and of the whole operation.
class TFileStatusParameter : public rtl::TPersistent {
public:
    int FileBytes = 0;
    int FilePercent = 0;
    std::string FileName;
    TlzhFileStats FileStats; // the archive engine's record; zeros for a file passed over
    int TotalBytes = 0;      // the container replaces the engine's total with its own
    int TotalPercent = 0;
};

// Progress of a download.
class TDownloadStatusParameter : public rtl::TPersistent {
public:
    int Bytes = 0;
    std::string FileName;
    int FileSize = 0;
    int TotalBytes = 0;
    int Percent = 0;
};

// The disk a file needs and the directory where it is looked for; the receiver may change Path.
class TDiskParameter : public rtl::TPersistent {
public:
    int DiskNumber = 0;
    std::string Path;
};

// Several parameters in one message: the install file first, then its parameter.
class TParameterList : public rtl::TPersistent {
public:
    std::vector<rtl::TPersistent*> Items;
};

enum class TInstallFileState { ifsNone, ifsCompress, ifsInstall, ifsCopying };
const rtl::TEnumInfo& EnumInfo(TInstallFileState);

// Runs the operation that a state names; afterwards, and after a failure, State is ifsNone again.
// Containers and install files share it for their SetState.
template <class TCompress, class TProcess, class TCopy>
void RunStateOperation(TInstallFileState& state, TInstallFileState v, TCompress compress,
                       TProcess process, TCopy copy) {
    struct TReset {
        TInstallFileState& State;
        ~TReset() { State = TInstallFileState::ifsNone; }
    } reset{state};
    switch (v) {
    case TInstallFileState::ifsCompress:
        compress();
        break;
    case TInstallFileState::ifsInstall:
        process();
        break;
    case TInstallFileState::ifsCopying:
        copy();
        break;
    case TInstallFileState::ifsNone:
        break;
    }
}

// The options of a container's Compress. coNoArchiveName and coReserved are accepted and have no
// effect.
enum class TCompressOption {
    coNoArchiveName,
    coGatherArchives, // separate archives are collected under the build directory
    coReserved,
    coForceNetFilesLocal, // net files go into the ordinary archives
    coForceFilesNet,      // every file goes into the net archives
    coIncludeExcluded,    // excluded files are compressed too
};
const rtl::TEnumInfo& EnumInfo(TCompressOption);
using TCompressOptions = rtl::TSet<TCompressOption>;

using TInstallDataReceivedEvent =
    std::function<void(rtl::TComponent* sender, const std::string& fileName, int bytes,
                       int totalBytes, int fileSize, const std::uint8_t* buffer)>;
using TInstallFileStatusEvent =
    std::function<void(TCustomInstallFile* file, int filePercentDone, int totalPercentDone)>;
using TInstallFileNewDiskEvent =
    std::function<void(TCustomInstallFile* file, int newDisk, std::string& path)>;
using TInstallFileNotifyEvent = std::function<void(TCustomInstallFile* file)>;
using TAfterInstallObjectsEvent =
    std::function<void(TInstallContainer* container, bool wasAborted)>;

class TFileRelated : public TInstallObject {
public:
    RTL_DECLARE_CLASS()
    explicit TFileRelated(rtl::TComponent* owner);
    ~TFileRelated() override;

    // Published.
    // How the object's data are added to its archive at build time.
    TlzhCommand AddToArchive() const { return FAddToArchive; }
    void SetAddToArchive(TlzhCommand v) { FAddToArchive = v; }
    const std::string& ArchiveFile() const { return FArchiveFile; }
    TCustomPathSpecifier* ArchiveFileType() const { return FArchiveFileType; }
    // The object's data come from the internet.
    bool Net() const { return FNet; }
    TCustomNetInstallLocation* NetLocation() const { return FNetLocation; }
    // Outside loading a new Order re-sorts the object among its container's helpers;
    // without a container it is not taken.
    void SetOrder(int v);

    TInstallDataReceivedEvent OnDataReceived;

    // Where this object's archive has been downloaded to or found on this machine.
    const std::string& LocalArchivePath() const { return FLocalArchivePath; }
    void SetLocalArchivePath(const std::string& path) { FLocalArchivePath = path; }
    // The sizes, dates and versions of the object's files have been read.
    bool InfoRead() const { return FInfoRead; }

    // Operations, in slot order after SetContainer.
    // One block of a download of this object's archive arrived.
    virtual void DataReceived(rtl::TComponent* sender, const std::string& fileName, int bytes,
                              int totalBytes, int fileSize, const std::uint8_t* buffer);
    // Finds the archive through "LocalFile" or fetches it from the net location into a
    // temporary ".1" file. A cancelled download leaves no file and raises EAIUserAbort.
    virtual void DownloadArchive();
    virtual bool HasLocalArchive();
    // Records Path as this object's downloaded archive in the install record ("LocalFile").
    virtual void StoreLocalFile(const std::string& path);
    // Empty instead of V while the archive is the container's or the main archive.
    virtual void SetArchiveFile(const std::string& v);
    virtual void SetArchiveFileType(TCustomPathSpecifier* specifier);
    virtual void SetNet(bool v) { FNet = v; }
    virtual void SetNetLocation(TCustomNetInstallLocation* location);
    // ArchiveFileType's path for this object followed by ArchiveFile, without trailing backslash.
    virtual std::string GetArchivePath();

    // The "LocalFile" record of this object, when it names an existing file.
    bool LookupLocalFile(std::string& path) const;
    // The folder of this object's archives in the mirror of its net location:
    // "<host>\<directory>" or "<host>\HTTP Root directory"; IEFileRel_NoNetLocation without one.
    std::string GetNetDirectory() const;

    void SetContainer(TInstallContainer* c) override;
    void ApplyDesignDefaults() override;
    void Loaded() override;
    void Notification(rtl::TComponent* component, rtl::TOperation operation) override;

protected:
    bool FArchiveFileTypeAssigned = false;
    bool FArchiveFileTypeDefaulted = false;
    bool FInfoRead = false;

private:
    std::string FLocalArchivePath;
    TlzhCommand FAddToArchive = TlzhCommand::lzcOverwrite;
    std::string FArchiveFile;
    TCustomPathSpecifier* FArchiveFileType = nullptr;
    bool FNet = true;
    TCustomNetInstallLocation* FNetLocation = nullptr;
};

class TFileContainer : public TFileRelated {
public:
    RTL_DECLARE_CLASS()
    explicit TFileContainer(rtl::TComponent* owner);
    ~TFileContainer() override;

    // Published: what the component selection shows and lets the user change.
    bool AllowChangeDir() const { return FAllowChangeDir; }
    void SetAllowChangeDir(bool v) { FAllowChangeDir = v; }
    bool AllowChoice() const { return FAllowChoice; }
    void SetAllowChoice(bool v) { FAllowChoice = v; }
    rtl::TStrings* Description() const { return FDescription.get(); }
    void SetDescription(const rtl::TStrings& v) { FDescription->Assign(v); }
    const std::string& GroupName() const { return FGroupName; }
    void SetGroupName(const std::string& v) { FGroupName = v; }

    TInstallFileStatusEvent OnStatus;    // progress of the files below
    TInstallFileNewDiskEvent OnNewDisk;  // a file below needs another disk
    TInstallFileNotifyEvent OnReplacing; // a file below is about to replace one
    TAfterInstallObjectsEvent OnAfterInstallObjects;
    TInstallContainerNotifyEvent OnBeforeInstallObjects;

    // Run state: the operation running, and its byte totals.
    TInstallFileState State() const { return FState; }
    int TotalSize() const { return FTotalSize; }
    int DoneSize() const { return FDoneSize; }

    // Operations, in slot order after GetArchivePath.
    virtual void DoNewDisk(TCustomInstallFile* file, TDiskParameter& disk);
    virtual void DoReplacing(TCustomInstallFile* file);
    virtual void DoStatus(TCustomInstallFile* file, TFileStatusParameter& status);
    // Uncompressed bytes of the selected files (all with IncludeAll), with Recurse also of the
    // selected sub-containers.
    virtual int GetSize(bool includeAll, bool recurse);
    // ifsCompress compresses with no options, ifsInstall processes, ifsCopying copies; the
    // state is ifsNone again afterwards.
    virtual void SetState(TInstallFileState v);
    // Copies every file uncompressed to its destination.
    virtual void Copy();
    virtual void FreeFiles();
    // The build step: every file and sub-container into its archive.
    virtual void Compress(TCompressOptions options);
    // The file whose source path is SourcePath (case ignored), or none.
    virtual TCustomInstallFile* FindFile(const std::string& sourcePath);
    virtual int GetCompressedSize(bool includeAll);
    virtual std::string GetDownloadedArchivePath();
    virtual int GetFilesSize(bool includeAll) { return GetSize(includeAll, false); }
    virtual int GetTotalSize(bool includeAll) { return GetSize(includeAll, true); }
    virtual void ReadInfoFromArchive();
    virtual void ReadInfoFromSource();
    // Some included net file of this container takes its data from the container's archive.
    virtual bool UsesContainerNetArchive();

    int FileCount() const;
    TCustomInstallFile* Files(int index) const;
    bool HasNetFiles() const;

    void DoInformationEventControl(TInstallContainer* sender, int code,
                                   rtl::TPersistent* po) override;
    int RegisteredType() const override { return rtFileContainer; }
    void Install() override;

private:
    // The totals of this container put into a file's status, then reported.
    void ContainerStatus(TCustomInstallFile* file, TFileStatusParameter& status);
    // A file passed over counts as done.
    void CountAsDone(TCustomInstallFile* file);
    // The end of an operation: idle again, and the dialogs told.
    void EndOperation();
    void TellContainer(int code, rtl::TPersistent* po);

    int FTotalSize = 0;
    int FDoneSize = 0;
    bool FAllowChangeDir = true;
    bool FAllowChoice = true;
    std::unique_ptr<rtl::TStringList> FDescription = std::make_unique<rtl::TStringList>();
    std::string FGroupName;
    TInstallFileState FState = TInstallFileState::ifsNone;
};

// The engine's DistributeType; dtTraditionalNet without an engine.
TDistributeType CurrentDistributeType();
// An installation run is going on.
bool EngineRunning();
// Obj's own net location, else (for a file) its file container's, else the installation's.
TCustomNetInstallLocation* FindNetLocation(const TFileRelated* obj);

} // namespace bw

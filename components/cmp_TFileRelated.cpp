#include "components/cmp_TFileRelated.h"

#include "archive/routines_FileStreams.h"
#include "common/routines_API.h"
#include "common/routines_FileSystem.h"
#include "common/routines_Finally.h"
#include "common/routines_Registry.h"
#include "common/routines_Strings.h"
#include "components/cmp_TInstallFile.h"
#include "engine/cmp_TInstall.h"
#include "net/cmp_TNetInstallLocation.h"

#include <cmath>

namespace bw {

using namespace rtl;

const TEnumInfo& EnumInfo(TInstallFileState) {
    static const TEnumInfo info{"TInstallFileState",
                                {"ifsNone", "ifsCompress", "ifsInstall", "ifsCopying"}};
    return info;
}

const TEnumInfo& EnumInfo(TCompressOption) {
    static const TEnumInfo info{"TCompressOption",
                                {"coNoArchiveName", "coGatherArchives", "coReserved",
                                 "coForceNetFilesLocal", "coForceFilesNet", "coIncludeExcluded"}};
    return info;
}

namespace {

// The container's archive and the main archive carry no name of the object's own.
bool IsSharedArchive(const TCustomPathSpecifier* specifier) {
    return dynamic_cast<const TpsContainerArchiveFile*>(specifier) ||
           dynamic_cast<const TpsMainArchiveFile*>(specifier);
}

[[noreturn]] void NoNetLocation(const std::string& name) {
    throw IEFileRel_NoNetLocation("Could not find a net install location for %s", name);
}

// X as percent of Y, rounded to nearest; 0 when Y is 0.
int PercentOf(double x, double y) {
    return y == 0 ? 0 : static_cast<int>(std::lround(x / y * 100));
}

// A new empty file "bat....1" in the temporary folder for a downloaded archive. The name
// generator's placeholders ("bat....tmp") reserve the name only until the archive's file exists.
std::string CreateTemporaryArchive(const std::string& name) {
    std::vector<std::string> placeholders;
    std::string archive;
    for (int attempt = 0; attempt < 100 && archive.empty(); ++attempt) {
        placeholders.push_back(CreateTempBatchName(true));
        const std::string candidate = ChangeFileExt(placeholders.back(), ".1");
        const HANDLE file = CreateFileW(Widen(candidate).c_str(), GENERIC_WRITE, 0, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            archive = candidate;
        }
    }
    for (const std::string& placeholder : placeholders)
        DeleteFileW(Widen(placeholder).c_str());
    if (archive.empty())
        throw IEFileRelated("%s cannot create a temporary file for its downloaded archive", name);
    return archive;
}

// Shows the hourglass for its lifetime.
class THourglass {
public:
    THourglass() : FPrevious(SetCursor(LoadCursorW(nullptr, IDC_WAIT))) {}
    ~THourglass() { SetCursor(FPrevious); }
    THourglass(const THourglass&) = delete;
    THourglass& operator=(const THourglass&) = delete;

private:
    HCURSOR FPrevious;
};

} // namespace

// ---- Program-wide helpers

TDistributeType CurrentDistributeType() {
    const TCustomInstall* engine = InstallProgram().Engine;
    return engine ? engine->DistributeType() : TDistributeType::dtTraditionalNet;
}

bool EngineRunning() {
    const TCustomInstall* engine = InstallProgram().Engine;
    return engine && engine->InstallationRunning();
}

TCustomNetInstallLocation* FindNetLocation(const TFileRelated* obj) {
    if (obj->NetLocation())
        return obj->NetLocation();
    if (dynamic_cast<const TCustomInstallFile*>(obj) && obj->Container()) {
        const auto* container = dynamic_cast<const TFileContainer*>(obj->Container());
        return container ? FindNetLocation(container) : nullptr;
    }
    return NetProgram().InstallLocation;
}

// ---- TFileRelated

TClassInfo& TFileRelated::StaticClass() {
    static TClassInfo info = DefineClass<TFileRelated>(
        "TFileRelated", TInstallObject::StaticClass(), [](TClassBuilder<TFileRelated>& b) {
            b.Property("Order", &TFileRelated::Order, &TFileRelated::SetOrder, -1);
            b.Property("AddToArchive", &TFileRelated::AddToArchive, &TFileRelated::SetAddToArchive,
                       TlzhCommand::lzcOverwrite);
            b.PathProperty("ArchiveFile", &TFileRelated::ArchiveFile, &TFileRelated::SetArchiveFile,
                           "");
            b.Property("ArchiveFileType", &TFileRelated::ArchiveFileType,
                       &TFileRelated::SetArchiveFileType);
            b.Property("Net", &TFileRelated::Net, &TFileRelated::SetNet, true);
            b.Property("NetLocation", &TFileRelated::NetLocation, &TFileRelated::SetNetLocation);
        });
    return info;
}

TFileRelated::TFileRelated(TComponent* owner) : TInstallObject(owner) {
    FInstallable = true;
}

TFileRelated::~TFileRelated() {
    // A download that outlives its receiver must not call it.
    if (FNetLocation)
        FNetLocation->DataHook = nullptr;
}

void TFileRelated::ApplyDesignDefaults() {
    TInstallObject::ApplyDesignDefaults();
    if (!FContainerDefaulted)
        return;
    SetArchiveFileType(InstallProgram().StandardSpecifiers.Find<TpsContainerArchiveFile>());
    FArchiveFileTypeDefaulted = true;
    FArchiveFileTypeAssigned = false;
    FArchiveFile.clear();
}

void TFileRelated::SetOrder(int v) {
    if (IsLoading()) {
        FOrder = v;
        return;
    }
    if (v == FOrder || !Container())
        return;
    Container()->RemoveHelper(this);
    FOrder = v;
    Container()->AddHelper(this);
}

void TFileRelated::DataReceived(TComponent*, const std::string& fileName, int bytes, int totalBytes,
                                int fileSize, const std::uint8_t* buffer) {
    TDownloadStatusParameter parameter;
    parameter.Bytes = bytes;
    parameter.FileName = fileName;
    parameter.FileSize = fileSize;
    parameter.TotalBytes = totalBytes;
    parameter.Percent = PercentOf(totalBytes, fileSize);
    if (OnDataReceived)
        OnDataReceived(this, fileName, bytes, totalBytes, fileSize, buffer);
    NotifyHelpers(imDownloadStatus, &parameter);
    if (Container())
        Container()->DoInformationEventControl(this, ieDownloadStatus, &parameter);
}

namespace {

// The most the archive of Object can hold, by the sizes the remote list of files gave its files:
// each stored or compressed with its header; 0 when a size is not known.
std::uint64_t ExpectedArchiveSize(const TFileRelated& object) {
    const auto bound = [](const TCustomInstallFile& file) -> std::uint64_t {
        const auto size = static_cast<std::uint64_t>(std::max(file.UncompressedSize(), 0));
        return size == 0 ? 0 : size + size / 100 + 4096;
    };
    if (const auto* file = dynamic_cast<const TCustomInstallFile*>(&object))
        return bound(*file);
    std::uint64_t total = 64 * 1024;
    const TCustomInstallFileList& files = InstallProgram().InstallFiles;
    for (int i = 0; i < files.Count(); ++i) {
        const TCustomInstallFile& file = *files.Items(i);
        if (file.Container() != &object || file.HasOwnArchive())
            continue;
        if (bound(file) == 0)
            return 0;
        total += bound(file);
    }
    return total;
}

} // namespace

void TFileRelated::DownloadArchive() {
    std::string found;
    if (LookupLocalFile(found)) {
        FLocalArchivePath = found;
        return;
    }
    TCustomNetInstallLocation* location = FindNetLocation(this);
    if (!location)
        NoNetLocation(Name());
    if (!location->LoginInformation()->IsFilledIn()) {
        if (FNetLocation)
            throw IEFileRelated("%s could not install itself because the TNetLocation component's "
                                "properties, in the NetLocation property, have not been filled in",
                                Name());
        throw IEFileRelated("%s could not install itself because the LoginInformation property of "
                            "the TInstall component has not been properly filled in",
                            Name());
    }
    FLocalArchivePath = CreateTemporaryArchive(Name());
    const auto cancelled = [&] {
        DeleteFileW(Widen(FLocalArchivePath).c_str());
        FLocalArchivePath.clear();
        throw EAIUserAbort();
    };
    location->DataHook = [this](TCustomNetInstallLocation* sender, const std::string& fileName,
                                std::uint32_t bytes, std::uint64_t totalBytes,
                                std::uint64_t fileSize, const std::uint8_t* buffer) {
        DataReceived(sender, fileName, static_cast<int>(bytes), static_cast<int>(totalBytes),
                     static_cast<int>(fileSize), buffer);
    };
    // A failed run deletes what it downloaded and forgets it: the next run fetches it again. The
    // archive's name is this run's own (its empty placeholder was made just now): kept aside as
    // a replaced file, the part downloaded before a cancel would come back on rollback.
    InstallProgram().Rollback.FileMade(FLocalArchivePath);
    try {
        location->Download(ChangeFileExt(Name(), ".1"), FLocalArchivePath,
                           ExpectedArchiveSize(*this));
    } catch (...) {
        location->DataHook = nullptr;
        if (NetProgram().NetAbort)
            cancelled();
        throw;
    }
    location->DataHook = nullptr;
    if (NetProgram().NetAbort)
        cancelled();
    if (!IsDesigning())
        StoreLocalFile(FLocalArchivePath);
}

bool TFileRelated::HasLocalArchive() {
    std::string path;
    return !Trim(FLocalArchivePath).empty() || LookupLocalFile(path);
}

namespace {

// The install record's key for the object named Name; empty while there is no record.
std::string LocalFileKey(const std::string& name) {
    const std::string& record = InstallProgram().InstallRecordKey;
    return record.empty() ? std::string() : IncludeTrailingBackslash(record) + name;
}

} // namespace

bool TFileRelated::LookupLocalFile(std::string& path) const {
    const std::string key = LocalFileKey(Trim(Name()));
    if (Trim(Name()).empty() || key.empty())
        return false;
    const std::string value = ReadRegString(TRootKeys::hkLocalMachine, key, "LocalFile", "");
    if (Trim(value).empty() || !FileExists(value))
        return false;
    path = value;
    return true;
}

void TFileRelated::StoreLocalFile(const std::string& path) {
    const std::string key = LocalFileKey(Name());
    if (Trim(Name()).empty() || Trim(path).empty() || key.empty())
        return;
    TRegistry registry;
    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    // A record that cannot be written only costs a later download again.
    InstallProgram().Rollback.RegistryValue(TRootKeys::hkLocalMachine, key, "LocalFile");
    if (registry.OpenKey(key, true))
        registry.WriteString("LocalFile", path);
}

void TFileRelated::SetArchiveFile(const std::string& v) {
    if (!IsLoading() && IsSharedArchive(FArchiveFileType))
        FArchiveFile.clear();
    else
        FArchiveFile = v;
}

void TFileRelated::SetArchiveFileType(TCustomPathSpecifier* specifier) {
    FArchiveFileTypeAssigned = true;
    if (!IsLoading() && specifier) {
        specifier->Validate(this);
        if (IsSharedArchive(specifier))
            FArchiveFile.clear();
    }
    FArchiveFileType = specifier;
    if (specifier)
        specifier->FreeNotification(this);
}

void TFileRelated::SetNetLocation(TCustomNetInstallLocation* location) {
    FNetLocation = location;
    if (location)
        location->FreeNotification(this);
}

std::string TFileRelated::GetArchivePath() {
    return ExcludeTrailingBackslash(
        (FArchiveFileType ? FArchiveFileType->GetPath(this) : std::string()) + FArchiveFile);
}

std::string TFileRelated::GetNetDirectory() const {
    const TCustomNetInstallLocation* location = FindNetLocation(this);
    if (!location)
        NoNetLocation(Name());
    const TLoginInformation& login = *location->LoginInformation();
    const std::string host = MakeValidFileName(login.Hostname()) + "\\";
    if (!Trim(login.Directory()).empty())
        return host + MakeValidFileName(login.Directory());
    return host + (login.Protocol() == TInternetProtocol::ipFTP ? "FTP Root directory"
                                                                : "HTTP Root directory");
}

void TFileRelated::SetContainer(TInstallContainer* c) {
    FContainerAssigned = true;
    if (c == Container())
        return;
    TInstallObject::SetContainer(c);
    if (IsLoading())
        return;
    if (dynamic_cast<TFileRelated*>(c)) {
        SetArchiveFileType(InstallProgram().StandardSpecifiers.Find<TpsContainerArchiveFile>());
        SetArchiveFile("");
    } else if (dynamic_cast<TpsContainerArchiveFile*>(FArchiveFileType)) {
        SetArchiveFileType(nullptr);
    }
}

void TFileRelated::Loaded() {
    if (FArchiveFileTypeDefaulted && !FArchiveFileTypeAssigned)
        SetArchiveFileType(nullptr);
    FArchiveFileTypeDefaulted = false;
    TInstallObject::Loaded();
    std::string path;
    if (LookupLocalFile(path))
        FLocalArchivePath = path;
}

void TFileRelated::Notification(TComponent* component, TOperation operation) {
    if (operation == TOperation::opRemove) {
        if (component == FNetLocation)
            SetNetLocation(nullptr);
        if (component == FArchiveFileType)
            FArchiveFileType = nullptr;
    }
    TInstallObject::Notification(component, operation);
}

// ---- TFileContainer

TClassInfo& TFileContainer::StaticClass() {
    static TClassInfo info = DefineClass<TFileContainer>(
        "TFileContainer", TFileRelated::StaticClass(), [](TClassBuilder<TFileContainer>& b) {
            b.Property("AllowChangeDir", &TFileContainer::AllowChangeDir,
                       &TFileContainer::SetAllowChangeDir, true);
            b.Property("AllowChoice", &TFileContainer::AllowChoice, &TFileContainer::SetAllowChoice,
                       true);
            b.Property("Description", &TFileContainer::Description,
                       &TFileContainer::SetDescription);
            b.Property("GroupName", &TFileContainer::GroupName, &TFileContainer::SetGroupName, "");
        });
    return info;
}

TFileContainer::TFileContainer(TComponent* owner) : TFileRelated(owner) {}

TFileContainer::~TFileContainer() {
    FreeFiles();
}

int TFileContainer::FileCount() const {
    return CompCount(TCustomInstallFile::StaticClass());
}

TCustomInstallFile* TFileContainer::Files(int index) const {
    return static_cast<TCustomInstallFile*>(Comp(index, TCustomInstallFile::StaticClass()));
}

bool TFileContainer::HasNetFiles() const {
    for (int i = 0; i < FileCount(); ++i)
        if (Files(i)->Net())
            return true;
    return false;
}

void TFileContainer::DoNewDisk(TCustomInstallFile* file, TDiskParameter& disk) {
    std::string path = disk.Path;
    if (OnNewDisk) {
        OnNewDisk(file, disk.DiskNumber, path);
        file->SetTag(1); // the request was answered
    }
    disk.Path = path;
}

void TFileContainer::DoReplacing(TCustomInstallFile* file) {
    if (OnReplacing)
        OnReplacing(file);
    NotifyHelpers(imReplacing, file);
}

void TFileContainer::DoStatus(TCustomInstallFile* file, TFileStatusParameter& status) {
    if (OnStatus)
        OnStatus(file, status.FilePercent, status.TotalPercent);
    NotifyHelpers(imFileStatus, &status);
}

int TFileContainer::GetSize(bool includeAll, bool recurse) {
    int size = 0;
    for (int i = 0; i < FileCount(); ++i)
        if (includeAll || Files(i)->IsSelected())
            size += Files(i)->UncompressedSize();
    if (recurse)
        for (int i = 0; i < FileContainerCount(); ++i)
            if (includeAll || FileContainers(i)->IsSelected())
                size += FileContainers(i)->GetTotalSize(includeAll);
    return size;
}

void TFileContainer::SetState(TInstallFileState v) {
    RunStateOperation(
        FState, v, [this] { Compress({}); }, [this] { Process(); }, [this] { Copy(); });
}

void TFileContainer::EndOperation() {
    FState = TInstallFileState::ifsNone;
    NotifyHelpers(imOperationEnds, nullptr);
}

void TFileContainer::TellContainer(int code, TPersistent* po) {
    if (Container())
        Container()->DoInformationEventControl(this, code, po);
}

void TFileContainer::Copy() {
    FState = TInstallFileState::ifsCopying;
    try {
        if (OnBeforeProcess)
            OnBeforeProcess(this);
        if (Include()) {
            TellContainer(ieContainerBegins, this);
            ReadInfoFromSource();
            FTotalSize = GetTotalSize(false);
            FDoneSize = 0;
            for (int i = 0; i < FileCount(); ++i)
                Files(i)->Copy();
            for (int i = 0; i < FileContainerCount(); ++i)
                FileContainers(i)->Copy();
            if (OnAfterProcess)
                OnAfterProcess(this);
            TellContainer(ieContainerEnds, this);
        }
    } catch (...) {
        EndOperation();
        throw;
    }
    EndOperation();
}

void TFileContainer::FreeFiles() {
    FreeHelpers(TCustomInstallFile::StaticClass());
}

namespace {

// Deletes Path when it exists; a file that stays fails the build.
void DeleteArchive(const TFileContainer& container, const std::string& path) {
    if (FileExists(path) && !DeleteFileW(Widen(path).c_str()))
        throw IEFileContainer("%s cannot delete the archive file %s", container.Name(), path);
}

// H's archive setting and inclusion, put back after H was compressed elsewhere.
struct TSavedArchive {
    explicit TSavedArchive(TFileRelated& h)
        : Helper(h), AddToArchive(h.AddToArchive()), ArchiveFile(h.ArchiveFile()),
          ArchiveFileType(h.ArchiveFileType()), Include(h.Include()) {}
    void Restore() const {
        Helper.SetAddToArchive(AddToArchive);
        Helper.SetArchiveFileType(ArchiveFileType);
        Helper.SetArchiveFile(ArchiveFile);
        Helper.SetInclude(Include);
    }

    TFileRelated& Helper;
    TlzhCommand AddToArchive;
    std::string ArchiveFile;
    TCustomPathSpecifier* ArchiveFileType;
    bool Include;
};

// Points H at another archive for this build.
void Redirect(TFileRelated& h, TlzhCommand command, const std::string& archiveFile) {
    h.SetAddToArchive(command);
    h.SetArchiveFileType(nullptr);
    h.SetArchiveFile(archiveFile);
}

} // namespace

void TFileContainer::Compress(TCompressOptions options) {
    using O = TCompressOption;
    if (options.Contains(O::coForceNetFilesLocal) && options.Contains(O::coForceFilesNet))
        throw IEFileContainer(
            "Cannot pass both coForceNetFilesLocal and coForceFilesNet to Compress");
    FState = TInstallFileState::ifsCompress;
    try {
        if (OnBeforeProcess)
            OnBeforeProcess(this);
    } catch (...) {
        EndOperation();
        throw;
    }
    if (!Include()) {
        EndOperation();
        return;
    }
    try {
        TellContainer(ieContainerBegins, this);
        ReadInfoFromSource();
        FTotalSize = GetTotalSize(options.Contains(O::coIncludeExcluded));
        FDoneSize = 0;

        const std::string archive = GetArchivePath();
        const std::string buildDir = ExcludeTrailingBackslash(ExtractFilePath(archive));
        // The net archive of the container: the files that come over the net without an
        // archive of their own travel in it.
        try {
            SetLocalArchivePath(buildDir + "\\" + GetNetDirectory() + "\\" + Name() + ".1");
        } catch (const IEFileRel_NoNetLocation&) {
            if (!options.Contains(O::coForceNetFilesLocal))
                throw;
        }
        if (AddToArchive() == TlzhCommand::lzcOverwrite)
            DeleteArchive(*this, ChangeFileExt(archive, ".1"));
        if ((HasNetFiles() || (options.Contains(O::coForceFilesNet) && FileCount() > 0)) &&
            !LocalArchivePath().empty())
            DeleteArchive(*this, LocalArchivePath());

        for (int i = 0; i < HelperCount(); ++i) {
            auto* h = dynamic_cast<TFileRelated*>(Helpers(i));
            if (!h)
                continue;
            auto* file = dynamic_cast<TCustomInstallFile*>(h);
            const bool netFile = file && !options.Contains(O::coForceNetFilesLocal) &&
                                 (h->Net() || options.Contains(O::coForceFilesNet));
            const TSavedArchive saved(*h);
            const TFinally restore([&saved] { saved.Restore(); });
            if (!h->Include() && options.Contains(O::coIncludeExcluded))
                h->SetInclude(true);
            const auto ownNetArchive = [&] {
                return buildDir + "\\" + h->GetNetDirectory() + "\\" + h->Name() + ".1";
            };
            if (netFile && h->NetLocation()) {
                Redirect(*h, TlzhCommand::lzcOverwrite, ownNetArchive());
            } else if (netFile) {
                Redirect(*h, TlzhCommand::lzcOnlyAdd,
                         file->HasOwnArchive() ? ownNetArchive() : LocalArchivePath());
            } else if (dynamic_cast<TpsContainerArchiveFile*>(h->ArchiveFileType())) {
                h->SetAddToArchive(TlzhCommand::lzcOnlyAdd);
            } else if (dynamic_cast<TpsInstallSource*>(h->ArchiveFileType())) {
                TCustomInstall* engine = InstallProgram().Engine;
                const std::string base = engine ? engine->GetArchivePath() : archive;
                Redirect(*h, TlzhCommand::lzcOverwrite,
                         ExcludeTrailingBackslash(ExtractFilePath(base)) + h->ArchiveFile());
            } else if (options.Contains(O::coGatherArchives)) {
                std::string rest = h->GetArchivePath();
                TextAfterColon(rest, rest);
                Redirect(*h, TlzhCommand::lzcOverwrite, buildDir + rest);
            }
            if (auto* container = dynamic_cast<TFileContainer*>(h))
                container->Compress(options);
            else if (file)
                file->Compress();
        }
        if (OnAfterProcess)
            OnAfterProcess(this);
        TellContainer(ieContainerEnds, this);
    } catch (...) {
        EndOperation();
        throw;
    }
    EndOperation();
}

TCustomInstallFile* TFileContainer::FindFile(const std::string& sourcePath) {
    for (int i = 0; i < FileCount(); ++i)
        if (SameText(Files(i)->SourcePath(), sourcePath))
            return Files(i);
    return nullptr;
}

int TFileContainer::GetCompressedSize(bool includeAll) {
    int size = 0;
    for (int i = 0; i < FileCount(); ++i)
        if (includeAll || Files(i)->IsSelected())
            size += Files(i)->CompressedSize();
    for (int i = 0; i < FileContainerCount(); ++i)
        if (includeAll || FileContainers(i)->IsSelected())
            size += FileContainers(i)->GetCompressedSize(includeAll);
    return size;
}

std::string TFileContainer::GetDownloadedArchivePath() {
    std::string path;
    if (!LookupLocalFile(path))
        throw IEFileContainer("%s has not yet downloaded the archive file and therefore cannot "
                              "retrieve the path of the archive file",
                              Name());
    return path;
}

void TFileContainer::ReadInfoFromArchive() {
    THourglass hourglass;
    for (int i = 0; i < FileCount(); ++i)
        Files(i)->ReadInfoFromArchive();
    for (int i = 0; i < FileContainerCount(); ++i)
        FileContainers(i)->ReadInfoFromArchive();
    FInfoRead = true;
}

void TFileContainer::ReadInfoFromSource() {
    THourglass hourglass;
    for (int i = 0; i < FileCount(); ++i)
        Files(i)->ReadInfoFromSource();
    for (int i = 0; i < FileContainerCount(); ++i)
        FileContainers(i)->ReadInfoFromSource();
}

bool TFileContainer::UsesContainerNetArchive() {
    if (CurrentDistributeType() == TDistributeType::dtTraditional)
        return false;
    for (int i = 0; i < FileCount(); ++i)
        if (Files(i)->Net() && Files(i)->Include() && !Files(i)->NetLocation())
            return true;
    return false;
}

void TFileContainer::Install() {
    FState = TInstallFileState::ifsInstall;
    std::exception_ptr failure;
    {
        THourglass hourglass;
        try {
            std::string found;
            if (LookupLocalFile(found))
                SetLocalArchivePath(found);
            ReadInfoFromArchive();
            NotifyHelpers(imContainerBegins, nullptr);
            TellContainer(ieContainerBegins, this);
            FTotalSize = GetTotalSize(false);
            FDoneSize = 0;
            if (OnBeforeInstallObjects)
                OnBeforeInstallObjects(this);
            TFileRelated::Install();
            TellContainer(ieContainerEnds, this);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    try {
        const TBrkwCompress* shared = SharedBrkwCompress();
        const bool wasAborted = shared && shared->Abort();
        NotifyHelpers(imOperationEnds, nullptr);
        if (OnAfterInstallObjects)
            OnAfterInstallObjects(this, wasAborted);
    } catch (...) {
        FState = TInstallFileState::ifsNone;
        if (!failure)
            throw;
    }
    FState = TInstallFileState::ifsNone;
    if (failure)
        std::rethrow_exception(failure);
}

// ---- Information events

void TFileContainer::ContainerStatus(TCustomInstallFile* file, TFileStatusParameter& status) {
    status.TotalBytes = FDoneSize + status.FileBytes;
    status.TotalPercent = PercentOf(status.TotalBytes, FTotalSize);
    DoStatus(file, status);
}

void TFileContainer::CountAsDone(TCustomInstallFile* file) {
    TFileStatusParameter status;
    status.FileBytes = file->UncompressedSize();
    status.FilePercent = 100;
    status.FileName = file->FileName();
    ContainerStatus(file, status);
    FDoneSize += file->UncompressedSize();
}

void TFileContainer::DoInformationEventControl(TInstallContainer*, int code, TPersistent* po) {
    if (FState == TInstallFileState::ifsNone)
        return;
    const auto requirePO = [&] {
        if (!po)
            throw IEFileContainer("%s got a nil PO parameter", Name());
    };
    // The list of (file, parameter) that status and disk events carry.
    const auto requireList = [&]() -> TParameterList& {
        requirePO();
        auto* list = dynamic_cast<TParameterList*>(po);
        if (!list)
            throw IEFileContainer("DoInformationEventControl--PO is not a TList object");
        if (list->Items.size() < 2)
            throw IEFileContainer("DoInformationEventControl--Not engouh parameters for status "
                                  "event");
        return *list;
    };
    switch (code) {
    case ieFileReplacing: {
        requirePO();
        auto* file = dynamic_cast<TCustomInstallFile*>(po);
        if (!file)
            throw IEFileContainer("DoInformationEventControl parameter is not TInstallFile");
        DoReplacing(file);
        break;
    }
    case ieStatusInstall:
    case ieStatusCompress:
    case ieStatusCopy: {
        TParameterList& list = requireList();
        auto* file = dynamic_cast<TCustomInstallFile*>(list.Items[0]);
        if (!file)
            throw IEFileContainer("DoInformationEventControl says bad first parameter");
        auto* status = dynamic_cast<TFileStatusParameter*>(list.Items[1]);
        if (!status)
            throw IEFileContainer("DoInformationEventControl says bad second parameter");
        ContainerStatus(file, *status);
        if (status->FileStats.FileDone)
            FDoneSize += status->FileStats.UncompressedSize;
        break;
    }
    case ieNewDisk: {
        TParameterList& list = requireList();
        auto* file = dynamic_cast<TCustomInstallFile*>(list.Items[0]);
        auto* disk = dynamic_cast<TDiskParameter*>(list.Items[1]);
        if (!file || !disk)
            throw IEFileContainer("DoInformationEventControl says bad %d parameter", file ? 2 : 1);
        DoNewDisk(file, *disk);
        NotifyHelpers(imNewDisk, po);
        break;
    }
    case ieDownloadStatus: {
        requirePO();
        auto* download = dynamic_cast<TDownloadStatusParameter*>(po);
        if (!download)
            throw IEFileContainer("The PO object passed to %s is not a TDownloadStatusParameter "
                                  "object",
                                  Name());
        if (OnDataReceived)
            OnDataReceived(this, download->FileName, download->Bytes, download->TotalBytes,
                           download->FileSize, nullptr);
        NotifyHelpers(imDownloadStatus, po);
        break;
    }
    case ieFileSkipped:
    case ieFileNotReplaced: {
        requirePO();
        auto* file = dynamic_cast<TCustomInstallFile*>(po);
        if (!file)
            throw IEFileContainer("DoInformationEventControl says bad first parameter");
        CountAsDone(file);
        break;
    }
    default:
        break;
    }
    TellContainer(code, po);
}

} // namespace bw

#include "components/cmp_TFileRelated.h"

#include "common/routines_FileSystem.h"
#include "common/routines_Registry.h"
#include "common/routines_Strings.h"

namespace bw {

using namespace rtl;

namespace {

// The container's archive and the main archive carry no name of the object's own.
bool IsSharedArchive(const TCustomPathSpecifier* spec) {
    return dynamic_cast<const TpsContainerArchiveFile*>(spec) ||
           dynamic_cast<const TpsMainArchiveFile*>(spec);
}

} // namespace

// ---- TFileRelated

TClassInfo& TFileRelated::StaticClass() {
    static TClassInfo info = DefineClass<TFileRelated>(
        "TFileRelated", TInstallObject::StaticClass(), [](TClassBuilder<TFileRelated>& b) {
            b.Property("Order", &TFileRelated::Order, &TFileRelated::SetOrder, -1);
            b.PathProperty("ArchiveFile", &TFileRelated::ArchiveFile, &TFileRelated::SetArchiveFile,
                           "");
            b.Property("ArchiveFileType", &TFileRelated::ArchiveFileType,
                       &TFileRelated::SetArchiveFileType);
            b.Property("Net", &TFileRelated::Net, &TFileRelated::SetNet, true);
        });
    return info;
}

TFileRelated::TFileRelated(TComponent* owner) : TInstallObject(owner) {
    FInstallable = true;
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
    if (registry.OpenKey(key, true))
        registry.WriteString("LocalFile", path);
}

void TFileRelated::SetArchiveFile(const std::string& v) {
    if (!IsLoading() && IsSharedArchive(FArchiveFileType))
        FArchiveFile.clear();
    else
        FArchiveFile = v;
}

void TFileRelated::SetArchiveFileType(TCustomPathSpecifier* spec) {
    FArchiveFileTypeAssigned = true;
    if (!IsLoading() && spec) {
        spec->Validate(this);
        if (IsSharedArchive(spec))
            FArchiveFile.clear();
    }
    FArchiveFileType = spec;
    if (spec)
        spec->FreeNotification(this);
}

std::string TFileRelated::GetArchivePath() {
    return ExcludeTrailingBackslash(
        (FArchiveFileType ? FArchiveFileType->GetPath(this) : std::string()) + FArchiveFile);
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
    if (operation == TOperation::opRemove && component == FArchiveFileType)
        FArchiveFileType = nullptr;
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

} // namespace bw

#include "components/cmp_TInstallFile.h"

#include "archive/routines_FileStreams.h"
#include "common/routines_API.h"
#include "common/routines_FileSystem.h"
#include "common/routines_Registry.h"
#include "common/routines_Strings.h"
#include "engine/cmp_TInstall.h"
#include "net/cmp_TNetInstallLocation.h"
#include "ui/forms/Forms.h"

#include <cstdio>
#include <cstring>
#include <map>

#include <ole2.h>

namespace bw {

using namespace rtl;

const TEnumInfo& EnumInfo(TInstallFileType) {
    static const TEnumInfo info{"TInstallFileType",
                                {"iftNormal", "iftJustADLL", "iftApplicationSpecificDLL",
                                 "iftVendorSharedDLL", "iftSystemWideDLL"}};
    return info;
}

namespace {

constexpr int UniqueIDCount = 2000;

// The upper-cased extension of Name with its dot, or empty.
std::string UpperExt(const std::string& name) {
    const std::string file = ExtractFileName(name);
    const std::size_t dot = file.rfind('.');
    return dot == std::string::npos ? std::string() : UpperCase(file.substr(dot));
}

bool IsOneOf(const std::string& ext, std::initializer_list<const char*> list) {
    for (const char* e : list)
        if (ext == e)
            return true;
    return false;
}

// A private archive engine that lets the user interface run as the shared one does.
std::unique_ptr<TBrkwCompress> PrivateEngine() {
    auto engine = std::make_unique<TBrkwCompress>(nullptr);
    if (const TBrkwCompress* shared = SharedBrkwCompress())
        engine->OnIdle = shared->OnIdle;
    return engine;
}

// The engine for Archive: the shared one when it already reads the installation's archive.
TBrkwCompress* ChooseEngine(const std::string& archive, std::unique_ptr<TBrkwCompress>& own) {
    TCustomInstall* install = InstallProgram().Engine;
    if (install && SharedBrkwCompress() && SameText(archive, install->GetArchivePath()))
        return SharedBrkwCompress();
    own = PrivateEngine();
    return own.get();
}

void SetFiles(TBrkwCompress& engine, const std::string& path) {
    TStringList list;
    list.Add(path);
    engine.SetFilesToProcess(list);
}

// True when Path could be deleted now: not read-only and held by nobody who forbids it. Nothing
// is deleted: the file stays until its replacement is complete.
bool CanDelete(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(Widen(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        return false;
    const HANDLE h = CreateFileW(Widen(path).c_str(), DELETE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(h);
    return true;
}

// Runs in Dir and changes back afterwards; a directory that cannot be entered is ignored.
class TWorkingDirectory {
public:
    explicit TWorkingDirectory(const std::string& dir) : FPrevious(GetCurrentDir()) {
        SetCurrentDirectoryW(Widen(dir).c_str());
    }
    ~TWorkingDirectory() { SetCurrentDirectoryW(Widen(FPrevious).c_str()); }
    TWorkingDirectory(const TWorkingDirectory&) = delete;
    TWorkingDirectory& operator=(const TWorkingDirectory&) = delete;

private:
    std::string FPrevious;
};

// The version resource of Path declares itself self-registering.
bool OleSelfRegister(const std::string& path) {
    if (!MayHoldVersionResource(path))
        return false;
    const std::wstring file = Widen(path);
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &handle);
    if (size == 0)
        return false;
    std::vector<std::uint8_t> data(size);
    if (!GetFileVersionInfoW(file.c_str(), 0, size, data.data()))
        return false;
    void* translation = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", &translation, &length) ||
        length == 0)
        return false;
    const auto* ids = static_cast<const WORD*>(translation);
    char block[9];
    std::snprintf(block, sizeof block, "%04X%04X", ids[0], ids[1]);
    const std::string key = std::string("\\StringFileInfo\\") + block + "\\OLESelfRegister";
    void* value = nullptr;
    return VerQueryValueW(data.data(), Widen(key).c_str(), &value, &length) != 0;
}

} // namespace

// ---- The uninstall log

TUninstallLogLists::TUninstallLogLists() = default;
TUninstallLogLists::~TUninstallLogLists() = default;

TUninstallLogLists::TList* TUninstallLogLists::Open(const std::string& path) {
    if (const auto found = FLists.find(path); found != FLists.end())
        return &found->second;
    TList list;
    list.Key = std::make_unique<TRegistry>();
    list.Key->SetRootKey(HKEY_LOCAL_MACHINE);
    InstallProgram().Rollback.RegistryKey(TRootKeys::hkLocalMachine, path);
    if (!list.Key->OpenKey(path, true))
        return nullptr;
    std::string entries = "0";
    list.Key->ReadString("Entries", entries);
    if (!TryStrToInt64(Trim(entries), list.Count))
        return nullptr;
    list.Stored = list.Count;
    return &FLists.emplace(path, std::move(list)).first->second;
}

void TUninstallLogLists::Forget(const std::string& path) {
    const auto found = FLists.find(path);
    if (found == FLists.end())
        return;
    // Best effort: a list that went away has no count to keep.
    if (found->second.Count != found->second.Stored)
        found->second.Key->WriteString("Entries", std::to_string(found->second.Count));
    FLists.erase(found);
}

void TUninstallLogLists::Flush() {
    for (auto& [path, list] : FLists) {
        if (list.Count == list.Stored)
            continue;
        const std::string count = std::to_string(list.Count);
        if (!list.Key->WriteString("Entries", count))
            WriteRegString(TRootKeys::hkLocalMachine, path, "Entries", count);
        list.Stored = list.Count;
    }
}

void AddUninstallLogEntry(const std::string& key, const std::string& list, const std::string& value,
                          bool alternatives) {
    TUninstallLogLists& lists = InstallProgram().UninstallLog;
    // Enough alternative lists for any product; a registry that refuses them all is broken.
    const int tries = alternatives ? 10 : 1;
    for (int n = 0; n < tries; ++n) {
        const std::string path =
            IncludeTrailingBackslash(key) + list + (n == 0 ? std::string() : std::to_string(n));
        // A list kept open may have been removed since: a write that fails is tried once more
        // on the list opened anew before the next alternative is.
        for (int attempt = 0; attempt < 2; ++attempt) {
            TUninstallLogLists::TList* open = lists.Open(path);
            if (!open)
                break;
            const std::string next = std::to_string(open->Count + 1);
            TRollbackJournal& journal = InstallProgram().Rollback;
            journal.RegistryValue(TRootKeys::hkLocalMachine, path, "File" + next);
            journal.RegistryValue(TRootKeys::hkLocalMachine, path, "Entries");
            if (open->Key->WriteString("File" + next, value)) {
                ++open->Count;
                return;
            }
            lists.Forget(path);
        }
    }
    throw EIRCannotWriteValue(Format(TranslateMessage("Cannot install into registry. Key: %s "
                                                      "Ident: %s Value %s"),
                                     IncludeTrailingBackslash(key) + list, "Entries", value));
}

// ---- TCustomInstallFile

TClassInfo& TCustomInstallFile::StaticClass() {
    static TClassInfo info = DefineClass<TCustomInstallFile>(
        "TCustomInstallFile", TFileRelated::StaticClass(),
        [](TClassBuilder<TCustomInstallFile>& b) {
            b.Property("ActiveX", &TCustomInstallFile::ActiveX, &TCustomInstallFile::SetActiveX,
                       false);
            b.Property("DestName", &TCustomInstallFile::DestName, &TCustomInstallFile::SetDestName,
                       "");
            b.Property("FileName", &TCustomInstallFile::FileName, &TCustomInstallFile::SetFileName,
                       "");
            b.Property("FileType", &TCustomInstallFile::FileType, &TCustomInstallFile::SetFileType,
                       TInstallFileType::iftNormal);
            b.PathProperty("IncludeFromDir", &TCustomInstallFile::IncludeFromDir,
                           &TCustomInstallFile::SetIncludeFromDir, "");
            b.Property("Net", &TCustomInstallFile::Net, &TCustomInstallFile::SetNet, false);
            b.Property("OverwriteMode", &TCustomInstallFile::OverwriteMode,
                       &TCustomInstallFile::SetOverwriteMode, TOverwriteType::owAlways);
            b.Property("RegisterAsHelp", &TCustomInstallFile::RegisterAsHelp,
                       &TCustomInstallFile::SetRegisterAsHelp, false);
            b.Property("RunAfterInstall", &TCustomInstallFile::RunAfterInstall,
                       &TCustomInstallFile::SetRunAfterInstall, false);
            b.Property("UpdateDLLCounter", &TCustomInstallFile::UpdateDLLCounter,
                       &TCustomInstallFile::SetUpdateDLLCounter, false);
            b.Property("UniqueID", &TCustomInstallFile::UniqueID, &TCustomInstallFile::SetUniqueID);
        });
    return info;
}

TClassInfo& TInstallFile::StaticClass() {
    static TClassInfo info =
        DefineClass<TInstallFile>("TInstallFile", TCustomInstallFile::StaticClass(), [](auto&) {});
    return info;
}

TCustomInstallFile::TCustomInstallFile(TComponent* owner) : TFileRelated(owner) {
    FInstallable = true;
    SetNet(false);
    TInstallProgram& program = InstallProgram();
    program.InstallFiles.Add(this);
    // Beyond the table's numbers a file gets 0 without taking it.
    for (int id = 0; id < UniqueIDCount; ++id)
        if (!program.UniqueIDs[static_cast<std::size_t>(id)]) {
            program.UniqueIDs[static_cast<std::size_t>(id)] = true;
            FUniqueID = id;
            FOwnsUniqueID = true;
            break;
        }
}

TCustomInstallFile::~TCustomInstallFile() {
    TInstallProgram& program = InstallProgram();
    program.DeferredRegistrations.Remove(this);
    program.InstallFiles.Remove(this);
    if (FOwnsUniqueID)
        program.UniqueIDs[static_cast<std::size_t>(FUniqueID)] = false;
}

void TCustomInstallFile::SetUniqueID(int v) {
    if (v < 0 || v >= UniqueIDCount)
        throw IECustomInstallFile("%s cannot take the UniqueID %d: it must lie between 0 and 1999",
                                  Name(), v);
    FUniqueID = v;
    FUniqueIDAssigned = true;
}

void TCustomInstallFile::Loaded() {
    TFileRelated::Loaded();
    TInstallProgram& program = InstallProgram();
    // The numbers that the constructors took while the project was read are released once; the
    // stored ones are taken.
    if (!program.UniqueIDsReset) {
        program.UniqueIDs.fill(false);
        program.UniqueIDsReset = true;
    }
    program.UniqueIDs[static_cast<std::size_t>(FUniqueID)] = true;
    FOwnsUniqueID = true;
}

std::vector<TUniqueIDClash> FindUniqueIDClashes(const TComponent& root) {
    std::vector<TUniqueIDClash> clashes;
    std::map<int, TCustomInstallFile*> named;
    for (int i = 0; i < root.ComponentCount(); ++i) {
        auto* file = dynamic_cast<TCustomInstallFile*>(root.Components(i));
        if (!file || !file->UniqueIDAssigned())
            continue;
        auto [at, added] = named.emplace(file->UniqueID(), file);
        if (!added)
            clashes.push_back({at->second, file});
    }
    return clashes;
}

namespace {

// A destination written as an absolute folder: with a drive, or a UNC path.
bool IsAbsoluteDir(const std::string& dir) {
    return (dir.size() >= 2 && dir[1] == ':') || dir.rfind("\\\\", 0) == 0;
}

} // namespace

void AssignProjectDefaults(TComponent& root) {
    const std::vector<TUniqueIDClash> clashes = FindUniqueIDClashes(root);
    if (!clashes.empty())
        throw IECustomInstallFile("%s and %s both have the UniqueID %d: each file needs its own",
                                  clashes[0].First->Name(), clashes[0].Second->Name(),
                                  clashes[0].First->UniqueID());
    EnsureStandardSpecifier(&root, TpsContainerArchiveFile::StaticClass());
    EnsureStandardSpecifier(&root, TpsContainerDestDir::StaticClass());
    TInstallProgram& program = InstallProgram();
    TCustomPathSpecifier* containerDestDir = program.StandardSpecifiers.Find<TpsContainerDestDir>();
    std::vector<TCustomInstallFile*> files;
    for (int i = 0; i < root.ComponentCount(); ++i) {
        // A shortcut in a shortcut folder goes into that folder.
        if (auto* link = dynamic_cast<TInstallObject*>(root.Components(i));
            link && link->RegisteredType() == rtShellLink && !link->DestDirType() &&
            link->Container() && link->Container()->RegisteredType() == rtShellLinkGroup)
            link->SetDestDirType(containerDestDir);
        auto* object = dynamic_cast<TFileRelated*>(root.Components(i));
        if (!object)
            continue;
        if (dynamic_cast<TFileRelated*>(object->Container())) {
            if (!object->ArchiveFileType() && object->ArchiveFile().empty())
                object->SetArchiveFileType(
                    program.StandardSpecifiers.Find<TpsContainerArchiveFile>());
            if (!object->DestDirType() && !IsAbsoluteDir(object->DestDir()))
                object->SetDestDirType(containerDestDir);
        }
        if (auto* file = dynamic_cast<TCustomInstallFile*>(object)) {
            if (file->DestName().empty())
                file->SetDestName(file->FileName());
            files.push_back(file);
        }
    }
    // The numbers the files took when they were made are given back; the named ones are kept.
    program.UniqueIDs.fill(false);
    program.UniqueIDsReset = true;
    for (TCustomInstallFile* file : files)
        file->FOwnsUniqueID = false;
    for (TCustomInstallFile* file : files)
        if (file->UniqueIDAssigned()) {
            program.UniqueIDs[static_cast<std::size_t>(file->UniqueID())] = true;
            file->FOwnsUniqueID = true;
        }
    int next = 0;
    for (TCustomInstallFile* file : files) {
        if (file->UniqueIDAssigned())
            continue;
        while (next < UniqueIDCount && program.UniqueIDs[static_cast<std::size_t>(next)])
            ++next;
        if (next == UniqueIDCount)
            throw IECustomInstallFile("%s cannot take a UniqueID: the project has more than %d "
                                      "files",
                                      file->Name(), UniqueIDCount);
        file->SetUniqueID(next);
        program.UniqueIDs[static_cast<std::size_t>(next)] = true;
        file->FOwnsUniqueID = true;
    }
}

void TCustomInstallFile::SetInfo(int uncompressedSize, TDateTime date, const std::string& version) {
    FUncompressedSize = uncompressedSize;
    FDate = date;
    FVersion = version.substr(0, 20);
}

std::string TCustomInstallFile::SourcePath() const {
    return IncludeTrailingBackslash(FIncludeFromDir) + FFileName;
}

std::string TCustomInstallFile::DestinationPath() {
    return IncludeTrailingBackslash(GetDestPath()) + InstalledName();
}

bool TCustomInstallFile::HasOwnArchive() const {
    return NetLocation() || FOverwriteMode == TOverwriteType::owVersion ||
           FOverwriteMode == TOverwriteType::owDate ||
           FOverwriteMode == TOverwriteType::owVersionDate;
}

TCustomInstallFile* TCustomInstallFile::CreateFromFile(TComponent* owner,
                                                       const std::string& sourcePath) {
    auto* file = new TInstallFile(owner);
    file->SetIncludeFromDir(ExcludeTrailingBackslash(ExtractFilePath(sourcePath)));
    file->SetFileName(ExtractFileName(sourcePath));
    return file;
}

TCustomInstallFile* TCustomInstallFile::CreateInContainer(TComponent* owner,
                                                          TInstallContainer* container,
                                                          const std::string& sourcePath) {
    TCustomInstallFile* file = CreateFromFile(owner, sourcePath);
    file->SetContainer(container);
    return file;
}

// ---- Settings

void TCustomInstallFile::SetActiveX(bool v) {
    if (IsLoading())
        FActiveX = v;
    else
        ApplySettings(Container(), FIncludeFromDir, v, FFileType, DestDirType(), FDestName,
                      DestDir(), FFileName);
}

void TCustomInstallFile::SetDestName(const std::string& v) {
    if (IsLoading())
        FDestName = v;
    else
        ApplySettings(Container(), FIncludeFromDir, FActiveX, FFileType, DestDirType(), v,
                      DestDir(), FFileName);
}

void TCustomInstallFile::SetFileName(const std::string& v) {
    if (IsLoading())
        FFileName = v;
    else
        ApplySettings(Container(), FIncludeFromDir, FActiveX, FFileType, DestDirType(), FDestName,
                      DestDir(), v);
}

void TCustomInstallFile::SetFileType(TInstallFileType v) {
    if (IsLoading())
        FFileType = v;
    else
        ApplySettings(Container(), FIncludeFromDir, FActiveX, v, DestDirType(), FDestName,
                      DestDir(), FFileName);
}

void TCustomInstallFile::SetIncludeFromDir(const std::string& v) {
    if (IsLoading())
        FIncludeFromDir = v;
    else
        ApplySettings(Container(), v, FActiveX, FFileType, DestDirType(), FDestName, DestDir(),
                      FFileName);
}

void TCustomInstallFile::SetDestDir(const std::string& v) {
    if (IsLoading())
        TFileRelated::SetDestDir(v);
    else
        ApplySettings(Container(), FIncludeFromDir, FActiveX, FFileType, DestDirType(), FDestName,
                      v, FFileName);
}

void TCustomInstallFile::SetDestDirType(TCustomPathSpecifier* specifier) {
    if (IsLoading())
        TFileRelated::SetDestDirType(specifier);
    else
        ApplySettings(Container(), FIncludeFromDir, FActiveX, FFileType, specifier, FDestName,
                      DestDir(), FFileName);
}

void TCustomInstallFile::SetContainer(TInstallContainer* c) {
    if (IsLoading())
        TFileRelated::SetContainer(c);
    else
        ApplySettings(c, FIncludeFromDir, FActiveX, FFileType, DestDirType(), FDestName, DestDir(),
                      FFileName);
}

void TCustomInstallFile::ApplySettings(TInstallContainer* c, const std::string& includeFromDir,
                                       bool activeX, TInstallFileType type,
                                       TCustomPathSpecifier* specifier, const std::string& destName,
                                       const std::string& destDir, const std::string& fileName) {
    const bool containerChanges = c != Container();
    const bool specChanges = specifier != DestDirType();
    const bool nameChanges = !SameText(fileName, FFileName);
    const bool dirChanges = !SameText(includeFromDir, FIncludeFromDir);
    std::string dn = destName, dd = destDir;
    bool a = activeX;
    TInstallFileType t = type;

    if (c && !dynamic_cast<TFileContainer*>(c))
        throw IECustomInstallFile("The following TInstallFile component %s requires the Container "
                                  "property to be a component descended from the TFileContainer "
                                  "component",
                                  Name());
    if (c && (nameChanges || containerChanges || dirChanges)) {
        const std::string path = IncludeTrailingBackslash(includeFromDir) + fileName;
        if (static_cast<TFileContainer*>(c)->FindFile(path))
            throw IEfcDuplicateFile("There is already a file with the name :%s", path);
    }
    if (nameChanges && !Trim(fileName).empty())
        dn = fileName;
    const std::string ext = UpperExt(fileName);
    if (nameChanges || dirChanges) {
        FRegisterAsHelp = ext == ".HLP" || ext == ".CNT";
        if (ext == ".OCX") {
            a = true;
        } else {
            try {
                a = OleSelfRegister(IncludeTrailingBackslash(includeFromDir) + fileName);
            } catch (const std::exception&) {
                a = false;
            }
        }
    }
    if (a && !FActiveX)
        t = TInstallFileType::iftSystemWideDLL;
    if (specChanges && IsOneOf(ext, {".DLL", ".OCX", ".BLL", ".EXE"})) {
        if (dynamic_cast<TpsWindow*>(specifier) || dynamic_cast<TpsBDEDLL*>(specifier))
            FOverwriteMode = TOverwriteType::owVersionDate;
        else if (dynamic_cast<TpsSystem*>(specifier))
            t = TInstallFileType::iftSystemWideDLL;
    }
    if (t != FFileType) {
        switch (t) {
        case TInstallFileType::iftJustADLL:
        case TInstallFileType::iftApplicationSpecificDLL:
            FOverwriteMode = TOverwriteType::owVersionDate;
            break;
        case TInstallFileType::iftVendorSharedDLL:
        case TInstallFileType::iftSystemWideDLL:
            FUpdateDLLCounter = true;
            FOverwriteMode = TOverwriteType::owVersionDate;
            break;
        case TInstallFileType::iftNormal:
            break;
        }
    }
    TFileRelated::SetDestDirType(specifier);
    TFileRelated::SetContainer(c);
    // These kinds of file always go to their own place, whatever was asked.
    const TStandardPathSpecList& standard = InstallProgram().StandardSpecifiers;
    switch (t) {
    case TInstallFileType::iftApplicationSpecificDLL:
        dd = "\\System";
        TFileRelated::SetDestDirType(standard.Find<TpsMainInstall>());
        break;
    case TInstallFileType::iftVendorSharedDLL:
        dd = "\\System";
        TFileRelated::SetDestDirType(standard.Find<TpsCommonFiles>());
        break;
    case TInstallFileType::iftSystemWideDLL:
        dd.clear();
        TFileRelated::SetDestDirType(standard.Find<TpsSystem>());
        break;
    default:
        break;
    }
    FIncludeFromDir = includeFromDir;
    FFileName = fileName;
    TFileRelated::SetDestDir(dd);
    FDestName = dn;
    FFileType = t;
    FActiveX = a;
}

void TCustomInstallFile::SetState(TInstallFileState v) {
    RunStateOperation(
        FState, v, [this] { Compress(); }, [this] { Process(); }, [this] { Copy(); });
}

std::string TCustomInstallFile::GetArchivePath() {
    const TDistributeType type = CurrentDistributeType();
    const bool fromNet =
        type == TDistributeType::dtWeb || (type != TDistributeType::dtTraditional && Net());
    if (FState == TInstallFileState::ifsInstall && fromNet) {
        if (HasOwnArchive() && HasLocalArchive())
            return LocalArchivePath();
        auto* container = dynamic_cast<TFileContainer*>(Container());
        if (container && container->HasLocalArchive())
            return container->GetDownloadedArchivePath();
    }
    return TFileRelated::GetArchivePath();
}

void TCustomInstallFile::TellContainer(int code, TPersistent* po) {
    if (Container())
        Container()->DoInformationEventControl(this, code, po);
}

// ---- Installing

void TCustomInstallFile::Install() {
    FInUse = false;
    FReplacementName.clear();
    try {
        TellContainer(ieFileInstalling, this);
        if (OnBeforeInstall)
            OnBeforeInstall(this);
    } catch (const EAbort&) {
        // Skipped: progress counts it as done, and the walk leaves it out of the log.
        TellContainer(ieFileSkipped, this);
        throw;
    }
    if (Trim(GetDestPath()).empty())
        throw IECustomInstallFile("Cannot compress,copy, or install the following file because "
                                  "it's destination directory is blank. File is :%s",
                                  Name());
    const TNewerResult newer =
        TVersionResource::IsFileNewer(FVersion, DestinationPath(), FOverwriteMode, FDate);
    FShouldInstall = newer == TNewerResult::nrNewer || newer == TNewerResult::nrError;
    if (FShouldInstall) {
        try {
            PrepareReplace();
        } catch (const EAbort&) {
            FShouldInstall = false;
        }
    }
    if (!FShouldInstall) {
        TellContainer(ieFileNotReplaced, this);
        AfterInstallSteps();
        if (OnAfterInstall)
            OnAfterInstall(this);
        TellContainer(ieFileInstalled, this);
        TFileRelated::Install();
        return;
    }

    const TDistributeType type = CurrentDistributeType();
    // An archive an earlier run downloaded serves only a file that comes from the net: a
    // traditional distribution is spared the look into the install record for every file.
    std::string found;
    if (type != TDistributeType::dtTraditional && LookupLocalFile(found))
        SetLocalArchivePath(found);
    std::unique_ptr<TBrkwCompress> own;
    TBrkwCompress* engine = nullptr;
    if (type != TDistributeType::dtTraditional && (Net() || type == TDistributeType::dtWeb)) {
        if (HasOwnArchive()) {
            DownloadArchive();
        } else if (auto* container = dynamic_cast<TFileContainer*>(Container());
                   container && !container->HasLocalArchive()) {
            container->DownloadArchive();
        }
        own = PrivateEngine();
        engine = own.get();
        // A damaged download is the server's doing: the messages name it.
        if (const TCustomNetInstallLocation* location = FindNetLocation(this))
            engine->SetServer(location->LoginInformation()->Hostname());
    } else {
        engine = ChooseEngine(GetArchivePath(), own);
    }
    try {
        Extract(*engine);
        AfterInstallSteps();
        if (OnAfterInstall)
            OnAfterInstall(this);
        TellContainer(ieFileInstalled, this);
        TFileRelated::Install();
        engine->OnNewDisk = nullptr;
        engine->OnStatus = nullptr;
        if (engine->Abort() && SharedBrkwCompress())
            SharedBrkwCompress()->SetAbort(true);
        NotifyHelpers(imOperationEnds, nullptr);
        FState = TInstallFileState::ifsNone;
    } catch (...) {
        engine->SetAbort(true);
        engine->OnNewDisk = nullptr;
        engine->OnStatus = nullptr;
        FState = TInstallFileState::ifsNone;
        throw;
    }
}

void TCustomInstallFile::Extract(TBrkwCompress& engine) {
    FState = TInstallFileState::ifsInstall;
    const std::string destDir = GetDestPath();
    TRollbackJournal& journal = InstallProgram().Rollback;
    journal.DirectoriesMade(destDir);
    ForceDirectories(destDir);
    const std::string archive = Trim(GetArchivePath());
    if (archive.empty())
        throw IECustomInstallFile("Cannot either compress or decompress the following file "
                                  "because it's archive file property is blank. File is :%s",
                                  FFileName);
    engine.SetCompressedFile(archive);
    engine.SetExtractDirectory(destDir);
    // A file in use waits under its replacement name for the restart.
    const std::string written = FInUse ? FReplacementName : InstalledName();
    engine.SetDestFileName(written);
    // The overwrite rule was applied to the destination before (and a file in use given another
    // name): here the file is always written. The engine puts it in place only when complete.
    engine.SetOverwrite(TOverwriteType::owAlways);
    engine.OnAborted = [this](TBrkwCompress&) { Aborted(); };
    engine.OnNewDisk = [this](TBrkwCompress& e, int disk, std::string& path) {
        NewDiskHandler(e, disk, path);
    };
    engine.OnStatus = [this](TBrkwCompress&, const TlzhFileStats& stats) { StatusHandler(stats); };
    SetFiles(engine, SourcePath());
    journal.FileWritten(IncludeTrailingBackslash(destDir) + written);
    // A new file needs no temporary name when the journal deletes what a killed run left.
    engine.SetNewFilesInPlace(journal.Persistent());
    // By FileID too: two files can be stored under one name (cut, or in the archive's code page).
    engine.ExtractFiles(FUniqueID);
}

void TCustomInstallFile::Aborted() {
    throw EAIUserAbort();
}

void TCustomInstallFile::PrepareReplace() {
    if (OnReplacing)
        OnReplacing(this);
    NotifyHelpers(imReplacing, this);
    TellContainer(ieFileReplacing, this);
    FShouldInstall = true;
    const std::string dest = DestinationPath();
    if (!FileExists(dest) || CanDelete(dest))
        return;

    FInUse = true;
    const std::string dir = IncludeTrailingBackslash(GetDestPath());
    std::string alt;
    for (int n = 1;; ++n) {
        alt = ChangeFileExt(InstalledName(), "." + std::to_string(n));
        if (!FileExists(dir + alt))
            break;
    }
    const std::string newPath = dir + alt;
    // DestName stays: everything recorded of the file names where it will stand.
    FReplacementName = alt;
    const std::string oldShort = GetShortPath(dest);
    const std::string newShort = IncludeTrailingBackslash(ExtractFilePath(oldShort)) + alt;
    TCustomInstall* engine = InstallProgram().Engine;
    if (GetWindowsVersion() == TWindowsVersion::wvWin95) {
        const std::string ini = IncludeTrailingBackslash(GetWindowsDir()) + "WININIT.INI";
        WritePrivateProfileStringW(L"Rename", Widen(oldShort).c_str(), Widen(newShort).c_str(),
                                   Widen(ini).c_str());
        InstallProgram().Rollback.IniEntryWritten(ini, "Rename", oldShort);
        if (engine)
            engine->SetReboot(true);
        return;
    }
    if (engine)
        engine->SetReboot(true);
    // The file in use stands there at the restart: the move must be allowed to replace it.
    if (MoveFileExW(Widen(newPath).c_str(), Widen(dest).c_str(),
                    MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING)) {
        InstallProgram().Rollback.DelayedMove(newPath);
        return;
    }
    if (!engine)
        return;
    // Without a delayed move, a batch file run at the next start does the move.
    const std::string batch = ChangeFileExt(CreateTempBatchName(false), ".bat");
    // Short names are plain ASCII: the command processor reads them in any code page.
    const std::string lines =
        "erase " + oldShort + "\r\nmove " + newShort + " " + oldShort + "\r\n";
    InstallProgram().Rollback.FileWritten(batch);
    const auto out = TFileStream::Open(batch, TFileMode::fmCreate);
    if (!out || out->Write(lines.data(), static_cast<std::int64_t>(lines.size())) !=
                    static_cast<std::int64_t>(lines.size()))
        throw IECustomInstallFile("%s cannot write the batch file %s", Name(), batch);
    engine->AddUnfinishedEntry(batch, 1);
    if (!AddRunOnceValue("BrackwenBatFile", batch, true))
        throw IECustomInstallFile("%s cannot register a routine in the register to move the files "
                                  "after the computer is reboot",
                                  Name());
}

void TCustomInstallFile::AfterInstallSteps() {
    TRollbackJournal& journal = InstallProgram().Rollback;
    if (FRegisterAsHelp) {
        journal.RegistryValue(TRootKeys::hkLocalMachine, "\\SOFTWARE\\Microsoft\\Windows\\Help",
                              UpperCase(InstalledName()));
        WriteRegString(TRootKeys::hkLocalMachine, "\\SOFTWARE\\Microsoft\\Windows\\Help",
                       UpperCase(InstalledName()), GetDestPath());
    }
    if (FUpdateDLLCounter)
        IncrementSharedDllCount();
    TCustomInstall* engine = InstallProgram().Engine;
    if (FInUse && engine) {
        // The registration waits for the file to stand under its name, after the restart.
        engine->AddUnfinishedEntry(Name(), 0);
        return;
    }
    if (!FActiveX)
        return;
    try {
        RegisterServer();
    } catch (const Exception&) {
        if (!EngineRunning())
            throw;
        // Another file of the run may be what the server needs: try again at the run's end.
        TCustomInstallFileList& deferred = InstallProgram().DeferredRegistrations;
        deferred.Remove(this);
        deferred.Add(this);
    }
}

bool TCustomInstallFile::IncrementSharedDllCount() {
    const char key[] = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
    TRollbackJournal& journal = InstallProgram().Rollback;
    journal.RegistryKey(TRootKeys::hkLocalMachine, key);
    TRegistry registry;
    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    if (!registry.OpenKey(key, true))
        throw IECustomInstallFile("Could not open the key SharedDLLs key in the registry. File "
                                  "component %s. GetLastError return: %d",
                                  Name(), static_cast<int>(GetLastError()));
    const std::string dest = DestinationPath();
    int count = 0;
    const std::string shortName = GetShortPath(dest);
    if (registry.ReadInteger(shortName, count)) {
        journal.RegistryValue(TRootKeys::hkLocalMachine, key, shortName);
        if (registry.WriteInteger(shortName, count + 1))
            return true;
    }
    count = 0;
    registry.ReadInteger(dest, count);
    journal.RegistryValue(TRootKeys::hkLocalMachine, key, dest);
    if (!registry.WriteInteger(dest, count + 1))
        throw EIRCannotWriteValue(
            Format(TranslateMessage("Cannot install into registry. Key: %s Ident: %s Value %s"),
                   key, dest, count + 1));
    return true;
}

void TCustomInstallFile::RegisterServer() {
    if (UpperExt(FFileName) == ".EXE")
        RegisterExeServer();
    else
        RegisterDllServer();
}

namespace {

// The server to register must stand at its destination.
std::string ServerPath(TCustomInstallFile& file) {
    const std::string path = file.DestinationPath();
    if (Trim(file.GetDestPath() + file.InstalledName()).empty() || !FileExists(path))
        throw IECustomInstallFile("Cannot compress,copy, or install the following file because "
                                  "it's destination directory is blank. File is :%s",
                                  file.Name());
    return path;
}

} // namespace

void TCustomInstallFile::RegisterDllServer() {
    const std::string path = ServerPath(*this);
    OleInitialize(nullptr);
    struct TOle {
        ~TOle() { OleUninitialize(); }
    } ole;
    TWorkingDirectory working(GetDestPath());
    const HMODULE module = LoadLibraryW(Widen(path).c_str());
    if (!module)
        throw IECustomInstallFile(
            "Could not register the ActiveX component, %s, because the LoadLibrary(%s) procedure "
            "returned a value of 0. The file component is %s. The following value is the value "
            "of the GetLastError function: %d",
            path, path, Name(), static_cast<int>(GetLastError()));
    struct TLibrary {
        HMODULE Module;
        ~TLibrary() { FreeLibrary(Module); }
    } library{module};
    using TRegister = HRESULT(STDAPICALLTYPE*)();
    const auto registerServer = reinterpret_cast<TRegister>(
        reinterpret_cast<void*>(GetProcAddress(module, "DllRegisterServer")));
    if (!registerServer)
        throw IECustomInstallFile("Could not register the ActiveX component, %s, because the "
                                  "DllRegisterServer function could not be found. The file "
                                  "component is %s. The following value is the value of the "
                                  "GetLastError function: %d",
                                  path, Name(), static_cast<int>(GetLastError()));
    const HRESULT result = registerServer();
    if (result != 0)
        throw IECustomInstallFile("Could not register the ActiveX component, %s, because the "
                                  "DllRegisterServer function returned a value of %d. The file "
                                  "component is %s",
                                  path, static_cast<int>(result), Name());
}

void TCustomInstallFile::RegisterExeServer() {
    const std::string path = ServerPath(*this);
    TWorkingDirectory working(GetDestPath());
    // Started hidden and not waited for. The path is quoted: destinations often hold blanks.
    std::wstring command = L"\"" + Widen(path) + L"\" /REGSERVER";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        throw IECustomInstallFile("Could not register the ActiveX component, %s, because the "
                                  "WinExec(%s,SW_HIDE) function returned a value < 32. The file "
                                  "component is %s. The following value is the value of the "
                                  "GetLastError function: %d",
                                  path, path, Name(), static_cast<int>(GetLastError()));
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

bool TCustomInstallFile::HasOleSelfRegister() {
    return OleSelfRegister(SourcePath());
}

void TCustomInstallFile::ResumeAfterReboot() {
    if (FActiveX)
        RegisterServer();
}

void TCustomInstallFile::WriteUninstallLog(const std::string& key) {
    if (FActiveX)
        AddUninstallLogEntry(key, "ActiveX",
                             DestinationPath() + ";" + (UpperExt(FFileName) == ".EXE" ? "1" : "0"),
                             false);
    else
        AddUninstallLogEntry(key, "Files", DestinationPath(), true);
}

void TCustomInstallFile::WriteFileListRecord(TStream& stream) const {
    // 4-byte size, 8-byte date, then the name (40 bytes) and the version (20), each cut to leave
    // room for its NUL. The texts are stored as their UTF-8 bytes.
    std::uint8_t record[72] = {};
    const std::int32_t size = FUncompressedSize;
    std::memcpy(record, &size, 4);
    std::memcpy(record + 4, &FDate.Value, 8);
    const std::string name = Name().substr(0, 39), version = FVersion.substr(0, 19);
    std::memcpy(record + 12, name.data(), name.size());
    std::memcpy(record + 52, version.data(), version.size());
    stream.Write(record, sizeof record);
}

// ---- Reading what was recorded

void TCustomInstallFile::ReadInfoFromArchive() {
    if (EngineRunning() && FInfoRead)
        return;
    const TDistributeType type = CurrentDistributeType();
    if (type == TDistributeType::dtTraditional ||
        (type == TDistributeType::dtTraditionalNet && !Net())) {
        ReadInfo(GetArchivePath());
    } else if (HasOwnArchive() && HasLocalArchive()) {
        ReadInfo(LocalArchivePath());
    } else if (auto* container = dynamic_cast<TFileContainer*>(Container())) {
        if (container->HasLocalArchive())
            ReadInfo(container->GetDownloadedArchivePath());
    } else {
        throw IECustomInstallFile("%s cannot perform ReadInfoFromArchive because either no "
                                  "container is assigned or the container is not TFileContainer",
                                  Name());
    }
}

void TCustomInstallFile::ReadInfo(const std::string& archive) {
    if (Trim(archive).empty())
        throw IECustomInstallFile("Cannot either compress or decompress the following file "
                                  "because it's archive file property is blank. File is :%s",
                                  FFileName);
    std::unique_ptr<TBrkwCompress> own;
    TBrkwCompress* engine = ChooseEngine(archive, own);
    engine->SetCompressedFile(archive);
    const int index = engine->IndexOfFileID(FUniqueID);
    if (index < 0)
        return;
    TlzhFileStats stats;
    engine->GetFileStats(index, stats);
    FCompressedSize = stats.Header.CompressedSize();
    FDate = stats.Header.FileDate();
    FUncompressedSize = stats.Header.UncompressedSize();
    FVersion = stats.Header.FileVersion().substr(0, 20);
    FInfoRead = true;
}

void TCustomInstallFile::ReadInfoFromSource() {
    const std::string source = SourcePath();
    const auto stream = TFileStream::Open(source, TFileMode::fmOpenRead);
    if (!stream)
        throw IECustomInstallFile("Could not open or find the following file when trying to read "
                                  "the Size, Date, and Version :%s",
                                  source);
    stream->GetDate(FDate);
    FUncompressedSize = static_cast<int>(stream->Size());
    SharedVersionResource().SetFileName(source);
    FVersion = SharedVersionResource().VersionInfo()->FileVersion().substr(0, 20);
}

// ---- Building and copying

void TCustomInstallFile::Compress() {
    FState = TInstallFileState::ifsCompress;
    try {
        if (OnBeforeCompress)
            OnBeforeCompress(this);
        TellContainer(ieFileCompressing, this);
        const std::string archive = Trim(GetArchivePath());
        if (archive.empty())
            throw IECustomInstallFile("Cannot either compress or decompress the following file "
                                      "because it's archive file property is blank. File is :%s",
                                      FFileName);
        if (!Include())
            throw EAbort();
        ForceDirectories(ExcludeTrailingBackslash(ExtractFilePath(archive)));
        TBrkwCompress& engine = *SharedBrkwCompress();
        engine.SetCompressedFile(archive);
        engine.OnAborted = [this](TBrkwCompress&) { Aborted(); };
        engine.OnStatus = [this](TBrkwCompress&, const TlzhFileStats& stats) {
            StatusHandler(stats);
        };
        SetFiles(engine, SourcePath());
        engine.AddFiles(AddToArchive(), FUniqueID);
        FCompressedInThisBuild = true;
        if (OnAfterCompress)
            OnAfterCompress(this);
        TellContainer(ieFileCompressed, this);
    } catch (const EAbort&) {
        // Left out of the archive.
    } catch (...) {
        FState = TInstallFileState::ifsNone;
        NotifyHelpers(imOperationEnds, nullptr);
        throw;
    }
    FState = TInstallFileState::ifsNone;
    NotifyHelpers(imOperationEnds, nullptr);
}

void TCustomInstallFile::Copy() {
    FState = TInstallFileState::ifsCopying;
    try {
        if (OnBeforeCopy)
            OnBeforeCopy(this);
        TellContainer(ieFileCopying, this);
        if (!Include())
            throw EAbort();
        const std::string destDir = Trim(GetDestPath());
        if (destDir.empty())
            throw IECustomInstallFile("Cannot compress,copy, or install the following file "
                                      "because it's destination directory is blank. File is :%s",
                                      Name());
        ForceDirectories(destDir);
        TBrkwCompress& engine = *SharedBrkwCompress();
        engine.OnStatus = [this](TBrkwCompress&, const TlzhFileStats& stats) {
            StatusHandler(stats);
        };
        engine.CopyUncompressed(SourcePath(), DestinationPath());
        engine.OnStatus = nullptr;
        if (OnAfterCopy)
            OnAfterCopy(this);
        TellContainer(ieFileCopied, this);
    } catch (const EAbort&) {
        // Nothing is copied.
    } catch (...) {
        FState = TInstallFileState::ifsNone;
        NotifyHelpers(imOperationEnds, nullptr);
        throw;
    }
    FState = TInstallFileState::ifsNone;
    NotifyHelpers(imOperationEnds, nullptr);
}

// ---- The archive engine's handlers

void TCustomInstallFile::StatusHandler(const TlzhFileStats& stats) {
    TFileStatusParameter status;
    status.FileBytes = stats.FileBytesDone;
    status.FilePercent = stats.FilePercent;
    status.FileName = FFileName;
    status.FileStats = stats;
    status.TotalBytes = stats.TotalBytesDone;
    status.TotalPercent = stats.TotalPercent;
    if (OnStatus)
        OnStatus(this, stats.FilePercent, stats.TotalPercent);
    NotifyHelpers(imFileStatus, &status);
    TParameterList list;
    list.Items = {this, &status};
    switch (FState) {
    case TInstallFileState::ifsCompress:
        TellContainer(ieStatusCompress, &list);
        break;
    case TInstallFileState::ifsInstall:
        TellContainer(ieStatusInstall, &list);
        break;
    case TInstallFileState::ifsCopying:
        TellContainer(ieStatusCopy, &list);
        break;
    case TInstallFileState::ifsNone:
        break;
    }
}

void TCustomInstallFile::NewDiskHandler(TBrkwCompress& engine, int disk, std::string& path) {
    SetTag(0);
    TDiskParameter parameter;
    parameter.DiskNumber = disk;
    parameter.Path = ExcludeTrailingBackslash(ExtractFilePath(GetArchivePath()));
    TParameterList list;
    list.Items = {this, &parameter};
    std::string answer = parameter.Path;
    if (OnNewDisk)
        OnNewDisk(this, disk, answer);
    parameter.Path = answer;
    NotifyHelpers(imNewDisk, &list);
    TellContainer(ieNewDisk, &list);
    if (!OnNewDisk && Tag() == 0) {
        // Nobody asked the user: ask now.
        const std::string text = Format(TranslateMessage("Please insert disk #%d"), disk);
        const UINT flags = MB_ICONINFORMATION | MB_OKCANCEL;
        const int choice =
            forms::Application
                ? forms::Application->MessageBox(text, forms::Application->Title(), flags)
                : MessageBoxW(nullptr, Widen(text).c_str(), L"", flags);
        // Cancel ends the installation now: asking again for the same disk is not what was meant.
        if (choice == IDCANCEL) {
            engine.SetAbort(true);
            throw EAIUserAbort();
        }
    }
    path = ExcludeTrailingBackslash(parameter.Path);
}

} // namespace bw

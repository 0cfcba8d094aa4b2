#include "system/cmp_TInstallShellLink.h"

#include "common/routines_API.h"
#include "common/routines_FileSystem.h"
#include "archive/routines_FileStreams.h"
#include "common/routines_Strings.h"
#include "components/cmp_TInstallFile.h"
#include "components/cmp_TInstallFileGroup.h"
#include "engine/cmp_TInstall.h"
#include "paths/routines_ExpandPaths.h"
#include "system/SystemProgram.h"
#include "system/cmp_TUninstallEXE.h"

#include <algorithm>

#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>

namespace bw {

using namespace rtl;

const TEnumInfo& EnumInfo(TMethodType) {
    static const TEnumInfo info{"TMethodType",
                                {"mtAutoDetect", "mtShellLinkInterface", "mtProgramManager"}};
    return info;
}

namespace {

// Code of a notification that no component of this program receives.
constexpr int imLinkGroupInstalling = -991;

// Object goes with the component it depends on, unless the whole project is being destroyed and
// takes it anyway. True when Object is gone.
bool RemoveWith(TInstallObject* object) {
    if (object->IsDestroying())
        return false;
    delete object;
    return true;
}

// The extension of Name's file-name part with its dot, or empty.
std::string ExtensionOf(const std::string& name) {
    const std::string file = ExtractFileName(name);
    const std::size_t dot = file.rfind('.');
    return dot == std::string::npos ? std::string() : file.substr(dot);
}

bool HasExtension(const std::string& name, const char* ext) {
    return SameText(ExtensionOf(name), ext);
}

// The system's text for an error code.
std::string SystemMessage(DWORD code) {
    wchar_t* text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                       FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message = text ? Trim(Narrow(text)) : std::string();
    LocalFree(text);
    return message;
}

template <class T> void Drop(std::vector<T*>& list, T* item) {
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

// A file name from the rest of an address: the address's path separators and characters that a
// file name cannot hold would put the shortcut elsewhere or nowhere.
std::string NameFromAddress(std::string rest) {
    while (!rest.empty() && rest.back() == '/')
        rest.pop_back();
    return MakeValidFileName(rest);
}

// Releases a COM interface when it goes.
template <class I> struct TComPtr {
    I* P = nullptr;
    ~TComPtr() {
        if (P)
            P->Release();
    }
};

} // namespace

// ---- TCustomShellLinkGroup

TClassInfo& TCustomShellLinkGroup::StaticClass() {
    static TClassInfo info = DefineClass<TCustomShellLinkGroup>(
        "TCustomShellLinkGroup", TInstallObject::StaticClass(), [](auto&) {});
    return info;
}

TCustomShellLinkGroup::TCustomShellLinkGroup(TComponent* owner) : TInstallObject(owner) {
    FInstallable = true;
}

void TCustomShellLinkGroup::Install() {
    NotifyHelpers(imLinkGroupInstalling, nullptr);
    ForceDirectories(GetDestPath());
    TInstallObject::Install();
}

void TCustomShellLinkGroup::ForgetComponent(TInstallContainer* component) {
    if (component == Container() && RemoveWith(this))
        return;
    TInstallObject::ForgetComponent(component);
}

// ---- TMainLinkGroup

TClassInfo& TMainLinkGroup::StaticClass() {
    static TClassInfo info = DefineClass<TMainLinkGroup>(
        "TMainLinkGroup", TCustomShellLinkGroup::StaticClass(),
        [](TClassBuilder<TMainLinkGroup>& b) {
            // Always written: a new group takes the product's name, which a project may change.
            b.Property("DestDir", &TMainLinkGroup::DestDir, &TMainLinkGroup::SetDestDir);
        });
    return info;
}

TMainLinkGroup::TMainLinkGroup(TComponent* owner) : TCustomShellLinkGroup(owner) {
    TSystemProgram& program = SystemProgram();
    if (program.MainLinkGroup)
        throw IEShellLinkGroup("You can only have one TMainLinkGroup component in your project");
    program.MainLinkGroup = this;
    const TCustomInstall* engine = InstallProgram().Engine;
    TInstallObject::SetDestDir(engine ? "\\" + engine->Information()->ProductName()
                                      : "\\MainFolderName");
    SetDestDirType(nullptr);
}

TMainLinkGroup::~TMainLinkGroup() {
    if (SystemProgram().MainLinkGroup == this)
        SystemProgram().MainLinkGroup = nullptr;
}

void TMainLinkGroup::SetContainer(TInstallContainer* c) {
    const std::string folder = DestDir();
    TCustomShellLinkGroup::SetContainer(c);
    TCustomShellLinkGroup::SetDestDir(folder);
}

void TMainLinkGroup::SetDestDirType(TCustomPathSpecifier*) {
    // While a project is restored the specifier may not exist yet: Loaded sets it.
    const TStandardPathSpecList& standard = InstallProgram().StandardSpecifiers;
    for (int i = 0; i < standard.Count(); ++i)
        if (auto* menu = dynamic_cast<TpsProgramMenu*>(standard.Items(i))) {
            TCustomShellLinkGroup::SetDestDirType(menu);
            return;
        }
}

void TMainLinkGroup::Loaded() {
    TCustomShellLinkGroup::Loaded();
    SetDestDirType(nullptr);
}

// ---- TCustomInstallShellLink

TClassInfo& TCustomInstallShellLink::StaticClass() {
    static TClassInfo info = DefineClass<TCustomInstallShellLink>(
        "TCustomInstallShellLink", TInstallObject::StaticClass(),
        [](TClassBuilder<TCustomInstallShellLink>& b) {
            b.Property("HotKey", &TCustomInstallShellLink::HotKey,
                       &TCustomInstallShellLink::SetHotKey, 0);
            b.Property("LinkName", &TCustomInstallShellLink::LinkName,
                       &TCustomInstallShellLink::SetLinkName, "");
            b.Property("Method", &TCustomInstallShellLink::Method,
                       &TCustomInstallShellLink::SetMethod, TMethodType::mtAutoDetect);
            b.Property("ObjectLink", &TCustomInstallShellLink::ObjectLink,
                       &TCustomInstallShellLink::SetObjectLink);
            b.Property("ObjectLocation", &TCustomInstallShellLink::ObjectLocation,
                       &TCustomInstallShellLink::SetObjectLocation, "");
            b.Property("ObjectLocationType", &TCustomInstallShellLink::ObjectLocationType,
                       &TCustomInstallShellLink::SetObjectLocationType);
            b.Property("Parameters", &TCustomInstallShellLink::Parameters,
                       &TCustomInstallShellLink::SetParameters, "");
        });
    return info;
}

TCustomInstallShellLink::TCustomInstallShellLink(TComponent* owner) : TInstallObject(owner) {
    FInstallable = true;
    SystemProgram().ShellLinks.push_back(this);
    // While a project is restored the project may hold its own: Loaded makes it then.
    if (dynamic_cast<forms::TForm*>(owner) && !owner->IsLoading())
        EnsureStandardSpecifier(owner, TpsObjectLink::StaticClass());
}

TCustomInstallShellLink::~TCustomInstallShellLink() {
    Drop(SystemProgram().ShellLinks, this);
}

void TCustomInstallShellLink::Loaded() {
    TInstallObject::Loaded();
    if (dynamic_cast<forms::TForm*>(Owner()))
        EnsureStandardSpecifier(Owner(), TpsObjectLink::StaticClass());
}

void TCustomInstallShellLink::SetLinkName(const std::string& v) {
    const std::string previous = FLinkName;
    FLinkName = v;
    if (IsLoading() || Trim(v).empty())
        return;
    if (HasExtension(v, ".URL")) {
        SetObjectLink(nullptr);
    } else if (!HasExtension(v, ".LNK")) {
        const std::string ext = UpperCase(ExtensionOf(previous));
        FLinkName = ChangeFileExt(v, ext.empty() ? ".LNK" : ext);
    }
}

void TCustomInstallShellLink::SetObjectLink(TInstallContainer* v) {
    if (IsLoading()) {
        FObjectLink = v;
        return;
    }
    if (!v) {
        FObjectLink = nullptr;
        FObjectLocationType = nullptr;
        return;
    }
    FObjectLocationType = InstallProgram().StandardSpecifiers.Find<TpsObjectLink>();
    FObjectLocation.clear();
    if (const auto* file = dynamic_cast<TCustomInstallFile*>(v))
        FLinkName = ChangeFileExt(file->InstalledName(), ".lnk");
    else if (const auto* group = dynamic_cast<TInstallFileGroup*>(v))
        FLinkName = group->GroupName() + ".lnk";
    else
        FLinkName = v->Name() + ".lnk";
    if (!Container())
        SetContainer(v);
    FObjectLink = v;
}

void TCustomInstallShellLink::SetObjectLocation(const std::string& v) {
    if (IsLoading()) {
        FObjectLocation = v;
        return;
    }
    FObjectLocation = dynamic_cast<TpsObjectLink*>(FObjectLocationType) ? std::string() : v;
    if (!Trim(FLinkName).empty() && FLinkName != ".LNK")
        return;
    const std::string upper = UpperCase(v);
    for (const char* scheme : {"HTTP://", "FTP://"}) {
        const std::size_t at = upper.find(scheme);
        if (at != std::string::npos) {
            FLinkName = NameFromAddress(v.substr(at + std::string_view(scheme).size())) + ".URL";
            return;
        }
    }
    SetLinkName(ChangeFileExt(ExtractFileName(v), ""));
}

void TCustomInstallShellLink::SetObjectLocationType(TCustomPathSpecifier* v) {
    if (!IsLoading() && v) {
        v->Validate(this);
        if (dynamic_cast<TpsObjectLink*>(v))
            FObjectLocation.clear();
    }
    FObjectLocationType = v;
}

std::string TCustomInstallShellLink::TargetPath() {
    if (FObjectLocationType)
        return FObjectLocationType->GetPath(this) + FObjectLocation;
    return ExcludeTrailingBackslash(FObjectLocation);
}

std::string TCustomInstallShellLink::LinkFilePath() {
    return IncludeTrailingBackslash(GetDestPath()) + FLinkName;
}

void TCustomInstallShellLink::ForgetComponent(TInstallContainer* component) {
    if ((component == FObjectLink || component == Container()) && RemoveWith(this))
        return;
    if (component == FObjectLink)
        FObjectLink = nullptr;
    TInstallObject::ForgetComponent(component);
}

void TCustomInstallShellLink::Notification(TComponent* component, TOperation operation) {
    if (operation == TOperation::opRemove && component == FObjectLocationType)
        FObjectLocationType = nullptr;
    TInstallObject::Notification(component, operation);
}

// ---- Installing

void TCustomInstallShellLink::Install() {
    if (Trim(FLinkName).empty())
        throw IEInstallShellLink("The LinkName is blank for %s and therefore could not be "
                                 "installed",
                                 Name());
    // The target was left out of this run: so is its shortcut, and nothing is logged for it.
    if (FObjectLink && !FObjectLink->Processed())
        throw EAbort();
    if (dynamic_cast<TUninstallEXE*>(FObjectLink)) {
        const TCustomInstall* engine = InstallProgram().Engine;
        if (!engine)
            throw IEInstallShellLink("%s cannot perform operation because there is no TInstall "
                                     "component",
                                     Name());
        FParameters = engine->Information()->ProductName();
    } else if (auto* group = dynamic_cast<TCustomShellLinkGroup*>(FObjectLink)) {
        ForceDirectories(group->GetDestPath());
    }
    if (HasExtension(FLinkName, ".URL"))
        InstallInternetShortcut();
    else if (FMethod == TMethodType::mtShellLinkInterface)
        InstallShellLink();
    else if (FMethod == TMethodType::mtProgramManager)
        InstallProgramManagerItem();
    else if (const TWindowsVersion version = GetWindowsVersion();
             version == TWindowsVersion::wvWin95 || version == TWindowsVersion::wvWinNT)
        InstallShellLink();
    else
        InstallProgramManagerItem();
    TInstallObject::Install();
}

void TCustomInstallShellLink::Failed(const std::string& reason) {
    throw IEInstallShellLink("The TCustomInstallShellLink %s name could not be installed. The "
                             "following error was reported %s",
                             Name(), reason);
}

void TCustomInstallShellLink::ComFailed(long result) {
    std::string text;
    switch (result) {
    case 0:
        break;
    case E_UNEXPECTED:
        text = TranslateMessage("Indicates an unexpected error occurred");
        break;
    case CLASS_E_NOAGGREGATION:
        text = TranslateMessage("Indicates this class cannot be created as part of an aggregate");
        break;
    case REGDB_E_CLASSNOTREG:
        text = TranslateMessage(
            "Indicates that a specified class is not registered in the registration database");
        break;
    case E_OUTOFMEMORY:
        text = TranslateMessage("Out of memory");
        break;
    case E_INVALIDARG:
        text = TranslateMessage("Indicates one or more arguments are invalid");
        break;
    default:
        text = SystemMessage(static_cast<DWORD>(result));
        break;
    }
    throw IEInstallShellLink("The TCustomInstallShellLink %s name could not be installed. The "
                             "following error was reported %s. Error code %d",
                             Name(), text, static_cast<int>(result));
}

void TCustomInstallShellLink::InstallShellLink() {
    ForceDirectories(GetDestPath());
    try {
        const std::string arguments = ExpandMetaVariables(FParameters, this);
        const std::string target = TargetPath();
        const auto check = [this](HRESULT result) {
            if (FAILED(result))
                ComFailed(result);
        };
        // The wide interface of the same object: paths keep every character of the user's.
        TComPtr<IShellLinkW> link;
        check(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                               reinterpret_cast<void**>(&link.P)));
        check(link.P->SetPath(Widen(target).c_str()));
        check(link.P->SetHotkey(FHotKey));
        check(link.P->SetArguments(Widen(arguments).c_str()));
        check(link.P->SetWorkingDirectory(
            Widen(ExcludeTrailingBackslash(ExtractFilePath(target))).c_str()));
        TComPtr<IPersistFile> file;
        check(link.P->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file.P)));
        check(file.P->Save(Widen(LinkFilePath()).c_str(), TRUE));
    } catch (const IEInstallShellLink&) {
        throw;
    } catch (const Exception& e) {
        Failed(e.Message());
    }
}

void TCustomInstallShellLink::InstallProgramManagerItem() {
    // Program Manager shows only the Programs folder of the Start menu: links elsewhere have no
    // place there.
    const std::string menu = IncludeTrailingBackslash(GetProgramsMenuDir());
    const std::string folder = GetDestPath();
    if (!SameText(IncludeTrailingBackslash(folder).substr(0, menu.size()), menu))
        return;
    const std::string group = ExtractFileName(folder);
    if (Trim(group).empty())
        throw IEInstallShellLink("The LinkName is blank for %s and therefore could not be "
                                 "installed",
                                 Name());
    TProgramManager& pm = SystemProgram().ProgramManager;
    pm.CreateGroup(group);
    const std::string item = ChangeFileExt(FLinkName, "");
    if (pm.IndexOfItem(item) >= 1)
        pm.ReplaceItem(item);
    const std::string target = TargetPath();
    pm.AddItem("\"" + target + "\" " + ExpandMetaVariables(FParameters, this), item, "", 0,
               "\"" + ExcludeTrailingBackslash(ExtractFilePath(target)) + "\"", "");
}

void TCustomInstallShellLink::InstallInternetShortcut() {
    ForceDirectories(GetDestPath());
    if (!WritePrivateProfileStringW(L"InternetShortcut", L"URL", Widen(FObjectLocation).c_str(),
                                    Widen(LinkFilePath()).c_str()))
        Failed(SystemMessage(GetLastError()));
}

void TCustomInstallShellLink::WriteUninstallLog(const std::string& key) {
    AddUninstallLogEntry(key, "Files", LinkFilePath(), true);
}

// ---- TInstallMainLink

TClassInfo& TInstallMainLink::StaticClass() {
    static TClassInfo info = DefineClass<TInstallMainLink>(
        "TInstallMainLink", TCustomInstallShellLink::StaticClass(), [](auto&) {});
    return info;
}

TInstallMainLink::TInstallMainLink(TComponent* owner) : TCustomInstallShellLink(owner) {
    TSystemProgram& program = SystemProgram();
    if (!program.MainLinkGroup)
        throw IEInstallShellLink("To create a TInstallMainLink you must first have a "
                                 "TMainLinkGroup component in your project");
    program.MainLinks.push_back(this);
    SetContainer(program.MainLinkGroup);
}

TInstallMainLink::~TInstallMainLink() {
    Drop(SystemProgram().MainLinks, this);
}

void TInstallMainLink::SetContainer(TInstallContainer* c) {
    if (c && c != SystemProgram().MainLinkGroup)
        throw IEInstallShellLink("The TMainLinkGroup component must be the Container for "
                                 "TInstallMainLink and TSubLinkGroup components");
    TCustomInstallShellLink::SetContainer(c);
}

} // namespace bw

#include "paths/cmp_TPathSpecifier.h"

#include "common/routines_API.h"
#include "common/routines_Registry.h"
#include "common/routines_Strings.h"
#include "components/cmp_TInstallFile.h"
#include "engine/cmp_TInstall.h"
#include "paths/routines_ExpandPaths.h"

#include <algorithm>

namespace bw {

using namespace rtl;

// ---- TCustomPathSpecifier

TClassInfo& TCustomPathSpecifier::StaticClass() {
    static TClassInfo info = DefineClass<TCustomPathSpecifier>(
        "TCustomPathSpecifier", TComponent::StaticClass(), [](auto&) {});
    return info;
}

TCustomPathSpecifier::TCustomPathSpecifier(TComponent* owner) : TComponent(owner) {
    InstallProgram().Specifiers.Add(this);
}

TCustomPathSpecifier::~TCustomPathSpecifier() {
    InstallProgram().Specifiers.Remove(this);
}

void TCustomPathSpecifier::Validate(TComponent*) {}

std::string TCustomPathSpecifier::GetDescription() const {
    return "Unspecified";
}

std::string TCustomPathSpecifier::GetDescriptionFor(TComponent*) {
    return GetDescription();
}

std::string TCustomPathSpecifier::GetPath(TComponent* component) {
    std::string path;
    if (FOnGetPath)
        FOnGetPath(component, path);
    return path;
}

// ---- TPathSpecifier

TClassInfo& TPathSpecifier::StaticClass() {
    static TClassInfo info = DefineClass<TPathSpecifier>(
        "TPathSpecifier", TCustomPathSpecifier::StaticClass(),
        [](TClassBuilder<TPathSpecifier>& b) {
            b.Property("Description", &TPathSpecifier::Description, &TPathSpecifier::SetDescription,
                       "My cool new path specifier");
        });
    return info;
}

TPathSpecifier::TPathSpecifier(TComponent* owner) : TCustomPathSpecifier(owner) {}

// ---- TStandardPathSpecifier

TClassInfo& TStandardPathSpecifier::StaticClass() {
    static TClassInfo info = DefineClass<TStandardPathSpecifier>(
        "TStandardPathSpecifier", TCustomPathSpecifier::StaticClass(), [](auto&) {});
    return info;
}

TStandardPathSpecifier::TStandardPathSpecifier(TComponent* owner, const char* standardName,
                                               const char* description)
    : TCustomPathSpecifier(owner), FDescription(description) {
    FStandardName = standardName;
    InstallProgram().StandardSpecifiers.Add(this);
}

TStandardPathSpecifier::~TStandardPathSpecifier() {
    InstallProgram().StandardSpecifiers.Remove(this);
}

namespace {

TCustomInstall* Engine() {
    return InstallProgram().Engine;
}

// Component is not of the class the specifier serves.
[[noreturn]] void Refuse(TComponent* component, const char* className,
                         const std::string& standardName) {
    throw IEPathSpecifier("%s must be a %s to use the %s path specifier",
                          component ? component->Name() : "", className, standardName);
}

// The container of Component, which must be an install object.
TInstallContainer* ContainerOf(TComponent* component, const std::string& standardName) {
    auto* object = dynamic_cast<TInstallObject*>(component);
    if (!object)
        Refuse(component, "TInstallObject", standardName);
    return object->Container();
}

void RequireEngine(TComponent* component) {
    if (!Engine())
        throw IEPathSpecifier(
            "There is no TInstall component so the path specifier could not be expanded for %s",
            component ? component->Name() : "");
}

} // namespace

// ---- The standard specifiers

#define BW_DEFINE_STANDARD_CLASS(T)                                                                \
    TClassInfo& T::StaticClass() {                                                                 \
        static TClassInfo info =                                                                   \
            DefineClass<T>(#T, TStandardPathSpecifier::StaticClass(), [](auto&) {});               \
        return info;                                                                               \
    }

BW_DEFINE_STANDARD_CLASS(TpsBDEDLL)
TpsBDEDLL::TpsBDEDLL(TComponent* owner)
    : TStandardPathSpecifier(owner, "psBDEDLL", "Borland Database Engine DLL Path") {}
std::string TpsBDEDLL::GetPath(TComponent*) {
    std::string path = ReadRegString(TRootKeys::hkLocalMachine,
                                     "\\Software\\Borland\\Database Engine", "DLLPath", "");
    if (path.empty())
        path = IncludeTrailingBackslash(GetProgramFilesDir()) + "Borland\\Common Files\\BDE";
    return GetField(path, 1);
}

BW_DEFINE_STANDARD_CLASS(TpsCommonFiles)
TpsCommonFiles::TpsCommonFiles(TComponent* owner)
    : TStandardPathSpecifier(
          owner, "psCommonFiles",
          "Path of the common files directory under the program files directory") {}
std::string TpsCommonFiles::GetPath(TComponent*) {
    return GetCommonFilesDir();
}

BW_DEFINE_STANDARD_CLASS(TpsContainerArchiveFile)
TpsContainerArchiveFile::TpsContainerArchiveFile(TComponent* owner)
    : TStandardPathSpecifier(owner, "psContainerArchiveFile",
                             "Path to the archive file of the container") {}
void TpsContainerArchiveFile::Validate(TComponent* component) {
    TInstallContainer* container = ContainerOf(component, StandardName());
    if (!container)
        throw IEPathSpecifier(
            "Cannot use ddContainerArchiveFile for %s unless you assign a Container",
            component->Name());
    if (!dynamic_cast<TFileRelated*>(container))
        throw IEPathSpecifier(
            "Cannot use the ddContainerArchiveFile path specifier for %s because the Container is "
            "not a TFileRelated descendant",
            component->Name());
}
std::string TpsContainerArchiveFile::GetPath(TComponent* component) {
    Validate(component);
    return static_cast<TFileRelated*>(static_cast<TInstallObject*>(component)->Container())
        ->GetArchivePath();
}

BW_DEFINE_STANDARD_CLASS(TpsContainerDestDir)
TpsContainerDestDir::TpsContainerDestDir(TComponent* owner)
    : TStandardPathSpecifier(owner, "psContainerDestDir", "Path of the group (container)") {}
void TpsContainerDestDir::Validate(TComponent* component) {
    if (!ContainerOf(component, StandardName()))
        throw IEPathSpecifier("Cannot use ddContainerDestDir for %s unless you assign a Container",
                              component->Name());
}
std::string TpsContainerDestDir::GetDescriptionFor(TComponent* component) {
    try {
        Validate(component);
        TInstallContainer* container = static_cast<TInstallObject*>(component)->Container();
        const auto* group = dynamic_cast<TFileContainer*>(container);
        return Format(TranslateMessage("Path of the <%s> group"),
                      group ? group->GroupName() : container->Name());
    } catch (const Exception&) {
        return GetDescription();
    }
}
std::string TpsContainerDestDir::GetPath(TComponent* component) {
    Validate(component);
    return static_cast<TInstallObject*>(component)->Container()->GetDestPath();
}

BW_DEFINE_STANDARD_CLASS(TpsDesktopMenu)
TpsDesktopMenu::TpsDesktopMenu(TComponent* owner)
    : TStandardPathSpecifier(owner, "psDesktopMenu", "Path of the Desktop") {}
std::string TpsDesktopMenu::GetPath(TComponent*) {
    return GetDesktopDir();
}

BW_DEFINE_STANDARD_CLASS(TpsInstallSource)
TpsInstallSource::TpsInstallSource(TComponent* owner)
    : TStandardPathSpecifier(owner, "psInstallSource", "Path from which the user ran the install") {
}
void TpsInstallSource::Validate(TComponent* component) {
    RequireEngine(component);
}
std::string TpsInstallSource::GetPath(TComponent* component) {
    Validate(component);
    return Engine()->InstallSourceDir();
}

BW_DEFINE_STANDARD_CLASS(TpsMainInstall)
TpsMainInstall::TpsMainInstall(TComponent* owner)
    : TStandardPathSpecifier(owner, "psMainInstall",
                             "Path of the destination directory of the TInstall") {}
void TpsMainInstall::Validate(TComponent* component) {
    RequireEngine(component);
    if (component == Engine())
        throw IEPathSpecifier(
            "Cannot use the ddMainInstallDir path specifier for a TInstall component");
}
std::string TpsMainInstall::GetPath(TComponent* component) {
    Validate(component);
    return Engine()->GetDestPath();
}

BW_DEFINE_STANDARD_CLASS(TpsMainArchiveFile)
TpsMainArchiveFile::TpsMainArchiveFile(TComponent* owner)
    : TStandardPathSpecifier(owner, "psMainArchiveFile",
                             "Archive containing most or all non-internet installation files") {}
void TpsMainArchiveFile::Validate(TComponent* component) {
    RequireEngine(component);
}
std::string TpsMainArchiveFile::GetPath(TComponent* component) {
    Validate(component);
    const TCustomInstall& engine = *Engine();
    const std::string dir = IncludeTrailingBackslash(engine.InstallSourceDir());
    if (!engine.HasSwitch(TInstallSwitch::sE))
        return dir + "files.1";
    const std::string& selfExtractor = engine.SwitchValue(TInstallSwitch::sE);
    if (Trim(selfExtractor).empty())
        throw IEInstall(
            "You forgot to pass in the name of the self-extracting executable. Usage example: "
            "\"-eSetup.exe\"");
    return dir + selfExtractor;
}

BW_DEFINE_STANDARD_CLASS(TpsProgramFiles)
TpsProgramFiles::TpsProgramFiles(TComponent* owner)
    : TStandardPathSpecifier(owner, "psProgramFiles", "Path of the program files directory") {}
std::string TpsProgramFiles::GetPath(TComponent*) {
    return GetProgramFilesDir();
}

BW_DEFINE_STANDARD_CLASS(TpsProgramMenu)
TpsProgramMenu::TpsProgramMenu(TComponent* owner)
    : TStandardPathSpecifier(owner, "psProgramMenu",
                             "Path of the Programs folder under the Start Menu") {}
std::string TpsProgramMenu::GetPath(TComponent*) {
    return GetProgramsMenuDir();
}

BW_DEFINE_STANDARD_CLASS(TpsStartMenu)
TpsStartMenu::TpsStartMenu(TComponent* owner)
    : TStandardPathSpecifier(owner, "psStartMenu", "Path of Start Menu") {}
std::string TpsStartMenu::GetPath(TComponent*) {
    return GetStartMenuDir();
}

BW_DEFINE_STANDARD_CLASS(TpsStartupMenu)
TpsStartupMenu::TpsStartupMenu(TComponent* owner)
    : TStandardPathSpecifier(
          owner, "psStartupMenu",
          "Path of the Startup folder in the Programs folder under the Start Menu") {}
std::string TpsStartupMenu::GetPath(TComponent*) {
    return GetStartupDir();
}

BW_DEFINE_STANDARD_CLASS(TpsSystem)
TpsSystem::TpsSystem(TComponent* owner)
    : TStandardPathSpecifier(owner, "psSystem", "Path of system directory") {}
std::string TpsSystem::GetPath(TComponent*) {
    return GetSystemDir();
}

BW_DEFINE_STANDARD_CLASS(TpsWindow)
TpsWindow::TpsWindow(TComponent* owner)
    : TStandardPathSpecifier(owner, "psWindow", "Path of the Windows directory") {}
std::string TpsWindow::GetPath(TComponent*) {
    return GetWindowsDir();
}

BW_DEFINE_STANDARD_CLASS(TpsObjectLink)
TpsObjectLink::TpsObjectLink(TComponent* owner)
    : TStandardPathSpecifier(owner, "psObjectLink",
                             "Path of the file or file group in the ObjectLink property") {}
void TpsObjectLink::Validate(TComponent* component) {
    const auto* link = dynamic_cast<TObjectLinkClient*>(component);
    if (!link)
        Refuse(component, "TCustomInstallShellLink", StandardName());
    if (!link->LinkedObject())
        throw IEPathSpecifier("Cannot use ddObjectLink for %s unless you assign a value to "
                              "ObjectLink",
                              component->Name());
}
std::string TpsObjectLink::GetPath(TComponent* component) {
    Validate(component);
    TInstallContainer* object = dynamic_cast<TObjectLinkClient*>(component)->LinkedObject();
    if (auto* file = dynamic_cast<TCustomInstallFile*>(object))
        return ExcludeTrailingBackslash(file->DestinationPath());
    return ExcludeTrailingBackslash(object->GetDestPath());
}

#undef BW_DEFINE_STANDARD_CLASS

// ---- The lists

void TPathSpecifierList::Add(TCustomPathSpecifier* specifier) {
    if (!specifier)
        throw IEPathSpecifierList("Tried to add a nil object to the path specifier list");
    FItems.push_back(specifier);
}

void TPathSpecifierList::Remove(TCustomPathSpecifier* specifier) {
    FItems.erase(std::remove(FItems.begin(), FItems.end(), specifier), FItems.end());
}

TCustomPathSpecifier* TPathSpecifierList::FindByClass(const TClassInfo& type) const {
    for (TCustomPathSpecifier* specifier : FItems)
        if (specifier->InheritsFrom(type))
            return specifier;
    throw IEPathSpecifier("Could not find the path specifier");
}

namespace {

// The classes that every project has one of, in the order they are made.
const TClassInfo* const* StandardClasses() {
    static const TClassInfo* const classes[] = {&TpsBDEDLL::StaticClass(),
                                                &TpsCommonFiles::StaticClass(),
                                                &TpsContainerArchiveFile::StaticClass(),
                                                &TpsContainerDestDir::StaticClass(),
                                                &TpsDesktopMenu::StaticClass(),
                                                &TpsInstallSource::StaticClass(),
                                                &TpsMainInstall::StaticClass(),
                                                &TpsProgramFiles::StaticClass(),
                                                &TpsProgramMenu::StaticClass(),
                                                &TpsStartMenu::StaticClass(),
                                                &TpsStartupMenu::StaticClass(),
                                                &TpsSystem::StaticClass(),
                                                &TpsMainArchiveFile::StaticClass(),
                                                &TpsWindow::StaticClass(),
                                                nullptr};
    return classes;
}

} // namespace

void EnsureStandardSpecifiers(TComponent* owner) {
    for (const TClassInfo* const* type = StandardClasses(); *type; ++type)
        EnsureStandardSpecifier(owner, **type);
}

void EnsureStandardSpecifier(TComponent* owner, const TClassInfo& type) {
    if (!owner)
        return;
    const TPathSpecifierList& specifiers = InstallProgram().Specifiers;
    for (int i = 0; i < specifiers.Count(); ++i)
        if (specifiers.Items(i)->InheritsFrom(type))
            return;
    auto* specifier = static_cast<TCustomPathSpecifier*>(type.Create(owner));
    // Another component of the owner may hold the standard name: take the next free one.
    std::string name = specifier->StandardName();
    for (int n = 1; owner->FindComponent(name); ++n)
        name = specifier->StandardName() + std::to_string(n);
    specifier->SetName(name);
}

std::string SubstitutePath(std::string_view text, const std::string& path) {
    std::string out;
    bool pending = false;
    for (char c : text) {
        if (!pending && c == '%') {
            pending = true;
        } else if (!pending) {
            out += c;
        } else {
            out += (c == 'p' || c == 'P') ? path : std::string(1, c);
            pending = false;
        }
    }
    return out;
}

void RegisterPathSpecifierClasses() {
    RegisterClassInfo(TPathSpecifier::StaticClass());
    for (const TClassInfo* const* type = StandardClasses(); *type; ++type)
        RegisterClassInfo(**type);
    RegisterClassInfo(TpsObjectLink::StaticClass());
}

} // namespace bw

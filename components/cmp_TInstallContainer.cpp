#include "components/cmp_TInstallContainer.h"

#include "common/routines_API.h"
#include "common/routines_FileSystem.h"
#include "common/routines_Registry.h"
#include "common/routines_Strings.h"
#include "components/cmp_TFileRelated.h"
#include "components/cmp_TInstallFile.h"
#include "components/cmp_TInstallFileGroup.h"
#include "engine/cmp_TInstall.h"
#include "ui/forms/Forms.h"

#include <algorithm>

namespace bw {

using namespace rtl;

const TEnumInfo& EnumInfo(TInstallType) {
    static const TEnumInfo info{"TInstallType",
                                {"itFull", "itDefault", "itCompact", "itAlways", "itCustom"}};
    return info;
}

// ---- The program-wide objects

namespace {
TInstallProgram* CurrentProgram = nullptr;
}

TInstallProgram::TInstallProgram() {
    if (CurrentProgram)
        throw Exception("The program's install objects exist already");
    CurrentProgram = this;
}

TInstallProgram::~TInstallProgram() {
    CurrentProgram = nullptr;
}

TInstallProgram& InstallProgram() {
    if (!CurrentProgram)
        throw Exception("The program's install objects have not been created");
    return *CurrentProgram;
}

void TInstallContainerList::Add(TInstallContainer* container) {
    if (!container)
        throw IEContainerList("Cannot add a blank entry to the TInstallContainerList object");
    FItems.push_back(container);
}

namespace {

// Takes Item out of Items. Components are destroyed last first: looked for from the end.
template <class T, class U> void RemoveFromEnd(std::vector<T*>& items, const U* item) {
    const auto found =
        std::find_if(items.rbegin(), items.rend(), [item](const T* p) { return p == item; });
    if (found != items.rend())
        items.erase(std::next(found).base());
}

} // namespace

void TInstallContainerList::Remove(TInstallContainer* container) {
    RemoveFromEnd(FItems, container);
}

void TCustomInstallFileList::Add(TCustomInstallFile* file) {
    if (!file)
        throw IECustomInstallFileList(
            "Cannot add a blank entry to the TCustomInstallFileList object");
    FItems.push_back(file);
}

void TCustomInstallFileList::Remove(TCustomInstallFile* file) {
    RemoveFromEnd(FItems, file);
}

// ---- TInstallContainer

TClassInfo& TInstallContainer::StaticClass() {
    static TClassInfo info = DefineClass<TInstallContainer>(
        "TInstallContainer", TComponent::StaticClass(), [](TClassBuilder<TInstallContainer>& b) {
            b.Property("Include", &TInstallContainer::Include, &TInstallContainer::SetInclude,
                       true);
            b.Property("InstallTypes", &TInstallContainer::InstallTypes,
                       &TInstallContainer::SetInstallTypes,
                       TInstallTypeSet{TInstallType::itAlways});
            b.Property("DestDir", &TInstallContainer::DestDir, &TInstallContainer::SetDestDir, "");
            b.Property("DestDirType", &TInstallContainer::DestDirType,
                       &TInstallContainer::SetDestDirType);
        });
    return info;
}

// Runs before the component is constructed, so that the specifiers precede the first container
// among the form's components. While a project is restored they are made in Loaded instead: the
// project may hold its own.
TComponent* TInstallContainer::PrepareOwner(TComponent* owner) {
    if (dynamic_cast<forms::TForm*>(owner) && !owner->IsLoading())
        EnsureStandardSpecifiers(owner);
    return owner;
}

TInstallContainer::TInstallContainer(TComponent* owner) : TComponent(PrepareOwner(owner)) {
    InstallProgram().Containers.Add(this);
}

TInstallContainer::~TInstallContainer() {
    TInstallContainerList& containers = InstallProgram().Containers;
    if (Owner() && Owner()->IsDestroying()) {
        // Everything goes: only those that name this container hear of it, its helpers (its
        // container takes it out itself, in ~TInstallObject). Telling every container of every
        // one would cost the square of their number.
        while (!FHelpers.empty()) {
            TInstallObject* helper = FHelpers.back();
            helper->ForgetComponent(this);
            if (!FHelpers.empty() && FHelpers.back() == helper)
                FHelpers.pop_back();
        }
    } else {
        // Forgetting may destroy components (and so shorten the list): check the index each
        // time.
        for (int i = containers.Count() - 1; i >= 0; --i)
            if (i < containers.Count() && containers.Items(i) != this)
                containers.Items(i)->ForgetComponent(this);
    }
    FHelpers.clear();
    containers.Remove(this);
}

void TInstallContainer::SetInstallTypes(TInstallTypeSet v) {
    const TInstallTypeSet always{TInstallType::itAlways};
    if (v.Empty() ||
        (v.Contains(TInstallType::itAlways) && !FInstallTypes.Contains(TInstallType::itAlways))) {
        FInstallTypes = always;
        return;
    }
    TInstallTypeSet others = v;
    others.Exclude(TInstallType::itAlways);
    FInstallTypes = others.Empty() ? v : others;
}

int TInstallContainer::FileContainerCount() const {
    return CompCount(TFileContainer::StaticClass());
}

TFileContainer* TInstallContainer::FileContainers(int index) const {
    return static_cast<TFileContainer*>(Comp(index, TFileContainer::StaticClass()));
}

void TInstallContainer::SetDestDirType(TCustomPathSpecifier* specifier) {
    FDestDirTypeAssigned = true;
    if (!IsLoading() && specifier)
        specifier->Validate(this);
    FDestDirType = specifier;
    if (specifier)
        specifier->FreeNotification(this);
}

void TInstallContainer::ForgetComponent(TInstallContainer* component) {
    RemoveHelper(component);
}

void TInstallContainer::ShowStatusMessage(const std::string& text) {
    TMessageParameter parameter(text);
    NotifyHelpers(imShowStatus, &parameter);
}

void TInstallContainer::ClearStatusMessage() {
    NotifyHelpers(imClearStatus, nullptr);
}

void TInstallContainer::DoInformationEventControl(TInstallContainer*, int, TPersistent*) {}

void TInstallContainer::HandleInstallMessage(TInstallContainer*, int, TPersistent*) {}

std::string TInstallContainer::GetDestPath() {
    return ExcludeTrailingBackslash((FDestDirType ? FDestDirType->GetPath(this) : std::string()) +
                                    FDestDir);
}

int TInstallContainer::RegisteredType() const {
    throw IEInstallContainer("Class must declare a registered type");
}

void TInstallContainer::AddHelper(TInstallObject* obj) {
    if (!obj)
        throw IEInstallContainer("Cannot add a blank base helper component to %s", Name());
    // Obj may be neither this container nor anything above it: the tree would become a loop.
    for (TInstallContainer* c = this; c;) {
        if (c == obj)
            throw IEInstallContainer("Circular reference");
        const auto* above = dynamic_cast<TInstallObject*>(c);
        c = above ? above->Container() : nullptr;
    }
    const int type = obj->RegisteredType();
    // A project adds its objects in their order, most without an Order of their own: such an
    // object goes after every helper of its type, which, the list being sorted by type, is the
    // end when the first and the last helper are not of a later type. Looking through the whole
    // list for each would cost the square of the count.
    const bool last = obj->Order() == -1 && !FHelpers.empty() &&
                      FHelpers.front()->RegisteredType() <= type &&
                      FHelpers.back()->RegisteredType() <= type;
    auto at = last ? FHelpers.end()
                   : std::find_if(FHelpers.begin(), FHelpers.end(), [&](const TInstallObject* h) {
                         const int helperType = h->RegisteredType();
                         return helperType > type || (helperType == type && obj->Order() != -1 &&
                                                      h->Order() >= obj->Order());
                     });
    if (SameText(obj->ClassName(), "TINSTALLBDE"))
        at = FHelpers.begin();
    FHelpers.insert(at, obj);
    if (!IsLoading())
        RenumberOrders();
}

void TInstallContainer::RemoveHelper(TInstallContainer* obj) {
    if (!obj)
        return;
    RemoveFromEnd(FHelpers, obj);
    // A container on its way out keeps no order.
    if (!IsLoading() && !IsDestroying())
        RenumberOrders();
}

void TInstallContainer::RenumberOrders() {
    int counter = 0;
    for (std::size_t i = 0; i < FHelpers.size(); ++i) {
        if (i > 0 && FHelpers[i]->RegisteredType() != FHelpers[i - 1]->RegisteredType())
            counter = 0;
        FHelpers[i]->FOrder = counter++;
    }
}

void TInstallContainer::Process() {
    try {
        if (OnBeforeProcess)
            OnBeforeProcess(this);
        NotifyHelpers(imProcessBegins, nullptr);
        if (!FInclude)
            return;
        NotifyHelpers(imIncludedTypeTest, nullptr);
        if (FCurrentInstallType != TInstallType::itAlways &&
            FCurrentInstallType != TInstallType::itCustom &&
            !FInstallTypes.Contains(TInstallType::itAlways) &&
            !FInstallTypes.Contains(FCurrentInstallType))
            return;
        Install();
        FProcessed = true;
        if (TCustomInstall* engine = InstallProgram().Engine)
            WriteUninstallLog("\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" +
                              engine->Information()->ProductName());
        if (OnAfterProcess)
            OnAfterProcess(this);
        NotifyHelpers(imProcessEnds, nullptr);
    } catch (const EAbort&) {
        // A handler or the object itself chose to skip it; the walk goes on with the next.
    }
}

void TInstallContainer::Install() {
    FProcessed = true;
    const int count = HelperCount();
    for (int i = 0; i < count; ++i) {
        TInstallObject* helper = Helpers(i);
        if (helper->Installable())
            helper->Process();
    }
}

bool TInstallContainer::IsSelected() const {
    if (!FInclude)
        return false;
    return FCurrentInstallType == TInstallType::itAlways ||
           FCurrentInstallType == TInstallType::itCustom ||
           FInstallTypes.Contains(TInstallType::itAlways) ||
           FInstallTypes.Contains(FCurrentInstallType);
}

TInstallObject* TInstallContainer::Helpers(int index) const {
    if (index < 0 || index >= HelperCount())
        throw IEInstallContainer("Tried to reference a helper component in the following "
                                 "component: %s. The following index was "
                                 "used: %d",
                                 Name(), index);
    return FHelpers[static_cast<std::size_t>(index)];
}

namespace {

// The number that names a class in messages: its place among the registered classes, -1 when it
// is not registered.
int ClassNumber(const TClassInfo& type) {
    const std::vector<const TClassInfo*> classes = RegisteredClasses();
    const auto at = std::find(classes.begin(), classes.end(), &type);
    return at == classes.end() ? -1 : static_cast<int>(at - classes.begin());
}

} // namespace

TInstallObject* TInstallContainer::Comp(int index, const TClassInfo& type) const {
    int seen = 0;
    for (TInstallObject* helper : FHelpers)
        if (helper->InheritsFrom(type) && seen++ == index)
            return helper;
    throw IEInstallContainer(
        "Bad call to the Comp procedure which returns a TInstallObject for a TInstallContainer "
        "component. The parameters are probably reversed. Index: %d, ComponentType: %d",
        index, ClassNumber(type));
}

int TInstallContainer::CompCount(const TClassInfo& type) const {
    return static_cast<int>(
        std::count_if(FHelpers.begin(), FHelpers.end(),
                      [&](const TInstallObject* h) { return h->InheritsFrom(type); }));
}

void TInstallContainer::FreeHelpers(const TClassInfo& type) {
    // Each destruction takes the helper out of the list.
    for (int i = HelperCount() - 1; i >= 0; --i)
        if (i < HelperCount() && FHelpers[static_cast<std::size_t>(i)]->InheritsFrom(type))
            delete FHelpers[static_cast<std::size_t>(i)];
}

void TInstallContainer::NotifyHelpers(int code, TPersistent* po) {
    const int count = HelperCount();
    for (int i = 0; i < count; ++i) {
        TInstallObject* helper = Helpers(i);
        if (helper->RegisteredType() == rtDialog)
            helper->HandleInstallMessage(this, code, po);
    }
}

void TInstallContainer::SetCurrentInstallType(TInstallType type) {
    for (TInstallObject* helper : FHelpers)
        helper->SetCurrentInstallType(type);
    FCurrentInstallType = type;
}

void TInstallContainer::Loaded() {
    if (FDestDirTypeDefaulted && !FDestDirTypeAssigned)
        SetDestDirType(nullptr);
    FDestDirTypeDefaulted = false;
    TComponent::Loaded();
    if (dynamic_cast<forms::TForm*>(Owner()))
        EnsureStandardSpecifiers(Owner());
}

void TInstallContainer::Notification(TComponent* component, TOperation operation) {
    if (operation == TOperation::opRemove && component == FDestDirType)
        FDestDirType = nullptr;
    TComponent::Notification(component, operation);
}

// ---- TInstallObject

TClassInfo& TInstallObject::StaticClass() {
    static TClassInfo info = DefineClass<TInstallObject>(
        "TInstallObject", TInstallContainer::StaticClass(), [](TClassBuilder<TInstallObject>& b) {
            b.Property("Container", &TInstallObject::Container, &TInstallObject::SetContainer);
        });
    return info;
}

TInstallObject::TInstallObject(TComponent* owner) : TInstallContainer(owner) {}

TInstallObject::~TInstallObject() {
    if (FContainer)
        FContainer->RemoveHelper(this);
}

void TInstallObject::ApplyDesignDefaults() {
    TCustomInstall* engine = InstallProgram().Engine;
    if (!IsDesigning() || !engine || engine == this)
        return;
    FContainerDefaulted = true;
    engine->AddHelper(this);
    FContainer = engine;
    SetDestDirType(InstallProgram().StandardSpecifiers.Find<TpsContainerDestDir>());
    SetDestDir("");
    FDestDirTypeDefaulted = true;
    FDestDirTypeAssigned = false;
}

void TInstallObject::SetContainer(TInstallContainer* c) {
    FContainerAssigned = true;
    if (c == FContainer)
        return;
    if (c)
        c->AddHelper(this);
    if (FContainer)
        FContainer->RemoveHelper(this);
    FContainer = c;
    if (IsLoading())
        return;
    if (c && Owner() && Owner()->IsLoading()) {
        // Made by the project reader (a main link puts itself into the main group): the
        // project may declare the standard specifiers later, or not at all.
        FContainerDestDirPending = true;
    } else if (c) {
        SetDestDirType(InstallProgram().StandardSpecifiers.Find<TpsContainerDestDir>());
        SetDestDir("");
    } else if (dynamic_cast<TpsContainerDestDir*>(DestDirType())) {
        SetDestDirType(nullptr);
    }
}

void TInstallObject::ForgetComponent(TInstallContainer* component) {
    TInstallContainer::ForgetComponent(component);
    if (component == FContainer)
        SetContainer(nullptr);
}

void TInstallObject::Loaded() {
    if (FContainerDefaulted && !FContainerAssigned)
        SetContainer(nullptr);
    FContainerDefaulted = false;
    const bool containerDestDir = FContainerDestDirPending && !FDestDirTypeAssigned && FContainer;
    FContainerDestDirPending = false;
    TInstallContainer::Loaded(); // makes the standard specifiers the project did not declare
    if (containerDestDir)
        SetDestDirType(InstallProgram().StandardSpecifiers.Find<TpsContainerDestDir>());
}

// ---- The toolkit directory

std::string FindToolkitDirectory(bool raiseIfMissing) {
    TStringList candidates;
    SplitList(ReadRegString(TRootKeys::hkCurrentUser, "\\Software\\Quillmore\\B32V35\\Library",
                            "Search Path", ""),
              candidates);
    // A build started from the toolkit's own folder needs no set-up.
    candidates.Insert(0, ExtractFilePath(ThisModuleFileName()));
    for (int i = 0; i < candidates.Count(); ++i) {
        const std::string dir = Trim(candidates[i]);
        if (!dir.empty() && FileExists(IncludeTrailingBackslash(dir) + "B32V35.TXT"))
            return ExcludeTrailingBackslash(dir);
    }
    if (raiseIfMissing)
        throw IENoBrackwenPath(
            "Cannot find the the Brackwen directory on the VCL library search path");
    return {};
}

void RegisterComponentClasses() {
    RegisterClassInfo(TInstallObject::StaticClass());
    RegisterClassInfo(TFileRelated::StaticClass());
    RegisterClassInfo(TFileContainer::StaticClass());
    RegisterClassInfo(TCustomInstallFile::StaticClass());
    RegisterClassInfo(TInstallFile::StaticClass());
    RegisterClassInfo(TInstallFileGroup::StaticClass());
}

} // namespace bw

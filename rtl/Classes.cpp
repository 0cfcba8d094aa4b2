#include "rtl/Classes.h"

#include "rtl/ClassBuilder.h"

#include <algorithm>

namespace rtl {

// ---- TPersistent

TClassInfo& TPersistent::StaticClass() {
    static TClassInfo info = [] {
        TClassInfo i;
        i.Name = "TPersistent";
        return i;
    }();
    return info;
}

void TPersistent::Assign(const TPersistent& source) {
    if (&source.ClassInfo() != &ClassInfo())
        throw EConvertError(Format("Cannot assign a %s to a %s", source.ClassName(), ClassName()));
    for (const TPropInfo* p : ClassInfo().AllProperties()) {
        const TValue value = p->Get(source);
        if (p->Set) {
            p->Set(*this, value);
            continue;
        }
        // Sub-objects, lists and collections without a setter are copied in place.
        if (auto* target = std::get<TPersistent*>(p->Get(*this)))
            target->Assign(*std::get<TPersistent*>(value));
    }
}

// ---- TComponent

TClassInfo& TComponent::StaticClass() {
    static TClassInfo info = DefineClass<TComponent>(
        "TComponent", TPersistent::StaticClass(), [](TClassBuilder<TComponent>& b) {
            b.Property("Tag", &TComponent::Tag, &TComponent::SetTag, 0);
        });
    return info;
}

TComponent::TComponent(TComponent* owner) {
    if (owner)
        owner->Insert(this);
}

TComponent::~TComponent() {
    Destroying();
    // Everyone who asked to hear of this component drops its references now.
    while (!FFreeNotifies.empty()) {
        TComponent* other = FFreeNotifies.back();
        FFreeNotifies.pop_back();
        auto& theirs = other->FFreeNotifies;
        theirs.erase(std::remove(theirs.begin(), theirs.end(), this), theirs.end());
        other->Notification(this, TOperation::opRemove);
    }
    // Owned components go last first, each removal announced to those still here.
    while (!FComponents.empty())
        delete FComponents.back();
    if (FOwner)
        FOwner->Remove(this);
}

void TComponent::SetName(const std::string& name) {
    if (SameText(name, FName) && name.size() == FName.size()) {
        FName = name;
        return;
    }
    if (!name.empty() && !IsValidIdent(name))
        throw EComponentError(Format("'%s' is not a valid component name", name));
    if (FOwner) {
        const TComponent* other = FOwner->FindComponent(name);
        if (other && other != this)
            throw EComponentError(Format("A component named %s already exists", name));
        FOwner->Unindex(this);
    }
    FName = name;
    if (FOwner)
        FOwner->Index(this);
}

TComponent* TComponent::FindComponent(std::string_view name) const {
    if (name.empty())
        return nullptr;
    const auto found = FNameIndex.find(LowerCase(name));
    return found == FNameIndex.end() ? nullptr : found->second;
}

void TComponent::Index(TComponent* component) {
    if (!component->FName.empty())
        FNameIndex.emplace(LowerCase(component->FName), component);
}

void TComponent::Unindex(TComponent* component) {
    if (component->FName.empty())
        return;
    const auto found = FNameIndex.find(LowerCase(component->FName));
    if (found != FNameIndex.end() && found->second == component)
        FNameIndex.erase(found);
}

void TComponent::ChangeOwner(TComponent* newOwner) {
    if (newOwner == FOwner)
        return;
    if (newOwner && !FName.empty() && newOwner->FindComponent(FName))
        throw EComponentError(Format("A component named %s already exists", FName));
    if (FOwner)
        FOwner->Remove(this);
    if (newOwner)
        newOwner->Insert(this);
}

void TComponent::Insert(TComponent* component) {
    FComponents.push_back(component);
    Index(component);
    ++FComponentChanges;
    component->FOwner = this;
    Notification(component, TOperation::opInsert);
}

void TComponent::Remove(TComponent* component) {
    Notification(component, TOperation::opRemove);
    // Owned components are destroyed last first: the last one is the common case.
    if (!FComponents.empty() && FComponents.back() == component)
        FComponents.pop_back();
    else
        FComponents.erase(std::remove(FComponents.begin(), FComponents.end(), component),
                          FComponents.end());
    Unindex(component);
    ++FComponentChanges;
    component->FOwner = nullptr;
}

void TComponent::SetDesigning(bool designing) {
    if (designing)
        FState |= csDesigning;
    else
        FState &= ~unsigned(csDesigning);
    for (TComponent* c : FComponents)
        c->SetDesigning(designing);
}

void TComponent::Destroying() {
    if (IsDestroying())
        return;
    FState |= csDestroying;
    for (TComponent* c : FComponents)
        c->Destroying();
}

void TComponent::FreeNotification(TComponent* other) {
    if (!other || other == this)
        return;
    if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), other) == FFreeNotifies.end())
        FFreeNotifies.push_back(other);
    if (std::find(other->FFreeNotifies.begin(), other->FFreeNotifies.end(), this) ==
        other->FFreeNotifies.end())
        other->FFreeNotifies.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* other) {
    if (!other)
        return;
    FFreeNotifies.erase(std::remove(FFreeNotifies.begin(), FFreeNotifies.end(), other),
                        FFreeNotifies.end());
    auto& theirs = other->FFreeNotifies;
    theirs.erase(std::remove(theirs.begin(), theirs.end(), this), theirs.end());
}

void TComponent::Notification(TComponent* component, TOperation operation) {
    if (operation == TOperation::opRemove && component != this)
        RemoveFreeNotification(component);
    // While a project is read nothing can refer to a component yet: telling every component of
    // each one inserted would make reading cost the square of the component count.
    if (operation == TOperation::opInsert && IsLoading())
        return;
    // A copy: a component told of the change may itself remove or destroy components, which
    // then are not told. Whether one is still owned is asked only once the list has changed:
    // asking it of each made every insert cost the square of the owner's component count, most
    // of the time a project of a thousand files took to read.
    const std::vector<TComponent*> owned = FComponents;
    const std::uint64_t changes = FComponentChanges;
    for (TComponent* c : owned)
        if (c != component &&
            (FComponentChanges == changes ||
             std::find(FComponents.begin(), FComponents.end(), c) != FComponents.end()))
            c->Notification(component, operation);
}

void TComponent::Loaded() {
    EndLoading();
}

void TComponent::InsertChild(TComponent* child) {
    if (child->Owner() == this)
        return; // the root's own block: owning is all there is to it
    throw EComponentError(
        Format("%s %s cannot contain the object %s", ClassName(), FName, child->Name()));
}

// ---- TStrings

TClassInfo& TStrings::StaticClass() {
    static TClassInfo info =
        DefineClass<TStrings>("TStrings", TPersistent::StaticClass(), [](auto&) {});
    return info;
}

void TStrings::Put(int index, const std::string& s) {
    Delete(index);
    Insert(index, s);
}

int TStrings::Add(const std::string& s) {
    Insert(Count(), s);
    return Count() - 1;
}

int TStrings::IndexOf(std::string_view s) const {
    for (int i = 0; i < Count(); ++i)
        if (SameText(Get(i), s))
            return i;
    return -1;
}

std::string TStrings::Text() const {
    std::string text;
    for (int i = 0; i < Count(); ++i)
        text += Get(i) + "\r\n";
    return text;
}

void TStrings::SetText(std::string_view text) {
    Clear();
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            Add(std::string(text.substr(start)));
            break;
        }
        Add(std::string(text.substr(start, end - start)));
        start =
            end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
    }
}

std::string TStrings::Names(int index) const {
    const std::string line = Get(index);
    const auto eq = line.find('=');
    return eq == std::string::npos ? std::string() : line.substr(0, eq);
}

std::string TStrings::Values(std::string_view name) const {
    for (int i = 0; i < Count(); ++i) {
        const std::string line = Get(i);
        const auto eq = line.find('=');
        if (eq != std::string::npos && SameText(std::string_view(line).substr(0, eq), name))
            return line.substr(eq + 1);
    }
    return {};
}

void TStrings::AddStrings(const TStrings& strings) {
    for (int i = 0; i < strings.Count(); ++i)
        Add(strings.Get(i));
}

std::vector<std::string> TStrings::ToVector() const {
    std::vector<std::string> v;
    for (int i = 0; i < Count(); ++i)
        v.push_back(Get(i));
    return v;
}

bool TStrings::Equals(const TStrings& other) const {
    return ToVector() == other.ToVector();
}

void TStrings::Assign(const TPersistent& source) {
    const auto* strings = dynamic_cast<const TStrings*>(&source);
    if (!strings)
        throw EConvertError(Format("Cannot assign a %s to a %s", source.ClassName(), ClassName()));
    if (strings == this)
        return;
    Clear();
    AddStrings(*strings);
}

// ---- TStringList

TClassInfo& TStringList::StaticClass() {
    static TClassInfo info =
        DefineClass<TStringList>("TStringList", TStrings::StaticClass(), [](auto&) {});
    return info;
}

void TStringList::CheckIndex(int index, int limit) const {
    if (index < 0 || index > limit)
        throw EStringListError(Format("List index out of bounds (%d)", index));
}

std::string TStringList::Get(int index) const {
    CheckIndex(index, Count() - 1);
    return FItems[static_cast<std::size_t>(index)];
}

void TStringList::Put(int index, const std::string& s) {
    CheckIndex(index, Count() - 1);
    FItems[static_cast<std::size_t>(index)] = s;
}

void TStringList::Insert(int index, const std::string& s) {
    CheckIndex(index, Count());
    FItems.insert(FItems.begin() + index, s);
}

void TStringList::Delete(int index) {
    CheckIndex(index, Count() - 1);
    FItems.erase(FItems.begin() + index);
}

// ---- TCollection

TClassInfo& TCollectionItem::StaticClass() {
    static TClassInfo info =
        DefineClass<TCollectionItem>("TCollectionItem", TPersistent::StaticClass(), [](auto&) {});
    return info;
}

int TCollectionItem::Index() const {
    return FCollection ? FCollection->IndexOf(this) : -1;
}

TClassInfo& TCollection::StaticClass() {
    static TClassInfo info =
        DefineClass<TCollection>("TCollection", TPersistent::StaticClass(), [](auto&) {});
    return info;
}

TCollectionItem* TCollection::Item(int index) const {
    if (index < 0 || index >= Count())
        throw EStringListError(Format("List index out of bounds (%d)", index));
    return FItems[static_cast<std::size_t>(index)].get();
}

int TCollection::IndexOf(const TCollectionItem* item) const {
    for (std::size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].get() == item)
            return static_cast<int>(i);
    return -1;
}

TCollectionItem* TCollection::Add() {
    FItems.push_back(CreateItem());
    return FItems.back().get();
}

void TCollection::Delete(int index) {
    Item(index);
    FItems.erase(FItems.begin() + index);
}

void TCollection::Assign(const TPersistent& source) {
    const auto* other = dynamic_cast<const TCollection*>(&source);
    if (!other || &other->ItemClass() != &ItemClass())
        throw EConvertError(Format("Cannot assign a %s to a %s", source.ClassName(), ClassName()));
    if (other == this)
        return;
    Clear();
    for (int i = 0; i < other->Count(); ++i)
        Add()->Assign(*other->Item(i));
}

} // namespace rtl

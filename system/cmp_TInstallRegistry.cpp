#include "system/cmp_TInstallRegistry.h"

#include "common/routines_Strings.h"
#include "engine/cmp_TInstall.h"
#include "system/SystemProgram.h"

#include <algorithm>

namespace bw {

using namespace rtl;

const TEnumInfo& EnumInfo(TKeySpecifier) {
    static const TEnumInfo info{"TKeySpecifier",
                                {"ksAbsolute", "ksCompanyName", "ksProductName", "ksVersion"}};
    return info;
}

const TEnumInfo& EnumInfo(TRegistryEntryType) {
    static const TEnumInfo info{"TRegistryEntryType", {"retText", "retInteger", "retBoolean"}};
    return info;
}

// ---- TRegistryEntry

TClassInfo& TRegistryEntry::StaticClass() {
    static TClassInfo info = DefineClass<TRegistryEntry>(
        "TRegistryEntry", TCollectionItem::StaticClass(), [](TClassBuilder<TRegistryEntry>& b) {
            b.Property("Boolean", &TRegistryEntry::Boolean, &TRegistryEntry::SetBoolean, false);
            b.Property("EntryType", &TRegistryEntry::EntryType, &TRegistryEntry::SetEntryType,
                       TRegistryEntryType::retText);
            b.Property("Ident", &TRegistryEntry::Ident, &TRegistryEntry::SetIdent, "");
            b.Property("Integer", &TRegistryEntry::Integer, &TRegistryEntry::SetInteger, 0);
            b.Property("PathSpecifier", &TRegistryEntry::PathSpecifier,
                       &TRegistryEntry::SetPathSpecifier);
            b.Property("Text", &TRegistryEntry::Text, &TRegistryEntry::SetText, "");
        });
    return info;
}

TRegistryEntry::TRegistryEntry(TCollection* collection) : TCollectionItem(collection) {}

TCustomInstallRegistry* TRegistryEntry::Owner() const {
    const auto* entries = dynamic_cast<const TRegistryEntries*>(Collection());
    return entries ? entries->Owner() : nullptr;
}

bool TRegistryEntry::Deriving() const {
    const TCustomInstallRegistry* owner = Owner();
    return owner && !owner->IsLoading();
}

void TRegistryEntry::SetBoolean(bool v) {
    if (Deriving())
        FEntryType = TRegistryEntryType::retBoolean;
    FBoolean = v;
}

void TRegistryEntry::SetInteger(int v) {
    if (Deriving())
        FEntryType = TRegistryEntryType::retInteger;
    FInteger = v;
}

void TRegistryEntry::SetText(const std::string& v) {
    if (Deriving())
        FEntryType = TRegistryEntryType::retText;
    FText = v;
}

void TRegistryEntry::SetPathSpecifier(TCustomPathSpecifier* v) {
    if (Deriving()) {
        // A specifier that cannot serve the component is refused before anything changes.
        if (v)
            v->Validate(Owner());
        FEntryType = TRegistryEntryType::retText;
        if (v)
            FText = "%p";
    }
    FPathSpecifier = v;
    // The owner must hear of the specifier's removal even when another component owns it.
    if (v && Owner())
        v->FreeNotification(Owner());
}

std::string TRegistryEntry::TextValue() const {
    if (!FPathSpecifier)
        return FText;
    return SubstitutePath(FText, FPathSpecifier->GetPath(Owner()));
}

void TRegistryEntry::Assign(const TPersistent& source) {
    const auto* other = dynamic_cast<const TRegistryEntry*>(&source);
    if (!other) {
        TCollectionItem::Assign(source);
        return;
    }
    FBoolean = other->FBoolean;
    FEntryType = other->FEntryType;
    FIdent = other->FIdent;
    FInteger = other->FInteger;
    FPathSpecifier = other->FPathSpecifier;
    FText = other->FText;
    if (FPathSpecifier && Owner())
        FPathSpecifier->FreeNotification(Owner());
}

// ---- TRegistryEntries

TClassInfo& TRegistryEntries::StaticClass() {
    static TClassInfo info =
        DefineClass<TRegistryEntries>("TRegistryEntries", TCollection::StaticClass(), [](auto&) {});
    return info;
}

TRegistryEntries::TRegistryEntries(TCustomInstallRegistry* owner) : FOwner(owner) {
    if (!owner)
        throw IERegistryEntries("Cannot create a TRegistryEntries component with a Nil Owner");
}

// ---- TCustomInstallRegistry

TClassInfo& TCustomInstallRegistry::StaticClass() {
    static TClassInfo info = DefineClass<TCustomInstallRegistry>(
        "TCustomInstallRegistry", TInstallObject::StaticClass(),
        [](TClassBuilder<TCustomInstallRegistry>& b) {
            b.Property("Entries", &TCustomInstallRegistry::Entries, nullptr);
            b.Property("Key", &TCustomInstallRegistry::Key, &TCustomInstallRegistry::SetKey,
                       "\\SOFTWARE\\MyStuff");
            b.Property("KeySpecifierType", &TCustomInstallRegistry::KeySpecifierType,
                       &TCustomInstallRegistry::SetKeySpecifierType, TKeySpecifier::ksAbsolute);
            b.Property("RootKey", &TCustomInstallRegistry::RootKey,
                       &TCustomInstallRegistry::SetRootKey, TRootKeys::hkLocalMachine);
        });
    return info;
}

TClassInfo& TInstallRegistry::StaticClass() {
    static TClassInfo info = DefineClass<TInstallRegistry>(
        "TInstallRegistry", TCustomInstallRegistry::StaticClass(), [](auto&) {});
    return info;
}

TCustomInstallRegistry::TCustomInstallRegistry(TComponent* owner)
    : TInstallObject(owner), FEntries(std::make_unique<TRegistryEntries>(this)) {
    FInstallable = true;
    SystemProgram().Registries.Add(this);
}

TCustomInstallRegistry::~TCustomInstallRegistry() {
    SystemProgram().Registries.Remove(this);
}

void TCustomInstallRegistry::SetKey(const std::string& v) {
    FKey = FKeySpecifierType == TKeySpecifier::ksAbsolute ? v : std::string();
}

void TCustomInstallRegistry::SetKeySpecifierType(TKeySpecifier v) {
    if (v != TKeySpecifier::ksAbsolute && !IsLoading()) {
        if (!InstallProgram().Engine)
            throw IEInstallRegistry("There is no TInstall component in your project");
        FKey.clear();
        FRootKey = TRootKeys::hkLocalMachine;
    }
    FKeySpecifierType = v;
}

std::string TCustomInstallRegistry::KeyPath() const {
    if (FKeySpecifierType == TKeySpecifier::ksAbsolute)
        return ExcludeTrailingBackslash(FKey);
    const TCustomInstall* engine = InstallProgram().Engine;
    if (!engine)
        throw IEInstallRegistry("There is no TInstall component in your project");
    const TInstallInformation& information = *engine->Information();
    std::string path = "\\SOFTWARE\\" + information.CompanyName();
    if (FKeySpecifierType != TKeySpecifier::ksCompanyName)
        path += "\\" + information.ProductName();
    if (FKeySpecifierType == TKeySpecifier::ksVersion)
        path += "\\" + information.Version();
    return path;
}

void TCustomInstallRegistry::Install() {
    for (int i = 0; i < FEntries->Count(); ++i) {
        TRegistryEntry* entry = FEntries->Items(i);
        bool continueWrite = true;
        if (OnBeforeWriteEntry)
            OnBeforeWriteEntry(this, entry, continueWrite);
        if (continueWrite)
            WriteEntry(*entry);
    }
    TInstallObject::Install();
}

void TCustomInstallRegistry::WriteEntry(const TRegistryEntry& entry) {
    const std::string key = KeyPath();
    TRollbackJournal& journal = InstallProgram().Rollback;
    journal.RegistryValue(FRootKey, key, entry.Ident());
    TRegistry registry;
    RootKeyToHKEY(registry, FRootKey);
    if (!registry.OpenKey(key, true))
        throw IERegistryEntry("%s cannot create the key %s in the registry", Name(), key);
    registry.CloseKey();
    switch (entry.EntryType()) {
    case TRegistryEntryType::retText:
        WriteRegString(FRootKey, key, entry.Ident(), entry.TextValue());
        break;
    case TRegistryEntryType::retInteger:
        WriteRegInteger(FRootKey, key, entry.Ident(), entry.Integer());
        break;
    case TRegistryEntryType::retBoolean:
        WriteRegInteger(FRootKey, key, entry.Ident(), entry.Boolean() ? 1 : 0);
        break;
    }
}

void TCustomInstallRegistry::WriteUninstallLog(const std::string& key) {
    const std::string list = IncludeTrailingBackslash(key) + "RegistryKeys";
    std::int64_t count = 0;
    TryStrToInt64(Trim(ReadRegString(TRootKeys::hkLocalMachine, list, "Entries", "0")), count);
    // A count that does not match the keys present must not make this key overwrite another.
    TRegistry registry;
    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    std::int64_t n = std::max<std::int64_t>(count, 0) + 1;
    while (registry.KeyExists(list + "\\RegistryKey" + std::to_string(n)))
        ++n;
    const std::string logged = list + "\\RegistryKey" + std::to_string(n);
    TRollbackJournal& journal = InstallProgram().Rollback;
    journal.RegistryValue(TRootKeys::hkLocalMachine, list, "Entries");
    journal.RegistryKey(TRootKeys::hkLocalMachine, logged);
    WriteRegString(TRootKeys::hkLocalMachine, list, "Entries", std::to_string(n));
    WriteRegString(TRootKeys::hkLocalMachine, logged, "Key", KeyPath());
    WriteRegInteger(TRootKeys::hkLocalMachine, logged, "Root", static_cast<int>(FRootKey));
    for (int i = 0; i < FEntries->Count(); ++i) {
        const TRegistryEntry& entry = *FEntries->Items(i);
        WriteRegString(TRootKeys::hkLocalMachine, logged + "\\Entries", entry.Ident(),
                       entry.TextValue());
    }
}

void TCustomInstallRegistry::Notification(TComponent* component, TOperation operation) {
    if (operation == TOperation::opRemove) {
        for (int i = 0; i < FEntries->Count(); ++i) {
            TRegistryEntry* entry = FEntries->Items(i);
            if (entry->PathSpecifier() == component)
                entry->ForgetPathSpecifier();
        }
        // The engine is gone: its names can no longer form the key.
        if (FKeySpecifierType != TKeySpecifier::ksAbsolute && !InstallProgram().Engine)
            FKeySpecifierType = TKeySpecifier::ksAbsolute;
    }
    TInstallObject::Notification(component, operation);
}

// ---- TInstallRegistryList

void TInstallRegistryList::Add(TCustomInstallRegistry* registry) {
    if (!registry)
        throw IEInstallRegistryList("Cannot add blank entry to the registry list");
    FItems.push_back(registry);
}

void TInstallRegistryList::Remove(TCustomInstallRegistry* registry) {
    FItems.erase(std::remove(FItems.begin(), FItems.end(), registry), FItems.end());
}

} // namespace bw

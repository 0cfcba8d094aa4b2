// Registry components: an install object that writes a list of named values into one registry key
// when its container installs it. The key is given absolutely or derived from the company,
// product and version of the engine's Information; a text value can embed the directory of a
// path specifier through "%p". Each key written is entered in the uninstall log so that the
// uninstaller can remove its values again.
#pragma once

#include "common/routines_Registry.h"
#include "components/cmp_TInstallContainer.h"

#include <functional>

namespace bw {

class TCustomInstallRegistry;

// How the key path is formed: Key as it stands, or "\SOFTWARE\" followed by the company, the
// company and product, or the company, product and version.
enum class TKeySpecifier { ksAbsolute, ksCompanyName, ksProductName, ksVersion };
const rtl::TEnumInfo& EnumInfo(TKeySpecifier);

enum class TRegistryEntryType { retText, retInteger, retBoolean };
const rtl::TEnumInfo& EnumInfo(TRegistryEntryType);

BW_DECLARE_IEXCEPTION(IEInstallRegistry, IException);
BW_DECLARE_IEXCEPTION(IEInstallRegistryList, IException);
BW_DECLARE_IEXCEPTION(IERegistryEntries, IException);
BW_DECLARE_IEXCEPTION(IERegistryEntry, IException);

// One value to write. Outside loading, setting a value also sets the entry's type; choosing a
// path specifier makes the entry the text "%p", the specifier's directory.
class TRegistryEntry : public rtl::TCollectionItem {
public:
    RTL_DECLARE_CLASS()
    explicit TRegistryEntry(rtl::TCollection* collection);

    // Published, in this order.
    bool Boolean() const { return FBoolean; }
    void SetBoolean(bool v);
    TRegistryEntryType EntryType() const { return FEntryType; }
    void SetEntryType(TRegistryEntryType v) { FEntryType = v; }
    // The value name.
    const std::string& Ident() const { return FIdent; }
    void SetIdent(const std::string& v) { FIdent = v; }
    int Integer() const { return FInteger; }
    void SetInteger(int v);
    // Supplies the directory substituted for "%p" in Text; the specifier must serve the owner.
    TCustomPathSpecifier* PathSpecifier() const { return FPathSpecifier; }
    void SetPathSpecifier(TCustomPathSpecifier* v);
    const std::string& Text() const { return FText; }
    void SetText(const std::string& v);

    // The registry component whose Entries hold this one.
    TCustomInstallRegistry* Owner() const;
    // Text, with "%p" replaced by the path specifier's directory when there is a specifier.
    std::string TextValue() const;
    // The path specifier is gone: the entry keeps its type and text.
    void ForgetPathSpecifier() { FPathSpecifier = nullptr; }
    // Copies the six published properties as they stand.
    void Assign(const rtl::TPersistent& source) override;

private:
    // Setters derive the type unless the owner is being restored from a project.
    bool Deriving() const;

    bool FBoolean = false;
    TRegistryEntryType FEntryType = TRegistryEntryType::retText;
    std::string FIdent;
    int FInteger = 0;
    TCustomPathSpecifier* FPathSpecifier = nullptr;
    std::string FText;
};

// The values of one registry component, in the order they are written.
class TRegistryEntries : public rtl::TItemCollection<TRegistryEntry> {
public:
    RTL_DECLARE_CLASS()
    // Fails with IERegistryEntries without an owner.
    explicit TRegistryEntries(TCustomInstallRegistry* owner);
    TCustomInstallRegistry* Owner() const { return FOwner; }

private:
    TCustomInstallRegistry* FOwner;
};

using TBeforeWriteEntryEvent = std::function<void(TCustomInstallRegistry* installRegistry,
                                                  TRegistryEntry* entry, bool& continueWrite)>;

class TCustomInstallRegistry : public TInstallObject {
public:
    RTL_DECLARE_CLASS()
    // Joins the program's list of registry components.
    explicit TCustomInstallRegistry(rtl::TComponent* owner);
    ~TCustomInstallRegistry() override;

    // Published.
    TRegistryEntries* Entries() const { return FEntries.get(); }
    // The key path when KeySpecifierType is ksAbsolute.
    const std::string& Key() const { return FKey; }
    TKeySpecifier KeySpecifierType() const { return FKeySpecifierType; }
    TRootKeys RootKey() const { return FRootKey; }
    void SetRootKey(TRootKeys v) { FRootKey = v; }

    // Before each value is written; clearing the flag skips that value.
    TBeforeWriteEntryEvent OnBeforeWriteEntry;

    // A key of a derived type is always empty.
    void SetKey(const std::string& v);
    // Outside loading a derived type needs the engine and resets Key and RootKey.
    void SetKeySpecifierType(TKeySpecifier v);
    // The key path under RootKey, as KeySpecifierType forms it.
    std::string KeyPath() const;

    int RegisteredType() const override { return rtRegistry; }
    // Writes the entries, then installs the objects the component contains.
    void Install() override;
    // Enters the key, its root and every entry's text value in the "RegistryKeys" list.
    void WriteUninstallLog(const std::string& key) override;
    void Notification(rtl::TComponent* component, rtl::TOperation operation) override;

private:
    void WriteEntry(const TRegistryEntry& entry);

    std::unique_ptr<TRegistryEntries> FEntries;
    std::string FKey = "\\SOFTWARE\\MyStuff";
    TKeySpecifier FKeySpecifierType = TKeySpecifier::ksAbsolute;
    TRootKeys FRootKey = TRootKeys::hkLocalMachine;
};

// The registry component an author places.
class TInstallRegistry : public TCustomInstallRegistry {
public:
    RTL_DECLARE_CLASS()
    using TCustomInstallRegistry::TCustomInstallRegistry;
};

// Every registry component of the program (references only).
class TInstallRegistryList {
public:
    void Add(TCustomInstallRegistry* registry);
    void Remove(TCustomInstallRegistry* registry);
    int Count() const { return static_cast<int>(FItems.size()); }
    TCustomInstallRegistry* Items(int index) const {
        return FItems.at(static_cast<std::size_t>(index));
    }

private:
    std::vector<TCustomInstallRegistry*> FItems;
};

} // namespace bw

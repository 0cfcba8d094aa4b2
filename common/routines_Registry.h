// The registry: a small registry object over one open key, the root keys a project can name, and
// the helpers every component uses to read and write single values. Key paths are relative to
// the root; a leading "\" is allowed.
#pragma once

#include "rtl/TypInfo.h"

#include <string>
#include <vector>

#include <windows.h>

namespace bw {

enum class TRootKeys {
    hkClassesRoot,
    hkCurrentConfig,
    hkCurrentUser,
    hkDynData,
    hkLocalMachine,
    hkUsers
};
const rtl::TEnumInfo& EnumInfo(TRootKeys);

// One open key at a time under a root key (HKEY_CURRENT_USER until told otherwise). Closes its
// key when destroyed. Keys are opened with the access their use needs (a user who may not write
// under HKEY_LOCAL_MACHINE can still read there) and always in the 32-bit view of the registry,
// where the 32-bit setup program, its uninstaller and Windows' list of programs meet, whichever
// build opens them.
class TRegistry {
public:
    TRegistry() = default;
    ~TRegistry() { CloseKey(); }
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    HKEY RootKey() const { return FRootKey; }
    void SetRootKey(HKEY root);

    // Opens Key (creating it when CanCreate is set) for reading and writing as the current key;
    // false when it cannot.
    bool OpenKey(const std::string& key, bool canCreate);
    // Opens Key for reading only as the current key; false when it is missing or unreadable.
    bool OpenKeyReadOnly(const std::string& key);
    void CloseKey();
    bool KeyExists(const std::string& key) const;
    bool ValueExists(const std::string& name) const;

    // The string value Name of the current key; false when it is missing or not a string.
    bool ReadString(const std::string& name, std::string& value) const;
    bool ReadInteger(const std::string& name, int& value) const;
    bool WriteString(const std::string& name, const std::string& value);
    bool WriteInteger(const std::string& name, int value);
    // A binary value of exactly Size bytes.
    bool ReadBinary(const std::string& name, void* buffer, DWORD size) const;
    bool WriteBinary(const std::string& name, const void* data, DWORD size);
    // Writes the current key to disk now.
    void FlushKey();

    std::vector<std::string> GetKeyNames() const;
    // Deletes Key, a subkey of the current key (or of the root when none is open), which must have
    // no subkeys.
    bool DeleteKey(const std::string& key);

private:
    HKEY FRootKey = HKEY_CURRENT_USER;
    HKEY FCurrentKey = nullptr;
};

// Sets Registry's root from Root; any value outside TRootKeys leaves the root as it is.
void RootKeyToHKEY(TRegistry& registry, TRootKeys root);
// The TRootKeys value of Key; Default when Key is none of them.
TRootKeys HKEYToRootKey(HKEY key, TRootKeys defaultRoot);

// Open Key (creating it) and write one value; failure raises EIRCannotWriteValue.
void WriteRegString(TRootKeys root, const std::string& key, const std::string& ident,
                    const std::string& value);
void WriteRegInteger(TRootKeys root, const std::string& key, const std::string& ident, int value);
// One value, or Default when the key or value is missing or cannot be read. Never fail.
std::string ReadRegString(TRootKeys root, const std::string& key, const std::string& ident,
                          const std::string& defaultValue);
int ReadRegInteger(TRootKeys root, const std::string& key, const std::string& ident,
                   int defaultValue);
// Deletes Key with all its subkeys, depth first; failures and a missing key are ignored.
void DeleteRegKeyTree(TRootKeys root, const std::string& key);

// Writes Command under HKEY_LOCAL_MACHINE's RunOnce key as Name or, with FindFreeName, as the
// first of Name, Name1, Name2, ... that is free, and flushes the key. False when that fails.
bool AddRunOnceValue(const std::string& name, const std::string& command, bool findFreeName);

} // namespace bw

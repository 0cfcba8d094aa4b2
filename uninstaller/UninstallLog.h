// The product's uninstall log, as the installation wrote it under HKEY_LOCAL_MACHINE
// "\Software\Microsoft\Windows\CurrentVersion\Uninstall\" + product name: the files and
// shortcuts of "Files", "Files1", "Files2"..., the servers of "ActiveX" and the keys of
// "RegistryKeys". Each entry remembers where it stands in the log, so that an entry is taken out
// of the log once it has been dealt with, and a second run only retries what failed.
#pragma once
#include <string>
#include <vector>

#include <windows.h>

namespace bw {

struct TLoggedFile {
    std::string Path;
    bool ActiveX = false;
    bool ExeServer = false; // an ActiveX server that registers with "/REGSERVER"
    std::string LogKey;     // the log's subkey ("Files", "Files2", "ActiveX") and value
    std::string LogValue;
};

struct TLoggedRegistryKey {
    HKEY Root = nullptr;
    std::string Key;
    std::vector<std::string> Idents; // the values the installation wrote
    std::string LogKey;              // "RegistryKeys\RegistryKey<k>"
};

class TUninstallLog {
public:
    // The log key of Product.
    static std::string KeyOf(const std::string& product);

    // Reads the log of Product; false when the product has none.
    bool Read(const std::string& product);

    const std::string& Product() const { return FProduct; }
    // The "UninstallString" value: the installed uninstaller and the product name.
    const std::string& UninstallString() const { return FUninstallString; }
    const std::vector<TLoggedFile>& Files() const { return FFiles; } // ActiveX servers first
    const std::vector<TLoggedRegistryKey>& RegistryKeys() const { return FRegistryKeys; }

    // Takes an entry that has been dealt with out of the log.
    void Forget(const TLoggedFile& file) const;
    void Forget(const TLoggedRegistryKey& key) const;
    // Deletes the whole log and the parents it leaves empty.
    void Remove() const;

private:
    void ReadFiles(const std::string& subkey, bool activeX);
    void ReadRegistryKeys();

    std::string FProduct;
    std::string FKey;
    std::string FUninstallString;
    std::vector<TLoggedFile> FFiles;
    std::vector<TLoggedRegistryKey> FRegistryKeys;
};

} // namespace bw

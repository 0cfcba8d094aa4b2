#include "uninstaller/UninstallLog.h"

#include "common/routines_Registry.h"
#include "common/routines_Strings.h"
#include "uninstaller/RegistryCleanup.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace bw {

namespace {

const std::string UninstallKey = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// The number after Prefix in Name ("File12" → 12; "Files" alone → 0), or -1 when Name is not
// Prefix followed by digits. Compared without regard to case, as the registry compares names.
long NumberAfter(const std::string& name, const std::string& prefix) {
    if (name.size() < prefix.size() || name.size() > prefix.size() + 9)
        return -1;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(name[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i])))
            return -1;
    const std::string digits = name.substr(prefix.size());
    if (!std::all_of(digits.begin(), digits.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
        return -1;
    return digits.empty() ? 0 : std::stol(digits);
}

// The names of Names that are Prefix followed by a number, in the order of their numbers.
std::vector<std::string> Numbered(const std::vector<std::string>& names, const std::string& prefix,
                                  bool numberRequired) {
    std::vector<std::pair<long, std::string>> found;
    for (const std::string& name : names) {
        const long n = NumberAfter(name, prefix);
        if (n > 0 || (n == 0 && !numberRequired && name.size() == prefix.size()))
            found.emplace_back(n, name);
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> result;
    for (auto& entry : found)
        result.push_back(std::move(entry.second));
    return result;
}

std::vector<std::string> SubkeyNames(const std::string& key) {
    TRegistry registry;
    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    return registry.OpenKey(key, false) ? registry.GetKeyNames() : std::vector<std::string>{};
}

} // namespace

std::string TUninstallLog::KeyOf(const std::string& product) {
    return UninstallKey + product;
}

bool TUninstallLog::Read(const std::string& product) {
    FProduct = product;
    FKey = KeyOf(product);
    TRegistry registry;
    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    if (!registry.OpenKey(FKey, false))
        return false;
    registry.ReadString("UninstallString", FUninstallString);
    const std::vector<std::string> subkeys = registry.GetKeyNames();
    // Servers first: they are unregistered while the files they need are still there.
    for (const std::string& name : Numbered(subkeys, "ActiveX", false))
        if (name.size() == 7)
            ReadFiles(name, true);
    for (const std::string& name : Numbered(subkeys, "Files", false))
        ReadFiles(name, false);
    ReadRegistryKeys();
    return true;
}

void TUninstallLog::ReadFiles(const std::string& subkey, bool activeX) {
    const std::string key = FKey + "\\" + subkey;
    for (const std::string& value : Numbered(ValueNames(HKEY_LOCAL_MACHINE, key), "File", true)) {
        const std::string text = ReadRegString(TRootKeys::hkLocalMachine, key, value, "");
        TLoggedFile file;
        file.Path = activeX ? GetField(text, 1) : text;
        file.ActiveX = activeX;
        file.ExeServer = activeX && GetField(text, 2) == "1";
        file.LogKey = subkey;
        file.LogValue = value;
        FFiles.push_back(std::move(file));
    }
}

void TUninstallLog::ReadRegistryKeys() {
    const std::string list = FKey + "\\RegistryKeys";
    for (const std::string& name : Numbered(SubkeyNames(list), "RegistryKey", true)) {
        const std::string key = list + "\\" + name;
        TLoggedRegistryKey logged;
        logged.Key = ReadRegString(TRootKeys::hkLocalMachine, key, "Key", "");
        const int root = ReadRegInteger(TRootKeys::hkLocalMachine, key, "Root", -1);
        if (root >= static_cast<int>(TRootKeys::hkClassesRoot) &&
            root <= static_cast<int>(TRootKeys::hkUsers)) {
            TRegistry registry;
            RootKeyToHKEY(registry, static_cast<TRootKeys>(root));
            logged.Root = registry.RootKey();
        }
        logged.Idents = ValueNames(HKEY_LOCAL_MACHINE, key + "\\Entries");
        logged.LogKey = "RegistryKeys\\" + name;
        FRegistryKeys.push_back(std::move(logged));
    }
}

void TUninstallLog::Forget(const TLoggedFile& file) const {
    DeleteRegValue(HKEY_LOCAL_MACHINE, FKey + "\\" + file.LogKey, file.LogValue);
}

void TUninstallLog::Forget(const TLoggedRegistryKey& key) const {
    DeleteRegKeyTree(TRootKeys::hkLocalMachine, FKey + "\\" + key.LogKey);
}

void TUninstallLog::Remove() const {
    DeleteRegKeyTree(TRootKeys::hkLocalMachine, FKey);
    // A product name with a backslash made nested keys.
    DeleteEmptyKeys(HKEY_LOCAL_MACHINE, FKey.substr(0, FKey.rfind('\\')));
}

} // namespace bw

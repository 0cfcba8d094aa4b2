#include "components/RollbackJournal.h"

#include "common/exceptions_Brackwen.h"
#include "common/routines_API.h"
#include "common/routines_FileSystem.h"
#include "common/routines_Strings.h"
#include "rtl/SysUtils.h"

#include <algorithm>

namespace bw {

using namespace rtl;

namespace {

// The kinds this module takes back itself.
const char kFile[] = "file";     // path: a new file, deleted
const char kBackup[] = "backup"; // path, copy: a replaced file, put back from its copy
const char kDir[] = "dir";       // path: a new directory, removed when empty
const char kMove[] = "move";     // source: a move at the restart, cancelled
const char kIni[] = "ini";       // file, section, ident: an entry, removed
const char kKey[] = "key";       // root, key: a new key, deleted with its subkeys
const char kValue[] = "value";   // root, key, name, type ("" when absent), data in hex

const char kPendingMoves[] = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";

std::wstring RegPath(const std::string& key) {
    return Widen(!key.empty() && key.front() == '\\' ? key.substr(1) : key);
}

HKEY RootHandle(TRootKeys root) {
    TRegistry registry;
    RootKeyToHKEY(registry, root);
    return registry.RootKey();
}

TRootKeys RootOf(const std::string& field) {
    std::int64_t n = 0;
    return TryStrToInt64(field, n) ? static_cast<TRootKeys>(n) : TRootKeys::hkLocalMachine;
}

bool KeyPresent(TRootKeys root, const std::string& key) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(RootHandle(root), RegPath(key).c_str(), 0, KEY_READ, &opened) !=
        ERROR_SUCCESS)
        return false;
    RegCloseKey(opened);
    return true;
}

std::string Hex(const std::vector<std::uint8_t>& data) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (std::uint8_t b : data) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

std::vector<std::uint8_t> Unhex(const std::string& text) {
    const auto digit = [](char c) { return c >= 'A' ? c - 'A' + 10 : c - '0'; };
    std::vector<std::uint8_t> data;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        data.push_back(static_cast<std::uint8_t>(digit(text[i]) * 16 + digit(text[i + 1])));
    return data;
}

// A path as the delayed moves store it.
std::wstring NtPath(const std::string& path) {
    return L"\\??\\" + Widen(path);
}

// Removes the pair whose source is Source from the delayed moves Windows keeps.
void CancelDelayedMove(const std::string& source) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, Widen(kPendingMoves).c_str(), 0,
                      KEY_QUERY_VALUE | KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return;
    const wchar_t* name = L"PendingFileRenameOperations";
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        type == REG_MULTI_SZ) {
        std::wstring data(size / sizeof(wchar_t) + 1, L'\0');
        RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(data.data()), &size);
        data.resize(size / sizeof(wchar_t));
        // Pairs of strings: source, then destination (empty for a deletion).
        std::vector<std::wstring> strings;
        for (std::size_t at = 0; at < data.size();) {
            const std::size_t end = std::min(data.find(L'\0', at), data.size());
            strings.push_back(data.substr(at, end - at));
            at = end + 1;
        }
        while (!strings.empty() && strings.back().empty() && strings.size() % 2 == 1)
            strings.pop_back();
        std::wstring kept;
        const std::wstring wanted = NtPath(source);
        for (std::size_t i = 0; i + 1 < strings.size(); i += 2) {
            if (lstrcmpiW(strings[i].c_str(), wanted.c_str()) == 0)
                continue;
            kept += strings[i] + L'\0' + strings[i + 1] + L'\0';
        }
        if (kept.empty()) {
            RegDeleteValueW(key, name);
        } else {
            kept += L'\0';
            RegSetValueExW(key, name, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(kept.data()),
                           static_cast<DWORD>(kept.size() * sizeof(wchar_t)));
        }
    }
    RegCloseKey(key);
}

void RestoreValue(const std::vector<std::string>& f) {
    if (f.size() < 5)
        return;
    HKEY key = nullptr;
    if (RegOpenKeyExW(RootHandle(RootOf(f[0])), RegPath(f[1]).c_str(), 0, KEY_SET_VALUE, &key) !=
        ERROR_SUCCESS)
        return;
    const std::wstring name = Widen(f[2]);
    std::int64_t type = 0;
    if (f[3].empty() || !TryStrToInt64(f[3], type)) {
        RegDeleteValueW(key, name.c_str());
    } else {
        const std::vector<std::uint8_t> data = Unhex(f[4]);
        RegSetValueExW(key, name.c_str(), 0, static_cast<DWORD>(type), data.data(),
                       static_cast<DWORD>(data.size()));
    }
    RegCloseKey(key);
}

std::string Id(const std::string& kind, TRootKeys root, const std::string& key,
               const std::string& name) {
    return kind + "|" + std::to_string(static_cast<int>(root)) + "|" +
           UpperCase(ExcludeTrailingBackslash(key.substr(key.rfind('\\', 0) == 0 ? 1 : 0))) + "|" +
           UpperCase(name);
}

} // namespace

// ---- Recording

void TRollbackJournal::Begin(const std::string& recordKey) {
    FStoreKey =
        recordKey.empty() ? std::string() : IncludeTrailingBackslash(recordKey) + "Rollback";
    // A run of this program that was killed left its journal: it is taken back first.
    Replay(ReadStored());
    FActions.clear();
    FTouched.clear();
    FNewKeys.clear();
    FActive = true;
}

void TRollbackJournal::Append(TAction action) {
    if (!FStoreKey.empty()) {
        const std::string name = std::to_string(FActions.size() + 1), text = Encode(action);
        if (!FStore) {
            FStore = std::make_unique<TRegistry>();
            FStore->SetRootKey(HKEY_LOCAL_MACHINE);
            if (!FStore->OpenKey(FStoreKey, true))
                FStore.reset();
        }
        // A key that went away meanwhile is made anew, or the failure named.
        if (!FStore || !FStore->WriteString(name, text)) {
            FStore.reset();
            WriteRegString(TRootKeys::hkLocalMachine, FStoreKey, name, text);
        }
    }
    FActions.push_back(std::move(action));
}

void TRollbackJournal::Add(const std::string& kind, const std::vector<std::string>& fields) {
    if (FActive)
        Append({kind, fields});
}

void TRollbackJournal::FileMade(const std::string& path) {
    if (FActive && FTouched.insert(Id(kFile, {}, path, "")).second)
        Append({kFile, {path}});
}

void TRollbackJournal::FileWritten(const std::string& path) {
    if (!FActive || !FTouched.insert(Id(kFile, {}, path, "")).second)
        return;
    if (!FileExists(path)) {
        Append({kFile, {path}});
        return;
    }
    // The copy stays beside the file, on the same volume: a hard link costs nothing, and the
    // extraction puts the new file in place by renaming it, which leaves the link as it was.
    const std::wstring file = Widen(path);
    for (int n = 1; n < 1000; ++n) {
        const std::string copy = path + ".~bw" + std::to_string(n);
        const std::wstring wide = Widen(copy);
        if (GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES)
            continue;
        if (CreateHardLinkW(wide.c_str(), file.c_str(), nullptr) ||
            CopyFileW(file.c_str(), wide.c_str(), TRUE)) {
            Append({kBackup, {path, copy}});
            return;
        }
        break;
    }
    throw IException("Cannot keep a copy of the file %s to put it back should the installation "
                     "fail",
                     path);
}

void TRollbackJournal::DirectoriesMade(const std::string& dir) {
    if (!FActive)
        return;
    std::vector<std::string> missing;
    for (std::string level = ExcludeTrailingBackslash(dir);
         level.size() >= 3 && !DirectoryExists(level);) {
        missing.push_back(level);
        const std::string parent = ExcludeTrailingBackslash(ExtractFilePath(level));
        if (parent == level)
            break;
        level = parent;
    }
    // Outermost first: the way back removes the innermost first.
    for (auto it = missing.rbegin(); it != missing.rend(); ++it)
        if (FTouched.insert(Id(kDir, {}, *it, "")).second)
            Append({kDir, {*it}});
}

void TRollbackJournal::DelayedMove(const std::string& source) {
    Add(kMove, {source});
}

void TRollbackJournal::IniEntryWritten(const std::string& ini, const std::string& section,
                                       const std::string& ident) {
    Add(kIni, {ini, section, ident});
}

bool TRollbackJournal::CoveredByCreatedKey(const std::string& id) const {
    for (const std::string& created : FNewKeys)
        if (id.compare(0, created.size(), created) == 0 &&
            (id.size() == created.size() || id[created.size()] == '\\' ||
             id[created.size()] == '|'))
            return true;
    return false;
}

void TRollbackJournal::RegistryKey(TRootKeys root, const std::string& key) {
    if (!FActive)
        return;
    const std::string path =
        ExcludeTrailingBackslash(key.rfind('\\', 0) == 0 ? key.substr(1) : key);
    const std::string rootId = std::to_string(static_cast<int>(root)) + "|";
    // A key made by this run, or found present once, needs no second look: the run does not
    // delete keys it writes to.
    if (CoveredByCreatedKey(rootId + UpperCase(path)) ||
        !FTouched.insert(Id(kKey, root, path, "")).second)
        return;
    // The outermost level that is missing: deleting it takes everything the run made below.
    std::size_t end = 0;
    while (end != std::string::npos) {
        end = path.find('\\', end + 1);
        const std::string level = path.substr(0, end);
        if (!KeyPresent(root, level)) {
            FNewKeys.push_back(rootId + UpperCase(level));
            Append({kKey, {std::to_string(static_cast<int>(root)), level}});
            return;
        }
    }
}

void TRollbackJournal::RegistryValue(TRootKeys root, const std::string& key,
                                     const std::string& name) {
    const std::string id = Id(kValue, root, key, name);
    if (!FActive || FTouched.count(id))
        return;
    RegistryKey(root, key);
    const std::string rootId = std::to_string(static_cast<int>(root)) + "|";
    if (CoveredByCreatedKey(id.substr(std::string(kValue).size() + 1)) ||
        !FTouched.insert(id).second)
        return;
    std::string type, data;
    HKEY opened = nullptr;
    if (RegOpenKeyExW(RootHandle(root), RegPath(key).c_str(), 0, KEY_QUERY_VALUE, &opened) ==
        ERROR_SUCCESS) {
        const std::wstring wide = Widen(name);
        DWORD kind = 0, size = 0;
        if (RegQueryValueExW(opened, wide.c_str(), nullptr, &kind, nullptr, &size) ==
            ERROR_SUCCESS) {
            std::vector<std::uint8_t> bytes(size);
            if (RegQueryValueExW(opened, wide.c_str(), nullptr, &kind, bytes.data(), &size) ==
                ERROR_SUCCESS) {
                bytes.resize(size);
                type = std::to_string(kind);
                data = Hex(bytes);
            }
        }
        RegCloseKey(opened);
    }
    Append({kValue, {rootId.substr(0, rootId.size() - 1), key, name, type, data}});
}

void TRollbackJournal::RegisterUndo(const std::string& kind, TUndo undo) {
    FUndo[kind] = std::move(undo);
}

void TRollbackJournal::UnregisterUndo(const std::string& kind) {
    FUndo.erase(kind);
}

// ---- Ending the run

void TRollbackJournal::Commit() {
    for (const TAction& action : FActions)
        if (action.Kind == kBackup && action.Fields.size() == 2)
            DeleteFileW(Widen(action.Fields[1]).c_str());
    ClearStored();
    FActions.clear();
    FActive = false;
}

void TRollbackJournal::Rollback() {
    std::vector<TAction> actions;
    actions.swap(FActions);
    FActive = false;
    Replay(std::move(actions));
}

void TRollbackJournal::Replay(std::vector<TAction> actions) {
    for (auto it = actions.rbegin(); it != actions.rend(); ++it) {
        try {
            Undo(*it);
        } catch (const std::exception&) {
            // What cannot be put back stays; the rest is still taken back.
        }
    }
    ClearStored();
}

void TRollbackJournal::Undo(const TAction& action) {
    const std::vector<std::string>& f = action.Fields;
    const auto field = [&f](std::size_t i) { return i < f.size() ? f[i] : std::string(); };
    if (action.Kind == kFile) {
        DeleteFileW(Widen(field(0)).c_str());
        // A run that was killed while extracting left the file under the archive engine's
        // temporary name ("~bw" and eight hexadecimal digits) beside it.
        const std::string dir = IncludeTrailingBackslash(ExtractFilePath(field(0)));
        WIN32_FIND_DATAW found;
        const HANDLE search = FindFirstFileW(Widen(dir + "~bw????????.tmp").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do
                DeleteFileW((Widen(dir) + found.cFileName).c_str());
            while (FindNextFileW(search, &found));
            FindClose(search);
        }
    } else if (action.Kind == kBackup) {
        // A file that was not replaced yet is still the copy's other name, and moving one name of
        // a file onto another may leave both: the copy then goes.
        const std::wstring copy = Widen(field(1));
        if (MoveFileExW(copy.c_str(), Widen(field(0)).c_str(), MOVEFILE_REPLACE_EXISTING) &&
            GetFileAttributesW(copy.c_str()) != INVALID_FILE_ATTRIBUTES)
            DeleteFileW(copy.c_str());
    } else if (action.Kind == kDir) {
        RemoveDirectoryW(Widen(field(0)).c_str());
    } else if (action.Kind == kMove) {
        CancelDelayedMove(field(0));
    } else if (action.Kind == kIni) {
        WritePrivateProfileStringW(Widen(field(1)).c_str(), Widen(field(2)).c_str(), nullptr,
                                   Widen(field(0)).c_str());
    } else if (action.Kind == kKey) {
        DeleteRegKeyTree(RootOf(field(0)), field(1));
    } else if (action.Kind == kValue) {
        RestoreValue(f);
    } else if (const auto undo = FUndo.find(action.Kind); undo != FUndo.end()) {
        undo->second(f);
    }
}

// ---- The stored journal

std::vector<TRollbackJournal::TAction> TRollbackJournal::ReadStored() const {
    std::vector<TAction> actions;
    if (FStoreKey.empty())
        return actions;
    TRegistry registry;
    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    if (!registry.OpenKey(FStoreKey, false))
        return actions;
    std::string text;
    for (int n = 1; registry.ReadString(std::to_string(n), text); ++n)
        actions.push_back(Decode(text));
    return actions;
}

void TRollbackJournal::ClearStored() {
    FStore.reset();
    if (!FStoreKey.empty())
        DeleteRegKeyTree(TRootKeys::hkLocalMachine, FStoreKey);
}

std::string TRollbackJournal::Encode(const TAction& action) {
    const auto escape = [](const std::string& text) {
        std::string out;
        for (char c : text) {
            if (c == '%')
                out += "%25";
            else if (c == '|')
                out += "%7C";
            else
                out += c;
        }
        return out;
    };
    std::string text = escape(action.Kind);
    for (const std::string& field : action.Fields)
        text += "|" + escape(field);
    return text;
}

TRollbackJournal::TAction TRollbackJournal::Decode(const std::string& text) {
    std::vector<std::string> parts(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '|') {
            parts.emplace_back();
        } else if (text[i] == '%' && text.compare(i, 3, "%25") == 0) {
            parts.back() += '%';
            i += 2;
        } else if (text[i] == '%' && text.compare(i, 3, "%7C") == 0) {
            parts.back() += '|';
            i += 2;
        } else {
            parts.back() += text[i];
        }
    }
    TAction action;
    action.Kind = parts.front();
    action.Fields.assign(parts.begin() + 1, parts.end());
    return action;
}

} // namespace bw

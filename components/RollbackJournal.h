// The rollback journal of an installation run: one undo action for every change the run makes to
// the machine, appended by the install step at the point where it makes the change. A run that
// fails or is cancelled replays the journal in reverse and the machine is as it was; a run that
// completes (or ends in a restart) commits it, which removes the copies of the files it replaced.
//
// While the run has an install record, each action is also written into the record's "Rollback"
// key as it is appended: a run that was killed is taken back by the next run of the same setup
// program before it starts (Begin). Every action is best effort on the way back: what cannot be
// put back (a file in use, a key another program holds) is left, and the rest goes on.
#pragma once

#include "common/routines_Registry.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace bw {

class TRollbackJournal {
public:
    // An undo action as stored: its kind and its fields.
    struct TAction {
        std::string Kind;
        std::vector<std::string> Fields;
    };
    using TUndo = std::function<void(const std::vector<std::string>& fields)>;

    // Starts recording for the run whose install record is RecordKey (under HKEY_LOCAL_MACHINE;
    // empty: kept in memory only). A journal an earlier run left in the record is replayed first.
    void Begin(const std::string& recordKey);
    // Recording between Begin and Commit or Rollback.
    bool Active() const { return FActive; }
    // Recording into an install record: what a run that is killed now leaves, the next run of
    // the setup program takes back.
    bool Persistent() const { return FActive && !FStoreKey.empty(); }
    // The run is done: the copies of replaced files are removed and the journal is emptied.
    void Commit();
    // Takes back every recorded change, last first, and empties the journal.
    void Rollback();

    // Before File is written: a file there is kept aside (a hard link, or a copy where links
    // cannot be made) and put back on rollback; a new file is deleted on rollback.
    void FileWritten(const std::string& path);
    // After File was made anew by this run (a placeholder that reserves a temporary name, then
    // written): it is deleted on rollback.
    void FileMade(const std::string& path);
    // Before Dir is made with ForceDirectories: every level of it that is missing is removed on
    // rollback when empty.
    void DirectoriesMade(const std::string& dir);
    // After Source has been scheduled to move at the restart (MoveFileEx): rollback removes the
    // delayed move.
    void DelayedMove(const std::string& source);
    // After Ident of Section has been written to the Windows 95 family's file Ini: rollback
    // removes it.
    void IniEntryWritten(const std::string& ini, const std::string& section,
                         const std::string& ident);
    // Before Key under Root is opened with creation: the outermost level that is missing is
    // deleted with its subkeys on rollback.
    void RegistryKey(TRootKeys root, const std::string& key);
    // Before the run's first write of value Name of Key: its data and type, or its absence, are
    // put back on rollback (the key too, as RegistryKey).
    void RegistryValue(TRootKeys root, const std::string& key, const std::string& name);
    // A change of a kind that another library takes back (Program Manager groups and items): its
    // Undo is registered under Kind for the life of that library's program-wide objects.
    void Add(const std::string& kind, const std::vector<std::string>& fields);
    void RegisterUndo(const std::string& kind, TUndo undo);
    void UnregisterUndo(const std::string& kind);

    // The actions recorded so far, in their order.
    const std::vector<TAction>& Actions() const { return FActions; }

    // The journal of a record as it is stored, one value an action; kinds and fields joined
    // by "|" with "%" and "|" escaped.
    static std::string Encode(const TAction& action);
    static TAction Decode(const std::string& text);

private:
    void Append(TAction action);
    void Undo(const TAction& action);
    void Replay(std::vector<TAction> actions);
    std::vector<TAction> ReadStored() const;
    void ClearStored();
    bool CoveredByCreatedKey(const std::string& id) const;

    bool FActive = false;
    std::string FStoreKey; // the record's "Rollback" key, or empty
    // The store key stays open while the run records: opening it for every action would cost
    // each installed file two more trips to the registry.
    std::unique_ptr<TRegistry> FStore;
    std::vector<TAction> FActions;
    std::set<std::string> FTouched;     // values and files already recorded in this run
    std::vector<std::string> FNewKeys;  // keys this run created, as root|key in upper case
    std::map<std::string, TUndo> FUndo; // the undo of kinds other libraries record
};

} // namespace bw

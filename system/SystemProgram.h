// The system integration objects that live as long as the program: the lists of registry
// components and shortcuts, the main link group, and the Program Manager client that shortcuts
// and the folder selection share. The program's start-up creates one before any component exists
// and destroys it after the last; there is one at a time.
#pragma once

#include "system/cmp_TInstallRegistry.h"
#include "system/cmp_TProgramManager.h"

namespace bw {

class TCustomInstallShellLink;
class TInstallMainLink;
class TMainLinkGroup;

// The kinds of the rollback journal's actions that take back Program Manager groups and items
// (fields: the group; the group and the item).
extern const char kUndoProgramManagerGroup[];
extern const char kUndoProgramManagerItem[];

class TSystemProgram {
public:
    // Registers the undo of Program Manager changes with the install objects' rollback journal.
    TSystemProgram();
    ~TSystemProgram();
    TSystemProgram(const TSystemProgram&) = delete;
    TSystemProgram& operator=(const TSystemProgram&) = delete;

    TInstallRegistryList Registries;
    std::vector<TCustomInstallShellLink*> ShellLinks; // every shortcut (references only)
    std::vector<TInstallMainLink*> MainLinks;         // the shortcuts in the main link group
    TMainLinkGroup* MainLinkGroup = nullptr;          // set and cleared by the group itself
    TProgramManager ProgramManager{nullptr};
};

// The program's system objects; fails when the start-up has not created them.
TSystemProgram& SystemProgram();

// Registers the registry, shortcut and uninstaller classes for the project format.
void RegisterSystemClasses();

} // namespace bw

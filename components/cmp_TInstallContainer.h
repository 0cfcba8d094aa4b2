// The common base of every install object. Install objects hang from their containers in a tree;
// each container keeps an ordered list of the helpers that name it, sorted by registered type and
// within a type by Order. Install types select the objects of an installation; Process and
// Install walk the tree at install time. Messages go down to a component's dialogs
// (NotifyHelpers) and progress goes up from container to container (DoInformationEventControl).
//
// The program-wide objects (the container list, the install file lists, the path specifier lists,
// the engine reference) live in one TInstallProgram that the program's start-up creates before
// any component and destroys at its end.
#pragma once

#include "common/exceptions_Brackwen.h"
#include "components/RollbackJournal.h"
#include "paths/cmp_TPathSpecifier.h"
#include "rtl/ClassBuilder.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace bw {

class TCustomInstall;
class TCustomInstallFile;
class TFileContainer;
class TInstallContainer;
class TInstallObject;
enum class TBrkwLanguage : int; // the translator's languages

enum class TInstallType { itFull, itDefault, itCompact, itAlways, itCustom };
const rtl::TEnumInfo& EnumInfo(TInstallType);
using TInstallTypeSet = rtl::TSet<TInstallType>;

using TInstallContainerNotifyEvent = std::function<void(TInstallContainer* container)>;

BW_DECLARE_IEXCEPTION(IEInstallContainer, IException);
BW_DECLARE_IEXCEPTION(IEContainerList, IException);
BW_DECLARE_IEXCEPTION(IECustomInstallFileList, IException);
BW_DECLARE_IEXCEPTION(IENoBrackwenPath, IException);

// Registered types: the order of helpers, and who hears broadcast messages (rtDialog).
enum : int {
    rtFileContainer = 1000,
    rtInstallFile = 2000,
    rtShellLinkGroup = 7000,
    rtShellLink = 8000,
    rtRegistry = 8500,
    rtDialog = 9000,
};

// Codes broadcast to a component's dialogs by the install walk and the status line.
enum : int {
    imProcessBegins = -990,
    imIncludedTypeTest = -999,
    imProcessEnds = -989,
    imShowStatus = -974,
    imClearStatus = -973,
};

// The parameter of imShowStatus: the text to show.
class TMessageParameter : public rtl::TPersistent {
public:
    explicit TMessageParameter(std::string text) : Text(std::move(text)) {}
    std::string Text;
};

class TInstallContainer : public rtl::TComponent {
public:
    RTL_DECLARE_CLASS()
    // On a form, first makes sure the form holds one of each standard path specifier.
    explicit TInstallContainer(rtl::TComponent* owner);
    ~TInstallContainer() override;

    // Published: whether the object takes part, the install types that select it, and its
    // destination directory, DestDir relative to the specifier DestDirType.
    bool Include() const { return FInclude; }
    void SetInclude(bool v) { FInclude = v; }
    TInstallTypeSet InstallTypes() const { return FInstallTypes; }
    // itAlways never stands with other types: adding it clears the rest, adding others to
    // [itAlways] removes it, and the empty set becomes [itAlways].
    void SetInstallTypes(TInstallTypeSet v);
    const std::string& DestDir() const { return FDestDir; }
    TCustomPathSpecifier* DestDirType() const { return FDestDirType; }
    // Rank among the helpers of the same registered type in the container; -1: last.
    int Order() const { return FOrder; }

    TInstallContainerNotifyEvent OnAfterProcess;
    TInstallContainerNotifyEvent OnBeforeProcess;

    // Run state.
    bool Installable() const { return FInstallable; }
    bool Processed() const { return FProcessed; }
    TInstallType CurrentInstallType() const { return FCurrentInstallType; }

    // Operations that descendants change, in slot order.
    virtual int FileContainerCount() const;
    virtual TFileContainer* FileContainers(int index) const;
    virtual void SetDestDir(const std::string& v) { FDestDir = v; }
    // Outside loading, Specifier first validates this component and refuses it with
    // IEPathSpecifier.
    virtual void SetDestDirType(TCustomPathSpecifier* specifier);
    // Component, a container, is being destroyed: drop every link to it.
    virtual void ForgetComponent(TInstallContainer* component);
    virtual void ShowStatusMessage(const std::string& text);
    // Progress reported upward by a helper; file containers act on it.
    virtual void DoInformationEventControl(TInstallContainer* sender, int code,
                                           rtl::TPersistent* po);
    // A message broadcast by Sender; dialogs and dialog managers act on it.
    virtual void HandleInstallMessage(TInstallContainer* sender, int code, rtl::TPersistent* po);
    // DestDirType's path for this object followed by DestDir, without a trailing backslash.
    virtual std::string GetDestPath();
    virtual int RegisteredType() const;
    // Sorts Obj into the helper list (by registered type, then Order; "TInstallBDE" first).
    virtual void AddHelper(TInstallObject* obj);
    // The install step of this object as its container's walk sees it: events, messages, the
    // install-type test, Install, the uninstall log. A silent abort ends only this object.
    virtual void Process();
    // The walk: Process of every installable helper in list order.
    virtual void Install();
    virtual bool IsSelected() const;
    virtual void ResumeAfterReboot() {}
    virtual void LanguageChanged(TBrkwLanguage) {}
    virtual void RemoveHelper(TInstallContainer* obj);
    virtual void WriteUninstallLog(const std::string&) {}

    int HelperCount() const { return static_cast<int>(FHelpers.size()); }
    TInstallObject* Helpers(int index) const;
    // The Index-th helper (from 0) that is of Type or derives from it.
    TInstallObject* Comp(int index, const rtl::TClassInfo& type) const;
    int CompCount(const rtl::TClassInfo& type) const;
    // Destroys every helper of Type or a descendant, last first.
    void FreeHelpers(const rtl::TClassInfo& type);
    // Code and PO to every helper of registered type rtDialog, in list order.
    void NotifyHelpers(int code, rtl::TPersistent* po);
    void ClearStatusMessage();
    // Orders become 0, 1, 2, ... within each registered type, in list order.
    void RenumberOrders();
    // Sets the current install type of this object and, first, of the tree below it.
    void SetCurrentInstallType(TInstallType type);

    void Loaded() override;
    void Notification(rtl::TComponent* component, rtl::TOperation operation) override;

protected:
    bool FInstallable = false;
    int FOrder = -1;
    bool FDestDirTypeAssigned = false;
    bool FDestDirTypeDefaulted = false;

private:
    static rtl::TComponent* PrepareOwner(rtl::TComponent* owner);

    std::vector<TInstallObject*> FHelpers;
    bool FInclude = true;
    bool FProcessed = false;
    TInstallTypeSet FInstallTypes{TInstallType::itAlways};
    TInstallType FCurrentInstallType = TInstallType::itAlways;
    std::string FDestDir;
    TCustomPathSpecifier* FDestDirType = nullptr;
};

// An install object: one that names a Container.
class TInstallObject : public TInstallContainer {
public:
    RTL_DECLARE_CLASS()
    explicit TInstallObject(rtl::TComponent* owner);
    // Leaves its container's list while it is still an install object: objects that go with it
    // (shortcuts with their target) may make the container renumber its helpers meanwhile.
    ~TInstallObject() override;

    TInstallContainer* Container() const { return FContainer; }
    // Moves this object into C's helper list (or out of every list for none). Outside loading
    // the destination becomes C's directory.
    virtual void SetContainer(TInstallContainer* c);
    // In design mode, puts a newly placed object into the engine with the container's directory.
    // An authoring tool calls it right after creating the object for the author (a constructor
    // cannot: it does not reach the final class's registered type). Loaded takes back what the
    // project did not confirm.
    virtual void ApplyDesignDefaults();

    void ForgetComponent(TInstallContainer* component) override;
    void Loaded() override;

protected:
    bool FContainerAssigned = false;
    bool FContainerDefaulted = false;

private:
    TInstallContainer* FContainer = nullptr;
    // A container was given while the project was being restored, before its standard
    // specifiers existed: Loaded gives the container's directory unless the project named one.
    bool FContainerDestDirPending = false;
};

// Every install container of the program, in creation order (references only).
class TInstallContainerList {
public:
    void Add(TInstallContainer* container);
    void Remove(TInstallContainer* container);
    int Count() const { return static_cast<int>(FItems.size()); }
    TInstallContainer* Items(int index) const { return FItems.at(static_cast<std::size_t>(index)); }

private:
    std::vector<TInstallContainer*> FItems;
};

// A list of install files (references only).
class TCustomInstallFileList {
public:
    void Add(TCustomInstallFile* file);
    void Remove(TCustomInstallFile* file);
    int Count() const { return static_cast<int>(FItems.size()); }
    TCustomInstallFile* Items(int index) const {
        return FItems.at(static_cast<std::size_t>(index));
    }

private:
    std::vector<TCustomInstallFile*> FItems;
};

// The objects that live as long as the program. The program's start-up creates one before any
// component exists and destroys it after the last; there is one at a time.
class TRegistry;

// The lists of the uninstall log this run has appended to, each kept open with its count: an
// install appends one entry per file, and opening a list and reading its count would cost two
// more round trips to the registry each time. Every entry reaches the registry at once
// (AddUninstallLogEntry); the counts ("Entries") are written when the run's changes are complete
// (Flush), one write per list instead of one per file. Until then the journal holds each count's
// earlier value, and a run that fails or is killed puts it back.
class TUninstallLogLists {
public:
    struct TList {
        std::unique_ptr<TRegistry> Key;
        std::int64_t Count = 0;  // entries in the list
        std::int64_t Stored = 0; // the count the registry holds
    };
    TUninstallLogLists();
    ~TUninstallLogLists();
    TUninstallLogLists(const TUninstallLogLists&) = delete;
    TUninstallLogLists& operator=(const TUninstallLogLists&) = delete;

    // The list at Path under HKEY_LOCAL_MACHINE, created when missing; nullptr when it cannot be
    // opened or its count is not a number.
    TList* Open(const std::string& path);
    // Closes the list at Path, so that the next Open reads it anew (its count written first).
    void Forget(const std::string& path);
    // Writes every list's count that changed; EIRCannotWriteValue when one cannot be written.
    void Flush();

private:
    std::map<std::string, TList> FLists;
};

class TInstallProgram {
public:
    TInstallProgram();
    ~TInstallProgram();
    TInstallProgram(const TInstallProgram&) = delete;
    TInstallProgram& operator=(const TInstallProgram&) = delete;

    TInstallContainerList Containers;
    TCustomInstallFileList InstallFiles;
    TCustomInstallFileList DeferredRegistrations; // files whose ActiveX registration waits
    TPathSpecifierList Specifiers;
    TStandardPathSpecList StandardSpecifiers;
    std::array<bool, 2000> UniqueIDs{}; // the install files' UniqueIDs that are taken
    bool UniqueIDsReset = false;        // the numbers taken while reading have been released
    TCustomInstall* Engine = nullptr;   // set and cleared by the engine itself
    std::string InstallRecordKey;       // the registry key of this program's install record
    TUninstallLogLists UninstallLog;
    TRollbackJournal Rollback; // what the installation run changed, to take back on failure
};

// The program's objects; fails when the start-up has not created them.
TInstallProgram& InstallProgram();

// The directory of the toolkit's own files, found by its marker file "B32V35.TXT": the running
// program's directory, then each directory of the "Search Path" value under HKEY_CURRENT_USER
// "\Software\Quillmore\B32V35\Library". Without one: IENoBrackwenPath, or empty.
std::string FindToolkitDirectory(bool raiseIfMissing);

// Registers the install object classes for the project format.
void RegisterComponentClasses();

} // namespace bw

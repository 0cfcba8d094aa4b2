#include "system/SystemProgram.h"

#include "system/cmp_TInstallShellLink.h"
#include "system/cmp_TUninstallEXE.h"

namespace bw {

namespace {

TSystemProgram* CurrentSystemProgram = nullptr;

} // namespace

const char kUndoProgramManagerGroup[] = "progman-group";
const char kUndoProgramManagerItem[] = "progman-item";

TSystemProgram::TSystemProgram() {
    if (CurrentSystemProgram)
        throw rtl::Exception("The program's system objects exist already");
    CurrentSystemProgram = this;
    TRollbackJournal& journal = InstallProgram().Rollback;
    journal.RegisterUndo(kUndoProgramManagerGroup, [this](const std::vector<std::string>& f) {
        if (!f.empty())
            ProgramManager.DeleteGroup(f[0]);
    });
    journal.RegisterUndo(kUndoProgramManagerItem, [this](const std::vector<std::string>& f) {
        if (f.size() >= 2)
            ProgramManager.DeleteItem(f[0], f[1]);
    });
}

TSystemProgram::~TSystemProgram() {
    TRollbackJournal& journal = InstallProgram().Rollback;
    journal.UnregisterUndo(kUndoProgramManagerGroup);
    journal.UnregisterUndo(kUndoProgramManagerItem);
    CurrentSystemProgram = nullptr;
}

TSystemProgram& SystemProgram() {
    if (!CurrentSystemProgram)
        throw rtl::Exception("The program's system objects have not been created");
    return *CurrentSystemProgram;
}

void RegisterSystemClasses() {
    using rtl::RegisterClassInfo;
    RegisterClassInfo(TInstallRegistry::StaticClass());
    RegisterClassInfo(TMainLinkGroup::StaticClass());
    RegisterClassInfo(TInstallMainLink::StaticClass());
    RegisterClassInfo(TUninstallEXE::StaticClass());
}

} // namespace bw

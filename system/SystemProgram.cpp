#include "system/SystemProgram.h"

#include "system/cmp_TInstallShellLink.h"
#include "system/cmp_TUninstallEXE.h"

namespace bw {

namespace {

TSystemProgram* CurrentSystemProgram = nullptr;

} // namespace

TSystemProgram::TSystemProgram() {
    if (CurrentSystemProgram)
        throw rtl::Exception("The program's system objects exist already");
    CurrentSystemProgram = this;
}

TSystemProgram::~TSystemProgram() {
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

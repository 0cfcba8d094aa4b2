#include "components/cmp_TInstallFileGroup.h"

#include "common/routines_FileSystem.h"
#include "components/cmp_TInstallFile.h"

namespace bw {

using namespace rtl;

TClassInfo& TInstallFileGroup::StaticClass() {
    static TClassInfo info = DefineClass<TInstallFileGroup>(
        "TInstallFileGroup", TFileContainer::StaticClass(),
        [](TClassBuilder<TInstallFileGroup>& b) {
            // The group's own default name.
            b.Property("GroupName", &TInstallFileGroup::GroupName, &TInstallFileGroup::SetGroupName,
                       "Unnamed File Group");
        });
    return info;
}

namespace {

std::string GroupNameIn(const TInstallContainer* container) {
    return container ? "Group #" + std::to_string(container->FileContainerCount())
                     : "Unnamed File Group";
}

} // namespace

TInstallFileGroup::TInstallFileGroup(TComponent* owner) : TFileContainer(owner) {
    FInstallable = true;
    SetInclude(true);
    SetGroupName(GroupNameIn(Container()));
}

// A group placed in design mode joins the engine only now: it takes its number there.
void TInstallFileGroup::ApplyDesignDefaults() {
    TFileContainer::ApplyDesignDefaults();
    if (FContainerDefaulted)
        SetGroupName(GroupNameIn(Container()));
}

void TInstallFileGroup::RemoveMissingFiles() {
    for (int i = FileCount() - 1; i >= 0; --i)
        if (!FileExists(Files(i)->SourcePath()))
            delete Files(i);
}

} // namespace bw

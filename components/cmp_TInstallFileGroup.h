// File groups: named file containers that divide a product into parts the user can choose, such
// as the program files, the help files or the samples. A group's files take its directory and go
// into its archive; groups can hold further groups.
#pragma once

#include "components/cmp_TFileRelated.h"

namespace bw {

class TInstallFileGroup : public TFileContainer {
public:
    RTL_DECLARE_CLASS()
    // Named "Group #<n>" after its container's file containers, "Unnamed File Group" without one.
    explicit TInstallFileGroup(rtl::TComponent* owner);

    // Published: everything of TFileContainer.

    // Operations, in slot order after those of TFileContainer.
    // Destroys each file whose source file does not exist (an authoring operation).
    virtual void RemoveMissingFiles();

    void ApplyDesignDefaults() override;
};

} // namespace bw

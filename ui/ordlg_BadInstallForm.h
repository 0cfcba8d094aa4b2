// The failure page, shown after a failed or cancelled installation.
#pragma once

#include "ui/dlgcmp_TBaseDlg.h"

namespace bw {

class TBadInstallForm : public TBaseInstallForm {
public:
    RTL_DECLARE_CLASS()
    // Serves the dmAfterBadInstall manager, at Order 10; its layout is its form text,
    // ui/TBadInstallForm.bwf.
    explicit TBadInstallForm(rtl::TComponent* owner);
};

} // namespace bw

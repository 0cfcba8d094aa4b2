// The completion page, which ends a good installation.
#pragma once

#include "ui/dlgcmp_TBaseDlg.h"

namespace bw {

class TGoodInstallForm : public TBaseInstallForm {
public:
    RTL_DECLARE_CLASS()
    // Serves the dmAfterGoodInstall manager, at Order 10; its layout is its form text,
    // ui/TGoodInstallForm.bwf.
    explicit TGoodInstallForm(rtl::TComponent* owner);
};

} // namespace bw

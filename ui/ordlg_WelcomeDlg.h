// The welcome page, the first of the before-install chain after the language page.
#pragma once

#include "ui/dlgcmp_TBaseDlg.h"

namespace bw {

class TWelcomeForm : public TBaseInstallForm {
public:
    RTL_DECLARE_CLASS()
    // Serves the dmBeforeInstall manager, at Order 5; its layout is its form text,
    // ui/TWelcomeForm.bwf.
    explicit TWelcomeForm(rtl::TComponent* owner);
};

} // namespace bw

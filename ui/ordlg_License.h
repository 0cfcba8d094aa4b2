// The licence page: the author's licence text, RTF or plain, as the before-install manager's
// LicenseText holds it. There is no explicit acceptance: Next is the acceptance, as the page says.
#pragma once

#include "ui/dlgcmp_TBaseDlg.h"
#include "ui/forms/ComCtrls.h"

namespace bw {

class TLicenseForm : public TBaseInstallForm {
public:
    RTL_DECLARE_CLASS()
    // Serves the dmBeforeInstall manager, at Order 20; its layout is its form text,
    // ui/TLicenseForm.bwf.
    explicit TLicenseForm(rtl::TComponent* owner);

    forms::TRichEdit* Agreement() const { return FAgreement; }

private:
    forms::TRichEdit* FAgreement = nullptr;
};

} // namespace bw

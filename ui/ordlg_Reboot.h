// The reboot page: files in use are replaced at the next start of Windows; the user chooses
// whether Windows restarts now. The choice is the engine's Reboot, which the engine reads after
// the chain.
#pragma once

#include "ui/dlgcmp_TBaseDlg.h"

namespace bw {

class TRebootForm : public TBaseInstallForm {
public:
    RTL_DECLARE_CLASS()
    // Serves the dmReboot manager, at Order 10; its layout is its form text, ui/TRebootForm.bwf.
    explicit TRebootForm(rtl::TComponent* owner);

    forms::TRadioGroup* RG() const { return FRG; }
    // Yes when the engine's Reboot is set, else No.
    void UpdatePage() override;

protected:
    // Next alone takes the focus; Finish never does.
    forms::TButton* ForwardButton() const override;

private:
    // The choice sets the engine's Reboot, unless the page is setting its own selection.
    void RGClick(rtl::TComponent* sender);
    forms::TRadioGroup* FRG = nullptr;
    bool FPreselecting = false;
};

} // namespace bw

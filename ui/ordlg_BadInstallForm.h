// The failure page, shown after a failed or cancelled installation.
#pragma once

#include "ui/ordlg_PageTemplate.h"

namespace bw {

class TBadInstallForm : public TTemplatePage {
public:
    RTL_DECLARE_CLASS()
    // Serves the dmAfterBadInstall manager, at Order 10.
    explicit TBadInstallForm(rtl::TComponent* owner);
};

} // namespace bw

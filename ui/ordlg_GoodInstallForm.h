// The completion page, which ends a good installation.
#pragma once

#include "ui/ordlg_PageTemplate.h"

namespace bw {

class TGoodInstallForm : public TTemplatePage {
public:
    RTL_DECLARE_CLASS()
    // Serves the dmAfterGoodInstall manager, at Order 10.
    explicit TGoodInstallForm(rtl::TComponent* owner);
};

} // namespace bw

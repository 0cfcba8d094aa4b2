// The welcome page, the first of the before-install chain after the language page.
#pragma once

#include "ui/ordlg_PageTemplate.h"

namespace bw {

class TWelcomeForm : public TTemplatePage {
public:
    RTL_DECLARE_CLASS()
    // Serves the dmBeforeInstall manager, at Order 5.
    explicit TWelcomeForm(rtl::TComponent* owner);
};

} // namespace bw

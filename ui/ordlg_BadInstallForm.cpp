#include "ui/ordlg_BadInstallForm.h"

namespace bw {

using namespace rtl;

TClassInfo& TBadInstallForm::StaticClass() {
    static TClassInfo info =
        DefineClass<TBadInstallForm>("TBadInstallForm", TTemplatePage::StaticClass(), [](auto&) {});
    return info;
}

TBadInstallForm::TBadInstallForm(TComponent* owner)
    : TTemplatePage(owner, kEndButtons, L"BADINSTALLFORM") {
    SetDM(FindDialogManager(TManagerType::dmAfterBadInstall));
    SetOrder(10);
}

} // namespace bw

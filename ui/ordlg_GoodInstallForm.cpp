#include "ui/ordlg_GoodInstallForm.h"

namespace bw {

using namespace rtl;

TClassInfo& TGoodInstallForm::StaticClass() {
    static TClassInfo info = DefineClass<TGoodInstallForm>(
        "TGoodInstallForm", TTemplatePage::StaticClass(), [](auto&) {});
    return info;
}

TGoodInstallForm::TGoodInstallForm(TComponent* owner)
    : TTemplatePage(owner, kEndButtons, L"GOODINSTALLFORM") {
    SetDM(FindDialogManager(TManagerType::dmAfterGoodInstall));
    SetOrder(10);
}

} // namespace bw

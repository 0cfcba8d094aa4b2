#include "ui/ordlg_GoodInstallForm.h"

namespace bw {

using namespace rtl;

TClassInfo& TGoodInstallForm::StaticClass() {
    static TClassInfo info = DefineClass<TGoodInstallForm>(
        "TGoodInstallForm", TBaseInstallForm::StaticClass(), [](auto&) {});
    return info;
}

TGoodInstallForm::TGoodInstallForm(TComponent* owner) : TBaseInstallForm(owner) {
    ReadLayout();
    SetDM(FindDialogManager(TManagerType::dmAfterGoodInstall));
    SetOrder(10);
}

} // namespace bw

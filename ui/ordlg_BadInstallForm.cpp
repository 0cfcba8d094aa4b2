#include "ui/ordlg_BadInstallForm.h"

namespace bw {

using namespace rtl;

TClassInfo& TBadInstallForm::StaticClass() {
    static TClassInfo info = DefineClass<TBadInstallForm>(
        "TBadInstallForm", TBaseInstallForm::StaticClass(), [](auto&) {});
    return info;
}

TBadInstallForm::TBadInstallForm(TComponent* owner) : TBaseInstallForm(owner) {
    ReadLayout();
    SetDM(FindDialogManager(TManagerType::dmAfterBadInstall));
    SetOrder(10);
}

} // namespace bw

#include "ui/ordlg_WelcomeDlg.h"

namespace bw {

using namespace rtl;

TClassInfo& TWelcomeForm::StaticClass() {
    static TClassInfo info =
        DefineClass<TWelcomeForm>("TWelcomeForm", TBaseInstallForm::StaticClass(), [](auto&) {});
    return info;
}

TWelcomeForm::TWelcomeForm(TComponent* owner) : TBaseInstallForm(owner) {
    ReadLayout();
    SetDM(FindDialogManager(TManagerType::dmBeforeInstall));
    SetOrder(5);
}

} // namespace bw

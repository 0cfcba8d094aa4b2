#include "ui/ordlg_WelcomeDlg.h"

namespace bw {

using namespace rtl;

TClassInfo& TWelcomeForm::StaticClass() {
    static TClassInfo info =
        DefineClass<TWelcomeForm>("TWelcomeForm", TTemplatePage::StaticClass(), [](auto&) {});
    return info;
}

TWelcomeForm::TWelcomeForm(TComponent* owner)
    : TTemplatePage(owner, kNavigateButtons, L"WELCOMEFORM") {
    SetDM(FindDialogManager(TManagerType::dmBeforeInstall));
    SetOrder(5);
}

} // namespace bw

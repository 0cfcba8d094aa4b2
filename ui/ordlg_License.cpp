#include "ui/ordlg_License.h"

namespace bw {

using namespace rtl;

TClassInfo& TLicenseForm::StaticClass() {
    static TClassInfo info =
        DefineClass<TLicenseForm>("TLicenseForm", TBaseInstallForm::StaticClass(), [](auto&) {});
    return info;
}

TLicenseForm::TLicenseForm(TComponent* owner) : TBaseInstallForm(owner) {
    ReadLayout();
    SetDM(FindDialogManager(TManagerType::dmBeforeInstall));
    SetOrder(20);
    FAgreement = dynamic_cast<forms::TRichEdit*>(FindComponent("Agreement"));
    if (FAgreement && DM())
        FAgreement->Lines()->SetText(DM()->LicenseText());
}

} // namespace bw

#include "ui/ordlg_Reboot.h"

#include "engine/cmp_TInstall.h"

namespace bw {

using namespace rtl;

TClassInfo& TRebootForm::StaticClass() {
    static TClassInfo info =
        DefineClass<TRebootForm>("TRebootForm", TBaseInstallForm::StaticClass(), [](auto&) {});
    return info;
}

TRebootForm::TRebootForm(TComponent* owner) : TBaseInstallForm(owner) {
    ReadLayout();
    SetDM(FindDialogManager(TManagerType::dmReboot));
    SetOrder(10);
    FRG = dynamic_cast<forms::TRadioGroup*>(FindComponent("RG"));
    if (FRG)
        FRG->OnClick = [this](TComponent* sender) { RGClick(sender); };
}

forms::TButton* TRebootForm::ForwardButton() const {
    return ProceedBtn() && ProceedBtn()->Visible() ? ProceedBtn() : nullptr;
}

void TRebootForm::UpdatePage() {
    TBaseInstallForm::UpdatePage();
    if (!FRG)
        return;
    FPreselecting = true;
    FRG->SetItemIndex(1);
    if (TCustomInstall* engine = InstallProgram().Engine; engine && engine->Reboot())
        FRG->SetItemIndex(0);
    FPreselecting = false;
}

void TRebootForm::RGClick(TComponent*) {
    if (FPreselecting)
        return;
    if (TCustomInstall* engine = InstallProgram().Engine)
        engine->SetReboot(FRG->ItemIndex() == 0);
}

} // namespace bw

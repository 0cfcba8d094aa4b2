#include "ui/ordlg_ChangeDisk.h"

#include "ui/cmp_TOpenFolderDialog.h"

namespace bw {

using namespace rtl;

TClassInfo& TChangeDiskForm::StaticClass() {
    static TClassInfo info = DefineClass<TChangeDiskForm>(
        "TChangeDiskForm", TBaseChangeDiskForm::StaticClass(), [](auto&) {});
    return info;
}

TChangeDiskForm::TChangeDiskForm(TComponent* owner) : TBaseChangeDiskForm(owner) {
    forms::ReadFormResources(*this);
    // The application may hold more than one: the start-up's and those the manager shows.
    SetName("");
    FPromptDiskLabel = FormControl<forms::TLabel>(*this, "PromptDiskLabel");
    FPathEdit = FormControl<forms::TEdit>(*this, "PathEdit");
    FBrowseBtn = FormControl<forms::TButton>(*this, "BrowseBtn");
    FInstallBtn = FormControl<forms::TButton>(*this, "InstallBtn");
    FCancelBtn = FormControl<forms::TButton>(*this, "CancelBtn");
    OnShow = [this](TComponent*) { Shown(); };
    FBrowseBtn->OnClick = [this](TComponent*) { Browse(); };
    FCancelBtn->OnClick = [this](TComponent*) { CancelChangeDisk(); };
}

void TChangeDiskForm::Browse() {
    TDiskParameter* disk = DiskParameter();
    TOpenFolderDialog browser;
    browser.ShowCreateButton = false;
    browser.ShowPathEdit = false;
    if (browser.Execute() && disk)
        disk->Path = browser.Path;
    if (disk)
        FPathEdit->SetText(disk->Path);
}

void TChangeDiskForm::Shown() {
    if (TDiskParameter* disk = DiskParameter()) {
        // The label's own text was translated with the form; the number goes into the text of
        // the language the messages are in now.
        FPromptDiskLabel->SetCaption(
            Format(TranslateMessage("Please insert disk number %d"), disk->DiskNumber));
        FPathEdit->SetText(disk->Path);
    }
    if (FInstallBtn->HandleAllocated())
        ::SetFocus(FInstallBtn->Handle());
}

} // namespace bw

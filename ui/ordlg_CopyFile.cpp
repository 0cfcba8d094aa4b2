#include "ui/ordlg_CopyFile.h"

namespace bw {

using namespace rtl;

TClassInfo& TCopyFileForm::StaticClass() {
    static TClassInfo info = DefineClass<TCopyFileForm>(
        "TCopyFileForm", TBaseDuringCopyForm::StaticClass(), [](auto&) {});
    return info;
}

TCopyFileForm::TCopyFileForm(TComponent* owner) : TBaseDuringCopyForm(owner) {
    forms::ReadFormResources(*this);
    // The application may hold more than one: the start-up's and those the manager shows.
    SetName("");
    FUnZipImage = FormControl<forms::TImage>(*this, "UnZipImage");
    FTransferBitmap = FormControl<forms::TImage>(*this, "TransferBitmap");
    FCopyingFile = FormControl<forms::TLabel>(*this, "lblCopyingFile");
    FFileProgress = FormControl<forms::TProgressBar>(*this, "ProgressBar1");
    FTotalProgress = FormControl<forms::TProgressBar>(*this, "ProgressBar2");
    FCancelBtn = FormControl<forms::TButton>(*this, "CancelBtn");
    FCancelBtn->OnClick = [this](TComponent*) { CancelCopy(); };
}

void TCopyFileForm::UpdateStatus(TFileStatusParameter* fileStatus,
                                 TDownloadStatusParameter* downloadStatus) {
    // Status comes with every block: only what changed is set, so that an install of many small
    // blocks does not spend its time repainting.
    const auto show = [](forms::TControl& c, bool v) {
        if (c.Visible() != v)
            c.SetVisible(v);
    };
    const auto move = [](forms::TProgressBar& bar, int v) {
        if (bar.Position() != v)
            bar.SetPosition(v);
    };
    const auto name = [this](const std::string& v) {
        if (FCopyingFile->Caption() != v)
            FCopyingFile->SetCaption(v);
    };
    if (fileStatus) {
        show(*FTransferBitmap, false);
        move(*FTotalProgress, fileStatus->TotalPercent);
        move(*FFileProgress, fileStatus->FilePercent);
        name(fileStatus->FileName);
    } else if (downloadStatus) {
        show(*FTransferBitmap, true);
        move(*FFileProgress, downloadStatus->Percent);
        name(downloadStatus->FileName);
    }
    if (HandleAllocated())
        RedrawWindow(Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

} // namespace bw

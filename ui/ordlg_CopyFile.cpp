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
    bool changed = false;
    const auto show = [&changed](forms::TControl& c, bool v) {
        if (c.Visible() != v) {
            c.SetVisible(v);
            changed = true;
        }
    };
    const auto move = [&changed](forms::TProgressBar& bar, int v) {
        if (bar.Position() != v) {
            bar.SetPosition(v);
            changed = true;
        }
    };
    const auto name = [this, &changed](const std::string& v) {
        if (FCopyingFile->Caption() != v) {
            FCopyingFile->SetCaption(v);
            changed = true;
        }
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
    // A repaint at once is a synchronous paint of every control: with a status per small file it
    // would cost more than the files. At most one every 40 ms; what changes in between is painted
    // as the installation lets the message loop run.
    const unsigned long long now = GetTickCount64();
    if (changed && HandleAllocated() && now - FLastRedraw >= 40) {
        RedrawWindow(Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        FLastRedraw = now;
    }
}

} // namespace bw

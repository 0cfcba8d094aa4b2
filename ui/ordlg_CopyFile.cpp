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
    if (fileStatus) {
        FWanted.Transfer = false;
        FWanted.TotalPercent = fileStatus->TotalPercent;
        FWanted.FilePercent = fileStatus->FilePercent;
        FWanted.FileName = fileStatus->FileName;
    } else if (downloadStatus) {
        FWanted.Transfer = true;
        FWanted.FilePercent = downloadStatus->Percent;
        FWanted.FileName = downloadStatus->FileName;
    } else {
        return;
    }
    if (!HandleAllocated() || FBudget.Due(TRepaintBudget::TClock::now())) {
        ShowWanted();
    } else if (!FTimerSet) {
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
            FBudget.Wait(TRepaintBudget::TClock::now()));
        FTimerSet = SetTimer(Handle(), 1, static_cast<UINT>(wait.count()) + 1, nullptr) != 0;
    }
}

void TCopyFileForm::ShowWanted() {
    const auto start = TRepaintBudget::TClock::now();
    // Only what changed is set: each setting may paint its control at once.
    if (FTransferBitmap->Visible() != FWanted.Transfer)
        FTransferBitmap->SetVisible(FWanted.Transfer);
    if (FTotalProgress->Position() != FWanted.TotalPercent)
        FTotalProgress->SetPosition(FWanted.TotalPercent);
    if (FFileProgress->Position() != FWanted.FilePercent)
        FFileProgress->SetPosition(FWanted.FilePercent);
    if (FCopyingFile->Caption() != FWanted.FileName)
        FCopyingFile->SetCaption(FWanted.FileName);
    if (!HandleAllocated())
        return;
    RedrawWindow(Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    FBudget.Spent(start, TRepaintBudget::TClock::now());
}

LRESULT TCopyFileForm::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER && wParam == 1) {
        KillTimer(Handle(), 1);
        FTimerSet = false;
        ShowWanted();
        return 0;
    }
    return TBaseDuringCopyForm::WndProc(message, wParam, lParam);
}

} // namespace bw

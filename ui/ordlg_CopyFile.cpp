#include "ui/ordlg_CopyFile.h"

namespace bw {

using namespace rtl;

namespace {
// Shows the latest status once the paint budget allows.
constexpr UINT_PTR kCatchUpTimer = 1;
} // namespace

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
    const auto wait = HandleAllocated() ? FBudget.Wait(TRepaintBudget::TClock::now())
                                        : TRepaintBudget::TClock::duration::zero();
    if (wait == wait.zero()) {
        ShowWanted();
    } else if (!FTimerSet) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(wait).count() + 1;
        FTimerSet = SetTimer(Handle(), kCatchUpTimer, static_cast<UINT>(ms), nullptr) != 0;
    }
}

void TCopyFileForm::ShowWanted() {
    const auto start = TRepaintBudget::TClock::now();
    if (FTimerSet) {
        KillTimer(Handle(), kCatchUpTimer);
        FTimerSet = false;
    }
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
    if (message == WM_TIMER && wParam == kCatchUpTimer) {
        ShowWanted();
        return 0;
    }
    return TBaseDuringCopyForm::WndProc(message, wParam, lParam);
}

} // namespace bw

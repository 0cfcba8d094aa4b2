// The copy form: the non-modal progress window that the dmDuringCopyFiles manager shows while a
// container's files are extracted or downloaded. The file bar follows the current file; the total
// bar follows the container's bytes and is left alone by downloads, which show the transfer
// picture in place of the archive's. Its layout is the form text TCopyFileForm.bwf.
#pragma once

#include "ui/dlgcmp_TBaseDlg.h"
#include "ui/forms/ComCtrls.h"
#include "ui/forms/ExtCtrls.h"

#include <algorithm>
#include <chrono>

namespace bw {

// Paints of a form that follows a fast stream of statuses: each costs what the system's drawing
// costs (under some window systems a synchronous round trip per control), so they take at most
// a hundredth of the time. After a paint that took T the next waits 99 T, at least 40 ms, which
// the eye does not notice, and at most half a second, so that a slow first paint does not leave
// the form behind.
class TRepaintBudget {
public:
    using TClock = std::chrono::steady_clock;
    void Spent(TClock::time_point start, TClock::time_point end) {
        FNext =
            end + std::clamp<TClock::duration>(99 * (end - start), std::chrono::milliseconds(40),
                                               std::chrono::milliseconds(500));
    }
    // How long from Now until a paint is due: zero when it is.
    TClock::duration Wait(TClock::time_point now) const {
        return now >= FNext ? TClock::duration::zero() : FNext - now;
    }

private:
    TClock::time_point FNext{};
};

class TCopyFileForm : public TBaseDuringCopyForm {
public:
    RTL_DECLARE_CLASS()
    // Reads its layout; Cancel asks the engine and stops the archive engine and the downloads.
    explicit TCopyFileForm(rtl::TComponent* owner);

    forms::TImage* UnZipImage() const { return FUnZipImage; }
    forms::TImage* TransferBitmap() const { return FTransferBitmap; }
    forms::TLabel* CopyingFile() const { return FCopyingFile; }
    forms::TProgressBar* FileProgress() const { return FFileProgress; }
    forms::TProgressBar* TotalProgress() const { return FTotalProgress; }
    forms::TButton* CancelBtn() const { return FCancelBtn; }

    // A file status moves both bars; a download status the file bar only, under the transfer
    // picture. The form shows the status at once when its paint budget allows, else the latest
    // one as soon as it does (see TRepaintBudget): the install returns to the message loop only
    // now and then, and a status comes with every block.
    void UpdateStatus(TFileStatusParameter* fileStatus,
                      TDownloadStatusParameter* downloadStatus) override;

protected:
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // What the latest status asks the form to show.
    struct TWanted {
        bool Transfer = false;
        int FilePercent = 0;
        int TotalPercent = 0;
        std::string FileName;
    };
    // Sets the controls to FWanted and paints what changed.
    void ShowWanted();

    forms::TImage* FUnZipImage = nullptr;
    forms::TImage* FTransferBitmap = nullptr;
    forms::TLabel* FCopyingFile = nullptr;
    forms::TProgressBar* FFileProgress = nullptr;
    forms::TProgressBar* FTotalProgress = nullptr;
    forms::TButton* FCancelBtn = nullptr;
    TWanted FWanted;
    TRepaintBudget FBudget;
    // The timer that shows the latest status once the budget allows, should no other come.
    bool FTimerSet = false;
};

} // namespace bw

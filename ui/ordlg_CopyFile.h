// The copy form: the non-modal progress window that the dmDuringCopyFiles manager shows while a
// container's files are extracted or downloaded. The file bar follows the current file; the total
// bar follows the container's bytes and is left alone by downloads, which show the transfer
// picture in place of the archive's. Its layout is the form text TCopyFileForm.bwf.
#pragma once

#include "ui/dlgcmp_TBaseDlg.h"
#include "ui/forms/ComCtrls.h"
#include "ui/forms/ExtCtrls.h"

namespace bw {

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
    // picture. The form is repainted at once (at most every 40 ms): the install returns to the
    // message loop only now and then.
    void UpdateStatus(TFileStatusParameter* fileStatus,
                      TDownloadStatusParameter* downloadStatus) override;

private:
    forms::TImage* FUnZipImage = nullptr;
    forms::TImage* FTransferBitmap = nullptr;
    forms::TLabel* FCopyingFile = nullptr;
    forms::TProgressBar* FFileProgress = nullptr;
    forms::TProgressBar* FTotalProgress = nullptr;
    forms::TButton* FCancelBtn = nullptr;
    // When the form was last repainted at once (GetTickCount64).
    unsigned long long FLastRedraw = 0;
};

} // namespace bw

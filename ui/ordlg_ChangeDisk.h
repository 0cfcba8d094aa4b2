// The change-disk form: the modal window that the dmChangeDisk manager shows when the archive
// engine needs a disk that is not in the drive. It asks for the disk by number and lets the user
// point at another folder that holds the disk's files (typed, or chosen with Browse in the folder
// browser); Proceed hands the folder back through the DiskParameter, Cancel (after the
// engine's question) ends the installation as the user's cancel. Its layout is the form text
// TChangeDiskForm.bwf.
#pragma once

#include "ui/dlgcmp_TBaseDlg.h"
#include "ui/forms/ExtCtrls.h"

namespace bw {

class TChangeDiskForm : public TBaseChangeDiskForm {
public:
    RTL_DECLARE_CLASS()
    explicit TChangeDiskForm(rtl::TComponent* owner);

    forms::TLabel* PromptDiskLabel() const { return FPromptDiskLabel; }
    forms::TEdit* PathEdit() const { return FPathEdit; }
    forms::TButton* BrowseBtn() const { return FBrowseBtn; }
    forms::TButton* InstallBtn() const { return FInstallBtn; }
    forms::TButton* CancelBtn() const { return FCancelBtn; }

private:
    // When shown: the prompt with the disk's number in the current language, the parameter's
    // path, and the focus on Proceed.
    void Shown();
    // The folder browser, plain (no create button, no path edit, no first folder); a confirmed
    // folder becomes the parameter's path, and the edit shows the parameter's path either way.
    void Browse();

    forms::TLabel* FPromptDiskLabel = nullptr;
    forms::TEdit* FPathEdit = nullptr;
    forms::TButton* FBrowseBtn = nullptr;
    forms::TButton* FInstallBtn = nullptr;
    forms::TButton* FCancelBtn = nullptr;
};

} // namespace bw

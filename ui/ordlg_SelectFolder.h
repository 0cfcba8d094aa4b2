// The start-menu folder page: the user names the folder of the Start menu's Programs folder that
// the installation's shortcuts go into, by typing or by picking an existing folder. The page edits
// the main link group's destination directly, on every change of the name; a project without a
// main link group has no such folder, and the page is passed over.
#pragma once

#include "ui/dlgcmp_TBaseDlg.h"

namespace bw {

class TMainLinkGroup;

class TSelectFolderForm : public TBaseInstallForm {
public:
    RTL_DECLARE_CLASS()
    // Serves the dmBeforeInstall manager, at Order 60; its layout is its form text,
    // ui/TSelectFolderForm.bwf.
    explicit TSelectFolderForm(rtl::TComponent* owner);

    // The program's main link group when the page was made; none: the page is skipped.
    TMainLinkGroup* MainLinkGroup() const { return FMainLinkGroup; }
    forms::TEdit* FolderEdit() const { return FFolderEdit; }
    forms::TListBox* FolderListBox() const { return FFolderListBox; }

    // Lists the existing program folders and shows the group's folder (or the first listed).
    void UpdatePage() override;
    bool SkipPage() override { return FMainLinkGroup == nullptr; }
    void LeavePage() override {}

private:
    // The folders of the Start menu's Programs folder; the Program Manager's groups on the
    // versions of Windows that have no Start menu of folders.
    void FillFolders();
    void FolderEditChange();

    TMainLinkGroup* FMainLinkGroup = nullptr;
    forms::TEdit* FFolderEdit = nullptr;
    forms::TListBox* FFolderListBox = nullptr;
};

} // namespace bw

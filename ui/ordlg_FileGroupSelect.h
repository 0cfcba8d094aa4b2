// The component selection page: the installation's file groups as a tree, with a column of check
// boxes on its left that include or exclude each group and a column of sizes on its right, kept
// in step with the tree's rows whenever they move (scrolling, expanding, collapsing, keys). The
// selected group's description and destination directory show below, where the user may type or
// browse for another directory; at the bottom a list of the drives the selected groups go to,
// with the space they need against the space free, and a mark where it is short.
//
// The page changes the groups in place: their Include flag, and their destination, which becomes
// absolute once the user changes it.
#pragma once

#include "ui/dlgcmp_TBaseDlg.h"
#include "ui/forms/ComCtrls.h"

#include <memory>
#include <string>
#include <vector>

namespace bw {

BW_DECLARE_IEXCEPTION(IEFileGroupSelectForm, IException);

class TFileGroupSelectForm;

// A check box bound to one group.
class TIncludeCheckBox : public forms::TCheckBox {
public:
    RTL_DECLARE_CLASS()
    using forms::TCheckBox::TCheckBox;
    TFileContainer* FileContainer = nullptr;
    // Set while the page itself checks the box: no click of the user's.
    bool Updating = false;
};

// A right-aligned label that shows one group's size.
class TSizeLabel : public forms::TLabel {
public:
    RTL_DECLARE_CLASS()
    explicit TSizeLabel(rtl::TComponent* owner);
    TFileContainer* FileContainer() const { return FFileContainer; }
    void SetFileContainer(TFileContainer* v) { FFileContainer = v; }

private:
    TFileContainer* FFileContainer = nullptr;
};

// A column of controls beside the group tree, one for each row the tree shows now.
class TFGSFList {
public:
    TFGSFList(TFileGroupSelectForm& page, forms::TPanel& panel) : FPage(page), FPanel(panel) {}
    virtual ~TFGSFList() = default;
    // Places a control beside each row of the tree and hides the rest.
    virtual void Refresh() = 0;
    forms::TPanel& Panel() const { return FPanel; }

protected:
    // A row the tree shows now: its top and height, and its node's group.
    struct TRow {
        int Top, Height;
        TFileContainer* Container;
    };
    std::vector<TRow> Rows() const;

    TFileGroupSelectForm& FPage;
    forms::TPanel& FPanel;
};

// The check boxes: checked when the group takes part in the installation, enabled when the user
// may choose it (AllowChoice).
class TIncludeList : public TFGSFList {
public:
    using TFGSFList::TFGSFList;
    void Refresh() override;
    int Count() const { return static_cast<int>(FBoxes.size()); }
    TIncludeCheckBox* Items(int index) const { return FBoxes.at(static_cast<std::size_t>(index)); }

private:
    std::vector<TIncludeCheckBox*> FBoxes;
};

// The sizes: of each group's files and inner groups that take part, in bytes.
class TSizeList : public TFGSFList {
public:
    using TFGSFList::TFGSFList;
    void Refresh() override;
    int Count() const { return static_cast<int>(FLabels.size()); }
    TSizeLabel* Items(int index) const { return FLabels.at(static_cast<std::size_t>(index)); }

private:
    std::vector<TSizeLabel*> FLabels;
};

class TFileGroupSelectForm : public TBaseInstallForm {
public:
    RTL_DECLARE_CLASS()
    // Serves the dmBeforeInstall manager, at Order 50, with the program's engine as its
    // container; its layout is its form text, ui/TFileGroupSelectForm.bwf.
    explicit TFileGroupSelectForm(rtl::TComponent* owner);
    ~TFileGroupSelectForm() override;

    TInstallContainer* Container() const { return FContainer; }
    void SetContainer(TInstallContainer* v) { FContainer = v; }

    forms::TTreeView* GroupTree() const { return FGroupTree; }
    TIncludeList* IncludeList() const { return FIncludeList.get(); }
    TSizeList* SizeList() const { return FSizeList.get(); }
    forms::TListView* DriveList() const { return FDriveList; }
    forms::TEdit* DirectoryLabel() const { return FDirectoryLabel; }
    forms::TButton* BrowseBtn() const { return FBrowseBtn; }
    forms::TMemo* DescriptionMemo() const { return FDescriptionMemo; }

    // Passed over without a container, and for an install type the user does not choose for
    // (neither itAlways nor itCustom).
    bool SkipPage() override;
    // Builds the tree, the two columns and the drive list (its captions in the language of now)
    // afresh and shows the root group.
    void UpdatePage() override;

    // The tree of the container's file containers; IEFileGroupSelectForm without a container or
    // when it is not a file container.
    void FillGroupTree();
    // The drive list from the groups that take part; the same two failures.
    void FillDriveList();
    // The selected group's directory, Browse, and description.
    void ShowSelection();
    // Both columns beside the tree's rows as they are now.
    void RefreshColumns();
    // Bytes as the page shows them: with thousands separators and the translated "Bytes".
    static std::string BytesText(long long bytes);

private:
    TFileContainer* CheckedContainer(const std::string& control) const;
    TFileContainer* SelectedContainer() const;
    void AdjustSpacers();
    void DirectoryChange();
    void Browse();
    void IncludeClick(TIncludeCheckBox& box);

    TInstallContainer* FContainer = nullptr;
    forms::TTreeView* FGroupTree = nullptr;
    forms::TListView* FDriveList = nullptr;
    forms::TEdit* FDirectoryLabel = nullptr;
    forms::TButton* FBrowseBtn = nullptr;
    forms::TMemo* FDescriptionMemo = nullptr;
    // The drive list's captions as the layout has them, in English.
    std::vector<std::string> FColumnCaptions;
    std::unique_ptr<TIncludeList> FIncludeList;
    std::unique_ptr<TSizeList> FSizeList;
    bool FUpdating = false;
    friend class TIncludeList;
};

} // namespace bw

// The controls that Windows' common controls and rich-edit library provide: image list,
// progress bar, tab control, tree view, report list view and the read-only rich-text box.
#pragma once

#include "ui/forms/Controls.h"
#include "ui/forms/ExtCtrls.h"

#include <commctrl.h>
#include <memory>

namespace forms {

// Images of one size, cut from a strip (Bitmap) whose bottom-left pixel's colour is
// transparent. Not a window: list views and trees draw from it.
class TImageList : public rtl::TComponent {
public:
    RTL_DECLARE_CLASS()
    explicit TImageList(rtl::TComponent* owner) : rtl::TComponent(owner) {}
    ~TImageList() override;

    int Width() const { return FWidth; }
    void SetWidth(int v) {
        FWidth = v;
        Reset();
    }
    int Height() const { return FHeight; }
    void SetHeight(int v) {
        FHeight = v;
        Reset();
    }
    TPicture* Bitmap() const { return const_cast<TPicture*>(&FBitmap); }
    int Count();
    // The list of images, made on first use from Bitmap.
    HIMAGELIST Handle();
    // Builds the list again after Bitmap was changed in code.
    void Reset();

private:
    int FWidth = 16, FHeight = 16;
    TPicture FBitmap;
    HIMAGELIST FHandle = nullptr;
};

class TProgressBar : public TControl {
public:
    RTL_DECLARE_CLASS()
    explicit TProgressBar(rtl::TComponent* owner);

    int Min() const { return FMin; }
    void SetMin(int v) {
        FMin = v;
        InitWindow();
    }
    int Max() const { return FMax; }
    void SetMax(int v) {
        FMax = v;
        InitWindow();
    }
    int Position() const { return FPosition; }
    void SetPosition(int v);

protected:
    const wchar_t* WindowClass() const override { return PROGRESS_CLASSW; }
    void InitWindow() override;

private:
    int FMin = 0, FMax = 100, FPosition = 0;
};

using TTabChangingEvent = std::function<void(rtl::TComponent* sender, bool& allow)>;

// A row of tabs; a wizard keeps one invisible and uses TabIndex as the index of its page.
class TTabControl : public TControl {
public:
    RTL_DECLARE_CLASS()
    explicit TTabControl(rtl::TComponent* owner);

    rtl::TStrings* Tabs() const { return const_cast<TControlStrings*>(&FTabs); }
    int TabIndex() const;
    void SetTabIndex(int v);

    // The user is about to pick another tab (clearing allow keeps the current one); then picked it.
    TTabChangingEvent OnChanging;
    TNotifyEvent OnChange;
    LRESULT Notify(NMHDR& header) override;

protected:
    const wchar_t* WindowClass() const override { return WC_TABCONTROLW; }
    DWORD WindowStyle() const override { return TControl::WindowStyle() | WS_TABSTOP; }
    void InitWindow() override;

private:
    TControlStrings FTabs;
    mutable int FTabIndex = -1;
};

class TTreeView;

// A node of a tree view. Data is the program's own pointer.
class TTreeNode {
public:
    const std::string& Text() const { return FText; }
    void SetText(const std::string& v);
    void* Data() const { return FData; }
    void SetData(void* v) { FData = v; }
    TTreeNode* Parent() const { return FParent; }
    int Count() const { return static_cast<int>(FChildren.size()); }
    TTreeNode* Item(int index) const { return FChildren.at(static_cast<std::size_t>(index)).get(); }
    HTREEITEM ItemId() const { return FItem; }

    bool Expanded() const;
    void Expand(bool recurse);
    void Collapse(bool recurse);
    // Shown: every parent expanded.
    bool IsVisible() const;
    // The node's rectangle in the tree's client area (TextOnly: its text only); empty when it is
    // not shown.
    RECT DisplayRect(bool textOnly) const;

private:
    friend class TTreeView;
    TTreeView* FOwner = nullptr;
    TTreeNode* FParent = nullptr;
    std::vector<std::unique_ptr<TTreeNode>> FChildren;
    std::string FText;
    void* FData = nullptr;
    HTREEITEM FItem = nullptr;
    bool FExpanded = false; // kept for a window made later
};

using TKeyEvent = std::function<void(rtl::TComponent* sender, WORD key)>;
using TTreeNodeEvent = std::function<void(rtl::TComponent* sender, TTreeNode* node)>;

class TTreeView : public TControl {
public:
    RTL_DECLARE_CLASS()
    explicit TTreeView(rtl::TComponent* owner);
    ~TTreeView() override;

    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool v) { FReadOnly = v; }
    bool HideSelection() const { return FHideSelection; }
    void SetHideSelection(bool v) { FHideSelection = v; }
    bool ShowLines() const { return FShowLines; }
    void SetShowLines(bool v) { FShowLines = v; }
    bool ShowRoot() const { return FShowRoot; }
    void SetShowRoot(bool v) { FShowRoot = v; }
    // bsSingle: the sunken frame of an edit; bsNone: none, for a tree that sits among other
    // controls in one frame.
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle v) { FBorderStyle = v; }

    // Nodes: a root node when Parent is nullptr.
    TTreeNode* Add(TTreeNode* parent, const std::string& text, void* data = nullptr);
    void Clear();
    int RootCount() const { return FRoot.Count(); }
    TTreeNode* Root(int index) const { return FRoot.Item(index); }
    // Every node, in display order (parents before children).
    std::vector<TTreeNode*> Nodes() const;
    TTreeNode* Selected() const;
    void SetSelected(TTreeNode* node);
    TTreeNode* NodeOf(HTREEITEM item) const;
    // Stops and restarts repainting around many changes.
    void BeginUpdate();
    void EndUpdate();

    TNotifyEvent OnClick;
    TNotifyEvent OnChange; // the selection moved
    TTreeNodeEvent OnExpanded, OnCollapsed;
    // A key pressed in the tree, once the tree has acted on it (moved the selection, scrolled).
    TKeyEvent OnKeyDown;
    TNotifyEvent OnScroll;
    LRESULT Notify(NMHDR& header) override;
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    const wchar_t* WindowClass() const override { return WC_TREEVIEWW; }
    DWORD WindowStyle() const override;
    DWORD WindowExStyle() const override {
        return FBorderStyle == TBorderStyle::bsSingle ? WS_EX_CLIENTEDGE : 0;
    }
    void InitWindow() override;

private:
    void Insert(TTreeNode& node);
    TTreeNode FRoot;
    TTreeNode* FSelected = nullptr; // kept for a window made later
    bool FReadOnly = true, FHideSelection = true, FShowLines = true, FShowRoot = true;
    TBorderStyle FBorderStyle = TBorderStyle::bsSingle;
};

// A column of a report list view.
class TListColumn : public rtl::TCollectionItem {
public:
    RTL_DECLARE_CLASS()
    using rtl::TCollectionItem::TCollectionItem;
    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& v) { FCaption = v; }
    int Width() const { return FWidth; }
    void SetWidth(int v) { FWidth = v; }

private:
    std::string FCaption;
    int FWidth = 50;
};

class TListColumns : public rtl::TItemCollection<TListColumn> {
public:
    RTL_DECLARE_CLASS()
};

// A list view in report style: rows of a caption and sub-items under column headers, with a
// small image and a state image a row.
class TListView : public TControl {
public:
    RTL_DECLARE_CLASS()
    explicit TListView(rtl::TComponent* owner);

    TListColumns* Columns() const { return const_cast<TListColumns*>(&FColumns); }
    TImageList* SmallImages() const { return FSmallImages; }
    void SetSmallImages(TImageList* v);
    TImageList* StateImages() const { return FStateImages; }
    void SetStateImages(TImageList* v);
    bool ColumnClick() const { return FColumnClick; }
    void SetColumnClick(bool v) { FColumnClick = v; }

    // Rows; StateIndex -1: no state image.
    int AddItem(const std::string& caption, const std::vector<std::string>& subItems,
                int imageIndex = -1, int stateIndex = -1);
    void Clear();
    int Count() const { return static_cast<int>(FRows.size()); }
    std::string ItemText(int row, int column) const;
    int ItemIndex() const;
    void SetItemIndex(int v);
    void BeginUpdate();
    void EndUpdate();
    // The caption of column Index, in the window too (the rows stay).
    void SetColumnCaption(int index, const std::string& caption);

    void ChangeScale(int m, int d) override;
    void Notification(rtl::TComponent* component, rtl::TOperation operation) override;

protected:
    const wchar_t* WindowClass() const override { return WC_LISTVIEWW; }
    DWORD WindowStyle() const override;
    DWORD WindowExStyle() const override { return WS_EX_CLIENTEDGE; }
    void InitWindow() override;

private:
    struct TRow {
        std::vector<std::string> Texts;
        int Image, State;
    };
    void InsertRow(int index);
    TListColumns FColumns;
    TImageList* FSmallImages = nullptr;
    TImageList* FStateImages = nullptr;
    bool FColumnClick = true;
    std::vector<TRow> FRows;
};

// A box of formatted text, read-only unless told otherwise. Lines hold RTF (text beginning with
// "{\rtf") or plain text.
class TRichEdit : public TMemo {
public:
    RTL_DECLARE_CLASS()
    explicit TRichEdit(rtl::TComponent* owner);
    HBRUSH CtlColor(HDC) override { return nullptr; }

protected:
    const wchar_t* WindowClass() const override;
    void InitWindow() override;
    void ShowText(const std::string& text) override;
    // The window shows the formatted text, not the RTF: the lines keep the RTF.
    bool LinesFollowWindow() const override { return false; }
};

void RegisterComControlClasses();

} // namespace forms

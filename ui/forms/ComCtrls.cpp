#include "ui/forms/ComCtrls.h"

#include "common/routines_API.h"

#include <richedit.h>

namespace forms {

using namespace rtl;
using bw::Narrow;
using bw::Widen;

// ---- TImageList

TClassInfo& TImageList::StaticClass() {
    static TClassInfo info = DefineClass<TImageList>(
        "TImageList", TComponent::StaticClass(), [](TClassBuilder<TImageList>& b) {
            b.Property("Width", &TImageList::Width, &TImageList::SetWidth, 16);
            b.Property("Height", &TImageList::Height, &TImageList::SetHeight, 16);
            b.Property("Bitmap", &TImageList::Bitmap, nullptr);
        });
    return info;
}

TImageList::~TImageList() {
    Reset();
}

void TImageList::Reset() {
    if (FHandle)
        ImageList_Destroy(FHandle);
    FHandle = nullptr;
}

HIMAGELIST TImageList::Handle() {
    if (FHandle)
        return FHandle;
    FHandle = ImageList_Create(FWidth, FHeight, ILC_COLOR24 | ILC_MASK, 4, 4);
    HDC screen = GetDC(nullptr);
    if (HBITMAP strip = FBitmap.CreateBitmap(screen)) {
        // The colour of the strip's bottom-left pixel is transparent.
        HDC memory = CreateCompatibleDC(screen);
        HGDIOBJ old = SelectObject(memory, strip);
        const COLORREF transparent = GetPixel(memory, 0, FBitmap.Height() - 1);
        SelectObject(memory, old);
        DeleteDC(memory);
        ImageList_AddMasked(FHandle, strip, transparent);
        DeleteObject(strip);
    }
    ReleaseDC(nullptr, screen);
    return FHandle;
}

int TImageList::Count() {
    return ImageList_GetImageCount(Handle());
}

// ---- TProgressBar

TClassInfo& TProgressBar::StaticClass() {
    static TClassInfo info = DefineClass<TProgressBar>(
        "TProgressBar", TControl::StaticClass(), [](TClassBuilder<TProgressBar>& b) {
            PublishSize(b, 150, 16);
            b.Property("Min", &TProgressBar::Min, &TProgressBar::SetMin, 0);
            b.Property("Max", &TProgressBar::Max, &TProgressBar::SetMax, 100);
            b.Property("Position", &TProgressBar::Position, &TProgressBar::SetPosition, 0);
        });
    return info;
}

TProgressBar::TProgressBar(TComponent* owner) : TControl(owner) {
    SetBounds(0, 0, 150, 16);
}

void TProgressBar::SetPosition(int v) {
    FPosition = v;
    if (HandleAllocated())
        SendMessageW(Handle(), PBM_SETPOS, static_cast<WPARAM>(v), 0);
}

void TProgressBar::InitWindow() {
    if (!HandleAllocated())
        return;
    SendMessageW(Handle(), PBM_SETRANGE32, static_cast<WPARAM>(FMin), FMax);
    SendMessageW(Handle(), PBM_SETPOS, static_cast<WPARAM>(FPosition), 0);
}

// ---- TTabControl

TClassInfo& TTabControl::StaticClass() {
    static TClassInfo info = DefineClass<TTabControl>(
        "TTabControl", TControl::StaticClass(), [](TClassBuilder<TTabControl>& b) {
            PublishSize(b, 289, 193);
            b.Property("Tabs", &TTabControl::Tabs, nullptr);
            b.Property("TabIndex", &TTabControl::TabIndex, &TTabControl::SetTabIndex, -1);
        });
    return info;
}

TTabControl::TTabControl(TComponent* owner) : TControl(owner), FTabs([this] { InitWindow(); }) {
    SetBounds(0, 0, 289, 193);
}

int TTabControl::TabIndex() const {
    if (HandleAllocated())
        FTabIndex = static_cast<int>(SendMessageW(Handle(), TCM_GETCURSEL, 0, 0));
    return FTabIndex;
}

void TTabControl::SetTabIndex(int v) {
    FTabIndex = v;
    if (HandleAllocated())
        SendMessageW(Handle(), TCM_SETCURSEL, static_cast<WPARAM>(v), 0);
}

void TTabControl::InitWindow() {
    if (!HandleAllocated())
        return;
    const int index = FTabIndex;
    SendMessageW(Handle(), TCM_DELETEALLITEMS, 0, 0);
    for (int i = 0; i < FTabs.Count(); ++i) {
        std::wstring text = Widen(FTabs[i]);
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = text.data();
        SendMessageW(Handle(), TCM_INSERTITEMW, static_cast<WPARAM>(i),
                     reinterpret_cast<LPARAM>(&item));
    }
    SetTabIndex(index < FTabs.Count() ? index : -1);
}

LRESULT TTabControl::Notify(NMHDR& header) {
    if (header.code == TCN_SELCHANGING) {
        bool allow = true;
        if (OnChanging)
            OnChanging(this, allow);
        return allow ? FALSE : TRUE;
    }
    if (header.code == TCN_SELCHANGE) {
        TabIndex();
        if (OnChange)
            OnChange(this);
    }
    return 0;
}

// ---- TTreeNode

void TTreeNode::SetText(const std::string& v) {
    FText = v;
    if (FItem && FOwner->HandleAllocated()) {
        std::wstring text = Widen(v);
        TVITEMW item{};
        item.mask = TVIF_TEXT;
        item.hItem = FItem;
        item.pszText = text.data();
        TreeView_SetItem(FOwner->Handle(), &item);
    }
}

bool TTreeNode::Expanded() const {
    if (!FItem || !FOwner->HandleAllocated())
        return FExpanded;
    return (TreeView_GetItemState(FOwner->Handle(), FItem, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
}

void TTreeNode::Expand(bool recurse) {
    FExpanded = true;
    if (FItem)
        TreeView_Expand(FOwner->Handle(), FItem, TVE_EXPAND);
    if (recurse)
        for (auto& child : FChildren)
            child->Expand(true);
}

void TTreeNode::Collapse(bool recurse) {
    FExpanded = false;
    if (FItem)
        TreeView_Expand(FOwner->Handle(), FItem, TVE_COLLAPSE);
    if (recurse)
        for (auto& child : FChildren)
            child->Collapse(true);
}

bool TTreeNode::IsVisible() const {
    for (const TTreeNode* p = FParent; p && p->FParent; p = p->FParent)
        if (!p->Expanded())
            return false;
    return true;
}

RECT TTreeNode::DisplayRect(bool textOnly) const {
    RECT r{};
    if (FItem && FOwner->HandleAllocated() && IsVisible())
        TreeView_GetItemRect(FOwner->Handle(), FItem, &r, textOnly);
    return r;
}

// ---- TTreeView

TClassInfo& TTreeView::StaticClass() {
    static TClassInfo info = DefineClass<TTreeView>(
        "TTreeView", TControl::StaticClass(), [](TClassBuilder<TTreeView>& b) {
            PublishSize(b, 121, 97);
            b.Property("ReadOnly", &TTreeView::ReadOnly, &TTreeView::SetReadOnly, true);
            b.Property("HideSelection", &TTreeView::HideSelection, &TTreeView::SetHideSelection,
                       true);
            b.Property("ShowLines", &TTreeView::ShowLines, &TTreeView::SetShowLines, true);
            b.Property("ShowRoot", &TTreeView::ShowRoot, &TTreeView::SetShowRoot, true);
            b.Property("BorderStyle", &TTreeView::BorderStyle, &TTreeView::SetBorderStyle,
                       TBorderStyle::bsSingle);
            b.Property("Color", &TTreeView::Color, &TTreeView::SetColor, clWindow);
        });
    return info;
}

TTreeView::TTreeView(TComponent* owner) : TControl(owner) {
    FColor = clWindow;
    FRoot.FOwner = this;
    SetBounds(0, 0, 121, 97);
}

TTreeView::~TTreeView() {
    DestroyHandle();
}

DWORD TTreeView::WindowStyle() const {
    return TControl::WindowStyle() | WS_TABSTOP | TVS_HASBUTTONS | (FShowLines ? TVS_HASLINES : 0) |
           (FShowRoot ? TVS_LINESATROOT : 0) | (FReadOnly ? 0 : TVS_EDITLABELS) |
           (FHideSelection ? 0 : TVS_SHOWSELALWAYS);
}

void TTreeView::Insert(TTreeNode& node) {
    std::wstring text = Widen(node.FText);
    TVINSERTSTRUCTW insert{};
    insert.hParent = node.FParent->FItem ? node.FParent->FItem : TVI_ROOT;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM;
    insert.item.pszText = text.data();
    insert.item.lParam = reinterpret_cast<LPARAM>(&node);
    node.FItem = TreeView_InsertItem(Handle(), &insert);
    for (auto& child : node.FChildren)
        Insert(*child);
    if (node.FExpanded)
        TreeView_Expand(Handle(), node.FItem, TVE_EXPAND);
}

TTreeNode* TTreeView::Add(TTreeNode* parent, const std::string& text, void* data) {
    TTreeNode* into = parent ? parent : &FRoot;
    into->FChildren.push_back(std::make_unique<TTreeNode>());
    TTreeNode& node = *into->FChildren.back();
    node.FOwner = this;
    node.FParent = into;
    node.FText = text;
    node.FData = data;
    if (HandleAllocated() && (into == &FRoot || into->FItem))
        Insert(node);
    return &node;
}

void TTreeView::Clear() {
    FSelected = nullptr;
    if (HandleAllocated())
        TreeView_DeleteAllItems(Handle());
    FRoot.FChildren.clear();
}

void TTreeView::InitWindow() {
    TreeView_DeleteAllItems(Handle());
    for (auto& node : FRoot.FChildren)
        Insert(*node);
    if (FSelected)
        TreeView_SelectItem(Handle(), FSelected->FItem);
}

std::vector<TTreeNode*> TTreeView::Nodes() const {
    std::vector<TTreeNode*> all;
    std::function<void(const TTreeNode&)> walk = [&](const TTreeNode& n) {
        for (auto& child : n.FChildren) {
            all.push_back(child.get());
            walk(*child);
        }
    };
    walk(FRoot);
    return all;
}

TTreeNode* TTreeView::NodeOf(HTREEITEM item) const {
    if (!item || !HandleAllocated())
        return nullptr;
    TVITEMW v{};
    v.mask = TVIF_PARAM;
    v.hItem = item;
    return TreeView_GetItem(Handle(), &v) ? reinterpret_cast<TTreeNode*>(v.lParam) : nullptr;
}

TTreeNode* TTreeView::Selected() const {
    return HandleAllocated() ? NodeOf(TreeView_GetSelection(Handle())) : FSelected;
}

void TTreeView::SetSelected(TTreeNode* node) {
    FSelected = node;
    if (HandleAllocated())
        TreeView_SelectItem(Handle(), node ? node->FItem : nullptr);
}

void TTreeView::BeginUpdate() {
    if (HandleAllocated())
        SendMessageW(Handle(), WM_SETREDRAW, FALSE, 0);
}

void TTreeView::EndUpdate() {
    if (HandleAllocated()) {
        SendMessageW(Handle(), WM_SETREDRAW, TRUE, 0);
        InvalidateRect(Handle(), nullptr, TRUE);
    }
}

LRESULT TTreeView::Notify(NMHDR& header) {
    switch (header.code) {
    case NM_CLICK:
        if (OnClick)
            OnClick(this);
        break;
    case TVN_SELCHANGEDW:
        if (OnChange)
            OnChange(this);
        break;
    case TVN_ITEMEXPANDEDW: {
        auto& info = reinterpret_cast<NMTREEVIEWW&>(header);
        TTreeNode* node = reinterpret_cast<TTreeNode*>(info.itemNew.lParam);
        if (info.action & TVE_EXPAND) {
            if (OnExpanded)
                OnExpanded(this, node);
        } else if (OnCollapsed) {
            OnCollapsed(this, node);
        }
        break;
    }
    default:
        break;
    }
    return 0;
}

LRESULT TTreeView::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const LRESULT result = TControl::WndProc(message, wParam, lParam);
    if ((message == WM_VSCROLL || message == WM_MOUSEWHEEL) && OnScroll)
        OnScroll(this);
    if (message == WM_KEYDOWN && OnKeyDown)
        OnKeyDown(this, static_cast<WORD>(wParam));
    return result;
}

// ---- TListView

TClassInfo& TListColumn::StaticClass() {
    static TClassInfo info = DefineClass<TListColumn>(
        "TListColumn", TCollectionItem::StaticClass(), [](TClassBuilder<TListColumn>& b) {
            b.Property("Caption", &TListColumn::Caption, &TListColumn::SetCaption, "");
            b.Property("Width", &TListColumn::Width, &TListColumn::SetWidth, 50);
        });
    return info;
}

TClassInfo& TListColumns::StaticClass() {
    static TClassInfo info =
        DefineClass<TListColumns>("TListColumns", TCollection::StaticClass(), [](auto&) {});
    return info;
}

TClassInfo& TListView::StaticClass() {
    static TClassInfo info = DefineClass<TListView>(
        "TListView", TControl::StaticClass(), [](TClassBuilder<TListView>& b) {
            PublishSize(b, 250, 150);
            b.Property("Columns", &TListView::Columns, nullptr);
            b.Property("SmallImages", &TListView::SmallImages, &TListView::SetSmallImages);
            b.Property("StateImages", &TListView::StateImages, &TListView::SetStateImages);
            b.Property("ColumnClick", &TListView::ColumnClick, &TListView::SetColumnClick, true);
            b.Property("Color", &TListView::Color, &TListView::SetColor, clWindow);
        });
    return info;
}

TListView::TListView(TComponent* owner) : TControl(owner) {
    FColor = clWindow;
    SetBounds(0, 0, 250, 150);
}

void TListView::SetSmallImages(TImageList* v) {
    FSmallImages = v;
    if (v)
        FreeNotification(v);
    InitWindow();
}

void TListView::SetStateImages(TImageList* v) {
    FStateImages = v;
    if (v)
        FreeNotification(v);
    InitWindow();
}

void TListView::Notification(TComponent* component, TOperation operation) {
    if (operation == TOperation::opRemove) {
        if (component == FSmallImages)
            FSmallImages = nullptr;
        if (component == FStateImages)
            FStateImages = nullptr;
    }
    TControl::Notification(component, operation);
}

DWORD TListView::WindowStyle() const {
    return TControl::WindowStyle() | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS |
           (FColumnClick ? 0 : LVS_NOSORTHEADER);
}

void TListView::ChangeScale(int m, int d) {
    for (int i = 0; i < FColumns.Count(); ++i)
        FColumns.Items(i)->SetWidth(MulDiv(FColumns.Items(i)->Width(), m, d));
    TControl::ChangeScale(m, d);
    InitWindow();
}

void TListView::InsertRow(int index) {
    const TRow& row = FRows[static_cast<std::size_t>(index)];
    std::wstring text = Widen(row.Texts.empty() ? std::string() : row.Texts[0]);
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_STATE;
    item.iItem = index;
    item.pszText = text.data();
    item.iImage = row.Image;
    item.stateMask = LVIS_STATEIMAGEMASK;
    item.state = INDEXTOSTATEIMAGEMASK(row.State + 1); // state image 0 means none
    ListView_InsertItem(Handle(), &item);
    for (std::size_t c = 1; c < row.Texts.size(); ++c) {
        std::wstring sub = Widen(row.Texts[c]);
        ListView_SetItemText(Handle(), index, static_cast<int>(c), sub.data());
    }
}

void TListView::InitWindow() {
    if (!HandleAllocated())
        return;
    ListView_SetExtendedListViewStyle(Handle(), LVS_EX_FULLROWSELECT);
    ListView_SetImageList(Handle(), FSmallImages ? FSmallImages->Handle() : nullptr, LVSIL_SMALL);
    ListView_SetImageList(Handle(), FStateImages ? FStateImages->Handle() : nullptr, LVSIL_STATE);
    ListView_SetBkColor(Handle(), ColorToRGB(FColor));
    ListView_SetTextBkColor(Handle(), ColorToRGB(FColor));
    while (ListView_DeleteColumn(Handle(), 0)) {
    }
    for (int i = 0; i < FColumns.Count(); ++i) {
        std::wstring caption = Widen(FColumns.Items(i)->Caption());
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.pszText = caption.data();
        column.cx = FColumns.Items(i)->Width();
        ListView_InsertColumn(Handle(), i, &column);
    }
    ListView_DeleteAllItems(Handle());
    for (int i = 0; i < Count(); ++i)
        InsertRow(i);
}

void TListView::SetColumnCaption(int index, const std::string& caption) {
    FColumns.Items(index)->SetCaption(caption);
    if (!HandleAllocated())
        return;
    std::wstring text = Widen(caption);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT;
    column.pszText = text.data();
    ListView_SetColumn(Handle(), index, &column);
}

int TListView::AddItem(const std::string& caption, const std::vector<std::string>& subItems,
                       int imageIndex, int stateIndex) {
    TRow row{{caption}, imageIndex, stateIndex};
    row.Texts.insert(row.Texts.end(), subItems.begin(), subItems.end());
    FRows.push_back(std::move(row));
    const int index = Count() - 1;
    if (HandleAllocated())
        InsertRow(index);
    return index;
}

void TListView::Clear() {
    FRows.clear();
    if (HandleAllocated())
        ListView_DeleteAllItems(Handle());
}

std::string TListView::ItemText(int row, int column) const {
    const auto& texts = FRows.at(static_cast<std::size_t>(row)).Texts;
    return static_cast<std::size_t>(column) < texts.size() ? texts[static_cast<std::size_t>(column)]
                                                           : std::string();
}

int TListView::ItemIndex() const {
    return HandleAllocated() ? ListView_GetNextItem(Handle(), -1, LVNI_SELECTED) : -1;
}

void TListView::SetItemIndex(int v) {
    if (!HandleAllocated())
        return;
    ListView_SetItemState(Handle(), -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    if (v >= 0)
        ListView_SetItemState(Handle(), v, LVIS_SELECTED | LVIS_FOCUSED,
                              LVIS_SELECTED | LVIS_FOCUSED);
}

void TListView::BeginUpdate() {
    if (HandleAllocated())
        SendMessageW(Handle(), WM_SETREDRAW, FALSE, 0);
}

void TListView::EndUpdate() {
    if (HandleAllocated()) {
        SendMessageW(Handle(), WM_SETREDRAW, TRUE, 0);
        InvalidateRect(Handle(), nullptr, TRUE);
    }
}

// ---- TRichEdit

TClassInfo& TRichEdit::StaticClass() {
    static TClassInfo info =
        DefineClass<TRichEdit>("TRichEdit", TMemo::StaticClass(), [](TClassBuilder<TRichEdit>& b) {
            b.Property("ReadOnly", &TRichEdit::ReadOnly, &TRichEdit::SetReadOnly, true);
        });
    return info;
}

TRichEdit::TRichEdit(TComponent* owner) : TMemo(owner) {
    SetReadOnly(true);
}

const wchar_t* TRichEdit::WindowClass() const {
    // The newer library where there is one (Msftedit), else Riched20; both stay loaded.
    static const wchar_t* const name = [] {
        if (LoadLibraryW(L"msftedit.dll"))
            return MSFTEDIT_CLASS;
        LoadLibraryW(L"riched20.dll");
        return RICHEDIT_CLASSW;
    }();
    return name;
}

void TRichEdit::InitWindow() {
    SendMessageW(Handle(), EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(ColorToRGB(Color())));
    TMemo::InitWindow();
}

void TRichEdit::ShowText(const std::string& text) {
    // RTF goes in as the bytes it is (its own escapes carry what is not ASCII); plain text as
    // UTF-16.
    const bool rtf = text.compare(0, 5, "{\\rtf") == 0;
    SETTEXTEX how{ST_DEFAULT, rtf ? CP_ACP : 1200u};
    if (rtf) {
        SendMessageW(Handle(), EM_SETTEXTEX, reinterpret_cast<WPARAM>(&how),
                     reinterpret_cast<LPARAM>(text.c_str()));
    } else {
        const std::wstring wide = Widen(text);
        SendMessageW(Handle(), EM_SETTEXTEX, reinterpret_cast<WPARAM>(&how),
                     reinterpret_cast<LPARAM>(wide.c_str()));
    }
}

void RegisterComControlClasses() {
    for (TClassInfo* info :
         {&TImageList::StaticClass(), &TProgressBar::StaticClass(), &TTabControl::StaticClass(),
          &TTreeView::StaticClass(), &TListView::StaticClass(), &TRichEdit::StaticClass()})
        RegisterClassInfo(*info);
}

} // namespace forms

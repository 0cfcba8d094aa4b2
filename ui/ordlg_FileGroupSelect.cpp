#include "ui/ordlg_FileGroupSelect.h"

#include "common/routines_API.h"
#include "common/routines_FileSystem.h"
#include "common/routines_Strings.h"
#include "engine/cmp_TInstall.h"
#include "translate/cmp_TTranslator.h"
#include "ui/cmp_TOpenFolderDialog.h"
#include "ui/routines_Selection.h"

#include <cctype>

namespace bw {

using namespace rtl;

namespace {

int Scaled(int pixels) {
    return MulDiv(pixels, forms::ScreenDpi(), 96);
}

// The user's thousands separator.
std::string ThousandsSeparator() {
    wchar_t separator[8] = {};
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, separator, 8) <= 0)
        return ",";
    return Narrow(separator);
}

// The bytes free to this user on drive number Drive (A = 1); -1 when Windows cannot tell.
long long DriveFree(int drive) {
    const wchar_t root[] = {static_cast<wchar_t>(L'A' + drive - 1), L':', L'\\', 0};
    ULARGE_INTEGER available{}, total{}, free{};
    if (!GetDiskFreeSpaceExW(root, &available, &total, &free))
        return -1;
    return static_cast<long long>(available.QuadPart);
}

template <class C> C* Find(TComponent& owner, const char* name) {
    return dynamic_cast<C*>(owner.FindComponent(name));
}

// The rows of Tree from its top row down to its bottom edge, each with its node: the tree is
// asked only for the rows it shows, however many groups there are.
std::vector<std::pair<TNodeRow, forms::TTreeNode*>> ShownRows(const forms::TTreeView& tree,
                                                              int clientHeight) {
    std::vector<std::pair<TNodeRow, forms::TTreeNode*>> rows;
    if (!tree.HandleAllocated())
        return rows;
    for (HTREEITEM item = TreeView_GetFirstVisible(tree.Handle()); item;
         item = TreeView_GetNextVisible(tree.Handle(), item)) {
        RECT r{};
        if (!TreeView_GetItemRect(tree.Handle(), item, &r, FALSE))
            break;
        rows.push_back({{true, static_cast<int>(r.top), static_cast<int>(r.bottom - r.top)},
                        tree.NodeOf(item)});
        if (r.top >= clientHeight)
            break;
    }
    return rows;
}

int TreeClientHeight(const forms::TTreeView& tree) {
    RECT client{};
    if (tree.HandleAllocated())
        GetClientRect(tree.Handle(), &client);
    return client.bottom;
}

} // namespace

TClassInfo& TIncludeCheckBox::StaticClass() {
    static TClassInfo info = DefineClass<TIncludeCheckBox>(
        "TIncludeCheckBox", forms::TCheckBox::StaticClass(), [](auto&) {});
    return info;
}

TClassInfo& TSizeLabel::StaticClass() {
    static TClassInfo info = DefineClass<TSizeLabel>(
        "TSizeLabel", forms::TLabel::StaticClass(), [](TClassBuilder<TSizeLabel>& b) {
            b.Property("FileContainer", &TSizeLabel::FileContainer, &TSizeLabel::SetFileContainer);
        });
    return info;
}

TSizeLabel::TSizeLabel(TComponent* owner) : forms::TLabel(owner) {
    SetAlignment(forms::TAlignment::taRightJustify);
}

std::vector<TFGSFList::TRow> TFGSFList::Rows() const {
    const forms::TTreeView& tree = *FPage.GroupTree();
    const auto shown = ShownRows(tree, TreeClientHeight(tree));
    std::vector<TNodeRow> nodeRows;
    for (const auto& [row, node] : shown)
        nodeRows.push_back(row);
    std::vector<TRow> rows;
    for (const TColumnRow& row : ColumnRows(nodeRows, TreeClientHeight(tree)))
        if (forms::TTreeNode* node = shown[static_cast<std::size_t>(row.Node)].second)
            rows.push_back({row.Top, row.Height, static_cast<TFileContainer*>(node->Data())});
    return rows;
}

void TIncludeList::Refresh() {
    forms::TControl* divider = Find<forms::TControl>(FPage, "pnIncludeRightDivider");
    const int width = FPanel.ClientWidth() - (divider ? divider->Width() : 0) - Scaled(3);
    std::size_t used = 0;
    for (const TRow& row : Rows()) {
        if (used == FBoxes.size()) {
            auto* box = new TIncludeCheckBox(&FPage);
            box->SetParent(&FPanel);
            box->OnClick = [this, box](TComponent*) { FPage.IncludeClick(*box); };
            FBoxes.push_back(box);
        }
        TIncludeCheckBox& box = *FBoxes[used++];
        box.SetCaption("");
        box.SetBounds(Scaled(3), row.Top, width, row.Height);
        box.FileContainer = row.Container;
        box.Updating = true;
        box.SetChecked(row.Container->IsSelected());
        box.Updating = false;
        box.SetEnabled(row.Container->AllowChoice());
        box.SetVisible(true);
    }
    for (std::size_t i = used; i < FBoxes.size(); ++i)
        FBoxes[i]->SetVisible(false);
}

void TSizeList::Refresh() {
    forms::TControl* divider = Find<forms::TControl>(FPage, "pnlSizeRightDivider");
    const int left = Scaled(1) + (divider ? divider->Width() : 0);
    const int width = FPanel.ClientWidth() - left - Scaled(3);
    std::size_t used = 0;
    for (const TRow& row : Rows()) {
        if (used == FLabels.size()) {
            auto* label = new TSizeLabel(&FPage);
            label->SetParent(&FPanel);
            FLabels.push_back(label);
        }
        TSizeLabel& label = *FLabels[used++];
        label.SetBounds(left, row.Top, width, row.Height);
        label.SetFileContainer(row.Container);
        label.SetCaption(TFileGroupSelectForm::BytesText(row.Container->GetTotalSize(false)));
        label.SetVisible(true);
    }
    for (std::size_t i = used; i < FLabels.size(); ++i)
        FLabels[i]->SetVisible(false);
}

TClassInfo& TFileGroupSelectForm::StaticClass() {
    static TClassInfo info = DefineClass<TFileGroupSelectForm>(
        "TFileGroupSelectForm", TBaseInstallForm::StaticClass(), [](auto&) {});
    return info;
}

TFileGroupSelectForm::TFileGroupSelectForm(TComponent* owner) : TBaseInstallForm(owner) {
    ReadLayout();
    SetDM(FindDialogManager(TManagerType::dmBeforeInstall));
    SetOrder(50);
    FContainer = InstallProgram().Engine;
    FGroupTree = Find<forms::TTreeView>(*this, "GroupTree");
    FDriveList = Find<forms::TListView>(*this, "DriveList");
    FDirectoryLabel = Find<forms::TEdit>(*this, "DirectoryLabel");
    FBrowseBtn = Find<forms::TButton>(*this, "BrowseBtn");
    FDescriptionMemo = Find<forms::TMemo>(*this, "DescriptionMemo");
    auto* include = Find<forms::TPanel>(*this, "pnlInclude");
    auto* size = Find<forms::TPanel>(*this, "pnlSize");
    if (!FGroupTree || !FDriveList || !FDirectoryLabel || !FBrowseBtn || !FDescriptionMemo ||
        !include || !size)
        throw IEFileGroupSelectForm("The layout of %s lacks one of its controls", ClassName());
    FIncludeList = std::make_unique<TIncludeList>(*this, *include);
    FSizeList = std::make_unique<TSizeList>(*this, *size);
    // The drive list's column captions are messages of the program's, translated as such each
    // time the page is shown: the language may be chosen after the page was made.
    for (int i = 1; i < FDriveList->Columns()->Count() && i < 3; ++i)
        FColumnCaptions.push_back(FDriveList->Columns()->Items(i)->Caption());

    FGroupTree->OnClick = [this](TComponent*) {
        if (FGroupTree->Selected())
            ShowSelection();
    };
    FGroupTree->OnChange = [this](TComponent*) {
        RefreshColumns();
        ShowSelection();
    };
    FGroupTree->OnExpanded = FGroupTree->OnCollapsed = [this](TComponent*, forms::TTreeNode*) {
        RefreshColumns();
        AdjustSpacers();
    };
    FGroupTree->OnScroll = [this](TComponent*) { RefreshColumns(); };
    FGroupTree->OnKeyDown = [this](TComponent*, WORD key) {
        if (key == VK_PRIOR || key == VK_NEXT || (key >= VK_LEFT && key <= VK_DOWN))
            RefreshColumns();
        if (FGroupTree->Selected())
            ShowSelection();
    };
    FDirectoryLabel->OnChange = [this](TComponent*) { DirectoryChange(); };
    FBrowseBtn->OnClick = [this](TComponent*) { Browse(); };
}

TFileGroupSelectForm::~TFileGroupSelectForm() = default;

bool TFileGroupSelectForm::SkipPage() {
    if (!FContainer)
        return true;
    const TInstallType type = FContainer->CurrentInstallType();
    return type != TInstallType::itAlways && type != TInstallType::itCustom;
}

void TFileGroupSelectForm::UpdatePage() {
    TBaseInstallForm::UpdatePage();
    for (std::size_t i = 0; i < FColumnCaptions.size(); ++i) {
        const int column = static_cast<int>(i) + 1;
        const std::string caption = TranslateMessage(FColumnCaptions[i]);
        if (FDriveList->Columns()->Items(column)->Caption() != caption)
            FDriveList->SetColumnCaption(column, caption);
    }
    FillGroupTree();
    FIncludeList->Refresh();
    FSizeList->Refresh();
    FillDriveList();
    if (FGroupTree->Selected())
        ShowSelection();
    if (ProceedBtn() && ProceedBtn()->HandleAllocated() && HandleAllocated() &&
        IsWindowVisible(Handle()))
        ProceedBtn()->SetFocus();
}

TFileContainer* TFileGroupSelectForm::CheckedContainer(const std::string& control) const {
    if (!FContainer)
        throw IEFileGroupSelectForm(
            "Cannot show the install file groups dialog for blank container property");
    auto* container = dynamic_cast<TFileContainer*>(FContainer);
    if (!container)
        throw IEFileGroupSelectForm("Container is not a TFileContainer for %s", control);
    return container;
}

TFileContainer* TFileGroupSelectForm::SelectedContainer() const {
    forms::TTreeNode* node = FGroupTree->Selected();
    return node ? static_cast<TFileContainer*>(node->Data()) : nullptr;
}

void TFileGroupSelectForm::FillGroupTree() {
    TFileContainer* root = CheckedContainer(FGroupTree->Name());
    FGroupTree->BeginUpdate();
    FGroupTree->Clear();
    std::function<void(forms::TTreeNode*, TFileContainer*)> add = [&](forms::TTreeNode* parent,
                                                                      TFileContainer* container) {
        forms::TTreeNode* node =
            FGroupTree->Add(parent, TranslateMessage(container->GroupName()), container);
        for (int i = 0; i < container->FileContainerCount(); ++i)
            add(node, container->FileContainers(i));
    };
    add(nullptr, root);
    forms::TTreeNode* top = FGroupTree->Root(0);
    FGroupTree->SetSelected(top);
    top->Expand(false);
    FGroupTree->EndUpdate();
    AdjustSpacers();
    FGroupTree->SetSelected(top);
}

void TFileGroupSelectForm::AdjustSpacers() {
    // The tree shows its horizontal scroll bar; the columns leave its height free beside it.
    if (FGroupTree->HandleAllocated())
        ShowScrollBar(FGroupTree->Handle(), SB_HORZ, TRUE);
    for (const char* name : {"pnlIncludeSpacer", "pnlSizeSpacer"})
        if (auto* spacer = Find<forms::TControl>(*this, name)) {
            spacer->SetHeight(GetSystemMetrics(SM_CYHSCROLL));
            spacer->SetVisible(true);
        }
}

void TFileGroupSelectForm::RefreshColumns() {
    FIncludeList->Refresh();
    FSizeList->Refresh();
}

std::string TFileGroupSelectForm::BytesText(long long bytes) {
    return FormatThousands(bytes, ThousandsSeparator()) + " " + TranslateMessage("Bytes");
}

void TFileGroupSelectForm::ShowSelection() {
    TFileContainer* container = SelectedContainer();
    if (!container)
        return;
    FUpdating = true;
    FDirectoryLabel->SetText(container->GetDestPath());
    FBrowseBtn->SetEnabled(container->AllowChangeDir());
    const bool described = container->Description()->Count() > 0;
    for (const char* name : {"pnlDescriptionMemo", "DescriptionMemo", "GroupDescLabel"})
        if (auto* control = Find<forms::TControl>(*this, name))
            control->SetVisible(described);
    if (described) {
        if (translation::TTranslator* translator = translation::TTranslator::Program()) {
            std::string text;
            for (const std::string& line :
                 translator->TranslateMemo(TBrkwLanguage::blEnglish, *container->Description()))
                text += line + "\r\n";
            FDescriptionMemo->Lines()->SetText(text);
        } else {
            FDescriptionMemo->Lines()->Assign(*container->Description());
        }
    }
    // Painted now, without letting other messages run: a click on Next waiting in the queue
    // would otherwise move the chain on while this page is still being shown.
    if (HandleAllocated())
        UpdateWindow(Handle());
    FGroupTree->Repaint();
    FUpdating = false;
}

void TFileGroupSelectForm::DirectoryChange() {
    TFileContainer* container = SelectedContainer();
    if (FUpdating || !container)
        return;
    // What the user typed is the group's absolute destination from now on.
    container->SetDestDirType(nullptr);
    container->SetDestDir(FDirectoryLabel->Text());
    FillDriveList();
}

void TFileGroupSelectForm::Browse() {
    TFileContainer* container = SelectedContainer();
    if (!container)
        return;
    TOpenFolderDialog browser;
    const std::string dir = container->GetDestPath();
    // The browser selects only what exists: the destination is made for it, and what was made
    // is taken away again afterwards, as far as it stayed empty.
    std::vector<std::string> made;
    if (!Trim(dir).empty())
        for (std::string d = ExcludeTrailingBackslash(dir); !d.empty() && !DirectoryExists(d);
             d = ExcludeTrailingBackslash(ExtractFilePath(d)))
            made.push_back(d);
    if (!made.empty())
        ForceDirectories(dir);
    browser.Path = dir;
    const bool chosen = browser.Execute();
    if (chosen) {
        container->SetDestDirType(nullptr);
        container->SetDestDir(ExcludeTrailingBackslash(browser.Path));
    }
    for (const std::string& d : made)
        RemoveDirectoryW(Widen(d).c_str());
    ShowSelection();
    FillDriveList();
}

void TFileGroupSelectForm::IncludeClick(TIncludeCheckBox& box) {
    if (box.Updating || !box.FileContainer)
        return;
    box.FileContainer->SetInclude(box.Checked());
    FSizeList->Refresh();
    ShowSelection();
    FillDriveList();
}

void TFileGroupSelectForm::FillDriveList() {
    TFileContainer* root = CheckedContainer(FDriveList->Name());
    TDriveTable table(DriveFree);
    std::function<void(TFileContainer*)> walk = [&](TFileContainer* container) {
        std::string dir = container->GetDestPath();
        for (char& c : dir)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const bool takesPart = container->IsSelected();
        if (!dir.empty() && dir[0] != '\\')
            table.Add(dir, takesPart ? container->GetFilesSize(false) : 0);
        if (!takesPart)
            return;
        for (int i = 0; i < container->FileContainerCount(); ++i)
            walk(container->FileContainers(i));
    };
    walk(root);
    FDriveList->BeginUpdate();
    FDriveList->Clear();
    for (const TDriveSpace& drive : table.Drives())
        FDriveList->AddItem(std::string(1, drive.Letter),
                            {BytesText(drive.Required), BytesText(drive.Free)}, 0,
                            drive.Short() ? 1 : -1);
    FDriveList->EndUpdate();
    if (auto* panel = Find<forms::TControl>(*this, "pnlDriveSpace"))
        panel->SetHeight(Scaled(DrivePanelHeight(FDriveList->Count())));
}

} // namespace bw

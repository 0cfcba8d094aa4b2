#include "ui/dlgcmp_TBaseContainer.h"

#include "common/routines_API.h"

namespace bw {

using namespace rtl;

int ScaleToScreen(int pixels) {
    return MulDiv(pixels, forms::ScreenDpi(), 96);
}

TClassInfo& TBaseFormContainer::StaticClass() {
    static TClassInfo info = DefineClass<TBaseFormContainer>(
        "TBaseFormContainer", forms::TForm::StaticClass(), [](auto&) {});
    return info;
}

TBaseFormContainer::TBaseFormContainer(TComponent* owner) : TForm(owner) {
    FSizing = true;
    SetBounds(0, 0, ScaleToScreen(478), ScaleToScreen(395));
    FSizing = false;
    FNavigator.Count = [this] { return PageCount(); };
    FNavigator.SkipPage = [this](int i) { return Pages(i) && Pages(i)->SkipPage(); };
    FNavigator.HasPage = [this](int i) { return Pages(i) != nullptr; };
    FNavigator.ShowPage = [this](int i) { ShowPageAt(i); };
}

DWORD TBaseFormContainer::WindowStyle() const {
    // A dialog frame without border icons: the pages' buttons are the way out.
    return WS_POPUP | WS_CAPTION | WS_CLIPCHILDREN;
}

RECT TBaseFormContainer::DisplayRect() const {
    RECT r{0, 0, Width(), Height()};
    if (HandleAllocated()) {
        GetClientRect(Handle(), &r);
    } else {
        RECT frame{0, 0, 0, 0};
        AdjustWindowRectEx(&frame, WindowStyle(), FALSE, WS_EX_CONTROLPARENT);
        r.right -= frame.right - frame.left;
        r.bottom -= frame.bottom - frame.top;
    }
    return r;
}

void TBaseFormContainer::PlaceOnScreen(TBrackwenDialogPosition position, int leftOffset,
                                       int topOffset) {
    const TScreenPoint at = bw::PlaceOnScreen(
        position, leftOffset, topOffset, Width(), Height(), GetSystemMetrics(SM_CXSCREEN),
        GetSystemMetrics(SM_CYSCREEN), GetSystemMetrics(SM_CYCAPTION));
    SetBounds(at.Left, at.Top, Width(), Height());
}

int TBaseFormContainer::BuildPages() {
    TDialogManager* current = DialogProgram().CurrentDialogManager;
    if (!current)
        throw IException("The current dialog manager is not defined");
    CreateHandle();
    FPages.clear();
    for (int i = 0; i < BIFListCount(); ++i) {
        const TBIFEntry& entry = BIFListItems(i);
        TCustomBaseInstallDlg* dialog = entry.Dialog;
        if (dialog && (dialog->DialogManager() != current || !dialog->ShouldShow()))
            continue;
        if (!entry.FormClass->Create)
            throw IException("The form class %s cannot be created", entry.FormClass->Name);
        TComponent* made = entry.FormClass->Create(this);
        auto* page = dynamic_cast<TBaseInstallForm*>(made);
        if (!page) {
            delete made;
            throw IException("%s is not a wizard page", entry.FormClass->Name);
        }
        if (!dialog && page->DM() != current) {
            delete page;
            continue;
        }
        page->SetDC(dialog);
        if (dialog) {
            page->SetOrder(dialog->Order());
            dialog->SetForm(page);
            dialog->AssignDialogProperties();
        }
        const RECT r = DisplayRect();
        page->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
        page->ApplyLanguage();
        page->CreateHandle();
        FPages.push_back(page);
    }
    ExchangeSort(FPages, [](const TBaseInstallForm* page) { return page->Order(); });
    return PageCount();
}

void TBaseFormContainer::ShowPageAt(int index) {
    TBaseInstallForm* page = Pages(index);
    // Only the page shown is visible, so that Tab moves among its controls alone.
    for (TBaseInstallForm* other : FPages)
        if (other != page && other->Visible())
            other->SetVisible(false);
    SetCaption(page->Caption());
    page->SetVisible(true);
    page->ShowPage();
}

forms::TModalResult TBaseFormContainer::ShowChain() {
    bool anyShown = false;
    for (int i = 0; i < PageCount(); ++i)
        anyShown = anyShown || !FNavigator.SkipPage(i);
    if (!anyShown) {
        FFinished = true;
        return forms::TModalResult::mrOk;
    }
    // The form is up before its first page, so that the page can take the focus.
    Show();
    FNavigator.ShowFirst();
    return ShowModal();
}

void TBaseFormContainer::NextPage() {
    if (FNavigator.NextPage()) {
        FFinished = true;
        SetModalResult(forms::TModalResult::mrOk);
    }
}

void TBaseFormContainer::PreviousPage() {
    FNavigator.PreviousPage();
}

void TBaseFormContainer::SetBounds(int left, int top, int width, int height) {
    TForm::SetBounds(left, top, width, height);
    if (!FSizing)
        LayPages();
}

void TBaseFormContainer::LayPages() {
    const RECT r = DisplayRect();
    for (TBaseInstallForm* page : FPages)
        if (page->HandleAllocated())
            MoveWindow(page->Handle(), r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

void TBaseFormContainer::PressButton(const char* const names[], std::size_t count) {
    const int index = TabIndex();
    if (index < 0 || index >= PageCount() || !Pages(index))
        return;
    for (std::size_t i = 0; i < count; ++i)
        if (auto* button = dynamic_cast<forms::TButton*>(Pages(index)->FindComponent(names[i])))
            if (button->Visible() && button->Enabled()) {
                button->Click();
                return;
            }
}

LRESULT TBaseFormContainer::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CLOSE:
        if (FFinished || ModalResult() == forms::TModalResult::mrAbort)
            break;
        return 0;
    case WM_SIZE:
        if (!FSizing)
            LayPages();
        break;
    case WM_COMMAND: {
        // The dialog keys of the modal loop: Esc is Cancel; Enter clicks the push button that
        // has the focus, or else the page's forward button.
        static const char* const cancel[] = {"CancelBtn"};
        static const char* const forward[] = {"ProceedBtn", "FinishBtn"};
        const auto button = reinterpret_cast<HWND>(lParam);
        if (LOWORD(wParam) == IDCANCEL && !button) {
            PressButton(cancel, 1);
        } else if (button && IsChild(Handle(), button) &&
                   (SendMessageW(button, WM_GETDLGCODE, 0, 0) &
                    (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
            SendMessageW(button, BM_CLICK, 0, 0);
        } else if (LOWORD(wParam) == IDOK || button) {
            PressButton(forward, 2);
        }
        return 0;
    }
    default:
        break;
    }
    return TForm::WndProc(message, wParam, lParam);
}

} // namespace bw

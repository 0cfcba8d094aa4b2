#include "ui/forms/Forms.h"

#include "common/routines_API.h"
#include "rtl/ProjectReader.h"
#include "ui/forms/ComCtrls.h"
#include "ui/forms/CustomControls.h"
#include "ui/forms/ExtCtrls.h"
#include "ui/forms/Grids.h"

#include <algorithm>
#include <commctrl.h>
#include <objbase.h>

namespace forms {

using namespace rtl;
using bw::Narrow;
using bw::Widen;

TApplication* Application = nullptr;

namespace {

const wchar_t kFormClass[] = L"BwForm";

// The form's window class; its procedure is the form's WndProc, by subclassing.
void RegisterFormWindowClass() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    if (GetClassInfoExW(GetModuleHandleW(nullptr), kFormClass, &wc))
        return;
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
    wc.lpszClassName = kFormClass;
    RegisterClassExW(&wc);
}

// The first window below Window, in z-order (topmost first) and depth first, that Match
// accepts; hidden windows and what they hold are passed over.
template <class F> HWND FindVisibleWindow(HWND window, F match) {
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!(GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE))
            continue;
        if (match(child))
            return child;
        if (HWND found = FindVisibleWindow(child, match))
            return found;
    }
    return nullptr;
}

} // namespace

TControl* ControlOf(HWND window);

int ScreenDpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

// ---- TForm

const TEnumInfo& EnumInfo(TPosition) {
    static const TEnumInfo info{"TPosition", {"poDesigned", "poScreenCenter"}};
    return info;
}

const TEnumInfo& EnumInfo(TWindowState) {
    static const TEnumInfo info{"TWindowState", {"wsNormal", "wsMinimized", "wsMaximized"}};
    return info;
}

const TEnumInfo& EnumInfo(TFormBorderStyle) {
    static const TEnumInfo info{"TFormBorderStyle",
                                {"bsNone", "bsSingle", "bsSizeable", "bsDialog"}};
    return info;
}

const TEnumInfo& EnumInfo(TBorderIcon) {
    static const TEnumInfo info{"TBorderIcon", {"biSystemMenu", "biMinimize", "biMaximize"}};
    return info;
}

TClassInfo& TForm::StaticClass() {
    static TClassInfo info =
        DefineClass<TForm>("TForm", TWinControl::StaticClass(), [](TClassBuilder<TForm>& b) {
            PublishSize(b, 640, 480);
            b.Property("Caption", &TForm::Caption, &TForm::SetCaption, "");
            b.Property("Position", &TForm::Position, &TForm::SetPosition, TPosition::poDesigned);
            b.Property("WindowState", &TForm::WindowState, &TForm::SetWindowState,
                       TWindowState::wsNormal);
            b.Property("BorderStyle", &TForm::BorderStyle, &TForm::SetBorderStyle,
                       TFormBorderStyle::bsSizeable);
            b.Property("BorderIcons", &TForm::BorderIcons, &TForm::SetBorderIcons,
                       TBorderIcons{TBorderIcon::biSystemMenu, TBorderIcon::biMinimize,
                                    TBorderIcon::biMaximize});
            b.Property("ClientWidth", &TForm::ClientWidth, &TForm::SetClientWidth);
            b.Property("ClientHeight", &TForm::ClientHeight, &TForm::SetClientHeight);
            b.Property("PixelsPerInch", &TForm::PixelsPerInch, &TForm::SetPixelsPerInch, 96);
            b.Property("Color", &TForm::Color, &TForm::SetColor, clBtnFace);
        });
    return info;
}

TForm::TForm(TComponent* owner) : TWinControl(owner) {
    SetBounds(0, 0, 640, 480);
}

TForm::~TForm() {
    DestroyHandle();
}

void TForm::InsertChild(TComponent* child) {
    if (dynamic_cast<TForm*>(child))
        TComponent::InsertChild(child);
    else
        TWinControl::InsertChild(child);
}

const wchar_t* TForm::WindowClass() const {
    return kFormClass;
}

DWORD TForm::WindowStyle() const {
    if (IsChildForm())
        return WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    DWORD style = WS_CLIPCHILDREN;
    switch (FBorderStyle) {
    case TFormBorderStyle::bsNone:
        style |= WS_POPUP;
        break;
    case TFormBorderStyle::bsSingle:
        style |= WS_CAPTION | WS_BORDER;
        break;
    case TFormBorderStyle::bsSizeable:
        style |= WS_CAPTION | WS_THICKFRAME;
        break;
    case TFormBorderStyle::bsDialog:
        style |= WS_CAPTION | DS_MODALFRAME;
        break;
    }
    if (FBorderStyle != TFormBorderStyle::bsNone &&
        FBorderIcons.Contains(TBorderIcon::biSystemMenu)) {
        style |= WS_SYSMENU;
        if (FBorderStyle != TFormBorderStyle::bsDialog) {
            if (FBorderIcons.Contains(TBorderIcon::biMinimize))
                style |= WS_MINIMIZEBOX;
            if (FBorderIcons.Contains(TBorderIcon::biMaximize))
                style |= WS_MAXIMIZEBOX;
        }
    }
    return style;
}

DWORD TForm::WindowExStyle() const {
    if (IsChildForm())
        return WS_EX_CONTROLPARENT;
    return WS_EX_CONTROLPARENT |
           (FBorderStyle == TFormBorderStyle::bsDialog ? WS_EX_DLGMODALFRAME : WS_EX_APPWINDOW);
}

namespace {

// The frame's share of a form's width and height.
SIZE FrameSize(DWORD style, DWORD exStyle) {
    RECT r{0, 0, 100, 100};
    AdjustWindowRectEx(&r, style, FALSE, exStyle);
    return {r.right - r.left - 100, r.bottom - r.top - 100};
}

} // namespace

int TForm::ClientWidth() const {
    return Width() - FrameSize(WindowStyle(), WindowExStyle()).cx;
}

void TForm::SetClientWidth(int v) {
    SetWidth(v + FrameSize(WindowStyle(), WindowExStyle()).cx);
}

int TForm::ClientHeight() const {
    return Height() - FrameSize(WindowStyle(), WindowExStyle()).cy;
}

void TForm::SetClientHeight(int v) {
    SetHeight(v + FrameSize(WindowStyle(), WindowExStyle()).cy);
}

RECT TForm::AlignRect() const {
    return {0, 0, std::max(0, ClientWidth()), std::max(0, ClientHeight())};
}

void TForm::ChangeScale(int m, int d) {
    if (IsChildForm()) {
        TWinControl::ChangeScale(m, d);
        return;
    }
    // A window keeps its place on the screen; its inside grows, its frame is the system's.
    ScaleFont(m, d);
    const int w = ClientWidth(), h = ClientHeight();
    for (int i = 0; i < ControlCount(); ++i)
        Controls(i)->ChangeScale(m, d);
    SetClientWidth(MulDiv(w, m, d));
    SetClientHeight(MulDiv(h, m, d));
    AlignControls();
}

void TForm::SetWindowState(TWindowState v) {
    FWindowState = v;
    if (HandleAllocated() && Visible() && !IsChildForm())
        ShowWindow(Handle(), v == TWindowState::wsMaximized   ? SW_MAXIMIZE
                             : v == TWindowState::wsMinimized ? SW_MINIMIZE
                                                              : SW_RESTORE);
}

void TForm::CreateHandle() {
    if (HandleAllocated())
        return;
    if (Parent() && !Parent()->HandleAllocated())
        return;
    RegisterFormWindowClass();
    int left = Left(), top = Top();
    if (FPosition == TPosition::poScreenCenter && !IsChildForm()) {
        RECT work{};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        left = work.left + (work.right - work.left - Width()) / 2;
        top = work.top + (work.bottom - work.top - Height()) / 2;
    }
    // A form starts hidden: Show makes it visible once its controls are there.
    HWND parent = Parent() ? Parent()->Handle() : ParentWindow();
    HWND h = CreateWindowExW(WindowExStyle(), kFormClass, Widen(Caption()).c_str(), WindowStyle(),
                             left, top, Width(), Height(), parent, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
    if (!h)
        throw Exception(Format("Cannot create the window of %s %s (error %d)", ClassName(), Name(),
                               static_cast<int>(GetLastError())));
    SetHandle(h);
    AlignControls();
    for (int i = 0; i < ControlCount(); ++i)
        Controls(i)->CreateHandle();
    if (parent && Visible())
        ShowWindow(h, SW_SHOW);
}

void TForm::Show() {
    CreateHandle();
    const bool wasVisible = HandleAllocated() && IsWindowVisible(Handle());
    SetVisible(true);
    if (HandleAllocated())
        ShowWindow(Handle(), SW_SHOW);
    SetWindowState(FWindowState);
    if (!IsChildForm())
        SetForegroundWindow(Handle());
    if (!wasVisible && OnShow)
        OnShow(this);
}

void TForm::Close() {
    bool canClose = true;
    if (OnCloseQuery)
        OnCloseQuery(this, canClose);
    if (!canClose)
        return;
    if (FModal)
        FModalResult = TModalResult::mrCancel;
    else if (Application && Application->MainForm() == this)
        Application->Terminate();
    else
        Hide();
}

TModalResult TForm::ShowModal() {
    FModal = true;
    FModalResult = TModalResult::mrNone;
    // The other forms wait while this one is up.
    std::vector<HWND> disabled;
    if (Application)
        for (int i = 0; i < Application->ComponentCount(); ++i)
            if (auto* form = dynamic_cast<TForm*>(Application->Components(i)))
                if (form != this && form->HandleAllocated() && !form->IsChildForm() &&
                    IsWindowEnabled(form->Handle())) {
                    EnableWindow(form->Handle(), FALSE);
                    disabled.push_back(form->Handle());
                }
    Show();
    MSG msg;
    while (FModalResult == TModalResult::mrNone) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got <= 0) {
            PostQuitMessage(static_cast<int>(msg.wParam)); // the outer loop must still see it
            FModalResult = TModalResult::mrCancel;
            break;
        }
        if (!IsDialogMessageW(Handle(), &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    for (HWND h : disabled)
        EnableWindow(h, TRUE);
    Hide();
    FModal = false;
    return FModalResult;
}

TButton* TForm::KeyButton(bool cancel) const {
    if (!HandleAllocated())
        return nullptr;
    HWND found = FindVisibleWindow(Handle(), [cancel](HWND window) {
        auto* button = dynamic_cast<TButton*>(ControlOf(window));
        return button && IsWindowEnabled(window) && (cancel ? button->Cancel() : button->Default());
    });
    return static_cast<TButton*>(ControlOf(found));
}

LRESULT TForm::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        // Enter and Esc, as the dialog manager reports them.
        if (!ControlOf(reinterpret_cast<HWND>(lParam)) && HIWORD(wParam) == 0 &&
            (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
            TButton* button = nullptr;
            if (LOWORD(wParam) == IDOK) {
                button = dynamic_cast<TButton*>(ControlOf(GetFocus()));
                if (!button || !IsChild(Handle(), button->Handle()))
                    button = KeyButton(false);
            } else {
                button = KeyButton(true);
            }
            if (button)
                button->Click();
            return 0;
        }
        break;
    case WM_ACTIVATE:
        // The focus comes back to where the user left it, else to the first control.
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND focus = GetFocus();
            FLastFocus = IsChild(Handle(), focus) ? focus : nullptr;
        } else {
            HWND focus = IsWindow(FLastFocus) && IsChild(Handle(), FLastFocus)
                             ? FLastFocus
                             : GetNextDlgTabItem(Handle(), nullptr, FALSE);
            if (focus && !IsChild(Handle(), GetFocus()))
                ::SetFocus(focus);
            if (OnActivate)
                OnActivate(this);
            return 0;
        }
        break;
    case WM_NEXTDLGCTL: {
        // The dialog manager moves the focus so, for the accelerator of a label.
        HWND to = reinterpret_cast<HWND>(wParam);
        if (!LOWORD(lParam))
            to = GetNextDlgTabItem(Handle(), GetFocus(), wParam != 0);
        if (to)
            ::SetFocus(to);
        return 0;
    }
    case WM_CLOSE:
        Close();
        return 0;
    case WM_ERASEBKGND: {
        RECT r;
        GetClientRect(Handle(), &r);
        FillRect(reinterpret_cast<HDC>(wParam), &r, Brush());
        return 1;
    }
    case WM_PAINT: {
        // Over the background: the controls without a window of their own.
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(Handle(), &ps);
        PaintGraphicControls(*this, dc);
        EndPaint(Handle(), &ps);
        return 0;
    }
    case WM_SIZE: {
        const TWindowState state = wParam == SIZE_MAXIMIZED   ? TWindowState::wsMaximized
                                   : wParam == SIZE_MINIMIZED ? TWindowState::wsMinimized
                                                              : TWindowState::wsNormal;
        FWindowState = state;
        // Sized by Windows (maximised, restored, dragged): the form takes the window's size and
        // its aligned controls follow.
        if (state != TWindowState::wsMinimized && !IsChildForm()) {
            RECT r{};
            GetWindowRect(Handle(), &r);
            SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
        }
        if (OnResize)
            OnResize(this);
        break;
    }
    default:
        break;
    }
    return TWinControl::WndProc(message, wParam, lParam);
}

// ---- Form texts

void ReadFormTexts(TForm& form, const std::vector<TFormText>& texts) {
    if (texts.empty())
        return;
    TObjectNode tree = ParseProject(texts[0].Text, texts[0].FileName);
    for (std::size_t i = 1; i < texts.size(); ++i)
        tree =
            InheritProject(tree, ParseProject(texts[i].Text, texts[i].FileName), texts[i].FileName);
    // The last text may be an ancestor's: it names a class the form derives from.
    const TClassInfo* named = &form.ClassInfo();
    while (named && !SameText(named->Name, tree.ClassName))
        named = named->Parent;
    if (!named)
        throw EProjectError(texts.back().FileName, tree.Pos,
                            Format("the form text is of a %s; this form is a %s", tree.ClassName,
                                   form.ClassName()));
    tree.ClassName = form.ClassName();
    // A second form of one class beside the first (two pages of one text in one chain) takes
    // the text's name with _1, _2, ... as the owner leaves free.
    if (TComponent* owner = form.Owner()) {
        const std::string name = tree.Name;
        for (int i = 1; owner->FindComponent(tree.Name) && owner->FindComponent(tree.Name) != &form;
             ++i)
            tree.Name = name + "_" + std::to_string(i);
    }
    TReadOptions options;
    options.FileName = texts.back().FileName;
    ReadProject(tree, form, options);
    const int dpi = ScreenDpi();
    if (dpi != form.PixelsPerInch()) {
        form.ChangeScale(dpi, form.PixelsPerInch());
        form.SetPixelsPerInch(dpi);
    }
}

std::vector<TFormText> FormResources(const TForm& form) {
    std::vector<TFormText> texts;
    for (const TClassInfo* c = &form.ClassInfo(); c && c != &TForm::StaticClass(); c = c->Parent) {
        HMODULE module = GetModuleHandleW(nullptr);
        HRSRC info =
            FindResourceW(module, Widen(c->Name).c_str(), MAKEINTRESOURCEW(10) /* RCDATA */);
        HGLOBAL data = info ? LoadResource(module, info) : nullptr;
        const char* bytes = static_cast<const char*>(data ? LockResource(data) : nullptr);
        if (bytes)
            texts.insert(texts.begin(), {c->Name + " (form text)",
                                         std::string(bytes, SizeofResource(module, info))});
    }
    return texts;
}

bool ReadFormResources(TForm& form) {
    const std::vector<TFormText> texts = FormResources(form);
    ReadFormTexts(form, texts);
    return !texts.empty();
}

// ---- TApplication

TClassInfo& TApplication::StaticClass() {
    static TClassInfo info =
        DefineClass<TApplication>("TApplication", TComponent::StaticClass(), [](auto&) {});
    return info;
}

TApplication::TApplication() : TComponent(nullptr) {
    Application = this;
}

TApplication::~TApplication() {
    // The forms go first, while the application they may refer to is still here.
    while (ComponentCount() > 0)
        delete Components(ComponentCount() - 1);
    if (FFont)
        DeleteObject(FFont);
    if (FComInitialized)
        CoUninitialize();
    Application = nullptr;
}

void TApplication::SetCursor(TCursor v) {
    FCursor = v;
    ::SetCursor(LoadCursorW(nullptr, v == TCursor::crHourGlass ? IDC_WAIT : IDC_ARROW));
}

void TApplication::Initialize() {
    INITCOMMONCONTROLSEX icc{sizeof icc,
                             ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES | ICC_TAB_CLASSES};
    InitCommonControlsEx(&icc);
    FComInitialized = SUCCEEDED(CoInitialize(nullptr));
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
        FFont = CreateFontIndirectW(&metrics.lfMessageFont);
}

void TApplication::Notification(TComponent* component, TOperation operation) {
    if (operation == TOperation::opRemove && component == FMainForm)
        FMainForm = nullptr;
    TComponent::Notification(component, operation);
}

void TApplication::Run() {
    if (FMainForm && !FTerminated && FShowMainForm)
        FMainForm->Show();
    if (OnStart && !FTerminated) {
        try {
            OnStart();
        } catch (const std::exception& e) {
            HandleException(this, e);
        }
    }
    MSG msg;
    while (!FTerminated) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got <= 0) {
            FTerminated = true;
            break;
        }
        HWND dialog = GetAncestor(msg.hwnd, GA_ROOT);
        if (!dialog || !IsDialogMessageW(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

void TApplication::ProcessMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            FTerminated = true;
            PostQuitMessage(static_cast<int>(msg.wParam)); // leave it for the loop that owns it
            return;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

void TApplication::Terminate() {
    if (FTerminated)
        return;
    FTerminated = true;
    PostQuitMessage(0);
}

void TApplication::HandleException(TComponent* sender, const std::exception& e) {
    if (dynamic_cast<const EAbort*>(&e))
        return;
    if (OnException)
        OnException(sender, e);
    else
        ShowException(e);
}

void TApplication::ShowException(const std::exception& e) {
    MessageBox(e.what(), FTitle, MB_OK | MB_ICONERROR);
}

int TApplication::MessageBox(const std::string& text, const std::string& caption, UINT flags) {
    int answer = 0;
    if (OnMessageBox && OnMessageBox(text, caption, flags, answer))
        return answer;
    HWND owner = GetActiveWindow();
    if (!owner && FMainForm && FMainForm->HandleAllocated() && IsWindowVisible(FMainForm->Handle()))
        owner = FMainForm->Handle();
    return ::MessageBoxW(owner, Widen(text).c_str(), Widen(caption).c_str(), flags);
}

std::string TApplication::ExeName() const {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n < path.size()) {
            path.resize(n);
            return Narrow(path);
        }
        path.resize(path.size() * 2);
    }
}

bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
    const HWND owner = GetActiveWindow();
    TForm form(nullptr);
    form.SetBorderStyle(TFormBorderStyle::bsDialog);
    form.SetBorderIcons({});
    form.SetPosition(TPosition::poScreenCenter);
    form.SetCaption(caption);
    form.SetClientWidth(320);
    form.SetClientHeight(96);
    auto* label = new TLabel(&form);
    label->SetParent(&form);
    label->SetBounds(8, 8, 304, 16);
    label->SetCaption(prompt);
    auto* edit = new TEdit(&form);
    edit->SetParent(&form);
    edit->SetBounds(8, 28, 304, 23);
    edit->SetText(value);
    auto* ok = new TButton(&form);
    ok->SetParent(&form);
    ok->SetBounds(156, 62, 75, 25);
    ok->SetCaption("OK");
    ok->SetDefault(true);
    ok->SetModalResult(TModalResult::mrOk);
    auto* cancel = new TButton(&form);
    cancel->SetParent(&form);
    cancel->SetBounds(237, 62, 75, 25);
    cancel->SetCaption("Cancel");
    cancel->SetCancel(true);
    cancel->SetModalResult(TModalResult::mrCancel);
    form.ChangeScale(ScreenDpi(), 96);
    form.CreateHandle();
    // Owned by the window it asks for, which waits meanwhile.
    if (owner) {
        SetWindowLongPtrW(form.Handle(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
        EnableWindow(owner, FALSE);
    }
    form.OnShow = [edit](rtl::TComponent*) { edit->SetFocus(); };
    const TModalResult result = form.ShowModal();
    if (owner) {
        EnableWindow(owner, TRUE);
        SetActiveWindow(owner);
    }
    if (result != TModalResult::mrOk)
        return false;
    value = edit->Text();
    return true;
}

void RegisterFormClasses() {
    RegisterControlClasses();
    RegisterExtControlClasses();
    RegisterComControlClasses();
    RegisterGridClasses();
    RegisterClassInfo(TForm::StaticClass());
}

} // namespace forms

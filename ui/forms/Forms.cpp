#include "ui/forms/Forms.h"

#include "ui/forms/ExtCtrls.h"

#include "common/routines_API.h"
#include "ui/forms/CustomControls.h"

#include <commctrl.h>
#include <objbase.h>

namespace forms {

using namespace rtl;
using bw::Narrow;
using bw::Widen;

TApplication* Application = nullptr;

namespace {

const wchar_t kFormClass[] = L"BwForm";

LRESULT CALLBACK FormWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* form = reinterpret_cast<TForm*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!form || form->Handle() != window)
        return DefWindowProcW(window, message, wParam, lParam);
    // No exception may cross Windows' own frames: each one ends here, in the application's handler.
    try {
        return form->WndProc(message, wParam, lParam);
    } catch (const std::exception& e) {
        if (Application)
            Application->HandleException(form, e);
        return 0;
    }
}

void RegisterFormWindowClass() {
    static bool registered = false;
    if (registered)
        return;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = FormWindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
    wc.lpszClassName = kFormClass;
    RegisterClassExW(&wc);
    registered = true;
}

} // namespace

// ---- TForm

const TEnumInfo& EnumInfo(TPosition) {
    static const TEnumInfo info{"TPosition", {"poDesigned", "poScreenCenter"}};
    return info;
}

const TEnumInfo& EnumInfo(TWindowState) {
    static const TEnumInfo info{"TWindowState", {"wsNormal", "wsMinimized", "wsMaximized"}};
    return info;
}

TClassInfo& TForm::StaticClass() {
    static TClassInfo info =
        DefineClass<TForm>("TForm", TWinControl::StaticClass(), [](TClassBuilder<TForm>& b) {
            b.Property("Caption", &TForm::Caption, &TForm::SetCaption, "");
            // A form's own size when none is given.
            b.Property("Width", &TForm::Width, &TForm::SetWidth, 640);
            b.Property("Height", &TForm::Height, &TForm::SetHeight, 480);
            b.Property("Position", &TForm::Position, &TForm::SetPosition, TPosition::poDesigned);
            b.Property("WindowState", &TForm::WindowState, &TForm::SetWindowState,
                       TWindowState::wsNormal);
        });
    return info;
}

TForm::TForm(TComponent* owner) : TWinControl(owner) {
    SetBounds(0, 0, 640, 480);
}

TForm::~TForm() {
    DestroyHandle();
}

const wchar_t* TForm::WindowClass() const {
    return kFormClass;
}

DWORD TForm::WindowStyle() const {
    return WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
}

void TForm::SetWindowState(TWindowState v) {
    FWindowState = v;
    if (HandleAllocated() && Visible())
        ShowWindow(Handle(), v == TWindowState::wsMaximized   ? SW_MAXIMIZE
                             : v == TWindowState::wsMinimized ? SW_MINIMIZE
                                                              : SW_RESTORE);
}

void TForm::CreateHandle() {
    if (HandleAllocated())
        return;
    RegisterFormWindowClass();
    int left = Left(), top = Top();
    if (FPosition == TPosition::poScreenCenter) {
        RECT work{};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        left = work.left + (work.right - work.left - Width()) / 2;
        top = work.top + (work.bottom - work.top - Height()) / 2;
    }
    HWND parent = ParentWindow();
    HWND h = CreateWindowExW((parent ? 0 : WS_EX_APPWINDOW) | WS_EX_CONTROLPARENT, kFormClass,
                             Widen(Caption()).c_str(), WindowStyle(), left, top, Width(), Height(),
                             parent, nullptr, GetModuleHandleW(nullptr), this);
    if (!h)
        throw Exception(Format("Cannot create the window of %s %s (error %d)", ClassName(), Name(),
                               static_cast<int>(GetLastError())));
    SetHandle(h);
    for (int i = 0; i < ControlCount(); ++i)
        Controls(i)->CreateHandle();
}

void TForm::Show() {
    CreateHandle();
    SetVisible(true);
    SetWindowState(FWindowState);
    SetForegroundWindow(Handle());
}

void TForm::Close() {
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
                if (form != this && form->HandleAllocated() && IsWindowEnabled(form->Handle())) {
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

LRESULT TForm::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        if (lParam) {
            auto* control = reinterpret_cast<TControl*>(
                GetWindowLongPtrW(reinterpret_cast<HWND>(lParam), GWLP_USERDATA));
            if (control && FindControl(reinterpret_cast<HWND>(lParam)) == control)
                control->Command(HIWORD(wParam));
        }
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE && OnActivate)
            OnActivate(this);
        break;
    case WM_CLOSE:
        Close();
        return 0;
    case WM_PAINT: {
        // Over the class's background: the controls without a window of their own.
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
        break;
    }
    default:
        break;
    }
    return DefWindowProcW(Handle(), message, wParam, lParam);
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

void TApplication::Initialize() {
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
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

void RegisterFormClasses() {
    RegisterControlClasses();
    RegisterExtControlClasses();
    RegisterClassInfo(TForm::StaticClass());
}

} // namespace forms

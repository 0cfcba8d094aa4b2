#include "uninstaller/ProgressWindow.h"

#include "common/routines_API.h"

#include <commctrl.h>

namespace bw {

namespace {

const wchar_t* const WindowClass = L"BrackwenUninstallProgress";

} // namespace

TProgressWindow::TProgressWindow(const std::string& title) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_WAIT));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = WindowClass;
    RegisterClassW(&wc);
    const DWORD style = WS_POPUP | WS_CAPTION | WS_BORDER;
    RECT r{0, 0, 420, 80};
    AdjustWindowRect(&r, style, FALSE);
    const int w = r.right - r.left, h = r.bottom - r.top;
    FWindow = CreateWindowExW(
        0, WindowClass, Widen(title).c_str(), style, (GetSystemMetrics(SM_CXSCREEN) - w) / 2,
        (GetSystemMetrics(SM_CYSCREEN) - h) / 2, w, h, nullptr, nullptr, instance, nullptr);
    FText = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_PATHELLIPSIS, 16, 14, 388,
                            20, FWindow, nullptr, instance, nullptr);
    SendMessageW(FText, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)),
                 FALSE);
    FBar = CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD | WS_VISIBLE, 16, 42, 388, 18, FWindow,
                           nullptr, instance, nullptr);
    ShowWindow(FWindow, SW_SHOWNORMAL);
    UpdateWindow(FWindow);
}

TProgressWindow::~TProgressWindow() {
    if (FWindow)
        DestroyWindow(FWindow);
}

void TProgressWindow::Show(const std::string& text, int done, int total) {
    SetWindowTextW(FText, Widen(text).c_str());
    SendMessageW(FBar, PBM_SETRANGE32, 0, total > 0 ? total : 1);
    SendMessageW(FBar, PBM_SETPOS, static_cast<WPARAM>(done), 0);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

} // namespace bw

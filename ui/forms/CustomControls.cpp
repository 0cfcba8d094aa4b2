#include "ui/forms/CustomControls.h"

namespace forms {

using namespace rtl;

// ---- TGraphicControl

TClassInfo& TGraphicControl::StaticClass() {
    static TClassInfo info =
        DefineClass<TGraphicControl>("TGraphicControl", TControl::StaticClass(), [](auto&) {});
    return info;
}

void TGraphicControl::Paint(TCanvas& canvas) {
    if (OnPaint)
        OnPaint(this, canvas);
}

void TGraphicControl::Invalidate() {
    if (!Parent() || !Parent()->HandleAllocated())
        return;
    const RECT r{Left(), Top(), Left() + Width(), Top() + Height()};
    InvalidateRect(Parent()->Handle(), &r, TRUE);
}

void TGraphicControl::SetBounds(int left, int top, int width, int height) {
    Invalidate(); // where it was
    TControl::SetBounds(left, top, width, height);
    Invalidate();
}

void TGraphicControl::SetVisible(bool v) {
    if (v != Visible()) {
        TControl::SetVisible(v);
        Invalidate();
    }
}

void TGraphicControl::SetText(const std::string& v) {
    if (v != FText) {
        FText = v;
        Invalidate();
    }
}

void PaintGraphicControls(const TWinControl& parent, HDC dc) {
    for (int i = 0; i < parent.ControlCount(); ++i) {
        auto* control = dynamic_cast<TGraphicControl*>(parent.Controls(i));
        if (!control || !control->Visible())
            continue;
        RECT r{control->Left(), control->Top(), control->Left() + control->Width(),
               control->Top() + control->Height()};
        if (!RectVisible(dc, &r))
            continue;
        const int saved = SaveDC(dc);
        IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
        POINT origin{};
        GetViewportOrgEx(dc, &origin);
        SetViewportOrgEx(dc, origin.x + r.left, origin.y + r.top, nullptr);
        {
            TCanvas canvas(dc);
            control->Paint(canvas);
        }
        RestoreDC(dc, saved);
    }
}

// ---- TCustomControl

namespace {

const wchar_t kCustomControlClass[] = L"BwCustomControl";

LRESULT CALLBACK CustomControlWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* control = dynamic_cast<TCustomControl*>(
        reinterpret_cast<TControl*>(GetWindowLongPtrW(window, GWLP_USERDATA)));
    if (!control || control->Handle() != window)
        return DefWindowProcW(window, message, wParam, lParam);
    return control->SafeWndProc(message, wParam, lParam);
}

} // namespace

TClassInfo& TCustomControl::StaticClass() {
    static TClassInfo info =
        DefineClass<TCustomControl>("TCustomControl", TWinControl::StaticClass(), [](auto&) {});
    return info;
}

void TCustomControl::Paint(TCanvas& canvas) {
    if (OnPaint)
        OnPaint(this, canvas);
}

void TCustomControl::Invalidate() {
    if (HandleAllocated())
        InvalidateRect(Handle(), nullptr, FALSE);
}

const wchar_t* TCustomControl::WindowClass() const {
    return kCustomControlClass;
}

DWORD TCustomControl::WindowStyle() const {
    return TWinControl::WindowStyle() | WS_CLIPCHILDREN;
}

void TCustomControl::CreateHandle() {
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = CustomControlWindowProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = kCustomControlClass;
        return RegisterClassExW(&wc) != 0;
    }();
    (void)registered;
    TWinControl::CreateHandle();
}

LRESULT TCustomControl::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ERASEBKGND:
        return 1; // Paint covers the whole client area
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(Handle(), &ps);
        RECT client;
        GetClientRect(Handle(), &client);
        if (IsRectEmpty(&client)) {
            EndPaint(Handle(), &ps);
            return 0;
        }
        // Painted in memory first, then copied at once: a gradient and text over it would
        // flicker when drawn straight to the screen.
        HDC memory = CreateCompatibleDC(dc);
        HBITMAP bitmap = CreateCompatibleBitmap(dc, client.right, client.bottom);
        HGDIOBJ old = SelectObject(memory, bitmap);
        {
            TCanvas canvas(memory);
            Paint(canvas);
        }
        PaintGraphicControls(*this, memory);
        BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
        SelectObject(memory, old);
        DeleteObject(bitmap);
        DeleteDC(memory);
        EndPaint(Handle(), &ps);
        return 0;
    }
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
        // What the controls held here tell their parent goes on to the form that handles it.
        return SendMessageW(GetParent(Handle()), message, wParam, lParam);
    default:
        return DefWindowProcW(Handle(), message, wParam, lParam);
    }
}

} // namespace forms

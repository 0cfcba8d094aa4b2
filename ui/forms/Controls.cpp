#include "ui/forms/Controls.h"

#include "ui/forms/Forms.h"
#include "common/routines_API.h"

#include <algorithm>
#include <commctrl.h>

namespace forms {

using namespace rtl;
using bw::Narrow;
using bw::Widen;

namespace {

// The window property that leads from a window to its control.
const wchar_t kControlProp[] = L"BwControl";

LRESULT CALLBACK ControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                             DWORD_PTR data) {
    auto* control = reinterpret_cast<TControl*>(data);
    if (message == WM_NCDESTROY) {
        RemovePropW(window, kControlProp);
        RemoveWindowSubclass(window, ControlProc, 1);
        return DefSubclassProc(window, message, wParam, lParam);
    }
    if (control->Handle() != window)
        return DefSubclassProc(window, message, wParam, lParam);
    return control->SafeWndProc(message, wParam, lParam);
}

std::string WindowText(HWND window) {
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    GetWindowTextW(window, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(length));
    return Narrow(text);
}

} // namespace

// The control of one of our windows; nullptr for any other window.
TControl* ControlOf(HWND window) {
    return window ? static_cast<TControl*>(GetPropW(window, kControlProp)) : nullptr;
}

// Hands a notification that Windows sent to a parent back to the control it is about. True when
// the message was one; Result is then the answer.
bool ReflectNotification(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
    case WM_COMMAND:
        if (TControl* c = ControlOf(reinterpret_cast<HWND>(lParam))) {
            c->Command(HIWORD(wParam));
            result = 0;
            return true;
        }
        return false;
    case WM_NOTIFY:
        if (TControl* c = ControlOf(reinterpret_cast<NMHDR*>(lParam)->hwndFrom)) {
            result = c->Notify(*reinterpret_cast<NMHDR*>(lParam));
            return true;
        }
        return false;
    case WM_DRAWITEM:
        if (TControl* c = ControlOf(reinterpret_cast<DRAWITEMSTRUCT*>(lParam)->hwndItem)) {
            result = c->DrawItem(*reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
            return true;
        }
        return false;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
        if (TControl* c = ControlOf(reinterpret_cast<HWND>(lParam)))
            if (HBRUSH brush = c->CtlColor(reinterpret_cast<HDC>(wParam))) {
                result = reinterpret_cast<LRESULT>(brush);
                return true;
            }
        return false;
    default:
        return false;
    }
}

const TEnumInfo& EnumInfo(TAlign) {
    static const TEnumInfo info{"TAlign",
                                {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient"}};
    return info;
}

const TEnumInfo& EnumInfo(TAlignment) {
    static const TEnumInfo info{"TAlignment", {"taLeftJustify", "taRightJustify", "taCenter"}};
    return info;
}

const TEnumInfo& EnumInfo(TScrollStyle) {
    static const TEnumInfo info{"TScrollStyle", {"ssNone", "ssHorizontal", "ssVertical", "ssBoth"}};
    return info;
}

// ---- TControlStrings

void TControlStrings::Put(int index, const std::string& s) {
    TStringList::Put(index, s);
    FChanged();
}

void TControlStrings::Insert(int index, const std::string& s) {
    TStringList::Insert(index, s);
    FChanged();
}

void TControlStrings::Delete(int index) {
    TStringList::Delete(index);
    FChanged();
}

void TControlStrings::Clear() {
    TStringList::Clear();
    FChanged();
}

// ---- TControl

TClassInfo& TControl::StaticClass() {
    static TClassInfo info = DefineClass<TControl>(
        "TControl", TComponent::StaticClass(), [](TClassBuilder<TControl>& b) {
            b.Property("Left", &TControl::Left, &TControl::SetLeft, 0);
            b.Property("Top", &TControl::Top, &TControl::SetTop, 0);
            // Classes whose controls start with another size publish these again (PublishSize).
            b.Property("Width", &TControl::Width, &TControl::SetWidth, 75);
            b.Property("Height", &TControl::Height, &TControl::SetHeight, 25);
            b.Property("Align", &TControl::Align, &TControl::SetAlign, TAlign::alNone);
            b.Property("Visible", &TControl::Visible, &TControl::SetVisible, true);
            b.Property("Enabled", &TControl::Enabled, &TControl::SetEnabled, true);
            // Before Font: a font read or set after it is the control's own.
            b.Property("ParentFont", &TControl::ParentFont, &TControl::SetParentFont, true);
            b.Property("Font", &TControl::Font, nullptr);
        });
    return info;
}

TControl::TControl(TComponent* owner) : TComponent(owner) {
    FFont->OnChange = [this](TPersistent*) {
        FParentFont = false;
        FontChanged();
    };
}

void TControl::SetParentFont(bool v) {
    FParentFont = v;
    FontChanged();
}

HFONT TControl::FontHandle() const {
    if (!FParentFont)
        return FFont->Handle();
    if (FParent)
        return FParent->FontHandle();
    return Application ? Application->Font() : nullptr;
}

void TControl::FontChanged() {
    if (FHandle) {
        SendMessageW(FHandle, WM_SETFONT, reinterpret_cast<WPARAM>(FontHandle()), TRUE);
        InvalidateRect(FHandle, nullptr, TRUE);
    }
    if (auto* held = dynamic_cast<TWinControl*>(this))
        for (int i = 0; i < held->ControlCount(); ++i)
            if (held->Controls(i)->FParentFont)
                held->Controls(i)->FontChanged();
}

TControl::~TControl() {
    DestroyHandle();
    SetParent(nullptr);
    if (FBrush)
        DeleteObject(FBrush);
}

void TControl::SetBounds(int left, int top, int width, int height) {
    const bool resized = width != FWidth || height != FHeight;
    const bool moved = resized || left != FLeft || top != FTop;
    FLeft = left;
    FTop = top;
    FWidth = width;
    FHeight = height;
    if (FHandle && moved)
        MoveWindow(FHandle, left, top, width, height, TRUE);
    // An aligned control's size decides where its siblings go.
    if (resized && FAlign != TAlign::alNone && FParent && !IsLoading())
        FParent->AlignControls();
}

void TControl::SetAlign(TAlign v) {
    FAlign = v;
    if (FParent && !IsLoading())
        FParent->AlignControls();
}

void TControl::SetText(const std::string& v) {
    FText = v;
    if (FHandle)
        SetWindowTextW(FHandle, Widen(v).c_str());
}

void TControl::SetVisible(bool v) {
    if (v == FVisible)
        return;
    FVisible = v;
    if (FHandle)
        ShowWindow(FHandle, v ? SW_SHOW : SW_HIDE);
    if (FAlign != TAlign::alNone && FParent && !IsLoading())
        FParent->AlignControls();
}

void TControl::SetEnabled(bool v) {
    FEnabled = v;
    if (FHandle)
        EnableWindow(FHandle, v);
}

void TControl::SetColor(TColor v) {
    FColor = v;
    if (FHandle)
        InvalidateRect(FHandle, nullptr, TRUE);
}

HBRUSH TControl::Brush() {
    if (FBrush && FBrushColor != FColor) {
        DeleteObject(FBrush);
        FBrush = nullptr;
    }
    if (!FBrush) {
        FBrush = CreateSolidBrush(ColorToRGB(FColor));
        FBrushColor = FColor;
    }
    return FBrush;
}

HBRUSH TControl::ParentBackground(HDC dc) {
    if (!FParent)
        return nullptr;
    SetBkColor(dc, ColorToRGB(FParent->Color()));
    return FParent->Brush();
}

void TControl::SetParent(TWinControl* parent) {
    if (parent == FParent)
        return;
    if (FParent) {
        auto& siblings = FParent->FControls;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
        DestroyHandle();
        if (FAlign != TAlign::alNone && !IsLoading())
            FParent->AlignControls();
    }
    FParent = parent;
    if (parent) {
        parent->FControls.push_back(this);
        if (FAlign != TAlign::alNone && !IsLoading())
            parent->AlignControls();
        if (parent->HandleAllocated())
            CreateHandle();
    }
}

TComponent* TControl::ParentComponent() const {
    return FParent;
}

void TControl::Loaded() {
    TComponent::Loaded();
    if (auto* self = dynamic_cast<TWinControl*>(this))
        self->AlignControls();
}

DWORD TControl::WindowStyle() const {
    return WS_CHILD | WS_CLIPSIBLINGS | (FVisible ? WS_VISIBLE : 0) | (FEnabled ? 0 : WS_DISABLED);
}

const wchar_t* TControl::OwnWindowClass(const wchar_t* name, UINT style) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    if (!GetClassInfoExW(GetModuleHandleW(nullptr), name, &wc)) {
        wc.cbSize = sizeof wc;
        wc.style = style;
        wc.lpfnWndProc = DefWindowProcW; // the control's WndProc comes first, by subclassing
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = name;
        RegisterClassExW(&wc);
    }
    return name;
}

void TControl::SetHandle(HWND handle) {
    FHandle = handle;
    if (!handle)
        return;
    SetPropW(handle, kControlProp, this);
    SetWindowSubclass(handle, ControlProc, 1, reinterpret_cast<DWORD_PTR>(this));
    if (HFONT font = FontHandle())
        SendMessageW(handle, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
}

void TControl::CreateHandle() {
    if (FHandle || !FParent || !FParent->HandleAllocated())
        return;
    HWND h = CreateWindowExW(WindowExStyle(), WindowClass(), Widen(FText).c_str(), WindowStyle(),
                             FLeft, FTop, FWidth, FHeight, FParent->Handle(), nullptr,
                             GetModuleHandleW(nullptr), nullptr);
    if (!h)
        throw Exception(Format("Cannot create the window of %s %s (error %d)", ClassName(), Name(),
                               static_cast<int>(GetLastError())));
    SetHandle(h);
    InitWindow();
}

void TControl::DestroyHandle() {
    if (!FHandle)
        return;
    HWND h = FHandle;
    FHandle = nullptr;
    // Windows destroys the windows of held controls with this one: forget those handles too.
    if (auto* held = dynamic_cast<TWinControl*>(this))
        for (int i = 0; i < held->ControlCount(); ++i)
            held->Controls(i)->DestroyHandle();
    DestroyWindow(h);
}

bool TControl::CanFocus() const {
    for (const TControl* c = this; c; c = c->FParent)
        if (!c->FVisible || !c->FEnabled)
            return false;
    return FHandle != nullptr;
}

void TControl::SetFocus() {
    if (FHandle)
        ::SetFocus(FHandle);
}

bool TControl::Focused() const {
    return FHandle && GetFocus() == FHandle;
}

void TControl::Repaint() {
    if (FHandle)
        RedrawWindow(FHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void TControl::ScaleFont(int m, int d) {
    if (!FParentFont)
        FFont->SetHeight(MulDiv(FFont->Height(), m, d));
}

void TControl::ChangeScale(int m, int d) {
    ScaleFont(m, d);
    SetBounds(MulDiv(FLeft, m, d), MulDiv(FTop, m, d), MulDiv(FWidth, m, d), MulDiv(FHeight, m, d));
}

LRESULT TControl::Notify(NMHDR&) {
    return 0;
}

bool TControl::DrawItem(const DRAWITEMSTRUCT&) {
    return false;
}

HBRUSH TControl::CtlColor(HDC) {
    return nullptr;
}

LRESULT TControl::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (ReflectNotification(message, wParam, lParam, result))
        return result;
    if (message == WM_SETCURSOR && Application && Application->Cursor() != TCursor::crDefault) {
        Application->SetCursor(Application->Cursor()); // shows it again over this window
        return TRUE;
    }
    // Windows of our own classes keep their font here (their class procedure does not).
    if (message == WM_SETFONT)
        FWindowFont = reinterpret_cast<HFONT>(wParam);
    if (message == WM_GETFONT) {
        const LRESULT font = DefaultHandler(message, wParam, lParam);
        return font ? font : reinterpret_cast<LRESULT>(FWindowFont);
    }
    return DefaultHandler(message, wParam, lParam);
}

LRESULT TControl::SafeWndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        return WndProc(message, wParam, lParam);
    } catch (const std::exception& e) {
        if (Application)
            Application->HandleException(this, e);
        return 0;
    }
}

LRESULT TControl::DefaultHandler(UINT message, WPARAM wParam, LPARAM lParam) {
    return DefSubclassProc(FHandle, message, wParam, lParam);
}

// ---- TWinControl

TClassInfo& TWinControl::StaticClass() {
    static TClassInfo info =
        DefineClass<TWinControl>("TWinControl", TControl::StaticClass(), [](auto&) {});
    return info;
}

TWinControl::~TWinControl() {
    DestroyHandle();
    while (!FControls.empty())
        FControls.back()->SetParent(nullptr);
}

void TWinControl::InsertChild(TComponent* child) {
    if (auto* control = dynamic_cast<TControl*>(child))
        control->SetParent(this);
    else
        TComponent::InsertChild(child);
}

void TWinControl::CreateHandle() {
    TControl::CreateHandle();
    for (TControl* c : FControls)
        c->CreateHandle();
}

void TWinControl::SetBounds(int left, int top, int width, int height) {
    const bool resized = width != Width() || height != Height();
    TControl::SetBounds(left, top, width, height);
    if (resized && !IsLoading())
        AlignControls();
}

void TWinControl::ChangeScale(int m, int d) {
    const bool aligning = FAligning;
    FAligning = true; // the children are scaled too: no layout from half-scaled sizes
    TControl::ChangeScale(m, d);
    for (TControl* c : FControls)
        c->ChangeScale(m, d);
    FAligning = aligning;
    AlignControls();
}

TControl* TWinControl::FindControl(HWND window) const {
    for (TControl* c : FControls) {
        if (c->Handle() == window)
            return c;
        if (auto* held = dynamic_cast<TWinControl*>(c))
            if (TControl* found = held->FindControl(window))
                return found;
    }
    return nullptr;
}

int TWinControl::ClientWidth() const {
    const RECT r = TWinControl::AlignRect();
    return r.right - r.left;
}

int TWinControl::ClientHeight() const {
    const RECT r = TWinControl::AlignRect();
    return r.bottom - r.top;
}

RECT TWinControl::AlignRect() const {
    return {0, 0, Width(), Height()};
}

void TWinControl::AlignControls() {
    if (FAligning || IsLoading())
        return;
    FAligning = true;
    RECT r = AlignRect();
    const TAlign order[] = {TAlign::alTop, TAlign::alBottom, TAlign::alLeft, TAlign::alRight,
                            TAlign::alClient};
    for (TAlign align : order)
        for (TControl* c : FControls) {
            if (c->Align() != align || !c->Visible())
                continue;
            const int w = c->Width(), h = c->Height();
            switch (align) {
            case TAlign::alTop:
                c->SetBounds(r.left, r.top, r.right - r.left, h);
                r.top += h;
                break;
            case TAlign::alBottom:
                c->SetBounds(r.left, r.bottom - h, r.right - r.left, h);
                r.bottom -= h;
                break;
            case TAlign::alLeft:
                c->SetBounds(r.left, r.top, w, r.bottom - r.top);
                r.left += w;
                break;
            case TAlign::alRight:
                c->SetBounds(r.right - w, r.top, w, r.bottom - r.top);
                r.right -= w;
                break;
            default:
                c->SetBounds(r.left, r.top, std::max(0L, r.right - r.left),
                             std::max(0L, r.bottom - r.top));
                break;
            }
        }
    FAligning = false;
}

// ---- TLabel

TClassInfo& TLabel::StaticClass() {
    static TClassInfo info =
        DefineClass<TLabel>("TLabel", TControl::StaticClass(), [](TClassBuilder<TLabel>& b) {
            PublishSize(b, 65, 17);
            b.Property("Caption", &TLabel::Caption, &TLabel::SetCaption, "");
            b.Property("Alignment", &TLabel::Alignment, &TLabel::SetAlignment,
                       TAlignment::taLeftJustify);
            b.Property("WordWrap", &TLabel::WordWrap, &TLabel::SetWordWrap, false);
            b.Property("ShowAccelChar", &TLabel::ShowAccelChar, &TLabel::SetShowAccelChar, true);
        });
    return info;
}

TLabel::TLabel(TComponent* owner) : TControl(owner) {
    SetBounds(0, 0, 65, 17);
}

DWORD TLabel::WindowStyle() const {
    DWORD style = TControl::WindowStyle() | (FShowAccelChar ? 0 : SS_NOPREFIX);
    if (FAlignment == TAlignment::taRightJustify)
        return style | SS_RIGHT;
    if (FAlignment == TAlignment::taCenter)
        return style | SS_CENTER;
    return style | (FWordWrap ? SS_LEFT : SS_LEFTNOWORDWRAP);
}

HBRUSH TLabel::CtlColor(HDC dc) {
    return ParentBackground(dc);
}

// ---- TButton

const TEnumInfo& EnumInfo(TModalResult) {
    static const TEnumInfo info{
        "TModalResult",
        {"mrNone", "mrOk", "mrCancel", "mrAbort", "mrRetry", "mrIgnore", "mrYes", "mrNo"}};
    return info;
}

TClassInfo& TButton::StaticClass() {
    static TClassInfo info =
        DefineClass<TButton>("TButton", TControl::StaticClass(), [](TClassBuilder<TButton>& b) {
            b.Property("Caption", &TButton::Caption, &TButton::SetCaption, "");
            b.Property("Default", &TButton::Default, &TButton::SetDefault, false);
            b.Property("Cancel", &TButton::Cancel, &TButton::SetCancel, false);
            b.Property("ModalResult", &TButton::ModalResult, &TButton::SetModalResult,
                       TModalResult::mrNone);
        });
    return info;
}

void TButton::SetDefault(bool v) {
    FDefault = v;
    if (HandleAllocated())
        SendMessageW(Handle(), BM_SETSTYLE, v ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

DWORD TButton::WindowStyle() const {
    return TControl::WindowStyle() | WS_TABSTOP | (FDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
}

void TButton::Click() {
    if (OnClick)
        OnClick(this);
    if (FModalResult == TModalResult::mrNone)
        return;
    for (TWinControl* p = Parent(); p; p = p->Parent())
        if (auto* form = dynamic_cast<TForm*>(p)) {
            form->SetModalResult(FModalResult);
            if (!form->IsModal())
                form->Close();
            break;
        }
}

void TButton::Command(WORD notification) {
    if (notification == BN_CLICKED)
        Click();
}

// ---- TBitBtn

TClassInfo& TBitBtn::StaticClass() {
    static TClassInfo info =
        DefineClass<TBitBtn>("TBitBtn", TButton::StaticClass(), [](TClassBuilder<TBitBtn>& b) {
            b.Property("Glyph", &TBitBtn::Glyph, nullptr);
            b.Property("NumGlyphs", &TBitBtn::NumGlyphs, &TBitBtn::SetNumGlyphs, 1);
        });
    return info;
}

TBitBtn::~TBitBtn() {
    DestroyHandle();
    if (FBitmap)
        DeleteObject(FBitmap);
}

void TBitBtn::InitWindow() {
    if (!HandleAllocated())
        return;
    HBITMAP old = FBitmap;
    FBitmap = nullptr;
    if (!FGlyph.Empty()) {
        // The first of the images side by side, its background the button's.
        HDC screen = GetDC(nullptr);
        HBITMAP all = FGlyph.CreateBitmap(screen, clBtnFace);
        const int w = FGlyph.Width() / FNumGlyphs, h = FGlyph.Height();
        HDC from = CreateCompatibleDC(screen), to = CreateCompatibleDC(screen);
        FBitmap = CreateCompatibleBitmap(screen, w, h);
        HGDIOBJ oldFrom = SelectObject(from, all), oldTo = SelectObject(to, FBitmap);
        BitBlt(to, 0, 0, w, h, from, 0, 0, SRCCOPY);
        SelectObject(from, oldFrom);
        SelectObject(to, oldTo);
        DeleteDC(from);
        DeleteDC(to);
        ReleaseDC(nullptr, screen);
        DeleteObject(all);
    }
    SendMessageW(Handle(), BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(FBitmap));
    if (old)
        DeleteObject(old);
}

// ---- TEdit

const TEnumInfo& EnumInfo(TEditCharCase) {
    static const TEnumInfo info{"TEditCharCase", {"ecNormal", "ecUpperCase", "ecLowerCase"}};
    return info;
}

TClassInfo& TEdit::StaticClass() {
    static TClassInfo info =
        DefineClass<TEdit>("TEdit", TControl::StaticClass(), [](TClassBuilder<TEdit>& b) {
            b.Property("Text", &TEdit::Text, &TEdit::SetText, "");
            b.Property("ReadOnly", &TEdit::ReadOnly, &TEdit::SetReadOnly, false);
            b.Property("CharCase", &TEdit::CharCase, &TEdit::SetCharCase, TEditCharCase::ecNormal);
            b.Property("Color", &TEdit::Color, &TEdit::SetColor, clWindow);
        });
    return info;
}

TEdit::TEdit(TComponent* owner) : TControl(owner) {
    FColor = clWindow;
}

const std::string& TEdit::Text() const {
    if (!HandleAllocated())
        return FText;
    FCurrent = WindowText(Handle());
    return FCurrent;
}

void TEdit::SetReadOnly(bool v) {
    FReadOnly = v;
    if (HandleAllocated())
        SendMessageW(Handle(), EM_SETREADONLY, v, 0);
}

void TEdit::Command(WORD notification) {
    if (notification == EN_CHANGE && OnChange)
        OnChange(this);
}

HBRUSH TEdit::CtlColor(HDC dc) {
    SetBkColor(dc, ColorToRGB(FColor));
    return Brush();
}

DWORD TEdit::WindowStyle() const {
    return TControl::WindowStyle() | WS_TABSTOP | ES_AUTOHSCROLL | (FReadOnly ? ES_READONLY : 0) |
           (FCharCase == TEditCharCase::ecLowerCase   ? ES_LOWERCASE
            : FCharCase == TEditCharCase::ecUpperCase ? ES_UPPERCASE
                                                      : 0);
}

// ---- TMemo

TClassInfo& TMemo::StaticClass() {
    static TClassInfo info =
        DefineClass<TMemo>("TMemo", TEdit::StaticClass(), [](TClassBuilder<TMemo>& b) {
            PublishSize(b, 185, 89);
            b.Property("Lines", &TMemo::Lines, nullptr);
            b.Property("ScrollBars", &TMemo::ScrollBars, &TMemo::SetScrollBars,
                       TScrollStyle::ssNone);
            b.Property("WordWrap", &TMemo::WordWrap, &TMemo::SetWordWrap, true);
        });
    return info;
}

TMemo::TMemo(TComponent* owner) : TEdit(owner), FLines([this] { LinesChanged(); }) {
    SetBounds(0, 0, 185, 89);
}

TStrings* TMemo::Lines() const {
    // The user may have edited the text: the lines follow the window.
    if (HandleAllocated() && !FSyncing && LinesFollowWindow()) {
        const std::string& now = Text();
        if (now != FLines.Text()) {
            auto* self = const_cast<TMemo*>(this);
            self->FSyncing = true;
            FLines.SetText(now);
            self->FSyncing = false;
        }
    }
    return &FLines;
}

void TMemo::LinesChanged() {
    if (FSyncing)
        return;
    std::string text = FLines.Text();
    if (text.size() >= 2)
        text.resize(text.size() - 2); // no line break after the last line
    FText = text;
    if (HandleAllocated()) {
        FSyncing = true;
        ShowText(text);
        FSyncing = false;
    }
}

LRESULT TMemo::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_GETDLGCODE)
        return TEdit::WndProc(message, wParam, lParam);
    LRESULT code = TEdit::WndProc(message, wParam, lParam) & ~DLGC_WANTTAB;
    return ReadOnly() ? code & ~DLGC_WANTALLKEYS : code;
}

void TMemo::ShowText(const std::string& text) {
    SetWindowTextW(Handle(), Widen(text).c_str());
}

void TMemo::InitWindow() {
    LinesChanged();
}

DWORD TMemo::WindowStyle() const {
    DWORD style = (TEdit::WindowStyle() & ~ES_AUTOHSCROLL) | ES_MULTILINE | ES_AUTOVSCROLL |
                  ES_WANTRETURN | (FWordWrap ? 0 : ES_AUTOHSCROLL);
    if (FScrollBars == TScrollStyle::ssVertical || FScrollBars == TScrollStyle::ssBoth)
        style |= WS_VSCROLL;
    if (FScrollBars == TScrollStyle::ssHorizontal || FScrollBars == TScrollStyle::ssBoth)
        style |= WS_HSCROLL;
    return style;
}

// ---- TCheckBox

TClassInfo& TCheckBox::StaticClass() {
    static TClassInfo info = DefineClass<TCheckBox>(
        "TCheckBox", TControl::StaticClass(), [](TClassBuilder<TCheckBox>& b) {
            PublishSize(b, 97, 17);
            b.Property("Caption", &TCheckBox::Caption, &TCheckBox::SetCaption, "");
            b.Property("Checked", &TCheckBox::Checked, &TCheckBox::SetChecked, false);
        });
    return info;
}

TCheckBox::TCheckBox(TComponent* owner) : TControl(owner) {
    SetBounds(0, 0, 97, 17);
}

bool TCheckBox::Checked() const {
    if (HandleAllocated())
        FChecked = SendMessageW(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED;
    return FChecked;
}

void TCheckBox::SetChecked(bool v) {
    const bool changed = v != Checked();
    FChecked = v;
    if (HandleAllocated())
        SendMessageW(Handle(), BM_SETCHECK, v ? BST_CHECKED : BST_UNCHECKED, 0);
    if (changed && !IsLoading() && OnClick)
        OnClick(this);
}

void TCheckBox::InitWindow() {
    SendMessageW(Handle(), BM_SETCHECK, FChecked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TCheckBox::Command(WORD notification) {
    if (notification == BN_CLICKED && OnClick)
        OnClick(this);
}

HBRUSH TCheckBox::CtlColor(HDC dc) {
    return ParentBackground(dc);
}

DWORD TCheckBox::WindowStyle() const {
    return TControl::WindowStyle() | WS_TABSTOP | BS_AUTOCHECKBOX;
}

// ---- TGroupBox

TClassInfo& TGroupBox::StaticClass() {
    static TClassInfo info = DefineClass<TGroupBox>(
        "TGroupBox", TWinControl::StaticClass(), [](TClassBuilder<TGroupBox>& b) {
            PublishSize(b, 185, 105);
            b.Property("Caption", &TGroupBox::Caption, &TGroupBox::SetCaption, "");
        });
    return info;
}

TGroupBox::TGroupBox(TComponent* owner) : TWinControl(owner) {
    SetBounds(0, 0, 185, 105);
}

RECT TGroupBox::AlignRect() const {
    // Inside the frame, below the caption.
    return {2, 15, std::max(2, Width() - 2), std::max(15, Height() - 2)};
}

HBRUSH TGroupBox::CtlColor(HDC dc) {
    return ParentBackground(dc);
}

LRESULT TGroupBox::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // A group box paints its frame and caption only: the inside is the parent's background.
    if (message == WM_ERASEBKGND) {
        RECT r;
        GetClientRect(Handle(), &r);
        FillRect(reinterpret_cast<HDC>(wParam), &r,
                 ParentBackground(reinterpret_cast<HDC>(wParam)));
        return 1;
    }
    return TWinControl::WndProc(message, wParam, lParam);
}

DWORD TGroupBox::WindowStyle() const {
    return TControl::WindowStyle() | BS_GROUPBOX;
}

// ---- TRadioGroup

TClassInfo& TRadioGroup::StaticClass() {
    static TClassInfo info = DefineClass<TRadioGroup>(
        "TRadioGroup", TGroupBox::StaticClass(), [](TClassBuilder<TRadioGroup>& b) {
            b.Property("Items", &TRadioGroup::Items, nullptr);
            b.Property("ItemIndex", &TRadioGroup::ItemIndex, &TRadioGroup::SetItemIndex, -1);
            b.Property("Columns", &TRadioGroup::Columns, &TRadioGroup::SetColumns, 1);
        });
    return info;
}

TRadioGroup::TRadioGroup(TComponent* owner) : TGroupBox(owner), FItems([this] { MakeButtons(); }) {}

HWND TRadioGroup::ItemHandle(int index) const {
    return index >= 0 && index < static_cast<int>(FButtons.size())
               ? FButtons[static_cast<std::size_t>(index)]
               : nullptr;
}

void TRadioGroup::SetItemIndex(int v) {
    if (v < -1 || (!IsLoading() && v >= FItems.Count()))
        v = -1;
    const bool changed = v != FItemIndex;
    FItemIndex = v;
    for (std::size_t i = 0; i < FButtons.size(); ++i)
        SendMessageW(FButtons[i], BM_SETCHECK, static_cast<int>(i) == v ? BST_CHECKED : 0, 0);
    if (changed && !IsLoading() && OnClick)
        OnClick(this);
}

void TRadioGroup::InitWindow() {
    MakeButtons();
}

void TRadioGroup::MakeButtons() {
    for (HWND b : FButtons)
        DestroyWindow(b);
    FButtons.clear();
    if (!HandleAllocated())
        return;
    for (int i = 0; i < FItems.Count(); ++i) {
        // The first button starts the group and takes the Tab key; arrows move between them.
        const DWORD style =
            WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP | WS_TABSTOP : 0);
        HWND b = CreateWindowExW(0, L"BUTTON", Widen(FItems[i]).c_str(), style, 0, 0, 0, 0,
                                 Handle(), nullptr, GetModuleHandleW(nullptr), nullptr);
        SendMessageW(b, WM_SETFONT, reinterpret_cast<WPARAM>(FontHandle()), FALSE);
        SendMessageW(b, BM_SETCHECK, i == FItemIndex ? BST_CHECKED : 0, 0);
        FButtons.push_back(b);
    }
    PlaceButtons();
}

void TRadioGroup::PlaceButtons() {
    // The items share the area inside the frame in equal rows, column by column.
    const int count = static_cast<int>(FButtons.size());
    if (!count)
        return;
    const RECT r = AlignRect();
    const int rows = (count + FColumns - 1) / FColumns;
    const int columnWidth = (r.right - r.left - 8) / FColumns;
    const int rowHeight = (r.bottom - r.top) / rows;
    for (int i = 0; i < count; ++i) {
        const int column = i / rows, row = i % rows;
        MoveWindow(FButtons[static_cast<std::size_t>(i)], r.left + 8 + column * columnWidth,
                   r.top + row * rowHeight, columnWidth, rowHeight, TRUE);
    }
}

void TRadioGroup::SetBounds(int left, int top, int width, int height) {
    TGroupBox::SetBounds(left, top, width, height);
    PlaceButtons();
}

LRESULT TRadioGroup::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        const auto it = std::find(FButtons.begin(), FButtons.end(), reinterpret_cast<HWND>(lParam));
        if (it != FButtons.end()) {
            SetItemIndex(static_cast<int>(it - FButtons.begin()));
            return 0;
        }
    }
    if (message == WM_SETFONT)
        for (HWND b : FButtons)
            SendMessageW(b, WM_SETFONT, wParam, lParam);
    if (message == WM_CTLCOLORSTATIC || message == WM_CTLCOLORBTN)
        if (std::find(FButtons.begin(), FButtons.end(), reinterpret_cast<HWND>(lParam)) !=
            FButtons.end())
            return reinterpret_cast<LRESULT>(ParentBackground(reinterpret_cast<HDC>(wParam)));
    return TGroupBox::WndProc(message, wParam, lParam);
}

// ---- TListBox

TClassInfo& TListBox::StaticClass() {
    static TClassInfo info =
        DefineClass<TListBox>("TListBox", TControl::StaticClass(), [](TClassBuilder<TListBox>& b) {
            PublishSize(b, 121, 97);
            b.Property("Items", &TListBox::Items, nullptr);
            b.Property("Sorted", &TListBox::Sorted, &TListBox::SetSorted, false);
            b.Property("Color", &TListBox::Color, &TListBox::SetColor, clWindow);
        });
    return info;
}

TListBox::TListBox(TComponent* owner) : TControl(owner), FItems([this] { ItemsChanged(); }) {
    FColor = clWindow;
    SetBounds(0, 0, 121, 97);
}

void TListBox::SetSorted(bool v) {
    FSorted = v;
    ItemsChanged();
}

void TListBox::ItemsChanged() {
    if (FSorting)
        return;
    if (FSorted) {
        std::vector<std::string> items = FItems.ToVector();
        std::stable_sort(
            items.begin(), items.end(),
            [](const std::string& a, const std::string& b) { return LowerCase(a) < LowerCase(b); });
        FSorting = true;
        FItems.TStringList::Clear();
        for (const std::string& s : items)
            FItems.TStringList::Insert(FItems.Count(), s);
        FSorting = false;
    }
    InitWindow();
}

void TListBox::InitWindow() {
    if (!HandleAllocated())
        return;
    SendMessageW(Handle(), WM_SETREDRAW, FALSE, 0);
    SendMessageW(Handle(), LB_RESETCONTENT, 0, 0);
    for (int i = 0; i < FItems.Count(); ++i)
        SendMessageW(Handle(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(FItems[i]).c_str()));
    SendMessageW(Handle(), LB_SETCURSEL, static_cast<WPARAM>(FItemIndex), 0);
    SendMessageW(Handle(), WM_SETREDRAW, TRUE, 0);
    InvalidateRect(Handle(), nullptr, TRUE);
}

int TListBox::ItemIndex() const {
    if (HandleAllocated())
        FItemIndex = static_cast<int>(SendMessageW(Handle(), LB_GETCURSEL, 0, 0));
    return FItemIndex;
}

void TListBox::SetItemIndex(int v) {
    FItemIndex = v;
    if (HandleAllocated())
        SendMessageW(Handle(), LB_SETCURSEL, static_cast<WPARAM>(v), 0);
}

void TListBox::Command(WORD notification) {
    if (notification == LBN_SELCHANGE && OnClick)
        OnClick(this);
}

HBRUSH TListBox::CtlColor(HDC dc) {
    SetBkColor(dc, ColorToRGB(FColor));
    return Brush();
}

DWORD TListBox::WindowStyle() const {
    return TControl::WindowStyle() | WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
}

void RegisterControlClasses() {
    for (TClassInfo* info :
         {&TLabel::StaticClass(), &TButton::StaticClass(), &TBitBtn::StaticClass(),
          &TEdit::StaticClass(), &TMemo::StaticClass(), &TCheckBox::StaticClass(),
          &TGroupBox::StaticClass(), &TRadioGroup::StaticClass(), &TListBox::StaticClass()})
        RegisterClassInfo(*info);
}

} // namespace forms

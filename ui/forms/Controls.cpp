#include "ui/forms/Controls.h"

#include "ui/forms/Forms.h"
#include "common/routines_API.h"

#include <algorithm>

namespace forms {

using namespace rtl;
using bw::Narrow;
using bw::Widen;

// ---- TControl

TClassInfo& TControl::StaticClass() {
    static TClassInfo info = DefineClass<TControl>(
        "TControl", TComponent::StaticClass(), [](TClassBuilder<TControl>& b) {
            b.Property("Left", &TControl::Left, &TControl::SetLeft, 0);
            b.Property("Top", &TControl::Top, &TControl::SetTop, 0);
            b.Property("Width", &TControl::Width, &TControl::SetWidth, 75);
            b.Property("Height", &TControl::Height, &TControl::SetHeight, 25);
            b.Property("Visible", &TControl::Visible, &TControl::SetVisible, true);
            b.Property("Enabled", &TControl::Enabled, &TControl::SetEnabled, true);
        });
    return info;
}

TControl::TControl(TComponent* owner) : TComponent(owner) {}

TControl::~TControl() {
    DestroyHandle();
    SetParent(nullptr);
}

void TControl::SetBounds(int left, int top, int width, int height) {
    FLeft = left;
    FTop = top;
    FWidth = width;
    FHeight = height;
    if (FHandle)
        MoveWindow(FHandle, left, top, width, height, TRUE);
}

void TControl::SetText(const std::string& v) {
    FText = v;
    if (FHandle)
        SetWindowTextW(FHandle, Widen(v).c_str());
}

void TControl::SetVisible(bool v) {
    FVisible = v;
    if (FHandle)
        ShowWindow(FHandle, v ? SW_SHOW : SW_HIDE);
}

void TControl::SetEnabled(bool v) {
    FEnabled = v;
    if (FHandle)
        EnableWindow(FHandle, v);
}

void TControl::SetParent(TWinControl* parent) {
    if (parent == FParent)
        return;
    if (FParent) {
        auto& siblings = FParent->FControls;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
        DestroyHandle();
    }
    FParent = parent;
    if (parent) {
        parent->FControls.push_back(this);
        if (parent->HandleAllocated())
            CreateHandle();
    }
}

TComponent* TControl::ParentComponent() const {
    return FParent;
}

DWORD TControl::WindowStyle() const {
    return WS_CHILD | (FVisible ? WS_VISIBLE : 0) | (FEnabled ? 0 : WS_DISABLED);
}

void TControl::SetHandle(HWND handle) {
    FHandle = handle;
    if (!handle)
        return;
    // Commands from the window come back to this control through its parent form.
    SetWindowLongPtrW(handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    if (Application && Application->Font())
        SendMessageW(handle, WM_SETFONT, reinterpret_cast<WPARAM>(Application->Font()), FALSE);
}

void TControl::CreateHandle() {
    if (FHandle || !FParent || !FParent->HandleAllocated())
        return;
    HWND h =
        CreateWindowExW(0, WindowClass(), Widen(FText).c_str(), WindowStyle(), FLeft, FTop, FWidth,
                        FHeight, FParent->Handle(), nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!h)
        throw Exception(Format("Cannot create the window of %s %s (error %d)", ClassName(), Name(),
                               static_cast<int>(GetLastError())));
    SetHandle(h);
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

// ---- TLabel

TClassInfo& TLabel::StaticClass() {
    static TClassInfo info =
        DefineClass<TLabel>("TLabel", TControl::StaticClass(), [](TClassBuilder<TLabel>& b) {
            b.Property("Caption", &TLabel::Caption, &TLabel::SetCaption, "");
            // A label's own size when none is given.
            b.Property("Width", &TLabel::Width, &TLabel::SetWidth, 65);
            b.Property("Height", &TLabel::Height, &TLabel::SetHeight, 17);
        });
    return info;
}

TLabel::TLabel(TComponent* owner) : TControl(owner) {
    SetBounds(0, 0, 65, 17);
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
            b.Property("ModalResult", &TButton::ModalResult, &TButton::SetModalResult,
                       TModalResult::mrNone);
        });
    return info;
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

// ---- TEdit

TClassInfo& TEdit::StaticClass() {
    static TClassInfo info =
        DefineClass<TEdit>("TEdit", TControl::StaticClass(), [](TClassBuilder<TEdit>& b) {
            b.Property("Text", &TEdit::Text, &TEdit::SetText, "");
        });
    return info;
}

const std::string& TEdit::Text() const {
    if (!HandleAllocated())
        return FText;
    const int length = GetWindowTextLengthW(Handle());
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    GetWindowTextW(Handle(), text.data(), length + 1);
    text.resize(static_cast<std::size_t>(length));
    FCurrent = Narrow(text);
    return FCurrent;
}

DWORD TEdit::WindowStyle() const {
    return TControl::WindowStyle() | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
}

void RegisterControlClasses() {
    RegisterClassInfo(TLabel::StaticClass());
    RegisterClassInfo(TButton::StaticClass());
    RegisterClassInfo(TEdit::StaticClass());
}

} // namespace forms

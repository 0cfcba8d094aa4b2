// Controls: components that own a window. Each control publishes its position, its texts and
// its state, so that a page can be laid out in a project or in code and a translator can walk
// its strings. A control's window is made when its form is shown; until then (and while the
// project loads) the setters only store.
#pragma once

#include "rtl/ClassBuilder.h"

#include <functional>
#include <windows.h>

namespace forms {

class TWinControl;

using TNotifyEvent = std::function<void(rtl::TComponent* sender)>;

class TControl : public rtl::TComponent {
public:
    RTL_DECLARE_CLASS()
    explicit TControl(rtl::TComponent* owner);
    ~TControl() override;

    int Left() const { return FLeft; }
    void SetLeft(int v) { SetBounds(v, FTop, FWidth, FHeight); }
    int Top() const { return FTop; }
    void SetTop(int v) { SetBounds(FLeft, v, FWidth, FHeight); }
    int Width() const { return FWidth; }
    void SetWidth(int v) { SetBounds(FLeft, FTop, v, FHeight); }
    int Height() const { return FHeight; }
    void SetHeight(int v) { SetBounds(FLeft, FTop, FWidth, v); }
    virtual void SetBounds(int left, int top, int width, int height);

    // The control's text: a label's, button's or form's caption, an edit's contents.
    const std::string& Caption() const { return FText; }
    void SetCaption(const std::string& v) { SetText(v); }
    virtual const std::string& Text() const { return FText; }
    virtual void SetText(const std::string& v);

    bool Visible() const { return FVisible; }
    virtual void SetVisible(bool v);
    bool Enabled() const { return FEnabled; }
    virtual void SetEnabled(bool v);

    TWinControl* Parent() const { return FParent; }
    void SetParent(TWinControl* parent);
    rtl::TComponent* ParentComponent() const override;

    HWND Handle() const { return FHandle; }
    bool HandleAllocated() const { return FHandle != nullptr; }
    // Makes the window (and those of the controls it holds) when its parent has one.
    virtual void CreateHandle();
    void DestroyHandle();

    // A WM_COMMAND notification sent to the parent about this control.
    virtual void Command(WORD notification) { (void)notification; }

protected:
    // The window class and styles of the control's window.
    virtual const wchar_t* WindowClass() const = 0;
    virtual DWORD WindowStyle() const;
    void SetHandle(HWND handle);

    std::string FText;

private:
    int FLeft = 0, FTop = 0, FWidth = 75, FHeight = 25;
    bool FVisible = true;
    bool FEnabled = true;
    TWinControl* FParent = nullptr;
    HWND FHandle = nullptr;
};

// A control that holds other controls.
class TWinControl : public TControl {
public:
    RTL_DECLARE_CLASS()
    explicit TWinControl(rtl::TComponent* owner) : TControl(owner) {}
    ~TWinControl() override;

    int ControlCount() const { return static_cast<int>(FControls.size()); }
    TControl* Controls(int index) const { return FControls.at(static_cast<std::size_t>(index)); }
    void InsertChild(rtl::TComponent* child) override;
    void CreateHandle() override;

    // A control with this window among the controls held, at any depth.
    TControl* FindControl(HWND window) const;

private:
    friend class TControl;
    std::vector<TControl*> FControls;
};

class TLabel : public TControl {
public:
    RTL_DECLARE_CLASS()
    explicit TLabel(rtl::TComponent* owner);

protected:
    const wchar_t* WindowClass() const override { return L"STATIC"; }
};

enum class TModalResult { mrNone, mrOk, mrCancel, mrAbort, mrRetry, mrIgnore, mrYes, mrNo };
const rtl::TEnumInfo& EnumInfo(TModalResult);

class TButton : public TControl {
public:
    RTL_DECLARE_CLASS()
    explicit TButton(rtl::TComponent* owner) : TControl(owner) {}

    bool Default() const { return FDefault; }
    void SetDefault(bool v) { FDefault = v; }
    // Clicking the button closes its form with this result (the main form: the application).
    TModalResult ModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult v) { FModalResult = v; }

    TNotifyEvent OnClick;
    void Click();
    void Command(WORD notification) override;

protected:
    const wchar_t* WindowClass() const override { return L"BUTTON"; }
    DWORD WindowStyle() const override;

private:
    bool FDefault = false;
    TModalResult FModalResult = TModalResult::mrNone;
};

class TEdit : public TControl {
public:
    RTL_DECLARE_CLASS()
    explicit TEdit(rtl::TComponent* owner) : TControl(owner) {}

    // The text as the user left it.
    const std::string& Text() const override;

protected:
    const wchar_t* WindowClass() const override { return L"EDIT"; }
    DWORD WindowStyle() const override;

private:
    mutable std::string FCurrent;
};

void RegisterControlClasses();

} // namespace forms

// The wizard pages' further controls: a picture, a bevel line, a read-only rich-text box and a
// radio group. Each owns one window and publishes its texts and state like the other controls.
#pragma once

#include "ui/forms/Controls.h"
#include "ui/forms/Graphics.h"

#include <memory>

namespace forms {

// A picture, centred in the control's rectangle.
class TImage : public TControl {
public:
    RTL_DECLARE_CLASS()
    explicit TImage(rtl::TComponent* owner);
    ~TImage() override;

    TPicture* Picture() const { return FPicture.get(); }
    void SetPicture(const TPicture& v);
    void CreateHandle() override;

protected:
    const wchar_t* WindowClass() const override { return L"STATIC"; }
    DWORD WindowStyle() const override;

private:
    void ShowPicture();
    std::unique_ptr<TPicture> FPicture = std::make_unique<TPicture>();
    HBITMAP FBitmap = nullptr;
};

// An etched horizontal line.
class TBevel : public TControl {
public:
    RTL_DECLARE_CLASS()
    explicit TBevel(rtl::TComponent* owner) : TControl(owner) {}

protected:
    const wchar_t* WindowClass() const override { return L"STATIC"; }
    DWORD WindowStyle() const override { return TControl::WindowStyle() | SS_ETCHEDHORZ; }
};

// A read-only rich-text box with a vertical scroll bar on the button-face colour. Its text may
// be RTF (it begins with "{\rtf") or plain text.
class TRichEdit : public TControl {
public:
    RTL_DECLARE_CLASS()
    explicit TRichEdit(rtl::TComponent* owner);
    void CreateHandle() override;

protected:
    const wchar_t* WindowClass() const override;
    DWORD WindowStyle() const override;
};

// Radio buttons, one per item, in a group box; exactly one is selected once ItemIndex is set.
class TRadioGroup : public TControl {
public:
    RTL_DECLARE_CLASS()
    explicit TRadioGroup(rtl::TComponent* owner);
    ~TRadioGroup() override;

    rtl::TStrings* Items() const { return FItems.get(); }
    void SetItems(const rtl::TStrings& v);
    // The selected item; -1: none. Setting it raises OnClick as a click does.
    int ItemIndex() const { return FItemIndex; }
    void SetItemIndex(int v);
    HWND ItemHandle(int index) const;

    TNotifyEvent OnClick;
    void CreateHandle() override;
    void SetBounds(int left, int top, int width, int height) override;
    // A radio button of the group was clicked.
    void ItemClicked(HWND item);

protected:
    const wchar_t* WindowClass() const override { return L"BUTTON"; }
    DWORD WindowStyle() const override { return TControl::WindowStyle() | BS_GROUPBOX; }

private:
    void MakeItems();
    std::unique_ptr<rtl::TStringList> FItems = std::make_unique<rtl::TStringList>();
    std::vector<HWND> FButtons;
    int FItemIndex = -1;
};

void RegisterExtControlClasses();

} // namespace forms

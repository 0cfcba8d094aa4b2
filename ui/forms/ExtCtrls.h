// Panels, bevel lines and images: controls that paint themselves in windows of our own classes.
#pragma once

#include "ui/forms/Controls.h"

namespace forms {

enum class TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
const rtl::TEnumInfo& EnumInfo(TBevelCut);

enum class TBorderStyle { bsNone, bsSingle };
const rtl::TEnumInfo& EnumInfo(TBorderStyle);

// A container with an optional caption, up to two bevels and an inner border. Its aligned
// controls share the area inside the bevels and the border.
class TPanel : public TWinControl {
public:
    RTL_DECLARE_CLASS()
    explicit TPanel(rtl::TComponent* owner);

    TBevelCut BevelInner() const { return FBevelInner; }
    void SetBevelInner(TBevelCut v) {
        FBevelInner = v;
        Changed();
    }
    TBevelCut BevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TBevelCut v) {
        FBevelOuter = v;
        Changed();
    }
    int BevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(int v) {
        FBevelWidth = v;
        Changed();
    }
    int BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int v) {
        FBorderWidth = v;
        Changed();
    }
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle v) {
        FBorderStyle = v;
        Changed();
    }

    RECT AlignRect() const override;
    void ChangeScale(int m, int d) override;
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    const wchar_t* WindowClass() const override;
    // Paints the background, bevels and caption; a descendant may paint something else.
    virtual void Paint(HDC dc);

private:
    void Changed();
    TBevelCut FBevelInner = TBevelCut::bvNone;
    TBevelCut FBevelOuter = TBevelCut::bvRaised;
    int FBevelWidth = 1;
    int FBorderWidth = 0;
    TBorderStyle FBorderStyle = TBorderStyle::bsNone;
};

enum class TBevelShape {
    bsBox,
    bsFrame,
    bsTopLine,
    bsBottomLine,
    bsLeftLine,
    bsRightLine,
    bsSpacer
};
const rtl::TEnumInfo& EnumInfo(TBevelShape);

enum class TBevelStyle { bsLowered, bsRaised };
const rtl::TEnumInfo& EnumInfo(TBevelStyle);

// A line or frame in relief.
class TBevel : public TControl {
public:
    RTL_DECLARE_CLASS()
    explicit TBevel(rtl::TComponent* owner);

    TBevelShape Shape() const { return FShape; }
    void SetShape(TBevelShape v) {
        FShape = v;
        Repaint();
    }
    TBevelStyle Style() const { return FStyle; }
    void SetStyle(TBevelStyle v) {
        FStyle = v;
        Repaint();
    }
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    const wchar_t* WindowClass() const override;
    DWORD WindowStyle() const override { return TControl::WindowStyle() | WS_DISABLED; }

private:
    TBevelShape FShape = TBevelShape::bsBox;
    TBevelStyle FStyle = TBevelStyle::bsLowered;
};

// A picture, centred or stretched, drawn with the colour of its bottom-left pixel transparent
// when Transparent is set.
class TImage : public TControl {
public:
    RTL_DECLARE_CLASS()
    explicit TImage(rtl::TComponent* owner);
    ~TImage() override;

    TPicture* Picture() const { return const_cast<TPicture*>(&FPicture); }
    // Copies the picture and shows it.
    void SetPicture(const TPicture& v);
    bool Center() const { return FCenter; }
    void SetCenter(bool v) {
        FCenter = v;
        Repaint();
    }
    bool Stretch() const { return FStretch; }
    void SetStretch(bool v) {
        FStretch = v;
        Repaint();
    }
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool v) {
        FTransparent = v;
        PictureChanged();
    }
    // Shows the picture again after it was changed in code.
    void PictureChanged();
    // A layout scaled to another DPI shows its picture scaled alike (unless stretched).
    void ChangeScale(int m, int d) override;
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    const wchar_t* WindowClass() const override;
    DWORD WindowStyle() const override { return TControl::WindowStyle() | WS_DISABLED; }

private:
    TPicture FPicture;
    bool FCenter = false;
    bool FStretch = false;
    // The scale of the layout the image stands in: the picture's pixels are shown at m/d.
    int FScaleM = 1, FScaleD = 1;
    bool FTransparent = false;
    HBITMAP FBitmap = nullptr;
};

void RegisterExtControlClasses();

} // namespace forms

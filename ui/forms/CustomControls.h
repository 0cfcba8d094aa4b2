// Controls that paint themselves on a canvas. A graphic control has no window: its parent paints
// it, over the parent's own background, so it can be transparent (a label over a gradient). A
// custom control owns a plain window whose painting is its Paint, followed by its graphic
// controls. Either paints through Paint, whose default calls OnPaint.
#pragma once

#include "ui/forms/Controls.h"
#include "ui/forms/Graphics.h"

namespace forms {

using TPaintEvent = std::function<void(rtl::TComponent* sender, TCanvas& canvas)>;

class TGraphicControl : public TControl {
public:
    RTL_DECLARE_CLASS()
    explicit TGraphicControl(rtl::TComponent* owner) : TControl(owner) {}

    // Draws the control on Canvas, whose origin is the control's top-left corner.
    virtual void Paint(TCanvas& canvas);
    TPaintEvent OnPaint;

    // Asks the parent to paint the control again.
    void Invalidate();
    void SetBounds(int left, int top, int width, int height) override;
    void SetVisible(bool v) override;
    void SetText(const std::string& v) override;
    // No window of its own.
    void CreateHandle() override {}

protected:
    const wchar_t* WindowClass() const override { return nullptr; }
};

// Paints Parent's visible graphic controls on DC (the parent's client area), in their order; the
// window procedure of every parent that can hold graphic controls calls it after its background.
void PaintGraphicControls(const TWinControl& parent, HDC dc);

class TCustomControl : public TWinControl {
public:
    RTL_DECLARE_CLASS()
    explicit TCustomControl(rtl::TComponent* owner) : TWinControl(owner) {}

    // Draws the control's background and face on Canvas, which covers the client area.
    virtual void Paint(TCanvas& canvas);
    TPaintEvent OnPaint;

    void Invalidate();
    void CreateHandle() override;
    // The window procedure; public for the window class.
    virtual LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam);

protected:
    const wchar_t* WindowClass() const override;
    DWORD WindowStyle() const override;
};

} // namespace forms

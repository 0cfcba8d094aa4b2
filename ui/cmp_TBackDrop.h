// The backdrop: a panel that fills itself with a colour gradient, typically the whole main window
// behind the wizard. Eight directions: from one edge to the other, or mirrored from both edges
// to the middle.
#pragma once

#include "ui/forms/CustomControls.h"

namespace bw {

enum class TDirection { bdUp, bdDown, bdLeft, bdRight, bdHorzIn, bdHorzOut, bdVertIn, bdVertOut };
const rtl::TEnumInfo& EnumInfo(TDirection);

// Fills Width by Height on Canvas with 256 bands from C1 to C2 (Mirrored: 128 pairs of bands, C1
// at both edges and C2 in the middle); Vertical: the bands run top to bottom, each as wide as the
// area, else left to right.
void PaintGradient(forms::TCanvas& canvas, int width, int height, forms::TColor c1,
                   forms::TColor c2, bool mirrored, bool vertical);

// A backdrop fills its parent's client area and follows its size.
class TBackdrop : public forms::TCustomControl {
public:
    RTL_DECLARE_CLASS()
    explicit TBackdrop(rtl::TComponent* owner);
    ~TBackdrop() override;

    TDirection Direction() const { return FDirection; }
    void SetDirection(TDirection v);
    forms::TColor StartColor() const { return FStartColor; }
    void SetStartColor(forms::TColor v);
    forms::TColor EndColor() const { return FEndColor; }
    void SetEndColor(forms::TColor v);

    // The gradient over the whole control: no caption, no bevel.
    void Paint(forms::TCanvas& canvas) override;
    // From another backdrop: the direction, both colours and the alignment.
    void Assign(const rtl::TPersistent& source) override;
    // Also starts following the parent window's size.
    void CreateHandle() override;
    void FillParent();

private:
    void StopFollowing();
    HWND FFollowed = nullptr; // the parent window whose size the backdrop takes
    TDirection FDirection = TDirection::bdUp;
    forms::TColor FStartColor = forms::clBlue;
    forms::TColor FEndColor = forms::clBlack;
};

void RegisterBackdropClasses();

} // namespace bw

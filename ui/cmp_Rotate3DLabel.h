// The 3-D label: a caption drawn at any angle with a TrueType font, raised, sunken or with a
// shadow, usually large on the backdrop of the main window. TLabelStyle holds how it is drawn.
#pragma once

#include "ui/forms/CustomControls.h"

#include <memory>

namespace bw {

// A3dResit: sunken.
enum class T3DEffectShort { A3dNormal, A3dResit, A3dRaised, A3dShadowed };
const rtl::TEnumInfo& EnumInfo(T3DEffectShort);

class TLabelStyle : public rtl::TPersistent {
public:
    RTL_DECLARE_CLASS()

    // Degrees counter-clockwise; a value outside 0 to 359 is taken as 0.
    int Angle() const { return FAngle; }
    void SetAngle(int v);
    T3DEffectShort AStyle3D() const { return FStyle3D; }
    void SetAStyle3D(T3DEffectShort v);
    // The lower-right shade, and the shadow.
    forms::TColor AShadeRightBottom() const { return FShadeRightBottom; }
    void SetAShadeRightBottom(forms::TColor v);
    // The upper-left highlight; ignored while AShadeLTSet forces it to white.
    forms::TColor AShadeLeftTop() const { return FShadeLeftTop; }
    void SetAShadeLeftTop(forms::TColor v);
    // True: the highlight is white, and the colour it had is kept to come back when it is false.
    // A new style starts with false, and false is its default in a project.
    bool AShadeLTSet() const { return FShadeLTSet; }
    void SetAShadeLTSet(bool v);
    // Where the shadow falls (A3dShadowed), in pixels.
    int AHShadeOffSet() const { return FHShadeOffSet; }
    void SetAHShadeOffSet(int v);
    int AVShadeOffSet() const { return FVShadeOffSet; }
    void SetAVShadeOffSet(int v);

    // Called after a change that shows; the label sets it to repaint itself.
    std::function<void()> OnChange;

    // Copies the seven properties (not the kept highlight colour) and calls OnChange.
    void Assign(const rtl::TPersistent& source) override;

private:
    void Changed();
    // Stores V and calls Changed when it differs from what Field holds.
    template <class T> void Update(T& field, T v);

    int FAngle = 0;
    T3DEffectShort FStyle3D = T3DEffectShort::A3dRaised;
    forms::TColor FShadeRightBottom = forms::clGray;
    forms::TColor FShadeLeftTop = forms::clWhite;
    bool FShadeLTSet = false;
    int FHShadeOffSet = 5;
    int FVShadeOffSet = -5;
    forms::TColor FSavedShadeLeftTop = forms::clWhite;
};

using forms::TAlignment;

// A 3-D label's font: bold "Arial" unless the project says otherwise.
class TLabelFont : public forms::TFont {
public:
    RTL_DECLARE_CLASS()
    TLabelFont();
};

class TRotate3DLabel : public forms::TGraphicControl {
public:
    RTL_DECLARE_CLASS()
    // Transparent, in bold "Arial", with a style of the defaults.
    explicit TRotate3DLabel(rtl::TComponent* owner);

    TLabelFont* Font() const { return FFont.get(); }
    TLabelStyle* LabelStyle() const { return FLabelStyle.get(); }
    // Copies Style and repaints.
    void SetLabelStyle(const TLabelStyle& style) { FLabelStyle->Assign(style); }
    // The background under an opaque label's text.
    forms::TColor Color() const { return FColor; }
    void SetColor(forms::TColor v);
    // True: no background is painted. An opaque label is always drawn flat.
    bool MyTransparent() const { return FMyTransparent; }
    void SetMyTransparent(bool v);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment v);

    void Paint(forms::TCanvas& canvas) override;
    // From another 3-D label: caption, style, font, position, size and MyTransparent.
    void Assign(const rtl::TPersistent& source) override;

private:
    std::unique_ptr<TLabelFont> FFont = std::make_unique<TLabelFont>();
    std::unique_ptr<TLabelStyle> FLabelStyle = std::make_unique<TLabelStyle>();
    forms::TColor FColor = forms::clBtnFace;
    bool FMyTransparent = true;
    TAlignment FAlignment = TAlignment::taLeftJustify;
};

void RegisterRotate3DLabelClasses();

} // namespace bw

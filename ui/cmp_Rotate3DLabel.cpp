#include "ui/cmp_Rotate3DLabel.h"

#include <cmath>

namespace bw {

using namespace rtl;
using namespace forms;

// ---- TLabelStyle

const TEnumInfo& EnumInfo(T3DEffectShort) {
    static const TEnumInfo info{"T3DEffectShort",
                                {"A3dNormal", "A3dResit", "A3dRaised", "A3dShadowed"}};
    return info;
}

TClassInfo& TLabelStyle::StaticClass() {
    static TClassInfo info = DefineClass<TLabelStyle>(
        "TLabelStyle", TPersistent::StaticClass(), [](TClassBuilder<TLabelStyle>& b) {
            using T = TLabelStyle;
            b.Property("Angle", &T::Angle, &T::SetAngle, 0);
            b.Property("AStyle3D", &T::AStyle3D, &T::SetAStyle3D, T3DEffectShort::A3dRaised);
            b.Property("AShadeRightBottom", &T::AShadeRightBottom, &T::SetAShadeRightBottom,
                       clGray);
            b.Property("AShadeLeftTop", &T::AShadeLeftTop, &T::SetAShadeLeftTop, clWhite);
            b.Property("AShadeLTSet", &T::AShadeLTSet, &T::SetAShadeLTSet, false);
            b.Property("AHShadeOffSet", &T::AHShadeOffSet, &T::SetAHShadeOffSet, 5);
            b.Property("AVShadeOffSet", &T::AVShadeOffSet, &T::SetAVShadeOffSet, -5);
        });
    return info;
}

void TLabelStyle::Changed() {
    if (OnChange)
        OnChange();
}

template <class T> void TLabelStyle::Update(T& field, T v) {
    if (field != v) {
        field = v;
        Changed();
    }
}

void TLabelStyle::SetAngle(int v) {
    Update(FAngle, v < 0 || v >= 360 ? 0 : v);
}

void TLabelStyle::SetAStyle3D(T3DEffectShort v) {
    Update(FStyle3D, v);
}

void TLabelStyle::SetAShadeRightBottom(TColor v) {
    Update(FShadeRightBottom, v);
}

void TLabelStyle::SetAShadeLeftTop(TColor v) {
    if (!FShadeLTSet)
        Update(FShadeLeftTop, v);
}

void TLabelStyle::SetAShadeLTSet(bool v) {
    if (v == FShadeLTSet)
        return;
    FShadeLTSet = v;
    if (v) {
        FSavedShadeLeftTop = FShadeLeftTop;
        FShadeLeftTop = clWhite;
    } else {
        FShadeLeftTop = FSavedShadeLeftTop;
    }
    // Only forcing white over another colour on a label that draws its highlight shows.
    if (FShadeLTSet &&
        (FStyle3D == T3DEffectShort::A3dResit || FStyle3D == T3DEffectShort::A3dRaised) &&
        FSavedShadeLeftTop != clWhite)
        Changed();
}

void TLabelStyle::SetAHShadeOffSet(int v) {
    if (v != FHShadeOffSet) {
        FHShadeOffSet = v;
        if (FStyle3D == T3DEffectShort::A3dShadowed)
            Changed();
    }
}

void TLabelStyle::SetAVShadeOffSet(int v) {
    if (v != FVShadeOffSet) {
        FVShadeOffSet = v;
        if (FStyle3D == T3DEffectShort::A3dShadowed)
            Changed();
    }
}

void TLabelStyle::Assign(const TPersistent& source) {
    const auto* other = dynamic_cast<const TLabelStyle*>(&source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    FAngle = other->FAngle;
    FStyle3D = other->FStyle3D;
    FShadeRightBottom = other->FShadeRightBottom;
    FShadeLeftTop = other->FShadeLeftTop;
    FShadeLTSet = other->FShadeLTSet;
    FHShadeOffSet = other->FHShadeOffSet;
    FVShadeOffSet = other->FVShadeOffSet;
    Changed();
}

// ---- TRotate3DLabel

TClassInfo& TLabelFont::StaticClass() {
    static TClassInfo info = DefineClass<TLabelFont>(
        "TLabelFont", TFont::StaticClass(), [](TClassBuilder<TLabelFont>& b) {
            b.Property("Name", &TFont::Name, &TFont::SetName, "Arial");
            b.Property("Style", &TFont::Style, &TFont::SetStyle, TFontStyles{TFontStyle::fsBold});
        });
    return info;
}

TLabelFont::TLabelFont() {
    SetName("Arial");
    SetStyle({TFontStyle::fsBold});
}

TClassInfo& TRotate3DLabel::StaticClass() {
    static TClassInfo info = DefineClass<TRotate3DLabel>(
        "TRotate3DLabel", TGraphicControl::StaticClass(), [](TClassBuilder<TRotate3DLabel>& b) {
            using T = TRotate3DLabel;
            // A label's own size when none is given.
            b.Property("Width", &T::Width, &T::SetWidth, 65);
            b.Property("Height", &T::Height, &T::SetHeight, 17);
            b.Property("Caption", &T::Caption, &T::SetCaption, "");
            b.Property("Color", &T::Color, &T::SetColor, clBtnFace);
            b.Property("Font", &T::Font, nullptr);
            b.Property("LabelStyle", &T::LabelStyle, nullptr);
            b.Property("MyTransparent", &T::MyTransparent, &T::SetMyTransparent, true);
            b.Property("Alignment", &T::Alignment, &T::SetAlignment, TAlignment::taLeftJustify);
        });
    return info;
}

TRotate3DLabel::TRotate3DLabel(TComponent* owner) : TGraphicControl(owner) {
    SetBounds(0, 0, 65, 17);
    FFont->OnChange = [this](TPersistent*) { Invalidate(); };
    FLabelStyle->OnChange = [this] { Invalidate(); };
}

void TRotate3DLabel::SetColor(TColor v) {
    if (v != FColor) {
        FColor = v;
        Invalidate();
    }
}

void TRotate3DLabel::SetMyTransparent(bool v) {
    if (v != FMyTransparent) {
        FMyTransparent = v;
        Invalidate();
    }
}

void TRotate3DLabel::SetAlignment(TAlignment v) {
    if (v != FAlignment) {
        FAlignment = v;
        Invalidate();
    }
}

void TRotate3DLabel::Paint(TCanvas& canvas) {
    constexpr double kDegreesToRadians = 0.017453292519943295;
    TLabelStyle& style = *FLabelStyle;
    const double angle = style.Angle() * kDegreesToRadians;
    const double cosine = std::cos(angle), sine = std::sin(angle);
    // An opaque label is flat: raised or sunken text on a box of its own would look wrong.
    if (!FMyTransparent)
        style.SetAStyle3D(T3DEffectShort::A3dNormal);

    POINT highlight{0, 0}, shade{0, 0};
    switch (style.AStyle3D()) {
    case T3DEffectShort::A3dResit:
        highlight = {1, 1};
        shade = {-1, -1};
        break;
    case T3DEffectShort::A3dRaised:
        highlight = {-1, -1};
        shade = {1, 1};
        break;
    case T3DEffectShort::A3dShadowed:
        shade = {style.AHShadeOffSet(), style.AVShadeOffSet()};
        break;
    case T3DEffectShort::A3dNormal:
        break;
    }

    canvas.Font.Assign(*FFont);
    canvas.Brush.SetStyle(TBrushStyle::bsClear);
    const SIZE extent = canvas.TextExtent(Caption());
    const int W = extent.cx, H = extent.cy;
    LOGFONTW rotated = FFont->LogFont();
    rotated.lfEscapement = rotated.lfOrientation = style.Angle() * 10;
    rotated.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    HFONT font = CreateFontIndirectW(&rotated);

    // The origin puts the caption's centre on the label's centre, whatever the angle, when
    // centred.
    const int cx = Width() / 2, cy = Height() / 2;
    auto trunc = [](double v) { return static_cast<int>(v); };
    int x = 0;
    if (FAlignment == TAlignment::taRightJustify)
        x = Width() - W;
    else if (FAlignment == TAlignment::taCenter)
        x = cx - trunc(W / 2.0 * cosine) - trunc(H / 2.0 * sine);
    const int y = cy + trunc(W / 2.0 * sine) - trunc(H / 2.0 * cosine);

    if (!FMyTransparent) {
        // The text's box with a margin, turned with the text about the label's centre.
        const double w = (W + 10) / 2.0, h = (H + 7) / 2.0;
        const POINT box[] = {
            {cx - trunc(w * cosine) - trunc(h * sine), cy + trunc(w * sine) - trunc(h * cosine)},
            {cx + trunc(w * cosine) - trunc(h * sine), cy - trunc(w * sine) - trunc(h * cosine)},
            {cx + trunc(w * cosine) + trunc(h * sine), cy - trunc(w * sine) + trunc(h * cosine)},
            {cx - trunc(w * cosine) + trunc(h * sine), cy + trunc(w * sine) + trunc(h * cosine)},
        };
        canvas.Brush.SetStyle(TBrushStyle::bsSolid);
        canvas.Brush.SetColor(FColor);
        canvas.Polygon(box, 4);
        canvas.Brush.SetStyle(TBrushStyle::bsClear);
    }

    canvas.SelectFont(font);
    const T3DEffectShort effect = style.AStyle3D();
    if (effect == T3DEffectShort::A3dResit || effect == T3DEffectShort::A3dRaised) {
        canvas.Font.SetColor(style.AShadeLeftTop());
        canvas.TextOut(x + highlight.x, y + highlight.y, Caption());
    }
    if (effect != T3DEffectShort::A3dNormal) {
        canvas.Font.SetColor(style.AShadeRightBottom());
        canvas.TextOut(x + shade.x, y + shade.y, Caption());
    }
    canvas.Font.SetColor(FFont->Color());
    canvas.TextOut(x, y, Caption());
    canvas.SelectFont(nullptr);
    DeleteObject(font);
}

void TRotate3DLabel::Assign(const TPersistent& source) {
    const auto* other = dynamic_cast<const TRotate3DLabel*>(&source);
    if (!other) {
        TGraphicControl::Assign(source);
        return;
    }
    SetCaption(other->Caption());
    FLabelStyle->Assign(*other->FLabelStyle);
    FFont->Assign(*other->FFont);
    SetBounds(other->Left(), other->Top(), other->Width(), other->Height());
    SetMyTransparent(other->FMyTransparent);
}

void RegisterRotate3DLabelClasses() {
    RegisterClassInfo(TRotate3DLabel::StaticClass());
}

} // namespace bw

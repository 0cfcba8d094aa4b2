// The 3-D label: its style's rules and its painting, read back from a bitmap in memory.
#include "ui/cmp_Rotate3DLabel.h"

#include "rtl/ProjectReader.h"
#include "rtl/ProjectWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>

using namespace bw;
using namespace forms;

namespace {

// The box around every pixel that is not the background.
struct Box {
    int Left = INT_MAX, Top = INT_MAX, Right = -1, Bottom = -1; // inclusive
    int Count = 0;
    double CentreX() const { return (Left + Right) / 2.0; }
    double CentreY() const { return (Top + Bottom) / 2.0; }
};

// A label painted on a white bitmap of its size.
struct Painted {
    std::unique_ptr<TMemoryBitmap> Bitmap;
    Box Of(std::function<bool(TColor)> match) const {
        Box b;
        for (int y = 0; y < Bitmap->Height(); ++y)
            for (int x = 0; x < Bitmap->Width(); ++x)
                if (match(Bitmap->Pixel(x, y))) {
                    b.Left = std::min(b.Left, x);
                    b.Right = std::max(b.Right, x);
                    b.Top = std::min(b.Top, y);
                    b.Bottom = std::max(b.Bottom, y);
                    ++b.Count;
                }
        return b;
    }
    Box OfColour(TColor c) const {
        return Of([c](TColor p) { return p == c; });
    }
};

Painted Paint(TRotate3DLabel& label) {
    Painted p{std::make_unique<TMemoryBitmap>(label.Width(), label.Height())};
    TCanvas canvas(p.Bitmap->DC());
    canvas.Brush.SetColor(clWhite);
    canvas.FillRect({0, 0, label.Width(), label.Height()});
    canvas.Pen.SetColor(clPurple); // outlines the box of an opaque label
    label.Paint(canvas);
    return p;
}

// A label with a large caption in a font with no smoothing, so that colours stay exact.
void Prepare(TRotate3DLabel& label, int w, int h) {
    label.SetBounds(0, 0, w, h);
    label.SetCaption("Setup");
    label.Font()->SetHeight(-40);
    label.Font()->SetColor(clBlack);
}

} // namespace

TEST(LabelStyle, AnglesOutsideACircleAreStoredAsZero) {
    TLabelStyle style;
    int changes = 0;
    style.OnChange = [&] { ++changes; };
    style.SetAngle(90);
    EXPECT_EQ(style.Angle(), 90);
    EXPECT_EQ(changes, 1);
    style.SetAngle(400);
    EXPECT_EQ(style.Angle(), 0);
    style.SetAngle(359);
    EXPECT_EQ(style.Angle(), 359);
    style.SetAngle(-1);
    EXPECT_EQ(style.Angle(), 0);
    style.SetAngle(360);
    EXPECT_EQ(style.Angle(), 0);
    EXPECT_EQ(changes, 4); // 90, 0, 359, 0; the last one stored nothing new
}

TEST(LabelStyle, TheForcedWhiteHighlightKeepsAndRestoresTheColourItHid) {
    TLabelStyle style;
    EXPECT_FALSE(style.AShadeLTSet());
    int changes = 0;
    style.OnChange = [&] { ++changes; };
    style.SetAShadeLeftTop(clYellow);
    EXPECT_EQ(changes, 1);
    style.SetAShadeLTSet(true);
    EXPECT_EQ(style.AShadeLeftTop(), clWhite);
    EXPECT_EQ(changes, 2); // raised, and yellow became white
    style.SetAShadeLeftTop(clRed);
    EXPECT_EQ(style.AShadeLeftTop(), clWhite);
    EXPECT_EQ(changes, 2);
    style.SetAShadeLTSet(false);
    EXPECT_EQ(style.AShadeLeftTop(), clYellow);
    EXPECT_EQ(changes, 2); // only the change to true tells
    // Forcing white over white shows nothing, nor does it on a shadowed label.
    TLabelStyle white;
    int whiteChanges = 0;
    white.OnChange = [&] { ++whiteChanges; };
    white.SetAShadeLTSet(true);
    white.SetAShadeLTSet(false);
    white.SetAStyle3D(T3DEffectShort::A3dShadowed);
    white.SetAShadeLeftTop(clRed);
    EXPECT_EQ(whiteChanges, 2);
    white.SetAShadeLTSet(true);
    EXPECT_EQ(whiteChanges, 2);
    EXPECT_EQ(white.AShadeLeftTop(), clWhite);
}

TEST(LabelStyle, ShadowOffsetsTellOnlyAShadowedLabelAndAssignTellsAlways) {
    TLabelStyle style;
    int changes = 0;
    style.OnChange = [&] { ++changes; };
    style.SetAHShadeOffSet(3);
    style.SetAVShadeOffSet(3);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(style.AHShadeOffSet(), 3);
    style.SetAStyle3D(T3DEffectShort::A3dShadowed);
    style.SetAHShadeOffSet(4);
    style.SetAVShadeOffSet(4);
    style.SetAVShadeOffSet(4);
    EXPECT_EQ(changes, 3);
    // Assign copies the seven properties, but not the colour kept behind the white.
    TLabelStyle from;
    from.SetAShadeLeftTop(clRed);
    from.SetAShadeLTSet(true);
    from.SetAngle(45);
    TLabelStyle to;
    to.SetAShadeLeftTop(clLime);
    to.OnChange = [&] { ++changes; };
    to.Assign(from);
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(to.Angle(), 45);
    EXPECT_TRUE(to.AShadeLTSet());
    EXPECT_EQ(to.AShadeLeftTop(), clWhite);
    to.SetAShadeLTSet(false);
    EXPECT_EQ(to.AShadeLeftTop(), clWhite); // its own kept colour, which was never saved
}

TEST(Rotate3DLabel, ANewLabelIsTransparentBoldArialWithTheDefaultStyle) {
    TRotate3DLabel label(nullptr);
    EXPECT_TRUE(label.MyTransparent());
    EXPECT_EQ(label.Font()->Name(), "Arial");
    EXPECT_TRUE(label.Font()->Style().Contains(TFontStyle::fsBold));
    const TLabelStyle& style = *label.LabelStyle();
    EXPECT_EQ(style.AStyle3D(), T3DEffectShort::A3dRaised);
    EXPECT_EQ(style.AShadeRightBottom(), 0x808080);
    EXPECT_EQ(style.AShadeLeftTop(), 0xFFFFFF);
    EXPECT_EQ(style.AHShadeOffSet(), 5);
    EXPECT_EQ(style.AVShadeOffSet(), -5);
}

TEST(Rotate3DLabel, CentredAtAnyAngleTheCaptionsMiddleIsTheLabelsMiddle) {
    for (int angle : {0, 90, 45, 180, 270}) {
        SCOPED_TRACE(angle);
        TRotate3DLabel label(nullptr);
        Prepare(label, 240, 240);
        label.SetAlignment(bw::TAlignment::taCenter);
        label.LabelStyle()->SetAStyle3D(T3DEffectShort::A3dNormal);
        label.LabelStyle()->SetAngle(angle);
        const Box b = Paint(label).Of([](TColor c) { return c != clWhite; });
        ASSERT_GT(b.Count, 100);
        EXPECT_NEAR(b.CentreX(), 120, 4);
        EXPECT_NEAR(b.CentreY(), 120, 4);
        if (angle == 90 || angle == 270) { // drawn upwards or downwards: taller than wide
            EXPECT_GT(b.Bottom - b.Top, 2 * (b.Right - b.Left));
        }
        if (angle == 0 || angle == 180) {
            EXPECT_GT(b.Right - b.Left, 2 * (b.Bottom - b.Top));
        }
    }
}

TEST(Rotate3DLabel, AlignmentPlacesTheUnturnedCaptionLeftOrRight) {
    TRotate3DLabel label(nullptr);
    Prepare(label, 300, 80);
    label.LabelStyle()->SetAStyle3D(T3DEffectShort::A3dNormal);
    const Box left = Paint(label).OfColour(clBlack);
    EXPECT_LT(left.Left, 6);
    EXPECT_NEAR(left.CentreY(), 40, 6);
    label.SetAlignment(bw::TAlignment::taRightJustify);
    const Box right = Paint(label).OfColour(clBlack);
    EXPECT_GT(right.Right, 300 - 6);
    EXPECT_LT(right.Right, 300);
    EXPECT_EQ(right.Right - right.Left, left.Right - left.Left);
}

TEST(Rotate3DLabel, EffectsDrawTheHighlightAndShadeOrTheShadowAtTheirOffsets) {
    struct Case {
        T3DEffectShort Effect;
        int HighlightDx; // where the highlight's box lies against the text's, 0: none drawn
        int ShadeDx, ShadeDy;
    };
    const Case cases[] = {
        {T3DEffectShort::A3dRaised, -1, 1, 1},
        {T3DEffectShort::A3dResit, 1, -1, -1},
        {T3DEffectShort::A3dShadowed, 0, 7, -6},
        {T3DEffectShort::A3dNormal, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Effect));
        TRotate3DLabel label(nullptr);
        Prepare(label, 300, 100);
        label.Font()->SetColor(clBlue);
        TLabelStyle& style = *label.LabelStyle();
        style.SetAStyle3D(c.Effect);
        style.SetAShadeLeftTop(clYellow);
        style.SetAShadeRightBottom(clRed);
        style.SetAHShadeOffSet(7);
        style.SetAVShadeOffSet(-6);
        const Painted p = Paint(label);
        // The caption in its own colour goes on last, over the others: its box is whole.
        const Box text = p.OfColour(clBlue);
        const Box highlight = p.OfColour(clYellow);
        const Box shade = p.OfColour(clRed);
        ASSERT_GT(text.Count, 100);
        if (c.HighlightDx == 0) {
            EXPECT_EQ(highlight.Count, 0);
        } else {
            ASSERT_GT(highlight.Count, 0);
            EXPECT_EQ(c.HighlightDx < 0 ? highlight.Left - text.Left : highlight.Right - text.Right,
                      c.HighlightDx);
        }
        if (c.ShadeDx == 0) {
            EXPECT_EQ(shade.Count, 0);
        } else {
            ASSERT_GT(shade.Count, 0);
            EXPECT_EQ(c.ShadeDx > 0 ? shade.Right - text.Right : shade.Left - text.Left, c.ShadeDx);
            EXPECT_EQ(c.ShadeDy > 0 ? shade.Bottom - text.Bottom : shade.Top - text.Top, c.ShadeDy);
        }
    }
}

TEST(Rotate3DLabel, AnOpaqueRaisedLabelIsDrawnFlatOnItsBoxAndItsStyleReadsNormal) {
    TRotate3DLabel label(nullptr);
    Prepare(label, 300, 100);
    label.SetColor(clLime);
    label.SetAlignment(bw::TAlignment::taCenter);
    label.LabelStyle()->SetAShadeLeftTop(clYellow);
    label.LabelStyle()->SetAShadeRightBottom(clRed);
    label.SetMyTransparent(false);
    const Painted p = Paint(label);
    EXPECT_EQ(label.LabelStyle()->AStyle3D(), T3DEffectShort::A3dNormal);
    EXPECT_EQ(p.OfColour(clYellow).Count, 0);
    EXPECT_EQ(p.OfColour(clRed).Count, 0);
    // The box: the text's with 5 pixels each side and 3 or 4 above and below, centred.
    const Box text = p.OfColour(clBlack);
    const Box box = p.Of([](TColor c) { return c != clWhite; });
    EXPECT_NEAR(box.CentreX(), 150, 2);
    EXPECT_NEAR(box.CentreY(), 50, 2);
    EXPECT_GT(p.OfColour(clLime).Count, 1000);
    EXPECT_EQ(p.OfColour(clPurple).Left, box.Left);
    EXPECT_LE(box.Left, text.Left - 5);
    EXPECT_GE(box.Right, text.Right + 5);
    // A transparent label paints nothing but its text.
    label.SetMyTransparent(true);
    EXPECT_EQ(Paint(label).OfColour(clLime).Count, 0);
}

TEST(Rotate3DLabel, AssignCopiesCaptionStyleFontBoundsAndTransparency) {
    TRotate3DLabel from(nullptr), to(nullptr);
    Prepare(from, 200, 50);
    from.SetMyTransparent(false);
    from.LabelStyle()->SetAngle(30);
    to.Assign(from);
    EXPECT_EQ(to.Caption(), "Setup");
    EXPECT_EQ(to.Width(), 200);
    EXPECT_EQ(to.Height(), 50);
    EXPECT_FALSE(to.MyTransparent());
    EXPECT_EQ(to.LabelStyle()->Angle(), 30);
    EXPECT_EQ(to.Font()->Height(), -40);
}

TEST(Rotate3DLabel, IsAClassAProjectMayNameWithItsStyleAndFontInTheText) {
    RegisterRotate3DLabelClasses();
    const char* text = "object Title: TRotate3DLabel\n"
                       "  Left = 20\n"
                       "  Top = 10\n"
                       "  Width = 400\n"
                       "  Height = 60\n"
                       "  Caption = 'Brackwen Setup'\n"
                       "  Color = 255\n"
                       "  Font.Color = 65535\n"
                       "  Font.Height = -35\n"
                       "  Font.Name = 'Times New Roman'\n" // bold "Arial" is left out
                       "  Font.Style = [fsBold, fsItalic]\n"
                       "  LabelStyle.Angle = 10\n"
                       "  LabelStyle.AStyle3D = A3dShadowed\n"
                       "  LabelStyle.AShadeLTSet = True\n"
                       "  MyTransparent = False\n"
                       "  Alignment = taCenter\n"
                       "end\n";
    auto read = rtl::ReadProjectText(text, rtl::TReadOptions{});
    auto* label = dynamic_cast<TRotate3DLabel*>(read.get());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->Caption(), "Brackwen Setup");
    EXPECT_EQ(label->Font()->Color(), clYellow);
    EXPECT_EQ(label->LabelStyle()->Angle(), 10);
    EXPECT_EQ(label->LabelStyle()->AStyle3D(), T3DEffectShort::A3dShadowed);
    EXPECT_EQ(label->Alignment(), bw::TAlignment::taCenter);
    // A forced white highlight is kept: a new style has none, so it is written.
    EXPECT_TRUE(label->LabelStyle()->AShadeLTSet());
    EXPECT_EQ(rtl::WriteProjectText(*label), text);
}

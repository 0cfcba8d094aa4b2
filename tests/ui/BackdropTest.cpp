// The backdrop's gradient, painted into a bitmap in memory and read back.
#include "ui/cmp_TBackDrop.h"

#include "rtl/ProjectReader.h"
#include "rtl/ProjectWriter.h"
#include "ui/forms/Forms.h"
#include "ui/cmp_Rotate3DLabel.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace bw;
using namespace forms;

namespace {

struct Painted {
    std::unique_ptr<TMemoryBitmap> Bitmap;
    TColor At(int x, int y) const { return Bitmap->Pixel(x, y); }
};

// Paints Backdrop at W by H on a bitmap first filled with Background.
Painted Paint(TBackdrop& backdrop, int w, int h, TColor background = clFuchsia) {
    backdrop.SetBounds(0, 0, w, h);
    Painted p{std::make_unique<TMemoryBitmap>(w, h)};
    TCanvas canvas(p.Bitmap->DC());
    canvas.Brush.SetColor(background);
    canvas.FillRect({0, 0, w, h});
    backdrop.Paint(canvas);
    return p;
}

TColor Rgb(int r, int g, int b) {
    return static_cast<TColor>(RGB(r, g, b));
}

} // namespace

TEST(Backdrop, UpOn256PixelsIs256OnePixelBandsFromStartToEndColour) {
    TBackdrop backdrop(nullptr);
    EXPECT_EQ(backdrop.Direction(), TDirection::bdUp);
    EXPECT_EQ(backdrop.StartColor(), clBlue);
    EXPECT_EQ(backdrop.EndColor(), clBlack);
    const Painted p = Paint(backdrop, 8, 256);
    for (int y = 0; y < 256; ++y) {
        // Blue falls from 255 to 0 in steps of one: row N is 255 - N.
        EXPECT_EQ(p.At(0, y), Rgb(0, 0, 255 - y)) << "row " << y;
        EXPECT_EQ(p.At(7, y), p.At(0, y)) << "row " << y;
    }
}

TEST(Backdrop, HorzOutHasTheStartColourAtTheEdgesAndTheEndColourInTheMiddle) {
    TBackdrop backdrop(nullptr);
    backdrop.SetDirection(TDirection::bdHorzOut);
    const Painted p = Paint(backdrop, 4, 256);
    EXPECT_EQ(p.At(0, 0), clBlue);
    EXPECT_EQ(p.At(0, 255), clBlue);
    EXPECT_EQ(p.At(0, 127), clBlack);
    EXPECT_EQ(p.At(0, 128), clBlack);
    // Mirrored about the middle, row for row.
    for (int y = 0; y < 128; ++y)
        EXPECT_EQ(p.At(0, y), p.At(0, 255 - y)) << "row " << y;
}

TEST(Backdrop, ASmallBackdropStillGoesFromEdgeToEdgeWithEveryRowPainted) {
    // 100 rows for 256 bands: most bands are empty and must draw nothing (a band drawn one
    // pixel high would show in the row where it starts); each row has the colour of the last
    // band that starts at or above it.
    TBackdrop backdrop(nullptr);
    backdrop.SetStartColor(clWhite);
    backdrop.SetEndColor(clBlack);
    const Painted p = Paint(backdrop, 3, 100);
    for (int y = 0; y < 100; ++y) {
        int band = 255;
        while (MulDiv(band, 100, 256) > y)
            --band;
        const int v = 255 + MulDiv(band, -255, 255);
        EXPECT_EQ(p.At(1, y), Rgb(v, v, v)) << "row " << y;
    }
    // The first and last bands are among the empty ones: the edges are a step off.
    EXPECT_EQ(p.At(1, 0), Rgb(254, 254, 254));
    EXPECT_EQ(p.At(1, 99), Rgb(1, 1, 1));
    // The same with 128 mirrored pairs of bands across 100 columns.
    TBackdrop mirrored(nullptr);
    mirrored.SetDirection(TDirection::bdVertOut);
    const Painted m = Paint(mirrored, 100, 3);
    EXPECT_EQ(m.At(0, 1), Rgb(0, 0, 2));
    EXPECT_EQ(m.At(99, 1), Rgb(0, 0, 2));
    EXPECT_GE(GetBValue(m.At(49, 1)), 250); // band 126 of 127: the middle bands are empty
    EXPECT_GE(GetBValue(m.At(50, 1)), 250);
}

TEST(Backdrop, ZeroSizedBackdropsDrawNothing) {
    TBackdrop backdrop(nullptr);
    for (TDirection d : {TDirection::bdUp, TDirection::bdLeft, TDirection::bdHorzIn}) {
        backdrop.SetDirection(d);
        backdrop.SetBounds(0, 0, 0, 0);
        TMemoryBitmap bitmap(4, 4);
        TCanvas canvas(bitmap.DC());
        canvas.Brush.SetColor(clFuchsia);
        canvas.FillRect({0, 0, 4, 4});
        backdrop.Paint(canvas);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(bitmap.Pixel(x, y), clFuchsia);
    }
}

TEST(Backdrop, EachDirectionsFirstAndLastBands) {
    const TColor start = clRed, end = clYellow;
    struct Case {
        TDirection Direction;
        TColor First, Middle, Last; // first band, the band at the middle, last band
        bool Vertical;              // bands run top to bottom
    };
    const TColor half = Rgb(255, 128, 0); // red plus MulDiv(127, 255, 255) or 255 - 127 green
    const TColor half2 = Rgb(255, 127, 0);
    const Case cases[] = {
        {TDirection::bdUp, start, half2, end, true},
        {TDirection::bdDown, end, half, start, true},
        {TDirection::bdLeft, start, half2, end, false},
        {TDirection::bdRight, end, half, start, false},
        {TDirection::bdHorzIn, end, start, end, true},
        {TDirection::bdHorzOut, start, end, start, true},
        {TDirection::bdVertIn, start, end, start, false},
        {TDirection::bdVertOut, end, start, end, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(EnumInfo(c.Direction).Names[static_cast<int>(c.Direction)]);
        TBackdrop backdrop(nullptr);
        backdrop.SetStartColor(start);
        backdrop.SetEndColor(end);
        backdrop.SetDirection(c.Direction);
        const Painted p = c.Vertical ? Paint(backdrop, 2, 256) : Paint(backdrop, 256, 2);
        auto at = [&](int n) { return c.Vertical ? p.At(1, n) : p.At(n, 1); };
        EXPECT_EQ(at(0), c.First);
        EXPECT_EQ(at(127), c.Middle);
        EXPECT_EQ(at(255), c.Last);
        // Across the bands the colour is the same.
        EXPECT_EQ(c.Vertical ? p.At(0, 40) : p.At(40, 0), at(40));
    }
}

TEST(Backdrop, SystemColoursAreResolved) {
    TBackdrop backdrop(nullptr);
    backdrop.SetStartColor(clBtnFace);
    backdrop.SetEndColor(clHighlight);
    const Painted p = Paint(backdrop, 2, 256);
    EXPECT_EQ(static_cast<COLORREF>(p.At(0, 0)), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(static_cast<COLORREF>(p.At(0, 255)), GetSysColor(COLOR_HIGHLIGHT));
}

TEST(Backdrop, AssignCopiesDirectionAndColours) {
    TBackdrop from(nullptr), to(nullptr);
    from.SetDirection(TDirection::bdVertIn);
    from.SetStartColor(clRed);
    from.SetEndColor(clBtnFace);
    to.Assign(from);
    EXPECT_EQ(to.Direction(), TDirection::bdVertIn);
    EXPECT_EQ(to.StartColor(), clRed);
    EXPECT_EQ(to.EndColor(), clBtnFace);
}

TEST(Backdrop, IsAClassAProjectMayNameWithItsPropertiesInTheText) {
    RegisterBackdropClasses();
    const std::string text = "object Backdrop1: TBackdrop\n"
                             "  Direction = bdHorzIn\n"
                             "  StartColor = 255\n"
                             "  EndColor = $FF00000F\n" // clBtnFace
                             "end\n";
    auto read = rtl::ReadProjectText(text, rtl::TReadOptions{});
    auto* backdrop = dynamic_cast<TBackdrop*>(read.get());
    ASSERT_NE(backdrop, nullptr);
    EXPECT_EQ(backdrop->Direction(), TDirection::bdHorzIn);
    EXPECT_EQ(backdrop->StartColor(), clRed);
    EXPECT_EQ(backdrop->EndColor(), clBtnFace);
    // A control's size is always written.
    std::string written = text;
    written.replace(written.find("$FF00000F"), 9, "4278190095");
    written.insert(written.find("  Direction"), "  Width = 75\n  Height = 25\n");
    EXPECT_EQ(rtl::WriteProjectText(*backdrop), written);
}

TEST(Backdrop, InAWindowItFillsItsParentAndRepaintsOnEveryChangeWithTheLabelsOnIt) {
    TApplication application;
    application.Initialize();
    auto* form = application.CreateForm<TForm>();
    auto* backdrop = new TBackdrop(form);
    backdrop->SetBounds(20, 20, 100, 100);
    backdrop->SetParent(form);
    auto* title = new TRotate3DLabel(form);
    title->SetBounds(0, 10, 300, 50);
    title->SetCaption("Setup");
    title->Font()->SetHeight(-30);
    title->Font()->SetColor(clYellow);
    title->SetAlignment(bw::TAlignment::taCenter);
    title->SetParent(backdrop);
    form->Show();
    // The parent's whole client area, and again after the parent changes its size.
    auto fills = [&] {
        RECT client{};
        GetClientRect(form->Handle(), &client);
        EXPECT_EQ(backdrop->Left(), 0);
        EXPECT_EQ(backdrop->Top(), 0);
        EXPECT_EQ(backdrop->Width(), client.right);
        EXPECT_EQ(backdrop->Height(), client.bottom);
        RECT window{};
        GetWindowRect(backdrop->Handle(), &window);
        EXPECT_EQ(window.right - window.left, client.right);
    };
    fills();
    MoveWindow(form->Handle(), 0, 0, 500, 400, TRUE);
    fills();
    ASSERT_GE(backdrop->Height(), 256); // every band at least a pixel high
    UpdateWindow(backdrop->Handle());
    const int w = backdrop->Width(), h = backdrop->Height();
    auto capture = [&] {
        auto shot = std::make_unique<TMemoryBitmap>(w, h);
        HDC dc = GetDC(backdrop->Handle());
        BitBlt(shot->DC(), 0, 0, w, h, dc, 0, 0, SRCCOPY);
        ReleaseDC(backdrop->Handle(), dc);
        return shot;
    };
    auto top = [&] { return capture()->Pixel(w - 1, 0); };
    // The title over the gradient, centred in its bounds, and the gradient around it.
    const auto shot = capture();
    int yellowLeft = w, yellowRight = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (shot->Pixel(x, y) == clYellow) {
                EXPECT_TRUE(y >= 10 && y < 60 && x < 300) << x << "," << y;
                yellowLeft = std::min(yellowLeft, x);
                yellowRight = std::max(yellowRight, x);
            }
    ASSERT_GE(yellowRight, 0);
    EXPECT_NEAR((yellowLeft + yellowRight) / 2.0, 150, 4);
    EXPECT_EQ(shot->Pixel(0, h - 1), clBlack);
    EXPECT_EQ(top(), clBlue);
    // The title repaints when its caption changes.
    title->SetCaption("");
    UpdateWindow(backdrop->Handle());
    const auto empty = capture();
    EXPECT_EQ(empty->Pixel((yellowLeft + yellowRight) / 2, 35), empty->Pixel(w - 1, 35));
    backdrop->SetStartColor(clLime);
    UpdateWindow(backdrop->Handle());
    EXPECT_EQ(top(), clLime);
    backdrop->SetDirection(TDirection::bdDown);
    UpdateWindow(backdrop->Handle());
    EXPECT_EQ(top(), clBlack);
}

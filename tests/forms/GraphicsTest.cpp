#include "ui/forms/CustomControls.h"
#include "ui/forms/Forms.h"
#include "rtl/ProjectReader.h"
#include "rtl/ProjectWriter.h"

#include <gtest/gtest.h>

#include <cstring>

using forms::TPicture;

TEST(Picture, TheProgramsThemeBitmapLoadsAsABitmapFile) {
    TPicture picture;
    ASSERT_TRUE(picture.LoadFromResource(GetModuleHandleW(nullptr), L"INSTALLTHEME1"));
    EXPECT_EQ(picture.Width(), 117);
    EXPECT_EQ(picture.Height(), 290);
    // What was loaded is a complete .BMP file: Windows can read it back as one.
    const rtl::TBytes& data = picture.Data();
    ASSERT_GE(data.size(), 54u);
    EXPECT_EQ(data[0], 'B');
    EXPECT_EQ(data[1], 'M');
    const auto* file = reinterpret_cast<const BITMAPFILEHEADER*>(data.data());
    EXPECT_EQ(file->bfSize, data.size());
    EXPECT_EQ(file->bfOffBits, 54u); // 24 bits a pixel: no colour table
    EXPECT_FALSE(picture.LoadFromResource(GetModuleHandleW(nullptr), L"NOSUCHBITMAP"));
}

TEST(Picture, OnlyBitmapFilesAreTaken) {
    TPicture picture;
    EXPECT_THROW(picture.SetData({'P', 'N', 'G'}), rtl::EConvertError);
    EXPECT_TRUE(picture.Empty());
    picture.SetData({});
    EXPECT_EQ(picture.Width(), 0);
    EXPECT_THROW(picture.LoadFromFile("Z:\\no\\such\\picture.bmp"), rtl::Exception);
}

// ---- Canvas: drawn into a bitmap in memory and read back pixel by pixel

namespace {

using namespace forms;

// A picture of W by H pixels in 24 bits, each pixel the colour Paint(x, y) answers.
template <class F> TPicture MakePicture(int w, int h, F paint) {
    const int stride = (w * 3 + 3) / 4 * 4;
    rtl::TBytes data(54 + static_cast<std::size_t>(stride) * h);
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    file.bfSize = static_cast<DWORD>(data.size());
    file.bfOffBits = 54;
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = w;
    info.biHeight = h; // bottom-up
    info.biPlanes = 1;
    info.biBitCount = 24;
    std::memcpy(data.data(), &file, sizeof file);
    std::memcpy(data.data() + 14, &info, sizeof info);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const TColor c = paint(x, y);
            std::uint8_t* p = &data[54 + static_cast<std::size_t>(h - 1 - y) * stride + x * 3];
            p[0] = static_cast<std::uint8_t>(c >> 16);
            p[1] = static_cast<std::uint8_t>(c >> 8);
            p[2] = static_cast<std::uint8_t>(c);
        }
    TPicture picture;
    picture.SetData(data);
    return picture;
}

} // namespace

TEST(Canvas, ShapesUseTheBrushAndPenAndSystemColoursAreResolved) {
    TMemoryBitmap bitmap(40, 30);
    TCanvas canvas(bitmap.DC());
    canvas.Brush.SetColor(clBtnFace);
    canvas.FillRect({0, 0, 40, 30});
    EXPECT_EQ(static_cast<COLORREF>(bitmap.Pixel(39, 29)), GetSysColor(COLOR_BTNFACE));
    // A change of colour after the brush was used takes effect at the next operation.
    canvas.Brush.SetColor(clRed);
    canvas.Pen.SetColor(clBlue);
    canvas.Rectangle(10, 10, 20, 20);
    EXPECT_EQ(bitmap.Pixel(10, 10), clBlue); // outline
    EXPECT_EQ(bitmap.Pixel(15, 15), clRed);  // inside
    EXPECT_EQ(bitmap.Pixel(20, 20), static_cast<TColor>(GetSysColor(COLOR_BTNFACE)));
    // A clear brush fills nothing.
    canvas.Brush.SetStyle(TBrushStyle::bsClear);
    canvas.FillRect({0, 0, 5, 5});
    EXPECT_EQ(static_cast<COLORREF>(bitmap.Pixel(2, 2)), GetSysColor(COLOR_BTNFACE));
    canvas.Brush.SetStyle(TBrushStyle::bsSolid);
    const POINT triangle[] = {{30, 0}, {39, 0}, {39, 9}};
    canvas.Pen.SetColor(clRed);
    canvas.Polygon(triangle, 3);
    EXPECT_EQ(bitmap.Pixel(37, 2), clRed);
    EXPECT_NE(bitmap.Pixel(31, 8), clRed); // outside the triangle
    canvas.MoveTo(0, 25);
    canvas.Pen.SetColor(clLime);
    canvas.LineTo(10, 25);
    EXPECT_EQ(bitmap.Pixel(5, 25), clLime);
}

TEST(Canvas, TextIsDrawnInTheFontsColourAndMeasuredWithItsSize) {
    TMemoryBitmap bitmap(200, 60);
    TCanvas canvas(bitmap.DC());
    canvas.Brush.SetColor(clWhite);
    canvas.FillRect({0, 0, 200, 60});
    canvas.Font.SetName("Arial");
    canvas.Font.SetHeight(-12);
    const SIZE small = canvas.TextExtent("Setup");
    canvas.Font.SetHeight(-24);
    const SIZE large = canvas.TextExtent("Setup");
    EXPECT_GT(large.cx, small.cx * 3 / 2);
    EXPECT_GT(large.cy, small.cy * 3 / 2);
    canvas.Font.SetColor(clRed);
    canvas.Brush.SetStyle(TBrushStyle::bsClear);
    canvas.TextOut(4, 4, "Setup");
    int red = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x) {
            const TColor c = bitmap.Pixel(x, y);
            red += c == clRed;
            // Nothing outside the text's box, and no background behind it (clear brush).
            if (x >= 4 + large.cx || y >= 4 + large.cy) {
                EXPECT_EQ(c, clWhite) << x << "," << y;
            }
        }
    EXPECT_GT(red, 50);
}

TEST(Canvas, PicturesAreDrawnWholeOrWithOneColourLeftOut) {
    // Left half olive (the transparent colour), right half blue.
    const TPicture picture = MakePicture(8, 4, [](int x, int) { return x < 4 ? clOlive : clBlue; });
    TMemoryBitmap bitmap(20, 10);
    TCanvas canvas(bitmap.DC());
    canvas.Brush.SetColor(clWhite);
    canvas.FillRect({0, 0, 20, 10});
    canvas.Draw(0, 0, picture);
    EXPECT_EQ(bitmap.Pixel(0, 0), clOlive);
    EXPECT_EQ(bitmap.Pixel(7, 3), clBlue);
    EXPECT_EQ(bitmap.Pixel(8, 3), clWhite);
    canvas.DrawTransparent(10, 5, picture, clOlive);
    EXPECT_EQ(bitmap.Pixel(10, 5), clWhite);
    EXPECT_EQ(bitmap.Pixel(13, 8), clWhite);
    EXPECT_EQ(bitmap.Pixel(14, 5), clBlue);
    EXPECT_EQ(bitmap.Pixel(17, 8), clBlue);
}

TEST(Font, ChangesAreReportedAndTheHandleIsMadeAgain) {
    TFont font;
    int changes = 0;
    font.OnChange = [&](rtl::TPersistent* sender) {
        EXPECT_EQ(sender, &font);
        ++changes;
    };
    font.SetName("Tahoma"); // the default: no change
    EXPECT_EQ(changes, 0);
    font.SetStyle({TFontStyle::fsBold, TFontStyle::fsItalic});
    EXPECT_EQ(changes, 1);
    LOGFONTW made{};
    ASSERT_EQ(GetObjectW(font.Handle(), sizeof made, &made), static_cast<int>(sizeof made));
    EXPECT_EQ(made.lfWeight, FW_BOLD);
    EXPECT_TRUE(made.lfItalic);
    // Size and Height in points and pixels at the screen's resolution.
    HDC screen = GetDC(nullptr);
    const int ppi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    font.SetSize(12);
    EXPECT_EQ(font.Height(), -MulDiv(12, ppi, 72));
    EXPECT_EQ(font.Size(), 12);
    ASSERT_EQ(GetObjectW(font.Handle(), sizeof made, &made), static_cast<int>(sizeof made));
    EXPECT_EQ(made.lfHeight, font.Height());
    TFont copy;
    copy.Assign(font);
    EXPECT_EQ(copy.Height(), font.Height());
    EXPECT_EQ(copy.Style(), font.Style());
}

namespace {

// A component that publishes a font, as controls do.
class TFontHolder : public rtl::TComponent {
public:
    RTL_DECLARE_CLASS()
    explicit TFontHolder(rtl::TComponent* owner) : TComponent(owner) {}
    TFont* Font() const { return FFont.get(); }

private:
    std::unique_ptr<TFont> FFont = std::make_unique<TFont>();
};

rtl::TClassInfo& TFontHolder::StaticClass() {
    static rtl::TClassInfo info = rtl::DefineClass<TFontHolder>(
        "TFontHolder", TComponent::StaticClass(), [](rtl::TClassBuilder<TFontHolder>& b) {
            b.Property("Font", &TFontHolder::Font, nullptr);
        });
    return info;
}

} // namespace

TEST(Font, IsWrittenAndReadAsTheDottedPropertiesOfItsOwner) {
    TFontHolder holder(nullptr);
    holder.SetName("Holder");
    holder.Font()->SetName("Arial");
    holder.Font()->SetHeight(-35);
    holder.Font()->SetStyle({TFontStyle::fsBold});
    holder.Font()->SetColor(clYellow);
    holder.Font()->SetCharset(SHIFTJIS_CHARSET);
    const std::string text = rtl::WriteProjectText(holder);
    EXPECT_NE(text.find("Font.Name = 'Arial'"), std::string::npos) << text;
    EXPECT_NE(text.find("Font.Style = [fsBold]"), std::string::npos) << text;
    TFontHolder back(nullptr);
    rtl::ReadProject(rtl::ParseProject(text, "p"), back, rtl::TReadOptions{});
    EXPECT_EQ(back.Font()->Name(), "Arial");
    EXPECT_EQ(back.Font()->Height(), -35);
    EXPECT_EQ(back.Font()->Style(), TFontStyles{TFontStyle::fsBold});
    EXPECT_EQ(back.Font()->Color(), clYellow);
    EXPECT_EQ(back.Font()->Charset(), SHIFTJIS_CHARSET);
}

TEST(CustomControl, PaintsItselfAndThenItsGraphicControlsOverIt) {
    TApplication application;
    application.Initialize();
    auto* form = application.CreateForm<TForm>();
    form->SetBounds(0, 0, 300, 200);
    auto* panel = new TCustomControl(form);
    panel->SetBounds(10, 10, 100, 80);
    panel->SetParent(form);
    panel->OnPaint = [](rtl::TComponent*, TCanvas& canvas) {
        canvas.Brush.SetColor(clBlue);
        canvas.FillRect({0, 0, 100, 80});
    };
    auto* mark = new TGraphicControl(form);
    mark->SetBounds(20, 30, 10, 10);
    mark->SetParent(panel);
    // Painted with its own origin, clipped to its bounds.
    mark->OnPaint = [](rtl::TComponent*, TCanvas& canvas) {
        canvas.Brush.SetColor(clRed);
        canvas.FillRect({0, 0, 50, 50});
    };
    form->Show();
    UpdateWindow(panel->Handle());
    TMemoryBitmap shot(100, 80);
    HDC dc = GetDC(panel->Handle());
    BitBlt(shot.DC(), 0, 0, 100, 80, dc, 0, 0, SRCCOPY);
    ReleaseDC(panel->Handle(), dc);
    EXPECT_EQ(shot.Pixel(5, 5), clBlue);
    EXPECT_EQ(shot.Pixel(20, 30), clRed);
    EXPECT_EQ(shot.Pixel(29, 39), clRed);
    EXPECT_EQ(shot.Pixel(30, 40), clBlue);
    // A form paints the graphic controls it holds too.
    auto* onForm = new TGraphicControl(form);
    onForm->SetBounds(150, 20, 10, 10);
    onForm->SetParent(form);
    onForm->OnPaint = [](rtl::TComponent*, TCanvas& canvas) {
        canvas.Brush.SetColor(clLime);
        canvas.FillRect({0, 0, 10, 10});
    };
    UpdateWindow(form->Handle());
    dc = GetDC(form->Handle());
    EXPECT_EQ(static_cast<TColor>(GetPixel(dc, 155, 25)), clLime);
    EXPECT_NE(static_cast<TColor>(GetPixel(dc, 165, 25)), clLime);
    ReleaseDC(form->Handle(), dc);
}

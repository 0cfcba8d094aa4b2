// Graphics: colours, fonts, brushes, pens, pictures and the canvas that draws with them on a
// device context. Fonts, brushes and pens are persistent objects that controls publish (a
// control's font reads "Font.Name = 'Arial'" in a project) and that tell their owner of each
// change through OnChange.
#pragma once

#include "rtl/ClassBuilder.h"

#include <functional>
#include <windows.h>

namespace forms {

// A colour: $00BBGGRR, or one of the system's colours (clSystemColor with its COLOR_ index),
// which follow the user's scheme and are resolved through GetSysColor when drawn.
using TColor = std::uint32_t;
constexpr TColor clSystemColor = 0xFF000000;

constexpr TColor SystemColor(int index) {
    return clSystemColor | static_cast<TColor>(index);
}

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;

constexpr TColor clScrollBar = SystemColor(COLOR_SCROLLBAR);
constexpr TColor clBackground = SystemColor(COLOR_BACKGROUND);
constexpr TColor clActiveCaption = SystemColor(COLOR_ACTIVECAPTION);
constexpr TColor clInactiveCaption = SystemColor(COLOR_INACTIVECAPTION);
constexpr TColor clMenu = SystemColor(COLOR_MENU);
constexpr TColor clWindow = SystemColor(COLOR_WINDOW);
constexpr TColor clWindowFrame = SystemColor(COLOR_WINDOWFRAME);
constexpr TColor clMenuText = SystemColor(COLOR_MENUTEXT);
constexpr TColor clWindowText = SystemColor(COLOR_WINDOWTEXT);
constexpr TColor clCaptionText = SystemColor(COLOR_CAPTIONTEXT);
constexpr TColor clActiveBorder = SystemColor(COLOR_ACTIVEBORDER);
constexpr TColor clInactiveBorder = SystemColor(COLOR_INACTIVEBORDER);
constexpr TColor clAppWorkSpace = SystemColor(COLOR_APPWORKSPACE);
constexpr TColor clHighlight = SystemColor(COLOR_HIGHLIGHT);
constexpr TColor clHighlightText = SystemColor(COLOR_HIGHLIGHTTEXT);
constexpr TColor clBtnFace = SystemColor(COLOR_BTNFACE);
constexpr TColor clBtnShadow = SystemColor(COLOR_BTNSHADOW);
constexpr TColor clGrayText = SystemColor(COLOR_GRAYTEXT);
constexpr TColor clBtnText = SystemColor(COLOR_BTNTEXT);
constexpr TColor clInactiveCaptionText = SystemColor(COLOR_INACTIVECAPTIONTEXT);
constexpr TColor clBtnHighlight = SystemColor(COLOR_BTNHIGHLIGHT);
constexpr TColor cl3DDkShadow = SystemColor(COLOR_3DDKSHADOW);
constexpr TColor cl3DLight = SystemColor(COLOR_3DLIGHT);
constexpr TColor clInfoText = SystemColor(COLOR_INFOTEXT);
constexpr TColor clInfoBk = SystemColor(COLOR_INFOBK);

// The colour as GDI takes it: system colours resolved.
COLORREF ColorToRGB(TColor color);

using TChangeEvent = std::function<void(rtl::TPersistent* sender)>;

// The base of fonts, brushes and pens: a change of any property calls OnChange.
class TGraphicsObject : public rtl::TPersistent {
public:
    RTL_DECLARE_CLASS()
    TChangeEvent OnChange;

protected:
    virtual void Changed();
    // Stores V and calls Changed when it differs from what Field holds.
    template <class T> void Update(T& field, const T& v) {
        if (field != v) {
            field = v;
            Changed();
        }
    }
};

enum class TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
const rtl::TEnumInfo& EnumInfo(TFontStyle);
using TFontStyles = rtl::TSet<TFontStyle>;

class TFont : public TGraphicsObject {
public:
    RTL_DECLARE_CLASS()
    TFont() = default;
    ~TFont() override;
    TFont(const TFont&) = delete;
    TFont& operator=(const TFont&) = delete;

    const std::string& Name() const { return FName; }
    void SetName(const std::string& v) { Update(FName, v); }
    // The character height in pixels; negative: without the internal leading (as designed).
    int Height() const { return FHeight; }
    void SetHeight(int v) { Update(FHeight, v); }
    // The size in points at the screen's resolution; setting it sets Height.
    int Size() const;
    void SetSize(int points);
    // A Windows character set (ANSI_CHARSET, SHIFTJIS_CHARSET, ...); DEFAULT_CHARSET by default.
    int Charset() const { return FCharset; }
    void SetCharset(int v) { Update(FCharset, v); }
    TFontStyles Style() const { return FStyle; }
    void SetStyle(TFontStyles v) { Update(FStyle, v); }
    TColor Color() const { return FColor; }
    void SetColor(TColor v) { Update(FColor, v); }

    // The font as GDI describes it; a caller may change it (an angle, a precision) and create
    // its own font from it.
    LOGFONTW LogFont() const;
    // A font made from the properties, owned by this object and made again after a change.
    HFONT Handle() const;

    void Assign(const rtl::TPersistent& source) override;

protected:
    void Changed() override;

private:
    std::string FName = "Tahoma";
    int FHeight = -11;
    int FCharset = DEFAULT_CHARSET;
    TFontStyles FStyle;
    TColor FColor = clWindowText;
    mutable HFONT FHandle = nullptr;
};

enum class TBrushStyle { bsSolid, bsClear };
const rtl::TEnumInfo& EnumInfo(TBrushStyle);

class TBrush : public TGraphicsObject {
public:
    RTL_DECLARE_CLASS()
    TColor Color() const { return FColor; }
    void SetColor(TColor v) { Update(FColor, v); }
    // Clear: shapes are not filled and text has no background.
    TBrushStyle Style() const { return FStyle; }
    void SetStyle(TBrushStyle v) { Update(FStyle, v); }

private:
    TColor FColor = clWhite;
    TBrushStyle FStyle = TBrushStyle::bsSolid;
};

enum class TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear };
const rtl::TEnumInfo& EnumInfo(TPenStyle);

class TPen : public TGraphicsObject {
public:
    RTL_DECLARE_CLASS()
    TColor Color() const { return FColor; }
    void SetColor(TColor v) { Update(FColor, v); }
    int Width() const { return FWidth; }
    void SetWidth(int v) { Update(FWidth, v); }
    TPenStyle Style() const { return FStyle; }
    void SetStyle(TPenStyle v) { Update(FStyle, v); }

private:
    TColor FColor = clBlack;
    int FWidth = 1;
    TPenStyle FStyle = TPenStyle::psSolid;
};

// A picture: a bitmap held as the bytes of its .BMP file, so that a project can carry it (as
// binary data) and a form can draw it. A picture can come from a file or from a bitmap resource
// of the program.
class TPicture : public rtl::TPersistent {
public:
    RTL_DECLARE_CLASS()

    // The .BMP file's bytes; empty: no picture. Only well-formed bitmaps are taken.
    const rtl::TBytes& Data() const { return FData; }
    void SetData(const rtl::TBytes& data);

    bool Empty() const { return FData.empty(); }
    int Width() const;
    int Height() const;

    void LoadFromFile(const std::string& path);
    // A BITMAP resource of Module; false when there is none.
    bool LoadFromResource(HMODULE module, const wchar_t* name);
    void Clear() { FData.clear(); }

    // A device-dependent bitmap of the picture (nullptr when empty), which the caller deletes.
    // With Transparent, the pixels of the colour of the bottom-left pixel take the colour
    // Background instead.
    HBITMAP CreateBitmap(bool transparent = false, TColor background = clBtnFace) const;

private:
    rtl::TBytes FData;
};

// Drawing on a device context that someone else owns (a window's paint DC, a memory DC). The
// canvas selects its font, brush and pen into the DC as a drawing operation needs them, makes
// them again after a change, and puts the DC's own objects back when it goes.
class TCanvas {
public:
    explicit TCanvas(HDC dc);
    ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    HDC Handle() const { return FDC; }
    TFont Font;
    TBrush Brush;
    TPen Pen;

    // Fills with the brush, no outline.
    void FillRect(const RECT& r);
    // Outlined with the pen and filled with the brush; right and bottom excluded.
    void Rectangle(int left, int top, int right, int bottom);
    void Polygon(const POINT* points, int count);
    void MoveTo(int x, int y);
    void LineTo(int x, int y);

    // Text in the font's colour, on the brush's colour unless the brush is clear.
    void TextOut(int x, int y, const std::string& text);
    SIZE TextExtent(const std::string& text);
    int TextWidth(const std::string& text) { return TextExtent(text).cx; }
    int TextHeight(const std::string& text) { return TextExtent(text).cy; }

    // The picture at full size with its top-left corner at X, Y.
    void Draw(int x, int y, const TPicture& picture);
    // The same with every pixel of the colour Transparent left out.
    void DrawTransparent(int x, int y, const TPicture& picture, TColor transparent);

    // Draws text with Font instead of the canvas's Font until a call with nullptr, which also
    // takes it out of the DC; for fonts made apart from Font (rotated ones). The caller keeps it.
    void SelectFont(HFONT font);

private:
    void NeedFont();
    void NeedBrush();
    void NeedPen();
    void Select(HGDIOBJ object, HGDIOBJ& selected, HGDIOBJ& old);

    HDC FDC;
    HFONT FFont = nullptr, FOverrideFont = nullptr;
    HGDIOBJ FSelectedFont = nullptr, FSelectedBrush = nullptr, FSelectedPen = nullptr;
    HBRUSH FBrush = nullptr;
    HPEN FPen = nullptr;
    HGDIOBJ FOldFont = nullptr, FOldBrush = nullptr, FOldPen = nullptr;
};

// A bitmap in memory, 32 bits a pixel, to draw into and read back: the test's and the
// screenshot's surface.
class TMemoryBitmap {
public:
    TMemoryBitmap(int width, int height);
    ~TMemoryBitmap();
    TMemoryBitmap(const TMemoryBitmap&) = delete;
    TMemoryBitmap& operator=(const TMemoryBitmap&) = delete;

    HDC DC() const { return FDC; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    // The pixel's colour as a TColor ($00BBGGRR).
    TColor Pixel(int x, int y) const;

private:
    int FWidth, FHeight;
    HDC FDC = nullptr;
    HBITMAP FBitmap = nullptr;
    HGDIOBJ FOld = nullptr;
    const std::uint32_t* FBits = nullptr;
};

} // namespace forms

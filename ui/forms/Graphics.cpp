#include "ui/forms/Graphics.h"

#include "common/routines_API.h"

#include <cstring>

namespace forms {

using namespace rtl;

COLORREF ColorToRGB(TColor color) {
    return (color & clSystemColor) ? GetSysColor(static_cast<int>(color & 0xFF)) : color & 0xFFFFFF;
}

// ---- Fonts, brushes, pens

TClassInfo& TGraphicsObject::StaticClass() {
    static TClassInfo info =
        DefineClass<TGraphicsObject>("TGraphicsObject", TPersistent::StaticClass(), [](auto&) {});
    return info;
}

void TGraphicsObject::Changed() {
    if (OnChange)
        OnChange(this);
}

const TEnumInfo& EnumInfo(TFontStyle) {
    static const TEnumInfo info{"TFontStyle", {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"}};
    return info;
}

TClassInfo& TFont::StaticClass() {
    static TClassInfo info =
        DefineClass<TFont>("TFont", TGraphicsObject::StaticClass(), [](TClassBuilder<TFont>& b) {
            b.Property("Charset", &TFont::Charset, &TFont::SetCharset, DEFAULT_CHARSET);
            b.Property("Color", &TFont::Color, &TFont::SetColor, clWindowText);
            b.Property("Height", &TFont::Height, &TFont::SetHeight, -11);
            b.Property("Name", &TFont::Name, &TFont::SetName, "Tahoma");
            b.Property("Style", &TFont::Style, &TFont::SetStyle, TFontStyles{});
        });
    return info;
}

TFont::~TFont() {
    if (FHandle)
        DeleteObject(FHandle);
}

namespace {

int ScreenPixelsPerInch() {
    HDC screen = GetDC(nullptr);
    const int ppi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return ppi > 0 ? ppi : 96;
}

} // namespace

int TFont::Size() const {
    return -MulDiv(FHeight, 72, ScreenPixelsPerInch());
}

void TFont::SetSize(int points) {
    SetHeight(-MulDiv(points, ScreenPixelsPerInch(), 72));
}

LOGFONTW TFont::LogFont() const {
    LOGFONTW f{};
    f.lfHeight = FHeight;
    f.lfWeight = FStyle.Contains(TFontStyle::fsBold) ? FW_BOLD : FW_NORMAL;
    f.lfItalic = FStyle.Contains(TFontStyle::fsItalic);
    f.lfUnderline = FStyle.Contains(TFontStyle::fsUnderline);
    f.lfStrikeOut = FStyle.Contains(TFontStyle::fsStrikeOut);
    f.lfCharSet = static_cast<BYTE>(FCharset);
    f.lfOutPrecision = OUT_DEFAULT_PRECIS;
    f.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    f.lfQuality = DEFAULT_QUALITY;
    f.lfPitchAndFamily = DEFAULT_PITCH;
    const std::wstring name = bw::Widen(FName);
    wcsncpy(f.lfFaceName, name.c_str(), LF_FACESIZE - 1);
    return f;
}

HFONT TFont::Handle() const {
    if (!FHandle) {
        const LOGFONTW f = LogFont();
        FHandle = CreateFontIndirectW(&f);
    }
    return FHandle;
}

void TFont::Assign(const TPersistent& source) {
    const auto* font = dynamic_cast<const TFont*>(&source);
    if (!font) {
        TPersistent::Assign(source);
        return;
    }
    if (font == this)
        return;
    FName = font->FName;
    FHeight = font->FHeight;
    FCharset = font->FCharset;
    FStyle = font->FStyle;
    FColor = font->FColor;
    Changed();
}

void TFont::Changed() {
    // Whoever holds the old font hears of the change and asks for the new one.
    if (FHandle) {
        DeleteObject(FHandle);
        FHandle = nullptr;
    }
    TGraphicsObject::Changed();
}

const TEnumInfo& EnumInfo(TBrushStyle) {
    static const TEnumInfo info{"TBrushStyle", {"bsSolid", "bsClear"}};
    return info;
}

TClassInfo& TBrush::StaticClass() {
    static TClassInfo info =
        DefineClass<TBrush>("TBrush", TGraphicsObject::StaticClass(), [](TClassBuilder<TBrush>& b) {
            b.Property("Color", &TBrush::Color, &TBrush::SetColor, clWhite);
            b.Property("Style", &TBrush::Style, &TBrush::SetStyle, TBrushStyle::bsSolid);
        });
    return info;
}

const TEnumInfo& EnumInfo(TPenStyle) {
    static const TEnumInfo info{
        "TPenStyle", {"psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot", "psClear"}};
    return info;
}

TClassInfo& TPen::StaticClass() {
    static TClassInfo info =
        DefineClass<TPen>("TPen", TGraphicsObject::StaticClass(), [](TClassBuilder<TPen>& b) {
            b.Property("Color", &TPen::Color, &TPen::SetColor, clBlack);
            b.Property("Width", &TPen::Width, &TPen::SetWidth, 1);
            b.Property("Style", &TPen::Style, &TPen::SetStyle, TPenStyle::psSolid);
        });
    return info;
}

// ---- Pictures

namespace {

constexpr std::size_t kFileHeaderSize = 14; // BITMAPFILEHEADER
constexpr std::size_t kInfoHeaderSize = 12; // the smallest DIB header (BITMAPCOREHEADER)

std::int32_t ReadInt32(const TBytes& data, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | data[at + static_cast<std::size_t>(i)];
    return static_cast<std::int32_t>(v);
}

bool IsBitmapFile(const TBytes& data) {
    return data.size() >= kFileHeaderSize + kInfoHeaderSize && data[0] == 'B' && data[1] == 'M';
}

} // namespace

TClassInfo& TPicture::StaticClass() {
    static TClassInfo info = DefineClass<TPicture>(
        "TPicture", TPersistent::StaticClass(), [](TClassBuilder<TPicture>& b) {
            b.Property("Data", &TPicture::Data, &TPicture::SetData);
        });
    return info;
}

void TPicture::SetData(const TBytes& data) {
    if (!data.empty() && !IsBitmapFile(data))
        throw EConvertError("The picture data is not a bitmap (.BMP) file");
    FData = data;
}

int TPicture::Width() const {
    if (Empty())
        return 0;
    // A core header stores 16-bit sizes, the later ones 32-bit.
    const std::int32_t headerSize = ReadInt32(FData, kFileHeaderSize);
    if (headerSize == 12)
        return FData[18] | (FData[19] << 8);
    return FData.size() >= 26 ? ReadInt32(FData, 18) : 0;
}

int TPicture::Height() const {
    if (Empty())
        return 0;
    const std::int32_t headerSize = ReadInt32(FData, kFileHeaderSize);
    if (headerSize == 12)
        return FData[20] | (FData[21] << 8);
    const std::int32_t h = FData.size() >= 26 ? ReadInt32(FData, 22) : 0;
    return h < 0 ? -h : h; // a negative height is a top-down bitmap
}

void TPicture::LoadFromFile(const std::string& path) {
    // Read through the system rather than a C++ file stream, whose locale machinery would add
    // half a megabyte to every setup program.
    TBytes data;
    bool read = false;
    const HANDLE file = CreateFileW(bw::Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        LARGE_INTEGER size{};
        if (GetFileSizeEx(file, &size) && size.QuadPart < (std::int64_t{1} << 30)) {
            data.resize(static_cast<std::size_t>(size.QuadPart));
            DWORD got = 0;
            read = ReadFile(file, data.data(), static_cast<DWORD>(data.size()), &got, nullptr) &&
                   got == data.size();
        }
        CloseHandle(file);
    }
    if (!read)
        throw Exception(Format("Cannot read the picture %s", path));
    if (!IsBitmapFile(data))
        throw EConvertError(Format("The picture %s is not a bitmap (.BMP) file", path));
    FData = std::move(data);
}

bool TPicture::LoadFromResource(HMODULE module, const wchar_t* name) {
    HRSRC info = FindResourceW(module, name, MAKEINTRESOURCEW(2) /* RT_BITMAP */);
    HGLOBAL handle = info ? LoadResource(module, info) : nullptr;
    const auto* dib = static_cast<const std::uint8_t*>(handle ? LockResource(handle) : nullptr);
    const DWORD size = info ? SizeofResource(module, info) : 0;
    if (!dib || size < kInfoHeaderSize)
        return false;
    // A bitmap resource is the file without its file header: put one in front.
    const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(dib);
    DWORD colors = 0;
    if (header->biSize >= sizeof(BITMAPINFOHEADER) && header->biBitCount <= 8)
        colors = header->biClrUsed ? header->biClrUsed : (1u << header->biBitCount);
    const DWORD bitsOffset = static_cast<DWORD>(kFileHeaderSize) + header->biSize + colors * 4 +
                             (header->biCompression == BI_BITFIELDS ? 12 : 0);
    TBytes data(kFileHeaderSize + size);
    const DWORD fileSize = static_cast<DWORD>(data.size());
    data[0] = 'B';
    data[1] = 'M';
    std::memcpy(&data[2], &fileSize, 4);
    std::memcpy(&data[10], &bitsOffset, 4);
    std::memcpy(&data[kFileHeaderSize], dib, size);
    FData = std::move(data);
    return true;
}

// ---- TCanvas

TCanvas::TCanvas(HDC dc) : FDC(dc) {
    // A changed font, brush or pen is made again when next used; the old one leaves the DC now.
    Font.OnChange = [this](TPersistent*) {
        if (FSelectedFont == FFont && FFont) {
            SelectObject(FDC, FOldFont);
            FSelectedFont = nullptr;
        }
        if (FFont)
            DeleteObject(FFont);
        FFont = nullptr;
    };
    Brush.OnChange = [this](TPersistent*) {
        if (FSelectedBrush) {
            SelectObject(FDC, FOldBrush);
            FSelectedBrush = nullptr;
            DeleteObject(FBrush);
            FBrush = nullptr;
        }
    };
    Pen.OnChange = [this](TPersistent*) {
        if (FSelectedPen) {
            SelectObject(FDC, FOldPen);
            FSelectedPen = nullptr;
            DeleteObject(FPen);
            FPen = nullptr;
        }
    };
}

TCanvas::~TCanvas() {
    if (FOldFont)
        SelectObject(FDC, FOldFont);
    if (FOldBrush)
        SelectObject(FDC, FOldBrush);
    if (FOldPen)
        SelectObject(FDC, FOldPen);
    for (HGDIOBJ made :
         {static_cast<HGDIOBJ>(FFont), static_cast<HGDIOBJ>(FBrush), static_cast<HGDIOBJ>(FPen)})
        if (made)
            DeleteObject(made);
}

void TCanvas::Select(HGDIOBJ object, HGDIOBJ& selected, HGDIOBJ& old) {
    if (object == selected)
        return;
    HGDIOBJ previous = SelectObject(FDC, object);
    if (!old)
        old = previous;
    selected = object;
}

void TCanvas::NeedFont() {
    if (!FOverrideFont && !FFont) {
        const LOGFONTW f = Font.LogFont();
        FFont = CreateFontIndirectW(&f);
    }
    Select(FOverrideFont ? FOverrideFont : FFont, FSelectedFont, FOldFont);
    SetTextColor(FDC, ColorToRGB(Font.Color()));
}

void TCanvas::SelectFont(HFONT font) {
    FOverrideFont = font;
    if (!font && FSelectedFont && FSelectedFont != FFont) {
        SelectObject(FDC, FOldFont);
        FSelectedFont = nullptr;
    }
}

void TCanvas::NeedBrush() {
    if (!FBrush) {
        LOGBRUSH b{};
        b.lbStyle = Brush.Style() == TBrushStyle::bsClear ? BS_NULL : BS_SOLID;
        b.lbColor = ColorToRGB(Brush.Color());
        FBrush = CreateBrushIndirect(&b);
    }
    Select(FBrush, FSelectedBrush, FOldBrush);
    if (Brush.Style() == TBrushStyle::bsClear) {
        SetBkMode(FDC, TRANSPARENT);
    } else {
        SetBkMode(FDC, OPAQUE);
        SetBkColor(FDC, ColorToRGB(Brush.Color()));
    }
}

void TCanvas::NeedPen() {
    if (!FPen) {
        static const int styles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT, PS_NULL};
        FPen =
            CreatePen(styles[static_cast<int>(Pen.Style())], Pen.Width(), ColorToRGB(Pen.Color()));
    }
    Select(FPen, FSelectedPen, FOldPen);
}

void TCanvas::FillRect(const RECT& r) {
    NeedBrush();
    if (Brush.Style() != TBrushStyle::bsClear)
        ::FillRect(FDC, &r, FBrush);
}

void TCanvas::Rectangle(int left, int top, int right, int bottom) {
    NeedBrush();
    NeedPen();
    ::Rectangle(FDC, left, top, right, bottom);
}

void TCanvas::Polygon(const POINT* points, int count) {
    NeedBrush();
    NeedPen();
    ::Polygon(FDC, points, count);
}

void TCanvas::MoveTo(int x, int y) {
    MoveToEx(FDC, x, y, nullptr);
}

void TCanvas::LineTo(int x, int y) {
    NeedPen();
    ::LineTo(FDC, x, y);
}

void TCanvas::TextOut(int x, int y, const std::string& text) {
    NeedFont();
    NeedBrush();
    const std::wstring w = bw::Widen(text);
    ::TextOutW(FDC, x, y, w.c_str(), static_cast<int>(w.size()));
}

SIZE TCanvas::TextExtent(const std::string& text) {
    NeedFont();
    const std::wstring w = bw::Widen(text);
    SIZE size{};
    GetTextExtentPoint32W(FDC, w.c_str(), static_cast<int>(w.size()), &size);
    return size;
}

namespace {

// Copies Picture to DC at X, Y, either whole or leaving out one colour.
void CopyPicture(HDC dc, int x, int y, const TPicture& picture, const TColor* transparent) {
    HBITMAP bitmap = picture.CreateBitmap();
    if (!bitmap)
        return;
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, bitmap);
    const int w = picture.Width(), h = picture.Height();
    if (transparent)
        GdiTransparentBlt(dc, x, y, w, h, source, 0, 0, w, h, ColorToRGB(*transparent));
    else
        BitBlt(dc, x, y, w, h, source, 0, 0, SRCCOPY);
    SelectObject(source, old);
    DeleteDC(source);
    DeleteObject(bitmap);
}

} // namespace

void TCanvas::Draw(int x, int y, const TPicture& picture) {
    CopyPicture(FDC, x, y, picture, nullptr);
}

void TCanvas::DrawTransparent(int x, int y, const TPicture& picture, TColor transparent) {
    CopyPicture(FDC, x, y, picture, &transparent);
}

// ---- TMemoryBitmap

TMemoryBitmap::TMemoryBitmap(int width, int height) : FWidth(width), FHeight(height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top-down: row 0 first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    FDC = CreateCompatibleDC(nullptr);
    FBitmap = CreateDIBSection(FDC, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!FDC || !FBitmap)
        throw Exception(Format("Cannot make a bitmap of %d by %d pixels", width, height));
    FBits = static_cast<const std::uint32_t*>(bits);
    FOld = SelectObject(FDC, FBitmap);
}

TMemoryBitmap::~TMemoryBitmap() {
    SelectObject(FDC, FOld);
    DeleteObject(FBitmap);
    DeleteDC(FDC);
}

TColor TMemoryBitmap::Pixel(int x, int y) const {
    GdiFlush(); // drawing may still be queued
    const std::uint32_t rgb = FBits[static_cast<std::size_t>(y) * FWidth + x] & 0xFFFFFF;
    return static_cast<TColor>(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | (rgb >> 16));
}

HBITMAP TPicture::CreateBitmap(bool transparent, TColor background) const {
    if (Empty())
        return nullptr;
    const auto* file = reinterpret_cast<const BITMAPFILEHEADER*>(FData.data());
    const auto* info = reinterpret_cast<const BITMAPINFO*>(FData.data() + kFileHeaderSize);
    if (file->bfOffBits >= FData.size())
        return nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateDIBitmap(screen, &info->bmiHeader, CBM_INIT,
                                    FData.data() + file->bfOffBits, info, DIB_RGB_COLORS);
    if (bitmap && transparent) {
        // Paint the background colour through a mask of the transparent colour.
        HDC image = CreateCompatibleDC(screen);
        HDC mask = CreateCompatibleDC(screen);
        const int w = Width(), h = Height();
        HBITMAP maskBitmap = ::CreateBitmap(w, h, 1, 1, nullptr);
        HGDIOBJ oldImage = SelectObject(image, bitmap);
        HGDIOBJ oldMask = SelectObject(mask, maskBitmap);
        SetBkColor(image, GetPixel(image, 0, h - 1));
        BitBlt(mask, 0, 0, w, h, image, 0, 0, SRCCOPY); // transparent pixels white, others black
        HBRUSH brush = CreateSolidBrush(ColorToRGB(background));
        HGDIOBJ oldBrush = SelectObject(image, brush);
        SetBkColor(image, RGB(255, 255, 255));
        SetTextColor(image, RGB(0, 0, 0));
        BitBlt(image, 0, 0, w, h, mask, 0, 0, 0x00E20746); // the brush where the mask is white
        SelectObject(image, oldBrush);
        DeleteObject(brush);
        SelectObject(mask, oldMask);
        SelectObject(image, oldImage);
        DeleteObject(maskBitmap);
        DeleteDC(mask);
        DeleteDC(image);
    }
    ReleaseDC(nullptr, screen);
    return bitmap;
}

} // namespace forms

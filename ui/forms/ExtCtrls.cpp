#include "ui/forms/ExtCtrls.h"

#include "common/routines_API.h"
#include "ui/forms/CustomControls.h"

#include <numeric>

namespace forms {

using namespace rtl;

namespace {

// The edge of DrawEdge for a bevel cut.
UINT EdgeOf(TBevelCut cut) {
    return cut == TBevelCut::bvLowered ? BDR_SUNKENOUTER : BDR_RAISEDINNER;
}

// Runs Paint with the window's paint DC, or the DC of WM_PRINTCLIENT.
template <class F> LRESULT PaintWith(HWND window, WPARAM wParam, F paint) {
    if (wParam) {
        paint(reinterpret_cast<HDC>(wParam));
        return 0;
    }
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    paint(dc);
    EndPaint(window, &ps);
    return 0;
}

} // namespace

const TEnumInfo& EnumInfo(TBevelCut) {
    static const TEnumInfo info{"TBevelCut", {"bvNone", "bvLowered", "bvRaised", "bvSpace"}};
    return info;
}

const TEnumInfo& EnumInfo(TBorderStyle) {
    static const TEnumInfo info{"TBorderStyle", {"bsNone", "bsSingle"}};
    return info;
}

const TEnumInfo& EnumInfo(TBevelShape) {
    static const TEnumInfo info{
        "TBevelShape",
        {"bsBox", "bsFrame", "bsTopLine", "bsBottomLine", "bsLeftLine", "bsRightLine", "bsSpacer"}};
    return info;
}

const TEnumInfo& EnumInfo(TBevelStyle) {
    static const TEnumInfo info{"TBevelStyle", {"bsLowered", "bsRaised"}};
    return info;
}

// ---- TPanel

TClassInfo& TPanel::StaticClass() {
    static TClassInfo info =
        DefineClass<TPanel>("TPanel", TWinControl::StaticClass(), [](TClassBuilder<TPanel>& b) {
            PublishSize(b, 185, 41);
            b.Property("Caption", &TPanel::Caption, &TPanel::SetCaption, "");
            b.Property("BevelInner", &TPanel::BevelInner, &TPanel::SetBevelInner,
                       TBevelCut::bvNone);
            b.Property("BevelOuter", &TPanel::BevelOuter, &TPanel::SetBevelOuter,
                       TBevelCut::bvRaised);
            b.Property("BevelWidth", &TPanel::BevelWidth, &TPanel::SetBevelWidth, 1);
            b.Property("BorderWidth", &TPanel::BorderWidth, &TPanel::SetBorderWidth, 0);
            b.Property("BorderStyle", &TPanel::BorderStyle, &TPanel::SetBorderStyle,
                       TBorderStyle::bsNone);
            b.Property("Color", &TPanel::Color, &TPanel::SetColor, clBtnFace);
        });
    return info;
}

TPanel::TPanel(TComponent* owner) : TWinControl(owner) {
    SetBounds(0, 0, 185, 41);
}

const wchar_t* TPanel::WindowClass() const {
    return OwnWindowClass(L"BwPanel", CS_HREDRAW | CS_VREDRAW);
}

void TPanel::Changed() {
    if (!IsLoading())
        AlignControls();
    Repaint();
}

RECT TPanel::AlignRect() const {
    int inset = FBorderWidth + (FBorderStyle == TBorderStyle::bsSingle ? 1 : 0);
    if (FBevelOuter != TBevelCut::bvNone)
        inset += FBevelWidth;
    if (FBevelInner != TBevelCut::bvNone)
        inset += FBevelWidth;
    return {inset, inset, std::max(inset, Width() - inset), std::max(inset, Height() - inset)};
}

void TPanel::ChangeScale(int m, int d) {
    FBorderWidth = MulDiv(FBorderWidth, m, d);
    TWinControl::ChangeScale(m, d);
}

void TPanel::Paint(HDC dc) {
    RECT r{0, 0, Width(), Height()};
    FillRect(dc, &r, Brush());
    if (FBorderStyle == TBorderStyle::bsSingle) {
        FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        InflateRect(&r, -1, -1);
    }
    for (TBevelCut cut : {FBevelOuter, FBevelInner}) {
        if (cut == TBevelCut::bvNone)
            continue;
        for (int i = 0; i < FBevelWidth; ++i) {
            if (cut != TBevelCut::bvSpace)
                DrawEdge(dc, &r, EdgeOf(cut), BF_RECT);
            InflateRect(&r, -1, -1);
        }
    }
    if (!FText.empty()) {
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        HGDIOBJ old =
            SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(Handle(), WM_GETFONT, 0, 0)));
        const std::wstring text = bw::Widen(FText);
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        SelectObject(dc, old);
    }
}

LRESULT TPanel::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        return PaintWith(Handle(), message == WM_PRINTCLIENT ? wParam : 0, [this](HDC dc) {
            Paint(dc);
            PaintGraphicControls(*this, dc);
        });
    default:
        break;
    }
    return TWinControl::WndProc(message, wParam, lParam);
}

// ---- TBevel

TClassInfo& TBevel::StaticClass() {
    static TClassInfo info =
        DefineClass<TBevel>("TBevel", TControl::StaticClass(), [](TClassBuilder<TBevel>& b) {
            PublishSize(b, 50, 50);
            b.Property("Shape", &TBevel::Shape, &TBevel::SetShape, TBevelShape::bsBox);
            b.Property("Style", &TBevel::Style, &TBevel::SetStyle, TBevelStyle::bsLowered);
        });
    return info;
}

TBevel::TBevel(TComponent* owner) : TControl(owner) {
    SetBounds(0, 0, 50, 50);
}

const wchar_t* TBevel::WindowClass() const {
    return OwnWindowClass(L"BwBevel", CS_HREDRAW | CS_VREDRAW);
}

LRESULT TBevel::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ERASEBKGND)
        return 1;
    if (message != WM_PAINT && message != WM_PRINTCLIENT)
        return TControl::WndProc(message, wParam, lParam);
    return PaintWith(Handle(), message == WM_PRINTCLIENT ? wParam : 0, [this](HDC dc) {
        RECT r{0, 0, Width(), Height()};
        FillRect(dc, &r, Parent() ? Parent()->Brush() : GetSysColorBrush(COLOR_BTNFACE));
        const UINT edge = FStyle == TBevelStyle::bsLowered ? EDGE_ETCHED : EDGE_BUMP;
        switch (FShape) {
        case TBevelShape::bsBox:
            DrawEdge(dc, &r, FStyle == TBevelStyle::bsLowered ? BDR_SUNKENOUTER : BDR_RAISEDINNER,
                     BF_RECT);
            break;
        case TBevelShape::bsFrame:
            DrawEdge(dc, &r, edge, BF_RECT);
            break;
        case TBevelShape::bsTopLine:
            DrawEdge(dc, &r, edge, BF_TOP);
            break;
        case TBevelShape::bsBottomLine:
            DrawEdge(dc, &r, edge, BF_BOTTOM);
            break;
        case TBevelShape::bsLeftLine:
            DrawEdge(dc, &r, edge, BF_LEFT);
            break;
        case TBevelShape::bsRightLine:
            DrawEdge(dc, &r, edge, BF_RIGHT);
            break;
        case TBevelShape::bsSpacer:
            break;
        }
    });
}

// ---- TImage

TClassInfo& TImage::StaticClass() {
    static TClassInfo info =
        DefineClass<TImage>("TImage", TControl::StaticClass(), [](TClassBuilder<TImage>& b) {
            PublishSize(b, 105, 105);
            b.Property("Picture", &TImage::Picture, nullptr);
            b.Property("Center", &TImage::Center, &TImage::SetCenter, false);
            b.Property("Stretch", &TImage::Stretch, &TImage::SetStretch, false);
            b.Property("Transparent", &TImage::Transparent, &TImage::SetTransparent, false);
        });
    return info;
}

TImage::TImage(TComponent* owner) : TControl(owner) {
    SetBounds(0, 0, 105, 105);
}

TImage::~TImage() {
    DestroyHandle();
    if (FBitmap)
        DeleteObject(FBitmap);
}

const wchar_t* TImage::WindowClass() const {
    return OwnWindowClass(L"BwImage", CS_HREDRAW | CS_VREDRAW);
}

void TImage::SetPicture(const TPicture& v) {
    FPicture.Assign(v);
    PictureChanged();
}

void TImage::PictureChanged() {
    if (FBitmap)
        DeleteObject(FBitmap);
    FBitmap = nullptr;
    Repaint();
}

void TImage::ChangeScale(int m, int d) {
    TControl::ChangeScale(m, d);
    FScaleM *= m;
    FScaleD *= d;
    const int common = std::gcd(FScaleM, FScaleD);
    FScaleM /= common;
    FScaleD /= common;
}

LRESULT TImage::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ERASEBKGND)
        return 1;
    if (message != WM_PAINT && message != WM_PRINTCLIENT)
        return TControl::WndProc(message, wParam, lParam);
    return PaintWith(Handle(), message == WM_PRINTCLIENT ? wParam : 0, [this](HDC dc) {
        const TColor background = Parent() ? Parent()->Color() : clBtnFace;
        RECT r{0, 0, Width(), Height()};
        FillRect(dc, &r, Parent() ? Parent()->Brush() : GetSysColorBrush(COLOR_BTNFACE));
        if (FPicture.Empty())
            return;
        if (!FBitmap)
            FBitmap =
                FTransparent ? FPicture.CreateBitmap(dc, background) : FPicture.CreateBitmap(dc);
        const int w = FPicture.Width(), h = FPicture.Height();
        const int sw = FStretch ? Width() : MulDiv(w, FScaleM, FScaleD);
        const int sh = FStretch ? Height() : MulDiv(h, FScaleM, FScaleD);
        const int x = FCenter && !FStretch ? (Width() - sw) / 2 : 0;
        const int y = FCenter && !FStretch ? (Height() - sh) / 2 : 0;
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(memory, FBitmap);
        if (sw == w && sh == h) {
            BitBlt(dc, x, y, w, h, memory, 0, 0, SRCCOPY);
        } else {
            SetStretchBltMode(dc, HALFTONE);
            StretchBlt(dc, x, y, sw, sh, memory, 0, 0, w, h, SRCCOPY);
        }
        SelectObject(memory, old);
        DeleteDC(memory);
    });
}

void RegisterExtControlClasses() {
    for (TClassInfo* info :
         {&TPanel::StaticClass(), &TBevel::StaticClass(), &TImage::StaticClass()})
        RegisterClassInfo(*info);
}

} // namespace forms

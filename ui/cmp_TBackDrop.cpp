#include "ui/cmp_TBackDrop.h"

#include <commctrl.h>

namespace bw {

using namespace rtl;
using namespace forms;

const TEnumInfo& EnumInfo(TDirection) {
    static const TEnumInfo info{
        "TDirection",
        {"bdUp", "bdDown", "bdLeft", "bdRight", "bdHorzIn", "bdHorzOut", "bdVertIn", "bdVertOut"}};
    return info;
}

TClassInfo& TBackdrop::StaticClass() {
    static TClassInfo info = DefineClass<TBackdrop>(
        "TBackdrop", TCustomControl::StaticClass(), [](TClassBuilder<TBackdrop>& b) {
            b.Property("Direction", &TBackdrop::Direction, &TBackdrop::SetDirection,
                       TDirection::bdUp);
            b.Property("StartColor", &TBackdrop::StartColor, &TBackdrop::SetStartColor, clBlue);
            b.Property("EndColor", &TBackdrop::EndColor, &TBackdrop::SetEndColor, clBlack);
        });
    return info;
}

TBackdrop::TBackdrop(TComponent* owner) : TCustomControl(owner) {}

TBackdrop::~TBackdrop() {
    StopFollowing();
}

namespace {

// Hears of the parent window's size for the backdrop that follows it.
LRESULT CALLBACK FollowParent(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                              DWORD_PTR backdrop) {
    if (message == WM_SIZE)
        reinterpret_cast<TBackdrop*>(backdrop)->FillParent();
    return DefSubclassProc(window, message, wParam, lParam);
}

} // namespace

void TBackdrop::CreateHandle() {
    TCustomControl::CreateHandle();
    if (!HandleAllocated())
        return;
    HWND parent = GetParent(Handle());
    if (parent != FFollowed) {
        StopFollowing();
        FFollowed = parent;
        SetWindowSubclass(parent, FollowParent, reinterpret_cast<UINT_PTR>(this),
                          reinterpret_cast<DWORD_PTR>(this));
    }
    FillParent();
}

void TBackdrop::FillParent() {
    RECT client{};
    if (HandleAllocated() && GetClientRect(GetParent(Handle()), &client))
        SetBounds(0, 0, client.right, client.bottom);
}

void TBackdrop::StopFollowing() {
    if (FFollowed && IsWindow(FFollowed))
        RemoveWindowSubclass(FFollowed, FollowParent, reinterpret_cast<UINT_PTR>(this));
    FFollowed = nullptr;
}

void TBackdrop::SetDirection(TDirection v) {
    if (v != FDirection) {
        FDirection = v;
        Invalidate();
    }
}

void TBackdrop::SetStartColor(TColor v) {
    if (v != FStartColor) {
        FStartColor = v;
        Invalidate();
    }
}

void TBackdrop::SetEndColor(TColor v) {
    if (v != FEndColor) {
        FEndColor = v;
        Invalidate();
    }
}

void PaintGradient(TCanvas& canvas, int width, int height, TColor c1, TColor c2, bool mirrored,
                   bool vertical) {
    const COLORREF from = ColorToRGB(c1), to = ColorToRGB(c2);
    const int r = GetRValue(from), g = GetGValue(from), b = GetBValue(from);
    const int dr = GetRValue(to) - r, dg = GetGValue(to) - g, db = GetBValue(to) - b;
    const int last = mirrored ? 127 : 255;
    const int span = vertical ? height : width;
    // Band [Start, End) along the bands' run, across the whole area.
    auto fill = [&](int start, int end) {
        if (start < end)
            canvas.FillRect(vertical ? RECT{0, start, width, end} : RECT{start, 0, end, height});
    };
    for (int n = 0; n <= last; ++n) {
        canvas.Brush.SetColor(static_cast<TColor>(
            RGB(r + MulDiv(n, dr, last), g + MulDiv(n, dg, last), b + MulDiv(n, db, last))));
        fill(MulDiv(n, span, 256), MulDiv(n + 1, span, 256));
        if (mirrored)
            fill(MulDiv(255 - n, span, 256), MulDiv(256 - n, span, 256));
    }
}

void TBackdrop::Paint(TCanvas& canvas) {
    struct Shape {
        bool swapped, mirrored, vertical;
    };
    // By direction: whether the end colour comes first, mirrored, bands top to bottom.
    static const Shape shapes[] = {
        {false, false, true},  // bdUp
        {true, false, true},   // bdDown
        {false, false, false}, // bdLeft
        {true, false, false},  // bdRight
        {true, true, true},    // bdHorzIn
        {false, true, true},   // bdHorzOut
        {false, true, false},  // bdVertIn
        {true, true, false},   // bdVertOut
    };
    const Shape& s = shapes[static_cast<int>(FDirection)];
    PaintGradient(canvas, Width(), Height(), s.swapped ? FEndColor : FStartColor,
                  s.swapped ? FStartColor : FEndColor, s.mirrored, s.vertical);
}

void TBackdrop::Assign(const TPersistent& source) {
    const auto* other = dynamic_cast<const TBackdrop*>(&source);
    if (!other) {
        TCustomControl::Assign(source);
        return;
    }
    FDirection = other->FDirection;
    FStartColor = other->FStartColor;
    FEndColor = other->FEndColor;
    Invalidate();
}

void RegisterBackdropClasses() {
    RegisterClassInfo(TBackdrop::StaticClass());
}

} // namespace bw

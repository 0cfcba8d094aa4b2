// Pictures: a bitmap held as the bytes of its .BMP file, so that a project can carry it (as
// binary data) and a form can draw it. A picture can come from a file or from a bitmap resource
// of the program.
#pragma once

#include "rtl/ClassBuilder.h"

#include <windows.h>

namespace forms {

// A colour: $00BBGGRR, or one of the system's colours (clSystemColor with the COLOR_ index), which
// follow the user's scheme.
using TColor = std::uint32_t;
constexpr TColor clSystemColor = 0xFF000000;
constexpr TColor clBlack = 0x000000, clWhite = 0xFFFFFF, clOlive = 0x008080;
constexpr TColor clWindow = clSystemColor | COLOR_WINDOW;
constexpr TColor clWindowText = clSystemColor | COLOR_WINDOWTEXT;
constexpr TColor clBtnFace = clSystemColor | COLOR_BTNFACE;
constexpr TColor clHighlight = clSystemColor | COLOR_HIGHLIGHT;
constexpr TColor clHighlightText = clSystemColor | COLOR_HIGHLIGHTTEXT;
// The RGB value of a colour, system colours resolved.
COLORREF ColorToRGB(TColor color);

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

} // namespace forms

// Pictures: a bitmap held as the bytes of its .BMP file, so that a project can carry it (as
// binary data) and a form can draw it. A picture can come from a file or from a bitmap resource
// of the program.
#pragma once

#include "rtl/ClassBuilder.h"

#include <windows.h>

namespace forms {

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

private:
    rtl::TBytes FData;
};

} // namespace forms

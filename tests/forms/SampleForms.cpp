#include "tests/forms/SampleForms.h"

#include "common/routines_API.h"
#include "translate/cmp_TTranslateControls.h"
#include "ui/forms/ComCtrls.h"
#include "ui/forms/ExtCtrls.h"
#include "ui/forms/Grids.h"

namespace sample {

using namespace forms;

rtl::TClassInfo& TSampleForm::StaticClass() {
    static rtl::TClassInfo info =
        rtl::DefineClass<TSampleForm>("TSampleForm", TForm::StaticClass(), [](auto&) {});
    return info;
}

rtl::TClassInfo& TPageTemplate::StaticClass() {
    static rtl::TClassInfo info =
        rtl::DefineClass<TPageTemplate>("TBaseInstallForm", TForm::StaticClass(), [](auto&) {});
    return info;
}

rtl::TClassInfo& TSamplePage::StaticClass() {
    static rtl::TClassInfo info =
        rtl::DefineClass<TSamplePage>("TSamplePage", TPageTemplate::StaticClass(), [](auto&) {});
    return info;
}

namespace {

// A strip of two 16-by-16 images as a .BMP file: a drive and a red shortage mark, on olive,
// the transparent colour.
rtl::TBytes DriveImages() {
    const int w = 32, h = 16, row = w * 3;
    rtl::TBytes bmp(54 + row * h, 0);
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bmp[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(2, static_cast<std::uint32_t>(bmp.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, w);
    put32(22, h);
    bmp[26] = 1;
    bmp[28] = 24;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &bmp[static_cast<std::size_t>(54 + y * row + x * 3)];
            const bool drive = x < 16 && x > 1 && x < 14 && y > 3 && y < 11;
            const bool mark = x >= 16 && (x - 16 - (15 - y) == 0 || x - 16 - (15 - y) == 1 ||
                                          x - 16 == y || x - 16 == y + 1);
            const std::uint8_t bgr[3] = {0x00, 0x80, 0x80}; // olive
            p[0] = drive ? 0x70 : mark ? 0x00 : bgr[0];
            p[1] = drive ? 0x70 : mark ? 0x00 : bgr[1];
            p[2] = drive ? 0x70 : mark ? 0xE0 : bgr[2];
        }
    return bmp;
}

} // namespace

void TSampleForm::AddContent() {
    auto find = [this](const char* name) { return FindComponent(name); };
    auto* tree = dynamic_cast<TTreeView*>(find("Groups"));
    TTreeNode* root = tree->Add(nullptr, "Quillmore Notes");
    tree->Add(root, "Program files");
    TTreeNode* samples = tree->Add(root, "Samples");
    tree->Add(samples, "Recipes");
    root->Expand(false);
    tree->SetSelected(samples);

    auto* images = dynamic_cast<TImageList*>(find("DriveImages"));
    images->Bitmap()->SetData(DriveImages());
    images->Reset();
    // A glyph of two images, the second for the disabled button.
    auto* cancel = dynamic_cast<TBitBtn*>(find("CancelBtn"));
    cancel->Glyph()->SetData(DriveImages());
    cancel->SetNumGlyphs(2);
    cancel->GlyphChanged();
    auto* drives = dynamic_cast<TListView*>(find("Drives"));
    drives->SetSmallImages(images);
    drives->SetStateImages(images);
    drives->AddItem("C", {"1,024 Bytes", "9,000,000 Bytes"}, 0, -1);
    drives->AddItem("D", {"2,048 Bytes", "1,000 Bytes"}, 0, 1);

    auto* grid = dynamic_cast<TStringGrid*>(find("Flags"));
    const char* languages[] = {"English", "Deutsch", "Français", "Español", "Italiano"};
    for (int i = 0; i < 5; ++i)
        grid->SetCells(i % 2, i / 2, languages[i]);
    grid->SetCurrent(1, 1);
    grid->OnDrawCell = [grid](rtl::TComponent*, int column, int row, HDC dc, const RECT& rect,
                              unsigned) {
        // A flag-like swatch and the language's name.
        FillRect(dc, &rect, static_cast<HBRUSH>(GetCurrentObject(dc, OBJ_BRUSH)));
        if (grid->Cells(column, row).empty())
            return;
        RECT swatch{rect.left + 2, rect.top + 6, rect.left + 26, rect.bottom - 6};
        HBRUSH colour = CreateSolidBrush(RGB(40 * column + 60, 120, 200 - 50 * row));
        FillRect(dc, &swatch, colour);
        DeleteObject(colour);
        RECT text = rect;
        text.left += 32;
        const std::wstring s = bw::Widen(grid->Cells(column, row));
        SetBkMode(dc, TRANSPARENT);
        DrawTextW(dc, s.c_str(), static_cast<int>(s.size()), &text, DT_SINGLELINE | DT_VCENTER);
    };
    dynamic_cast<TImage*>(find("Picture"))
        ->Picture()
        ->LoadFromResource(GetModuleHandleW(nullptr), L"INSTALLTHEME1");
}

void RegisterSampleClasses() {
    bw::RegisterTranslateControlClasses();
    RegisterClassInfo(TSampleForm::StaticClass());
    RegisterClassInfo(TPageTemplate::StaticClass());
    RegisterClassInfo(TSamplePage::StaticClass());
}

} // namespace sample

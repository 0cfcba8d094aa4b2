// The language page, the first of the before-install chain: a grid of flags, one for each
// language whose string table the project filled, with the current language selected. Picking a
// flag, by a click or by an arrow key, switches the whole wizard at once: the translator's
// TranslateIntoLanguage changes, and every dialog component and every form of the program's form
// list, this page included, takes the new language's texts and fonts.
#pragma once

#include "ui/dlgcmp_TBaseDlg.h"
#include "ui/forms/Grids.h"

#include <array>

namespace bw {

class TSelectLanguageForm : public TBaseInstallForm {
public:
    RTL_DECLARE_CLASS()
    // Serves the dmBeforeInstall manager, at Order 0; its layout is its form text,
    // ui/TSelectLanguageForm.bwf. Every flag starts as the empty flag "BM_LANG_NONE".
    explicit TSelectLanguageForm(rtl::TComponent* owner);

    forms::TStringGrid* LanguageGrid() const { return FLanguageGrid; }
    // The languages offered at the last UpdatePage: those whose table has more than one line.
    int LanguageCount() const { return FLanguageCount; }

    // Puts the offered languages into the grid, two a row in identifier order, and makes the
    // translator's current language the grid's current cell without switching to it.
    void UpdatePage() override;
    // Passed over when the program has no translator.
    bool SkipPage() override;

private:
    // A click, an arrow key or a key press in the grid: the wizard speaks the current cell's
    // language. Moves the page makes itself, and empty cells, do nothing.
    void SwitchLanguage();
    // The cell's background, the language's flag 2 pixels from the left and centred, olive
    // transparent, and its name beside it.
    void DrawCell(int column, int row, HDC dc, const RECT& rect);

    forms::TStringGrid* FLanguageGrid = nullptr;
    // By language identifier, blUser's slot unused.
    std::array<forms::TPicture, 17> FFlags;
    int FLanguageCount = 0;
    bool FSelecting = false;
};

} // namespace bw

#include "ui/ordlg_SelectLanguage.h"

#include "common/routines_API.h"
#include "common/routines_Finally.h"
#include "translate/cmp_TTranslator.h"
#include "ui/dlgcmp_TBaseContainer.h"

#include <cmath>

namespace bw {

using namespace rtl;
using translation::TTranslator;

namespace {

// The colour of a flag bitmap that the cell's background shows through.
constexpr forms::TColor kFlagTransparent = 0x008080; // olive

} // namespace

TClassInfo& TSelectLanguageForm::StaticClass() {
    static TClassInfo info = DefineClass<TSelectLanguageForm>(
        "TSelectLanguageForm", TBaseInstallForm::StaticClass(), [](auto&) {});
    return info;
}

TSelectLanguageForm::TSelectLanguageForm(TComponent* owner) : TBaseInstallForm(owner) {
    ReadLayout();
    SetDM(FindDialogManager(TManagerType::dmBeforeInstall));
    SetOrder(0);
    for (forms::TPicture& flag : FFlags)
        flag.LoadFromResource(GetModuleHandleW(nullptr), L"BM_LANG_NONE");
    FLanguageGrid = dynamic_cast<forms::TStringGrid*>(FindComponent("LanguageGrid"));
    if (!FLanguageGrid)
        return;
    FLanguageGrid->OnClick = [this](TComponent*) { SwitchLanguage(); };
    FLanguageGrid->OnKeyPress = [this](TComponent*, wchar_t&) { SwitchLanguage(); };
    FLanguageGrid->OnDrawCell = [this](TComponent*, int column, int row, HDC dc, const RECT& rect,
                                       unsigned) { DrawCell(column, row, dc, rect); };
}

bool TSelectLanguageForm::SkipPage() {
    return !TTranslator::Program();
}

void TSelectLanguageForm::UpdatePage() {
    TBaseInstallForm::UpdatePage();
    TTranslator* translator = TTranslator::Program();
    if (!translator || !FLanguageGrid)
        return;
    FLanguageCount = 0;
    for (const translation::TLanguage* language : translator->Languages())
        FLanguageCount += language->Strings()->Count() > 1;
    const int columns = FLanguageGrid->ColCount();
    FLanguageGrid->SetRowCount(
        static_cast<int>(std::lround(static_cast<double>(FLanguageCount) / columns + 0.1)));
    for (int row = 0; row < FLanguageGrid->RowCount(); ++row)
        for (int column = 0; column < columns; ++column) {
            FLanguageGrid->SetObjects(column, row, nullptr);
            FLanguageGrid->SetCells(column, row, "");
        }
    const translation::TLanguage* current = translator->CurrentLanguage();
    int cell = 0;
    for (translation::TLanguage* language : translator->Languages()) {
        if (language->Strings()->Count() <= 1)
            continue;
        const auto ident = static_cast<std::size_t>(language->LanguageIdent());
        FFlags.at(ident).LoadFromResource(GetModuleHandleW(nullptr),
                                          Widen(language->FlagResource()).c_str());
        const int column = cell % columns, row = cell / columns;
        ++cell;
        FLanguageGrid->SetCells(column, row,
                                translation::LangIdToString(language->LanguageIdent()));
        FLanguageGrid->SetObjects(column, row, language);
        if (language == current) {
            FSelecting = true;
            TFinally selected([this] { FSelecting = false; });
            FLanguageGrid->SetCurrent(column, row);
        }
    }
}

void TSelectLanguageForm::SwitchLanguage() {
    TTranslator* translator = TTranslator::Program();
    if (FSelecting || !translator || FLanguageGrid->Row() >= FLanguageGrid->RowCount() ||
        FLanguageGrid->Col() >= FLanguageGrid->ColCount())
        return;
    const auto* language = static_cast<translation::TLanguage*>(
        FLanguageGrid->Objects(FLanguageGrid->Col(), FLanguageGrid->Row()));
    if (!language)
        return;
    if (forms::Application)
        forms::Application->SetCursor(forms::TCursor::crHourGlass);
    // Disabling the grid, and hiding it while it is translated, takes the focus away: it comes
    // back, so that the arrow keys go on choosing.
    const bool focused = FLanguageGrid->HandleAllocated() && GetFocus() == FLanguageGrid->Handle();
    FLanguageGrid->SetEnabled(false);
    TFinally restore([this, focused] {
        if (FLanguageGrid->HandleAllocated()) {
            ShowScrollBar(FLanguageGrid->Handle(), SB_VERT, FALSE);
            ShowScrollBar(FLanguageGrid->Handle(), SB_VERT, TRUE);
        }
        if (CancelBtn())
            CancelBtn()->Repaint();
        FLanguageGrid->SetEnabled(true);
        if (focused)
            FLanguageGrid->SetFocus();
        if (forms::Application)
            forms::Application->SetCursor(forms::TCursor::crDefault);
    });
    const TBrkwLanguage ident = language->LanguageIdent();
    translator->SetTranslateIntoLanguage(ident);
    // The dialog components, then every form the program has.
    const TInstallContainerList& containers = InstallProgram().Containers;
    for (int i = 0; i < containers.Count(); ++i)
        containers.Items(i)->LanguageChanged(ident);
    if (TBrackwenFormList* forms = BrackwenForms())
        forms->LanguageChanged();
    // The chain's title is the page's caption.
    if (TBaseFormContainer* chain = Chain())
        chain->SetCaption(Caption());
}

void TSelectLanguageForm::DrawCell(int column, int row, HDC dc, const RECT& rect) {
    // A cell that cannot be drawn stays as it is: painting must not fail.
    try {
        forms::TCanvas canvas(dc);
        FillRect(dc, &rect, static_cast<HBRUSH>(GetCurrentObject(dc, OBJ_BRUSH)));
        const auto* language =
            static_cast<translation::TLanguage*>(FLanguageGrid->Objects(column, row));
        if (!language)
            return;
        const forms::TPicture& flag =
            FFlags.at(static_cast<std::size_t>(language->LanguageIdent()));
        const int height = rect.bottom - rect.top;
        const int top =
            rect.top + static_cast<int>(std::lround(height / 2.0 - flag.Height() / 2.0));
        canvas.DrawTransparent(rect.left + 2, top, flag, kFlagTransparent);
        // The flags carry no names: the language's name stands beside its flag.
        RECT text = rect;
        text.left += 2 + flag.Width() + 8;
        const std::wstring name = Widen(FLanguageGrid->Cells(column, row));
        SetBkMode(dc, TRANSPARENT);
        DrawTextW(dc, name.c_str(), static_cast<int>(name.size()), &text,
                  DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    } catch (const std::exception&) {
    }
}

} // namespace bw

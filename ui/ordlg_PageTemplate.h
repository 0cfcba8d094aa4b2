// The common template of the wizard pages: the engine's picture on the left, a bevel line over
// the buttons at the bottom, and the page's content between. A page's layout is data: its form
// text, read after the template's and after the text of its buttons (Back, Next and Cancel, or
// Back, Next and Finish on a page that ends a chain), all compiled into the program's resources.
// The layouts are designed at 96 dots per inch and scaled to the screen's.
#pragma once

#include "ui/dlgcmp_TBaseDlg.h"
#include "ui/forms/ComCtrls.h"
#include "ui/forms/ExtCtrls.h"

namespace bw {

class TTemplatePage : public TBaseInstallForm {
public:
    RTL_DECLARE_CLASS()
    // Reads the template, the buttons and the page's own layout (resource names), then takes the
    // engine's picture and wires the buttons.
    TTemplatePage(rtl::TComponent* owner, const wchar_t* buttons, const wchar_t* layout);

    forms::TImage* ThemeBitmap() const { return FThemeBitmap; }
    forms::TButton* BackBtn() const { return FBackBtn; }
    forms::TButton* ProceedBtn() const { return FProceedBtn; }
    forms::TButton* CancelBtn() const { return FCancelBtn; }
    forms::TButton* FinishBtn() const { return FFinishBtn; }

    // Back on every page but the first; on a page that ends a chain, Next unless it is the last
    // page and Finish otherwise; the forward button takes the focus.
    void UpdatePage() override;

protected:
    // The button that takes the focus: the visible one of Next and Finish.
    virtual forms::TButton* ForwardButton() const;

private:
    void ReadLayout(const wchar_t* resource);
    forms::TImage* FThemeBitmap = nullptr;
    forms::TButton* FBackBtn = nullptr;
    forms::TButton* FProceedBtn = nullptr;
    forms::TButton* FCancelBtn = nullptr;
    forms::TButton* FFinishBtn = nullptr;
};

// The button and layout resources of the pages.
extern const wchar_t kNavigateButtons[];
extern const wchar_t kEndButtons[];

} // namespace bw

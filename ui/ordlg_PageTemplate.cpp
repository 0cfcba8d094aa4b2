#include "ui/ordlg_PageTemplate.h"

#include "common/routines_API.h"
#include "engine/cmp_TInstall.h"
#include "rtl/ProjectReader.h"
#include "ui/dlgcmp_TBaseContainer.h"

namespace bw {

using namespace rtl;

const wchar_t kNavigateButtons[] = L"NAVIGATEBUTTONS";
const wchar_t kEndButtons[] = L"ENDBUTTONS";

namespace {

const wchar_t kPageTemplate[] = L"PAGETEMPLATE";

// Every control of Form at the screen's resolution.
void ScaleControls(forms::TWinControl& form) {
    for (int i = 0; i < form.ControlCount(); ++i) {
        forms::TControl* c = form.Controls(i);
        c->SetBounds(ScaleToScreen(c->Left()), ScaleToScreen(c->Top()), ScaleToScreen(c->Width()),
                     ScaleToScreen(c->Height()));
        if (auto* held = dynamic_cast<forms::TWinControl*>(c))
            ScaleControls(*held);
    }
}

template <class C> C* Find(TComponent& owner, const char* name) {
    return dynamic_cast<C*>(owner.FindComponent(name));
}

} // namespace

TClassInfo& TTemplatePage::StaticClass() {
    static TClassInfo info =
        DefineClass<TTemplatePage>("TTemplatePage", TBaseInstallForm::StaticClass(), [](auto&) {});
    return info;
}

TTemplatePage::TTemplatePage(TComponent* owner, const wchar_t* buttons, const wchar_t* layout)
    : TBaseInstallForm(owner) {
    ReadLayout(kPageTemplate);
    ReadLayout(buttons);
    ReadLayout(layout);
    ScaleControls(*this);
    FThemeBitmap = Find<forms::TImage>(*this, "ThemeBitmap");
    FBackBtn = Find<forms::TButton>(*this, "BackBtn");
    FProceedBtn = Find<forms::TButton>(*this, "ProceedBtn");
    FCancelBtn = Find<forms::TButton>(*this, "CancelBtn");
    FFinishBtn = Find<forms::TButton>(*this, "FinishBtn");
    if (FThemeBitmap && FThemeBitmap->Picture()->Empty())
        if (TCustomInstall* engine = InstallProgram().Engine)
            FThemeBitmap->SetPicture(*engine->DialogThemeBitmap());
    if (FBackBtn)
        FBackBtn->OnClick = [this](TComponent*) { PreviousPage(); };
    for (forms::TButton* forward : {FProceedBtn, FFinishBtn})
        if (forward)
            forward->OnClick = [this](TComponent*) { NextPage(); };
    if (FCancelBtn)
        FCancelBtn->OnClick = [this](TComponent*) { CancelChain(); };
}

void TTemplatePage::ReadLayout(const wchar_t* resource) {
    const std::string name = Narrow(resource);
    const std::optional<std::string> text = ReadTextResource(GetModuleHandleW(nullptr), resource);
    if (!text)
        throw IException("The program has no layout %s for the page %s", name, ClassName());
    TObjectNode tree = ParseProject(*text, name);
    // The template and the buttons are read into whichever page inherits them, and the page
    // keeps its name: two pages of one layout may stand in one chain.
    tree.ClassName = ClassName();
    tree.Name = Name();
    TReadOptions options;
    options.FileName = name;
    ReadProject(tree, *this, options);
}

forms::TButton* TTemplatePage::ForwardButton() const {
    if (FFinishBtn && FFinishBtn->Visible())
        return FFinishBtn;
    return FProceedBtn && FProceedBtn->Visible() ? FProceedBtn : nullptr;
}

void TTemplatePage::UpdatePage() {
    TBaseInstallForm::UpdatePage();
    if (FBackBtn)
        FBackBtn->SetVisible(!IsFirstPage());
    if (FFinishBtn && FProceedBtn) {
        FProceedBtn->SetVisible(!IsLastPage());
        FFinishBtn->SetVisible(!FProceedBtn->Visible());
    }
    forms::TButton* forward = ForwardButton();
    if (forward && forward->HandleAllocated() && HandleAllocated() && IsWindowVisible(Handle()))
        ::SetFocus(forward->Handle());
}

} // namespace bw

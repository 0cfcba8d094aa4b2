// form_subject: shows the sample form (argument "form") or the sample page (argument "page")
// modally, for the robot to drive and photograph. Exit code: the modal result (1 OK, 2 Cancel),
// 4 when the page's Next or the form's Help button ended it, 3 when the Back button did.
#include "tests/forms/SampleForms.h"

#include <cstdio>

using namespace forms;

int wmain(int argc, wchar_t** argv) {
    TApplication application;
    application.Initialize();
    RegisterFormClasses();
    sample::RegisterSampleClasses();
    const bool page = argc > 1 && std::wstring(argv[1]) == L"page";
    TForm* form = page ? static_cast<TForm*>(application.CreateForm<sample::TSamplePage>())
                       : application.CreateForm<sample::TSampleForm>();
    try {
        ReadFormResources(*form);
        if (auto* sampleForm = dynamic_cast<sample::TSampleForm*>(form)) {
            sampleForm->AddContent();
            dynamic_cast<TButton*>(form->FindComponent("HelpBtn"))->OnClick =
                [form](rtl::TComponent*) { form->SetModalResult(TModalResult::mrRetry); };
        } else {
            form->SetPosition(TPosition::poScreenCenter);
            auto wire = [form](const char* name, TModalResult result) {
                dynamic_cast<TButton*>(form->FindComponent(name))->OnClick =
                    [form, result](rtl::TComponent*) { form->SetModalResult(result); };
            };
            wire("ProceedBtn", TModalResult::mrRetry);
            wire("BackBtn", TModalResult::mrAbort);
            wire("CancelBtn", TModalResult::mrCancel);
        }
        form->OnShow = [form](rtl::TComponent*) {
            // The forward button has the focus, as on every page.
            if (auto* forward = dynamic_cast<TControl*>(form->FindComponent("ProceedBtn")))
                forward->SetFocus();
        };
        const TModalResult result = form->ShowModal();
        return static_cast<int>(result);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "form_subject: %s\n", e.what());
        return 100;
    }
}

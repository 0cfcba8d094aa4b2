// The forms of the forms tests and of form_subject: a form with every control, and a page on the
// common page template (whose form text names the class TBaseInstallForm).
#pragma once

#include "ui/forms/Forms.h"

namespace sample {

class TSampleForm : public forms::TForm {
public:
    RTL_DECLARE_CLASS()
    using forms::TForm::TForm;
    // Fills what a form text does not hold: tree nodes, list rows, grid cells, pictures.
    void AddContent();
};

class TPageTemplate : public forms::TForm {
public:
    RTL_DECLARE_CLASS()
    using forms::TForm::TForm;
};

class TSamplePage : public TPageTemplate {
public:
    RTL_DECLARE_CLASS()
    using TPageTemplate::TPageTemplate;
};

void RegisterSampleClasses();

} // namespace sample

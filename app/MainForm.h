// The setup program's main form: the root of the installation project. The program creates it
// and restores the project it carries into it; the author tool creates it blank and reads a
// project text into it.
#pragma once

#include "ui/forms/Forms.h"

namespace app {

class TForm1 : public forms::TForm {
public:
    RTL_DECLARE_CLASS()
    explicit TForm1(rtl::TComponent* owner);

    // The application's title while the project runs; stored beside the project so that the
    // program can set it before the form exists.
    const std::string& ApplicationTitle() const { return FApplicationTitle; }
    void SetApplicationTitle(const std::string& v) { FApplicationTitle = v; }

    // Restores the project from the program's own resource; throws when there is none or it
    // cannot be read.
    void RestoreProject();

private:
    std::string FApplicationTitle = "Setup";
};

// Every class a project may name.
void RegisterProjectClasses();

} // namespace app

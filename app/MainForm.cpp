#include "app/MainForm.h"

#include "app/ProjectResource.h"
#include "common/routines_API.h"
#include "components/cmp_TInstallContainer.h"
#include "engine/cmp_TInstall.h"
#include "net/cmp_TNetInstallLocation.h"
#include "paths/cmp_TPathSpecifier.h"
#include "rtl/ProjectReader.h"
#include "system/SystemProgram.h"
#include "ui/cmp_Rotate3DLabel.h"
#include "ui/cmp_TBackDrop.h"
#include "ui/dlgcmp_TBaseDlg.h"
#include "translate/cmp_TTranslator.h"

namespace app {

using namespace rtl;

TClassInfo& TForm1::StaticClass() {
    static TClassInfo info =
        DefineClass<TForm1>("TForm1", TForm::StaticClass(), [](TClassBuilder<TForm1>& b) {
            b.Property("ApplicationTitle", &TForm1::ApplicationTitle, &TForm1::SetApplicationTitle,
                       "Setup");
        });
    return info;
}

TForm1::TForm1(TComponent* owner) : TForm(owner) {}

void TForm1::RestoreProject() {
    const std::optional<std::string> text =
        bw::ReadTextResource(GetModuleHandleW(nullptr), kProjectResource);
    if (!text)
        throw Exception(
            "This setup program carries no installation project. Stamp a project into it with the "
            "author tool.");
    TReadOptions options;
    options.FileName = "the installation project";
    ReadProject(ParseProject(*text, options.FileName), *this, options);
}

void RegisterProjectClasses() {
    forms::RegisterFormClasses();
    RegisterClassInfo(TForm1::StaticClass());
    bw::RegisterComponentClasses();
    bw::RegisterPathSpecifierClasses();
    bw::RegisterEngineClasses();
    bw::RegisterNetClasses();
    bw::RegisterSystemClasses();
    bw::RegisterDialogClasses();
    bw::RegisterBackdropClasses();
    bw::RegisterRotate3DLabelClasses();
    bw::translation::RegisterTranslateClasses();
}

} // namespace app

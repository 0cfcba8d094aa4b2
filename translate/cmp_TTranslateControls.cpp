#include "translate/cmp_TTranslateControls.h"

namespace bw {

using namespace rtl;

TClassInfo& TTranslateLabel::StaticClass() {
    static TClassInfo info = DefineClass<TTranslateLabel>(
        "TTranslateLabel", forms::TLabel::StaticClass(), [](TClassBuilder<TTranslateLabel>& b) {
            b.Property("GLID", &TTranslateLabel::GLID, &TTranslateLabel::SetGLID, 0);
        });
    return info;
}

TClassInfo& TTranslateBitBtn::StaticClass() {
    static TClassInfo info = DefineClass<TTranslateBitBtn>(
        "TTranslateBitBtn", forms::TButton::StaticClass(), [](TClassBuilder<TTranslateBitBtn>& b) {
            b.Property("GLID", &TTranslateBitBtn::GLID, &TTranslateBitBtn::SetGLID, 0);
        });
    return info;
}

void RegisterTranslateControlClasses() {
    RegisterClassInfo(TTranslateLabel::StaticClass());
    RegisterClassInfo(TTranslateBitBtn::StaticClass());
}

} // namespace bw

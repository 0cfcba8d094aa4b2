#include "ui/cmp_TScalingForm.h"

#include "translate/cmp_TTranslator.h"

#include <algorithm>

namespace bw {

using namespace rtl;

namespace {

TBrackwenFormList* CurrentList = nullptr;

} // namespace

TBrackwenFormList::TBrackwenFormList() {
    if (CurrentList)
        throw Exception("The program's form list exists already");
    CurrentList = this;
}

TBrackwenFormList::~TBrackwenFormList() {
    CurrentList = nullptr;
}

TBrackwenFormList* BrackwenForms() {
    return CurrentList;
}

void TBrackwenFormList::Remove(TBaseBrackwenForm* form) {
    FItems.erase(std::remove(FItems.begin(), FItems.end(), form), FItems.end());
}

void TBrackwenFormList::LanguageChanged() {
    // A form may come or go meanwhile: walk a copy.
    const std::vector<TBaseBrackwenForm*> forms = FItems;
    for (TBaseBrackwenForm* form : forms)
        if (std::find(FItems.begin(), FItems.end(), form) != FItems.end())
            form->LanguageChanged();
}

TClassInfo& TBaseBrackwenForm::StaticClass() {
    static TClassInfo info = DefineClass<TBaseBrackwenForm>(
        "TBaseBrackwenForm", forms::TForm::StaticClass(), [](auto&) {});
    return info;
}

TBaseBrackwenForm::TBaseBrackwenForm(TComponent* owner) : TForm(owner) {
    if (CurrentList)
        CurrentList->Add(this);
}

TBaseBrackwenForm::~TBaseBrackwenForm() {
    if (CurrentList)
        CurrentList->Remove(this);
}

void TBaseBrackwenForm::LanguageChanged() {
    ApplyLanguage();
}

void TBaseBrackwenForm::ApplyLanguage() {
    if (translation::TTranslator* translator = translation::TTranslator::Program()) {
        const TBrkwLanguage target =
            FUseOwnLanguage ? FOwnLanguage : translator->TranslateIntoLanguage();
        if (FSetFonts)
            translation::ApplyFormFontsInto(target, this);
        if (FTranslate)
            FTextLanguage = translation::TranslateFormInto(FTextLanguage, target, this);
    }
    if (forms::Application)
        forms::Application->ProcessMessages();
}

} // namespace bw

// The root of every form of the wizard. A TBaseBrackwenForm applies the chosen language's fonts
// and strings to itself, and stands in the program-wide list of the toolkit's forms, so that a
// change of language reaches every form that exists.
#pragma once

#include "translate/cmp_TLangFormatStrings.h"
#include "ui/forms/Forms.h"

#include <functional>
#include <vector>

namespace bw {

class TBaseBrackwenForm;

// The toolkit's forms that exist, in creation order (references only).
class TBrackwenFormList {
public:
    TBrackwenFormList();
    ~TBrackwenFormList();
    TBrackwenFormList(const TBrackwenFormList&) = delete;
    TBrackwenFormList& operator=(const TBrackwenFormList&) = delete;

    int Count() const { return static_cast<int>(FItems.size()); }
    TBaseBrackwenForm* Items(int index) const { return FItems.at(static_cast<std::size_t>(index)); }
    void Add(TBaseBrackwenForm* form) { FItems.push_back(form); }
    void Remove(TBaseBrackwenForm* form);
    // Every form in the list hears that the user chose another language.
    void LanguageChanged();

private:
    std::vector<TBaseBrackwenForm*> FItems;
};

// The program's form list; none before the program's start-up made it.
TBrackwenFormList* BrackwenForms();

class TBaseBrackwenForm : public forms::TForm {
public:
    RTL_DECLARE_CLASS()
    // Joins the program's form list.
    explicit TBaseBrackwenForm(rtl::TComponent* owner);
    ~TBaseBrackwenForm() override;

    // Apply the language's fonts in ApplyLanguage.
    bool SetFonts() const { return FSetFonts; }
    void SetSetFonts(bool v) { FSetFonts = v; }
    // Translate the form's strings in ApplyLanguage.
    bool Translate() const { return FTranslate; }
    void SetTranslate(bool v) { FTranslate = v; }
    // The language the form's texts are in now.
    TBrkwLanguage TextLanguage() const { return FTextLanguage; }
    void SetTextLanguage(TBrkwLanguage v) { FTextLanguage = v; }
    // Translate into OwnLanguage instead of the translator's current language.
    bool UseOwnLanguage() const { return FUseOwnLanguage; }
    void SetUseOwnLanguage(bool v) { FUseOwnLanguage = v; }
    TBrkwLanguage OwnLanguage() const { return FOwnLanguage; }
    void SetOwnLanguage(TBrkwLanguage v) { FOwnLanguage = v; }

    // Operations, in slot order.
    // The user picked another language.
    virtual void LanguageChanged();
    // The form is about to be shown: concrete forms refresh their controls and buttons.
    virtual void UpdatePage() {}
    // Fonts (SetFonts), then strings (Translate) of the target language, by the program's
    // translator (without one the form stays as it is); then lets pending window messages run.
    virtual void ApplyLanguage();

private:
    bool FSetFonts = true;
    bool FTranslate = true;
    TBrkwLanguage FTextLanguage = TBrkwLanguage::blEnglish;
    bool FUseOwnLanguage = false;
    TBrkwLanguage FOwnLanguage = TBrkwLanguage::blUser;
};

} // namespace bw

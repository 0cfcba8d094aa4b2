// The root of every form of the wizard. A TBaseBrackwenForm applies the chosen language's fonts
// and strings to itself, and stands in the program-wide list of the toolkit's forms, so that a
// change of language reaches every form that exists.
#pragma once

#include "ui/forms/Forms.h"

#include <functional>
#include <vector>

namespace bw {

enum class TBrkwLanguage : int; // the translator's languages
// The two languages a form starts with: its texts are English, and its own language is the
// user's Windows language.
constexpr TBrkwLanguage kEnglishLanguage = static_cast<TBrkwLanguage>(3); // blEnglish
constexpr TBrkwLanguage kUserLanguage = static_cast<TBrkwLanguage>(15);   // blUser

class TBaseBrackwenForm;

// What a form asks of the program's translator. Without a translator the functions are empty
// and a form keeps its texts and fonts.
struct TFormTranslator {
    std::function<TBrkwLanguage()> CurrentLanguage;
    // Applies the fonts of Language (English's when its table is empty) to a form and its controls.
    std::function<void(TBaseBrackwenForm& form, TBrkwLanguage language)> ApplyFonts;
    // Translates a form's strings from one language into another; answers the language its
    // texts are in afterwards (the source language when the target has no strings).
    std::function<TBrkwLanguage(TBaseBrackwenForm& form, TBrkwLanguage from, TBrkwLanguage to)>
        TranslateForm;
    explicit operator bool() const { return CurrentLanguage && ApplyFonts && TranslateForm; }
};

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

    TFormTranslator Translator;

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
    // Fonts (SetFonts), then strings (Translate) of the target language; then lets pending
    // window messages run.
    virtual void ApplyLanguage();

private:
    bool FSetFonts = true;
    bool FTranslate = true;
    TBrkwLanguage FTextLanguage = kEnglishLanguage;
    bool FUseOwnLanguage = false;
    TBrkwLanguage FOwnLanguage = kUserLanguage;
};

} // namespace bw

// The translator: one component of the project that owns sixteen languages, each with its string
// table (translate/cmp_TLangFormatStrings.h) and its font, and the language the wizard speaks now
// (TranslateIntoLanguage). Forms are written in English; the translator walks a form's components
// and replaces every text it can match, by a control's GLID or by the text's wording in the
// form's current language, with the entry of the current language, and gives the controls a font
// that can show that language. Messages the program composes go the same way from English
// (TranslateMessage). The first translator created is the program-wide one that every form and
// message uses; without one nothing is translated.
#pragma once

#include "translate/cmp_TLangFormatStrings.h"
#include "ui/forms/Controls.h"

#include <functional>
#include <map>

// The translator's own scope: its TLanguage is not the version reader's enumeration of the same
// name (archive/cmp_TVersion.h).
namespace bw::translation {

class TTranslator;

// The font a language uses instead of the built-in choice when its FontOverride is set.
class TLanguageFont : public rtl::TPersistent {
public:
    RTL_DECLARE_CLASS()
    const std::string& Name() const { return FName; }
    void SetName(const std::string& v) { FName = v; }
    // In points.
    int Size() const { return FSize; }
    void SetSize(int v) { FSize = v; }
    // A Windows character set; DEFAULT_CHARSET (1) by default.
    int Charset() const { return FCharset; }
    void SetCharset(int v) { FCharset = v; }

private:
    std::string FName = "MS Sans Serif";
    int FSize = 8;
    int FCharset = 1;
};

// One language of the translator: its string table (Strings, inherited), its font and its
// fixed identity.
class TLanguage : public TLanguageTable {
public:
    RTL_DECLARE_CLASS()
    TLanguage(TTranslator* translator, TBrkwLanguage ident);

    // Published.
    TLanguageFont* Font() const { return FFont.get(); }
    void SetFont(const TLanguageFont& v) { FFont->Assign(v); }
    bool FontOverride() const { return FFontOverride; }
    void SetFontOverride(bool v) { FFontOverride = v; }
    TBrkwLanguage LanguageIdent() const { return FIdent; }

    TTranslator* Translator() const { return FTranslator; }
    std::string FlagResource() const { return LanguageFlagResource(FIdent); }
    std::string TableFile() const { return LanguageTableFile(FIdent); }
    // A table file without byte-order mark is in the language's code page.
    unsigned CodePage() const override { return LanguageCodePage(FIdent); }

private:
    TTranslator* FTranslator;
    TBrkwLanguage FIdent;
    std::unique_ptr<TLanguageFont> FFont = std::make_unique<TLanguageFont>();
    bool FFontOverride = false;
};

// The built-in fonts (FontOverride off). Both raise "Unrecognized language" for blUser and for
// values beyond the table.
int LanguageCharset(TBrkwLanguage language);
std::string LanguageFontName(TBrkwLanguage language); // UTF-8
int LanguageMinimumFontSize(TBrkwLanguage language);

// The user's default Windows language (GetUserDefaultLangID) as one of the sixteen; languages
// without a table of their own, and English, give blEnglish.
TBrkwLanguage UserLanguage();
// Maps a Windows primary language identifier the same way.
TBrkwLanguage LanguageOfPrimaryLangId(unsigned primary);
// The name of a language; for blUser the name of the user's language.
std::string LangIdToString(TBrkwLanguage language);

class TTranslator : public rtl::TComponent {
public:
    RTL_DECLARE_CLASS()
    explicit TTranslator(rtl::TComponent* owner);
    ~TTranslator() override;

    // Published: the sixteen languages, and the language the wizard speaks.
    TLanguage* Language(TBrkwLanguage ident) const;
    TBrkwLanguage TranslateIntoLanguage() const { return FTranslateIntoLanguage; }
    // Stores the value, then tells OnLanguageChanged.
    void SetTranslateIntoLanguage(TBrkwLanguage v);
    std::function<void()> OnLanguageChanged;

    // The languages in identifier order (0 to 14, then 16).
    const std::vector<TLanguage*>& Languages() const { return FLanguages; }

    // The language of an identifier; blUser: the user's language. None: nullptr.
    TLanguage* FindLanguage(TBrkwLanguage ident) const;
    TLanguage* CurrentLanguage() const { return FindLanguage(FTranslateIntoLanguage); }

    // Text, found by its wording in the source language, in the current language; unchanged
    // when either has no such entry.
    std::string TranslateByText(TBrkwLanguage source, const std::string& text) const;
    // The current language's entry GLID, or Text.
    std::string TranslateById(int glid, const std::string& text) const;
    // Lines, found as a memo of the source language, as the current language's memo of the same
    // GLID, or the lines unchanged.
    std::vector<std::string> TranslateMemo(TBrkwLanguage source, const rtl::TStrings& lines) const;
    // Translates a component and everything it owns (forms excepted) from the source language
    // into the current one; answers the language the texts are in afterwards: the source when the
    // current language has no table.
    TBrkwLanguage TranslateComponent(TBrkwLanguage source, rtl::TComponent* component);
    // The same, into Target for the time of the call.
    TBrkwLanguage TranslateComponentInto(TBrkwLanguage source, TBrkwLanguage target,
                                         rtl::TComponent* component);
    // Gives the control and the controls it holds the font of the current language (English's
    // when the current one has no table, unless NoFallback).
    void ApplyFonts(forms::TControl* control, bool noFallback);
    void ApplyFontsInto(TBrkwLanguage target, forms::TControl* control);

    // The program-wide translator: the first one created, while it exists.
    static TTranslator* Program();

private:
    template <class F> auto Into(TBrkwLanguage target, F&& action);
    void TranslateProperties(TBrkwLanguage source, rtl::TComponent& component);
    void ApplyLanguageFont(const TLanguage& language, forms::TControl& control);

    std::vector<std::unique_ptr<TLanguage>> FOwned;
    std::vector<TLanguage*> FLanguages;
    TBrkwLanguage FTranslateIntoLanguage = TBrkwLanguage::blUser;
    // The fonts given to controls, by their description; freed with the translator.
    std::map<std::wstring, void*> FFonts;
};

// The process-wide helpers the forms and messages use; without a program-wide translator they do
// nothing or answer their input.
TBrkwLanguage TranslateForm(TBrkwLanguage source, rtl::TComponent* form);
TBrkwLanguage TranslateFormInto(TBrkwLanguage source, TBrkwLanguage target, rtl::TComponent* form);
void ApplyFormFonts(forms::TControl* form);
void ApplyFormFontsInto(TBrkwLanguage target, forms::TControl* form);

void RegisterTranslateClasses();

} // namespace bw::translation

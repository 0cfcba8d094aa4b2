// The translator on real forms and windows: translation by id and by wording, the language a
// form's texts are in, the user's language, fonts, and the toolkit's errors in the chosen
// language.
#include "translate/cmp_TTranslator.h"

#include "common/exceptions_Brackwen.h"
#include "rtl/ProjectReader.h"
#include "rtl/ProjectWriter.h"
#include "translate/cmp_TTranslateControls.h"
#include "ui/forms/Forms.h"
#include "ui/forms/Graphics.h"

#include <gtest/gtest.h>

using bw::TBrkwLanguage;
using bw::TTranslateBitBtn;
using bw::TTranslateLabel;
using bw::translation::TTranslator;
namespace tr = bw::translation;

namespace {

void Fill(TTranslator& t, TBrkwLanguage language, std::initializer_list<std::string> lines) {
    rtl::TStringList list;
    for (const std::string& line : lines)
        list.Add(line);
    t.Language(language)->SetStrings(list);
}

class Translator : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        forms::RegisterFormClasses();
        tr::RegisterTranslateClasses();
    }
    void SetUp() override {
        FApplication.Initialize();
        FTranslator = std::make_unique<TTranslator>(nullptr);
        ASSERT_EQ(TTranslator::Program(), FTranslator.get());
        TTranslator& t = *FTranslator;
        Fill(t, TBrkwLanguage::blEnglish,
             {"5;Next >", "6;Cancel", "10;This program will install the software on your computer.",
              "33;bytes", "45;Please insert disk number %d", "90;Cannot open %s in %s", "#20",
              "First line", "Second line", "#"});
        Fill(t, TBrkwLanguage::blFrench,
             {"5;Suivant >", "6;Annuler",
              "10;Ce programme va installer le logiciel sur votre "
              "ordinateur.",
              "33;octets", "45;Veuillez insérer le disque numéro %d",
              "90;Impossible d'ouvrir %s dans %s", "#20", "Première ligne", "#"});
        Fill(t, TBrkwLanguage::blGerman,
             {"5;Weiter >", "6;Abbrechen", "10;Dieses Programm installiert die Software.",
              "33;Bytes", "#20", "Erste Zeile", "#"});
        Fill(t, TBrkwLanguage::blJapanese, {"6;キャンセル"});
        Fill(t, TBrkwLanguage::blHebrew, {"6;ביטול"});
        Fill(t, TBrkwLanguage::blGreek, {"6;Άκυρο"});
        Fill(t, TBrkwLanguage::blKorean, {"6;취소"});
        Fill(t, TBrkwLanguage::blPortugese, {"6;Cancelar"});
    }

    forms::TApplication FApplication;
    std::unique_ptr<TTranslator> FTranslator;
};

// A form as the wizard builds one: labels and buttons, with and without string ids.
struct TTestForm {
    explicit TTestForm(rtl::TComponent* owner) : Form(new forms::TForm(owner)) {}
    template <class C> C* Add(const std::string& name, const std::string& caption, int glid = 0) {
        auto* c = new C(Form);
        c->SetName(name);
        c->SetParent(Form);
        c->SetCaption(caption);
        if constexpr (!std::is_same_v<C, forms::TLabel>)
            c->SetGLID(glid);
        return c;
    }
    forms::TForm* Form;
};

TEST_F(Translator, ControlsByIdByWordingOrNotAtAll) {
    struct Case {
        const char* What;
        int GLID;
        std::string Caption;
        std::string French;
    };
    const Case cases[] = {
        {"an id translates whatever the caption says", 10, "Anything",
         "Ce programme va installer le logiciel sur votre ordinateur."},
        {"id 0: by wording, without regard to case", 0, "NEXT >", "Suivant >"},
        {"id 0 and no such wording: kept", 0, "Unknown text", "Unknown text"},
        {"an id the language lacks: kept", 77, "Kept", "Kept"},
        {"a negative id: never translated", -1, "Cancel", "Cancel"},
    };
    TTestForm page(&FApplication);
    FTranslator->SetTranslateIntoLanguage(TBrkwLanguage::blFrench);
    std::vector<TTranslateLabel*> labels;
    std::vector<TTranslateBitBtn*> buttons;
    for (const Case& c : cases) {
        const std::string n = std::to_string(labels.size());
        labels.push_back(page.Add<TTranslateLabel>("Label" + n, c.Caption, c.GLID));
        buttons.push_back(page.Add<TTranslateBitBtn>("Button" + n, c.Caption, c.GLID));
    }
    EXPECT_EQ(FTranslator->TranslateComponent(TBrkwLanguage::blEnglish, page.Form),
              TBrkwLanguage::blFrench);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].What);
        EXPECT_EQ(labels[i]->Caption(), cases[i].French);
        EXPECT_EQ(buttons[i]->Caption(), cases[i].French);
        EXPECT_TRUE(labels[i]->Visible()) << "shown again after the change";
    }
}

TEST_F(Translator, TheNameIsNeverTranslated) {
    TTestForm page(&FApplication);
    auto* label = page.Add<forms::TLabel>("Cancel", "Cancel");
    FTranslator->SetTranslateIntoLanguage(TBrkwLanguage::blFrench);
    FTranslator->TranslateComponent(TBrkwLanguage::blEnglish, page.Form);
    EXPECT_EQ(label->Caption(), "Annuler");
    EXPECT_EQ(label->Name(), "Cancel");
}

TEST_F(Translator, AFormIsTranslatedFromTheLanguageItIsIn) {
    TTestForm page(&FApplication);
    auto* next = page.Add<forms::TLabel>("NextLabel", "Next >");
    auto* units = page.Add<forms::TLabel>("Units", "bytes");

    // A language without a table: texts stay and the form stays English.
    EXPECT_EQ(FTranslator->TranslateComponentInto(TBrkwLanguage::blEnglish, TBrkwLanguage::blDanish,
                                                  page.Form),
              TBrkwLanguage::blEnglish);
    EXPECT_EQ(next->Caption(), "Next >");
    EXPECT_EQ(FTranslator->TranslateIntoLanguage(), TBrkwLanguage::blUser) << "restored";

    // French, then German matched from the French texts.
    TBrkwLanguage language = FTranslator->TranslateComponentInto(
        TBrkwLanguage::blEnglish, TBrkwLanguage::blFrench, page.Form);
    ASSERT_EQ(language, TBrkwLanguage::blFrench);
    EXPECT_EQ(units->Caption(), "octets");
    EXPECT_EQ(FTranslator->TranslateComponentInto(TBrkwLanguage::blEnglish, TBrkwLanguage::blGerman,
                                                  page.Form),
              TBrkwLanguage::blGerman);
    EXPECT_EQ(next->Caption(), "Suivant >") << "French texts are not found in English";
    language = FTranslator->TranslateComponentInto(language, TBrkwLanguage::blGerman, page.Form);
    EXPECT_EQ(next->Caption(), "Weiter >");
    EXPECT_EQ(units->Caption(), "Bytes");
}

TEST_F(Translator, MessagesAndMemos) {
    FTranslator->SetTranslateIntoLanguage(TBrkwLanguage::blFrench);
    EXPECT_EQ(FTranslator->TranslateByText(TBrkwLanguage::blEnglish, "Bytes"), "octets");
    EXPECT_EQ(FTranslator->TranslateById(45, "x"), "Veuillez insérer le disque numéro %d");
    EXPECT_EQ(FTranslator->TranslateMemo(TBrkwLanguage::blEnglish,
                                         rtl::TStringList{"First line", "Second line"}),
              (std::vector<std::string>{"Première ligne"}));
    EXPECT_EQ(FTranslator->TranslateMemo(TBrkwLanguage::blEnglish, rtl::TStringList{"First line"}),
              (std::vector<std::string>{"First line"}));

    // The toolkit's errors are translated before they are formatted.
    try {
        throw bw::IEInstall("Cannot open %s in %s", "setup.1", "C:\\Temp");
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), "Impossible d'ouvrir setup.1 dans C:\\Temp");
    }
    EXPECT_EQ(bw::IEInstall("Not in any table").Message(), "Not in any table");

    // Switching notifies; switching for one call does not.
    int heard = 0;
    FTranslator->OnLanguageChanged = [&] { ++heard; };
    FTranslator->SetTranslateIntoLanguage(TBrkwLanguage::blGerman);
    FTranslator->TranslateComponentInto(TBrkwLanguage::blEnglish, TBrkwLanguage::blFrench, nullptr);
    EXPECT_EQ(heard, 1);
}

TEST_F(Translator, OnlyTheFirstTranslatorIsTheProgramsOne) {
    {
        TTranslator second(nullptr);
        EXPECT_EQ(TTranslator::Program(), FTranslator.get());
    }
    FTranslator.reset();
    EXPECT_EQ(TTranslator::Program(), nullptr);
    EXPECT_EQ(bw::TranslateMessage("Cancel"), "Cancel");
    TTranslator next(nullptr);
    EXPECT_EQ(TTranslator::Program(), &next);
}

TEST_F(Translator, LanguagesAndTheirNames) {
    EXPECT_EQ(FTranslator->Languages().size(), 16u);
    EXPECT_EQ(FTranslator->Languages().back()->LanguageIdent(), TBrkwLanguage::blVietnamese);
    EXPECT_EQ(FTranslator->FindLanguage(TBrkwLanguage::blUser),
              FTranslator->Language(tr::UserLanguage()));
    EXPECT_EQ(tr::LangIdToString(TBrkwLanguage::blPortugese), "Portugese");
    EXPECT_EQ(tr::LangIdToString(TBrkwLanguage::blUser), bw::LanguageName(tr::UserLanguage()));
    struct Case {
        unsigned Primary;
        TBrkwLanguage Language;
    };
    for (const Case& c : {Case{LANG_PORTUGUESE, TBrkwLanguage::blPortugese},
                          Case{LANG_DUTCH, TBrkwLanguage::blEnglish},
                          Case{LANG_CHINESE, TBrkwLanguage::blChineseSimplified},
                          Case{LANG_VIETNAMESE, TBrkwLanguage::blVietnamese},
                          Case{LANG_ENGLISH, TBrkwLanguage::blEnglish}})
        EXPECT_EQ(tr::LanguageOfPrimaryLangId(c.Primary), c.Language) << c.Primary;
    EXPECT_THROW(tr::LanguageCharset(TBrkwLanguage::blUser), rtl::Exception);
    EXPECT_THROW(tr::LanguageFontName(static_cast<TBrkwLanguage>(17)), rtl::Exception);
}

TEST_F(Translator, TablesComeWithTheProjectAndABadLineStopsItsLoading) {
    const std::string project = "object MainTranslator: TTranslator\n"
                                "  TranslateIntoLanguage = blFrench\n"
                                "  lgFrench.Strings = (\n"
                                "    '* Français'\n"
                                "    '4;< Précédent'\n"
                                "    'x;Suivant >'\n"
                                "  )\n"
                                "end\n";
    rtl::TReadOptions options;
    options.FileName = "setup.bwp";
    try {
        rtl::ReadProjectText(project, options);
        FAIL() << "a bad table line was read";
    } catch (const rtl::EProjectError& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("setup.bwp:3:"), std::string::npos) << message;
        EXPECT_NE(message.find("The 2'th string (x;Suivant >) does not have the proper format of "
                               "GLID;Text or .GLID;"),
                  std::string::npos)
            << message;
    }

    // A good table is parsed as it is read, and written back as it was.
    std::string good = project;
    good.replace(good.find("x;"), 2, "5;");
    auto root = rtl::ReadProjectText(good, options);
    auto& translator = dynamic_cast<TTranslator&>(*root);
    EXPECT_EQ(translator.TranslateIntoLanguage(), TBrkwLanguage::blFrench);
    ASSERT_NE(translator.Language(TBrkwLanguage::blFrench)->FindString(5), nullptr);
    EXPECT_EQ(translator.Language(TBrkwLanguage::blFrench)->FindString(5)->LineIndex, 2);
    const std::string written = rtl::FormatProject(rtl::WriteProject(translator));
    EXPECT_NE(written.find("'5;Suivant >'"), std::string::npos) << written;
}

TEST_F(Translator, EveryLanguageHasItsFlagInTheResources) {
    std::vector<std::string> names{"BM_LANG_NONE", "BM_LANG_DUTCH"};
    for (const tr::TLanguage* language : FTranslator->Languages())
        names.push_back(language->FlagResource());
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        forms::TPicture flag;
        ASSERT_TRUE(flag.LoadFromResource(GetModuleHandleW(nullptr),
                                          std::wstring(name.begin(), name.end()).c_str()));
        EXPECT_EQ(flag.Width(), 60);
        EXPECT_EQ(flag.Height(), 40);
    }
}

// The font a control's window has now.
LOGFONTW FontOf(const forms::TControl& control) {
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control.Handle(), WM_GETFONT, 0, 0)),
               sizeof font, &font);
    return font;
}

int Points(const LOGFONTW& font) {
    HDC dc = GetDC(nullptr);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(nullptr, dc);
    return MulDiv(std::abs(font.lfHeight), 72, dpi);
}

void SetPoints(forms::TControl& control, int points, HFONT& made) {
    HDC dc = GetDC(nullptr);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(nullptr, dc);
    made = CreateFontW(-MulDiv(points, dpi, 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0,
                       0, L"Arial");
    SendMessageW(control.Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(made), FALSE);
}

TEST_F(Translator, FontsOfTheLanguages) {
    TTestForm page(&FApplication);
    auto* small = page.Add<forms::TLabel>("Small", "8 points");
    auto* large = page.Add<forms::TLabel>("Large", "12 points");
    page.Form->CreateHandle();
    ASSERT_TRUE(small->HandleAllocated());
    HFONT eight = nullptr, twelve = nullptr;
    SetPoints(*small, 8, eight);
    SetPoints(*large, 12, twelve);

    FTranslator->ApplyFontsInto(TBrkwLanguage::blJapanese, page.Form);
    EXPECT_EQ(Points(FontOf(*small)), 9);
    EXPECT_EQ(Points(FontOf(*large)), 12);
    EXPECT_EQ(FontOf(*small).lfCharSet, SHIFTJIS_CHARSET);
    EXPECT_EQ(std::wstring(FontOf(*small).lfFaceName), L"ＭＳ Ｐゴシック");

    struct Case {
        TBrkwLanguage Language;
        BYTE Charset;
        const wchar_t* Face;
    };
    const Case cases[] = {
        {TBrkwLanguage::blHebrew, HEBREW_CHARSET, L"Arial"},
        {TBrkwLanguage::blGreek, GREEK_CHARSET, L"Arial"},
        {TBrkwLanguage::blPortugese, ANSI_CHARSET, L"Arial"},
        {TBrkwLanguage::blKorean, HANGEUL_CHARSET, L"바탕"},
        {TBrkwLanguage::blGerman, ANSI_CHARSET, L"MS Sans Serif"},
        // A language without a table takes English's fonts.
        {TBrkwLanguage::blRussian, ANSI_CHARSET, L"Arial"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(bw::LanguageName(c.Language));
        ASSERT_NO_THROW(FTranslator->ApplyFontsInto(c.Language, page.Form));
        EXPECT_EQ(FontOf(*small).lfCharSet, c.Charset);
        EXPECT_EQ(std::wstring(FontOf(*small).lfFaceName), c.Face);
    }

    // A language's own font when it overrides the built-in choice.
    tr::TLanguage& hebrew = *FTranslator->Language(TBrkwLanguage::blHebrew);
    hebrew.SetFontOverride(true);
    hebrew.Font()->SetName("Tahoma");
    hebrew.Font()->SetSize(14);
    hebrew.Font()->SetCharset(HEBREW_CHARSET);
    FTranslator->ApplyFontsInto(TBrkwLanguage::blHebrew, page.Form);
    EXPECT_EQ(std::wstring(FontOf(*large).lfFaceName), L"Tahoma");
    EXPECT_EQ(Points(FontOf(*large)), 14);
    DeleteObject(eight);
    DeleteObject(twelve);
}

} // namespace

#include "translate/cmp_TTranslator.h"

#include "common/exceptions_Brackwen.h"
#include "translate/cmp_TTranslateControls.h"
#include "translate/routines_CodePages.h"
#include "ui/forms/Forms.h"

namespace bw::translation {

using namespace rtl;

// ---- Languages and their fonts

TClassInfo& TLanguageFont::StaticClass() {
    static TClassInfo info = DefineClass<TLanguageFont>(
        "TLanguageFont", TPersistent::StaticClass(), [](TClassBuilder<TLanguageFont>& b) {
            b.Property("Name", &TLanguageFont::Name, &TLanguageFont::SetName, "MS Sans Serif");
            b.Property("Size", &TLanguageFont::Size, &TLanguageFont::SetSize, 8);
            b.Property("Charset", &TLanguageFont::Charset, &TLanguageFont::SetCharset, 1);
        });
    return info;
}

// LanguageIdent is fixed by the constructor and not streamed.
TClassInfo& TLanguage::StaticClass() {
    static TClassInfo info = DefineClass<TLanguage>(
        "TLanguage", TLanguageTable::StaticClass(), [](TClassBuilder<TLanguage>& b) {
            b.Property("Font", &TLanguage::Font, nullptr);
            b.Property("FontOverride", &TLanguage::FontOverride, &TLanguage::SetFontOverride,
                       false);
        });
    return info;
}

TLanguage::TLanguage(TTranslator* translator, TBrkwLanguage ident)
    : FTranslator(translator), FIdent(ident) {}

namespace {

struct TFontFacts {
    int Charset;
    const char* Name; // in the code page of the language
    int MinimumSize;
};

// By identifier. Portuguese is written in the ANSI character set (its letters are there); Greek
// and Hebrew use Arial in their own character sets, which current systems carry.
const TFontFacts kFonts[] = {
    {134, "\xB7\x73\xB2\xD3\xA9\xFA\xC5", 9},                                 // Chinese
    {238, "Arial", 8},                                                        // Czech
    {0, "Arial", 8},                                                          // Danish
    {0, "Arial", 8},                                                          // English
    {0, "Arial", 8},                                                          // French
    {0, "MS Sans Serif", 8},                                                  // German
    {161, "Arial", 8},                                                        // Greek
    {177, "Arial", 8},                                                        // Hebrew
    {0, "Arial", 8},                                                          // Italian
    {128, "\x82\x6C\x82\x72\x20\x82\x6F\x83\x53\x83\x56\x83\x62\x83\x4E", 9}, // Japanese
    {129, "\xB9\xD9\xC5\xC1", 9},                                             // Korean
    {238, "Arial", 8},                                                        // Polish
    {0, "Arial", 8},                                                          // Portugese
    {204, "Arial", 8},                                                        // Russian
    {0, "Arial", 8},                                                          // Spanish
    {0, nullptr, 0},                                                          // blUser
    {163, "Arial", 8},                                                        // Vietnamese
};

const TFontFacts& FontFacts(TBrkwLanguage language) {
    const auto i = static_cast<std::size_t>(language);
    if (language == TBrkwLanguage::blUser || i >= std::size(kFonts))
        throw Exception("Unrecognized language");
    return kFonts[i];
}

} // namespace

int LanguageCharset(TBrkwLanguage language) {
    return FontFacts(language).Charset;
}

std::string LanguageFontName(TBrkwLanguage language) {
    return CodePageToUtf8(FontFacts(language).Name, LanguageCodePage(language));
}

int LanguageMinimumFontSize(TBrkwLanguage language) {
    return FontFacts(language).MinimumSize;
}

TBrkwLanguage LanguageOfPrimaryLangId(unsigned primary) {
    switch (primary) {
    case LANG_CHINESE:
        return TBrkwLanguage::blChineseSimplified;
    case LANG_CZECH:
        return TBrkwLanguage::blCzech;
    case LANG_DANISH:
        return TBrkwLanguage::blDanish;
    case LANG_GERMAN:
        return TBrkwLanguage::blGerman;
    case LANG_GREEK:
        return TBrkwLanguage::blGreek;
    case LANG_SPANISH:
        return TBrkwLanguage::blSpanish;
    case LANG_FRENCH:
        return TBrkwLanguage::blFrench;
    case LANG_HEBREW:
        return TBrkwLanguage::blHebrew;
    case LANG_ITALIAN:
        return TBrkwLanguage::blItalian;
    case LANG_JAPANESE:
        return TBrkwLanguage::blJapanese;
    case LANG_KOREAN:
        return TBrkwLanguage::blKorean;
    case LANG_POLISH:
        return TBrkwLanguage::blPolish;
    case LANG_PORTUGUESE:
        return TBrkwLanguage::blPortugese;
    case LANG_RUSSIAN:
        return TBrkwLanguage::blRussian;
    case LANG_VIETNAMESE:
        return TBrkwLanguage::blVietnamese;
    default:
        return TBrkwLanguage::blEnglish;
    }
}

TBrkwLanguage UserLanguage() {
    return LanguageOfPrimaryLangId(PRIMARYLANGID(GetUserDefaultLangID()));
}

std::string LangIdToString(TBrkwLanguage language) {
    if (language != TBrkwLanguage::blUser)
        return LanguageName(language);
    const TBrkwLanguage user = UserLanguage();
    if (user == TBrkwLanguage::blUser)
        throw Exception("Recursion about to happen in the LangIdToString procedure in the "
                        "cmp_TTranslator unit");
    return LanguageName(user);
}

// ---- TTranslator

namespace {

TTranslator* programTranslator = nullptr;

std::string TranslateProgramMessage(const std::string& text) {
    return programTranslator ? programTranslator->TranslateByText(TBrkwLanguage::blEnglish, text)
                             : text;
}

// Is Component of the class of that name, or derived from it? False when no such class is
// registered in this program.
bool IsA(const TComponent& component, std::string_view className) {
    const TClassInfo* c = FindClass(className);
    return c && component.InheritsFrom(*c);
}

// The string list a component publishes under Name, if any.
TStrings* ListProperty(const TComponent& component, std::string_view name) {
    const TPropInfo* p = component.ClassInfo().FindProperty(name);
    if (!p || p->Kind != TPropKind::StringList)
        return nullptr;
    return dynamic_cast<TStrings*>(std::get<TPersistent*>(p->Get(component)));
}

// Replaces the lines of a list property, through its setter when it has one.
void SetListProperty(TComponent& component, std::string_view name,
                     const std::vector<std::string>& lines) {
    const TPropInfo* p = component.ClassInfo().FindProperty(name);
    TStringList list;
    for (const std::string& line : lines)
        list.Add(line);
    if (p->Set)
        p->Set(component, static_cast<TPersistent*>(&list));
    else
        std::get<TPersistent*>(p->Get(component))->Assign(list);
}

} // namespace

TClassInfo& TTranslator::StaticClass() {
    static TClassInfo info = DefineClass<TTranslator>(
        "TTranslator", TComponent::StaticClass(), [](TClassBuilder<TTranslator>& b) {
            for (TBrkwLanguage l : TableLanguages())
                b.Property(("lg" + LanguageName(l)).c_str(),
                           [l](const TTranslator& t) { return t.Language(l); }, nullptr);
            b.Property("TranslateIntoLanguage", &TTranslator::TranslateIntoLanguage,
                       &TTranslator::SetTranslateIntoLanguage, TBrkwLanguage::blUser);
        });
    return info;
}

TTranslator::TTranslator(TComponent* owner) : TComponent(owner) {
    for (TBrkwLanguage l : TableLanguages()) {
        FOwned.push_back(std::make_unique<TLanguage>(this, l));
        FLanguages.push_back(FOwned.back().get());
    }
    if (!programTranslator) {
        programTranslator = this;
        SetMessageTranslation(&TranslateProgramMessage);
    }
}

TTranslator::~TTranslator() {
    if (programTranslator == this) {
        programTranslator = nullptr;
        SetMessageTranslation(nullptr);
    }
    for (const auto& font : FFonts)
        DeleteObject(static_cast<HFONT>(font.second));
}

TTranslator* TTranslator::Program() {
    return programTranslator;
}

TLanguage* TTranslator::Language(TBrkwLanguage ident) const {
    for (TLanguage* l : FLanguages)
        if (l->LanguageIdent() == ident)
            return l;
    return nullptr;
}

void TTranslator::SetTranslateIntoLanguage(TBrkwLanguage v) {
    FTranslateIntoLanguage = v;
    if (OnLanguageChanged)
        OnLanguageChanged();
}

TLanguage* TTranslator::FindLanguage(TBrkwLanguage ident) const {
    return Language(ident == TBrkwLanguage::blUser ? UserLanguage() : ident);
}

std::string TTranslator::TranslateByText(TBrkwLanguage source, const std::string& text) const {
    const TLanguage* from = FindLanguage(source);
    const TLanguageString* entry = from ? from->FindStringByText(text) : nullptr;
    const TLanguage* to = entry ? CurrentLanguage() : nullptr;
    const TLanguageString* translation = to ? to->FindString(entry->GLID) : nullptr;
    return translation ? translation->Text : text;
}

std::string TTranslator::TranslateById(int glid, const std::string& text) const {
    const TLanguage* to = CurrentLanguage();
    const TLanguageString* translation = to ? to->FindString(glid) : nullptr;
    return translation ? translation->Text : text;
}

std::vector<std::string> TTranslator::TranslateMemo(TBrkwLanguage source,
                                                    const TStrings& lines) const {
    const TLanguage* from = FindLanguage(source);
    const TLanguageMemo* memo = from ? from->FindMemoByText(lines) : nullptr;
    const TLanguage* to = memo ? CurrentLanguage() : nullptr;
    const TLanguageMemo* translation = to ? to->FindMemo(memo->GLID) : nullptr;
    return (translation ? translation->Lines : lines).ToVector();
}

// Every published text of the component, then the lists that the platform's controls keep.
void TTranslator::TranslateProperties(TBrkwLanguage source, TComponent& component) {
    for (const TPropInfo* p : component.ClassInfo().AllProperties()) {
        if (p->Kind != TPropKind::String || SameText(p->Name, "Name") || !p->Set)
            continue;
        const std::string value = std::get<std::string>(p->Get(component));
        if (!Trim(value).empty())
            p->Set(component, TranslateByText(source, value));
    }
    if (IsA(component, "TMemo")) {
        if (TStrings* lines = ListProperty(component, "Lines"))
            SetListProperty(component, "Lines", TranslateMemo(source, *lines));
    } else if (IsA(component, "TListView")) {
        const TPropInfo* columns = component.ClassInfo().FindProperty("Columns");
        auto* collection =
            columns && columns->Kind == TPropKind::Collection
                ? dynamic_cast<TCollection*>(std::get<TPersistent*>(columns->Get(component)))
                : nullptr;
        for (int i = 0; collection && i < collection->Count(); ++i) {
            TCollectionItem* column = collection->Item(i);
            const TPropInfo* caption = column->ClassInfo().FindProperty("Caption");
            if (caption && caption->Kind == TPropKind::String && caption->Set)
                caption->Set(*column,
                             TranslateByText(source, std::get<std::string>(caption->Get(*column))));
        }
    } else if (IsA(component, "TListBox") || IsA(component, "TComboBox") ||
               IsA(component, "TRadioGroup")) {
        if (TStrings* items = ListProperty(component, "Items")) {
            std::vector<std::string> translated = items->ToVector();
            for (std::string& item : translated)
                item = TranslateByText(source, item);
            SetListProperty(component, "Items", translated);
        }
    }
}

TBrkwLanguage TTranslator::TranslateComponent(TBrkwLanguage source, TComponent* component) {
    if (!component)
        return source;
    auto* control = dynamic_cast<forms::TControl*>(component);
    const bool visible = control && control->Visible();
    // Texts change out of sight: a control is hidden meanwhile (a form or a picture stays), and
    // a label keeps its size until they are all in.
    if (control && !dynamic_cast<forms::TForm*>(control) && !IsA(*control, "TImage"))
        control->SetVisible(false);
    const TPropInfo* autoSize =
        IsA(*component, "TLabel") ? component->ClassInfo().FindProperty("AutoSize") : nullptr;
    if (autoSize && (autoSize->Kind != TPropKind::Boolean || !autoSize->Set))
        autoSize = nullptr;
    const bool autoSized = autoSize && std::get<bool>(autoSize->Get(*component));
    if (autoSize)
        autoSize->Set(*component, false);
    const auto restore = [&] {
        if (autoSize)
            autoSize->Set(*component, autoSized);
        if (control)
            control->SetVisible(visible);
    };
    try {
        const auto* id = dynamic_cast<const TStringId*>(component);
        if (id && id->GLID() > 0 && control)
            control->SetCaption(TranslateById(id->GLID(), control->Caption()));
        if (!id || id->GLID() == 0)
            TranslateProperties(source, *component);
        for (int i = 0; i < component->ComponentCount(); ++i)
            if (!dynamic_cast<forms::TForm*>(component->Components(i)))
                TranslateComponent(source, component->Components(i));
    } catch (...) {
        restore();
        throw;
    }
    restore();
    const TLanguage* current = CurrentLanguage();
    return current && current->Strings()->Count() > 0 ? FTranslateIntoLanguage : source;
}

// Runs Action with TranslateIntoLanguage set to Target, without telling anyone.
template <class F> auto TTranslator::Into(TBrkwLanguage target, F&& action) {
    const TBrkwLanguage previous = FTranslateIntoLanguage;
    FTranslateIntoLanguage = target;
    try {
        if constexpr (std::is_void_v<decltype(action())>) {
            action();
            FTranslateIntoLanguage = previous;
        } else {
            auto result = action();
            FTranslateIntoLanguage = previous;
            return result;
        }
    } catch (...) {
        FTranslateIntoLanguage = previous;
        throw;
    }
}

TBrkwLanguage TTranslator::TranslateComponentInto(TBrkwLanguage source, TBrkwLanguage target,
                                                  TComponent* component) {
    return Into(target, [&] { return TranslateComponent(source, component); });
}

void TTranslator::ApplyFonts(forms::TControl* control, bool noFallback) {
    const TLanguage* language = CurrentLanguage();
    if (language && language->Strings()->Count() == 0 && !noFallback)
        language = FindLanguage(TBrkwLanguage::blEnglish);
    if (language && control)
        ApplyLanguageFont(*language, *control);
}

void TTranslator::ApplyFontsInto(TBrkwLanguage target, forms::TControl* control) {
    Into(target, [&] { ApplyFonts(control, false); });
}

namespace {

std::wstring Wide(const std::string& utf8) {
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), w.data(), n);
    return w;
}

int ScreenDpi() {
    HDC dc = GetDC(nullptr);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(nullptr, dc);
    return dpi;
}

} // namespace

// The control's window keeps its font: the translator reads it, changes what the language asks
// for, and gives the window a font made to that description (one font per description).
void TTranslator::ApplyLanguageFont(const TLanguage& language, forms::TControl& control) {
    if (control.HandleAllocated()) {
        HFONT current = reinterpret_cast<HFONT>(SendMessageW(control.Handle(), WM_GETFONT, 0, 0));
        LOGFONTW font{};
        if (!current || !GetObjectW(current, sizeof font, &font))
            GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
        const int dpi = ScreenDpi();
        std::wstring name;
        if (language.FontOverride()) {
            const TLanguageFont& own = *language.Font();
            font.lfCharSet = static_cast<BYTE>(own.Charset());
            font.lfHeight = -MulDiv(own.Size(), dpi, 72);
            name = Wide(own.Name());
        } else {
            const TBrkwLanguage ident = language.LanguageIdent();
            font.lfCharSet = static_cast<BYTE>(LanguageCharset(ident));
            name = Wide(LanguageFontName(ident));
            const int points = MulDiv(std::abs(font.lfHeight), 72, dpi);
            if (points < LanguageMinimumFontSize(ident))
                font.lfHeight = -MulDiv(LanguageMinimumFontSize(ident), dpi, 72);
        }
        name.resize(std::min<std::size_t>(name.size(), LF_FACESIZE - 1));
        std::fill(std::begin(font.lfFaceName), std::end(font.lfFaceName), L'\0');
        std::copy(name.begin(), name.end(), font.lfFaceName);
        const std::wstring key =
            name + L'|' + std::to_wstring(font.lfHeight) + L'|' + std::to_wstring(font.lfCharSet) +
            L'|' + std::to_wstring(font.lfWeight) + L'|' + std::to_wstring(font.lfItalic);
        auto& made = FFonts[key];
        if (!made)
            made = CreateFontIndirectW(&font);
        SendMessageW(control.Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(made), TRUE);
    }
    if (auto* parent = dynamic_cast<forms::TWinControl*>(&control))
        for (int i = 0; i < parent->ControlCount(); ++i)
            ApplyLanguageFont(language, *parent->Controls(i));
}

// ---- The process-wide helpers

TBrkwLanguage TranslateForm(TBrkwLanguage source, TComponent* form) {
    TTranslator* t = TTranslator::Program();
    return t ? t->TranslateComponent(source, form) : source;
}

TBrkwLanguage TranslateFormInto(TBrkwLanguage source, TBrkwLanguage target, TComponent* form) {
    TTranslator* t = TTranslator::Program();
    return t ? t->TranslateComponentInto(source, target, form) : source;
}

void ApplyFormFonts(forms::TControl* form) {
    if (TTranslator* t = TTranslator::Program())
        t->ApplyFonts(form, false);
}

void ApplyFormFontsInto(TBrkwLanguage target, forms::TControl* form) {
    if (TTranslator* t = TTranslator::Program())
        t->ApplyFontsInto(target, form);
}

void RegisterTranslateClasses() {
    RegisterClassInfo(TTranslator::StaticClass());
    RegisterTranslateControlClasses();
}

} // namespace bw::translation

#include "translate/cmp_TLangFormatStrings.h"

#include "translate/routines_CodePages.h"

#include <fstream>
#include <iterator>
#include <limits>

namespace bw {

using namespace rtl;

// ---- The languages

namespace {

struct TLanguageFacts {
    const char* Name;
    const char* Flag;
    unsigned CodePage;
};

// By identifier; blUser has no facts of its own.
const TLanguageFacts kLanguages[] = {
    {"ChineseSimplified", "BM_LANG_SIMPCHINESE", 936},
    {"Czech", "BM_LANG_CZECH", 1250},
    {"Danish", "BM_LANG_DANISH", 1252},
    {"English", "BM_LANG_ENGLISH", 1252},
    {"French", "BM_LANG_FRENCH", 1252},
    {"German", "BM_LANG_GERMAN", 1252},
    {"Greek", "BM_LANG_GREEK", 1253},
    {"Hebrew", "BM_LANG_HEBREW", 1255},
    {"Italian", "BM_LANG_ITALIAN", 1252},
    {"Japanese", "BM_LANG_JAPANESE", 932},
    {"Korean", "BM_LANG_KOREAN", 949},
    {"Polish", "BM_LANG_POLISH", 1250},
    {"Portugese", "BM_LANG_PORTUGESE", 1252},
    {"Russian", "BM_LANG_RUSSIAN", 1251},
    {"Spanish", "BM_LANG_SPANISH", 1252},
    {"", "", 1252},
    {"Vietnamese", "BM_LANG_VIETNAMESE", 1258},
};

const TLanguageFacts* Facts(TBrkwLanguage language) {
    const auto i = static_cast<std::size_t>(language);
    if (language == TBrkwLanguage::blUser || i >= std::size(kLanguages))
        return nullptr;
    return &kLanguages[i];
}

} // namespace

const TEnumInfo& EnumInfo(TBrkwLanguage) {
    static const TEnumInfo info{"TBrkwLanguage",
                                {"blChineseSimplified", "blCzech", "blDanish", "blEnglish",
                                 "blFrench", "blGerman", "blGreek", "blHebrew", "blItalian",
                                 "blJapanese", "blKorean", "blPolish", "blPortugese", "blRussian",
                                 "blSpanish", "blUser", "blVietnamese"}};
    return info;
}

const std::vector<TBrkwLanguage>& TableLanguages() {
    static const std::vector<TBrkwLanguage> languages = [] {
        std::vector<TBrkwLanguage> v;
        for (int i = 0; i <= static_cast<int>(TBrkwLanguage::blVietnamese); ++i)
            if (i != static_cast<int>(TBrkwLanguage::blUser))
                v.push_back(static_cast<TBrkwLanguage>(i));
        return v;
    }();
    return languages;
}

std::string LanguageName(TBrkwLanguage language) {
    const TLanguageFacts* f = Facts(language);
    return f ? f->Name : "";
}

std::string LanguageTableFile(TBrkwLanguage language) {
    const TLanguageFacts* f = Facts(language);
    return f ? std::string("brki") + f->Name + ".txt" : "";
}

std::string LanguageFlagResource(TBrkwLanguage language) {
    const TLanguageFacts* f = Facts(language);
    return f ? f->Flag : "";
}

unsigned LanguageCodePage(TBrkwLanguage language) {
    const TLanguageFacts* f = Facts(language);
    return f ? f->CodePage : 1252;
}

// ---- Text

namespace {

// The next code point of UTF-8 text at I; a byte that starts no valid sequence stands for itself.
char32_t NextCodePoint(std::string_view s, std::size_t& i) {
    const auto b = static_cast<unsigned char>(s[i]);
    const int length = b < 0x80         ? 1
                       : (b >> 5) == 6  ? 2
                       : (b >> 4) == 14 ? 3
                       : (b >> 3) == 30 ? 4
                                        : 1;
    if (length == 1 || i + static_cast<std::size_t>(length) > s.size()) {
        ++i;
        return b;
    }
    char32_t c = b & (0x7F >> length);
    for (int k = 1; k < length; ++k)
        c = (c << 6) | (static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0x3F);
    i += static_cast<std::size_t>(length);
    return c;
}

// Simple lower-case mapping of the letters the tables' languages use.
char32_t FoldCase(char32_t c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return c + 32;
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177) || (c >= 0x1A0 && c <= 0x1B0))
        return c | 1; // Latin Extended-A and the Vietnamese horned letters: upper even, lower odd
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
        return (c & 1) ? c + 1 : c; // upper odd, lower even
    if (c >= 0x1EA0 && c <= 0x1EF9)
        return c | 1; // Vietnamese letters with two marks
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2)
        return c + 32; // Greek
    if (c >= 0x410 && c <= 0x42F)
        return c + 32; // Cyrillic
    if (c >= 0x400 && c <= 0x40F)
        return c + 80;
    return c;
}

// Where the text of its first Count characters ends.
std::size_t PrefixBytes(std::string_view s, std::size_t count) {
    std::size_t i = 0;
    for (std::size_t n = 0; n < count && i < s.size(); ++n)
        NextCodePoint(s, i);
    return i;
}

} // namespace

bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size())
        if (FoldCase(NextCodePoint(a, i)) != FoldCase(NextCodePoint(b, j)))
            return false;
    return i == a.size() && j == b.size();
}

// ---- Entries

TLanguageString::TLanguageString(int glid, TLanguageTable* language, int lineIndex,
                                 std::string_view text)
    : TLanguageElement(glid, language, lineIndex),
      Text(text.substr(0, PrefixBytes(text, MaxLength))) {}

TLanguageMemo::TLanguageMemo(int glid, TLanguageTable* language, int lineIndex,
                             const std::vector<std::string>& lines)
    : TLanguageElement(glid, language, lineIndex) {
    for (const std::string& line : lines)
        Lines.Add(line);
}

// ---- TLangFormatStrings

TClassInfo& TLangFormatStrings::StaticClass() {
    static TClassInfo info = DefineClass<TLangFormatStrings>(
        "TLangFormatStrings", TStringList::StaticClass(), [](auto&) {});
    return info;
}

void TLangFormatStrings::Changed() {
    if (FLanguage)
        FLanguage->Parse();
}

template <class F> void TLangFormatStrings::Bulk(F&& edit) {
    if (!FLanguage) {
        edit();
        return;
    }
    const bool autoParse = FLanguage->AutoParse();
    FLanguage->SetAutoParse(false);
    try {
        edit();
    } catch (...) {
        FLanguage->SetAutoParse(autoParse);
        throw;
    }
    FLanguage->SetAutoParse(autoParse);
    Changed();
}

void TLangFormatStrings::Put(int index, const std::string& s) {
    TStringList::Put(index, s);
    Changed();
}

void TLangFormatStrings::Insert(int index, const std::string& s) {
    TStringList::Insert(index, s);
    Changed();
}

// The entries stay; those defined below the deleted line move up with their lines.
void TLangFormatStrings::Delete(int index) {
    TStringList::Delete(index);
    if (!FLanguage)
        return;
    for (const auto& entry : FLanguage->FEntries)
        if (entry->LineIndex > index)
            --entry->LineIndex;
}

void TLangFormatStrings::Clear() {
    TStringList::Clear();
    Changed();
}

void TLangFormatStrings::Move(int curIndex, int newIndex) {
    if (curIndex == newIndex)
        return;
    Bulk([&] {
        const std::string line = Get(curIndex);
        TStringList::Delete(curIndex);
        TStringList::Insert(newIndex, line);
    });
}

void TLangFormatStrings::Assign(const TPersistent& source) {
    Bulk([&] { TStringList::Assign(source); });
}

void TLangFormatStrings::LoadFromBytes(std::string_view bytes) {
    const std::string_view bom = "\xEF\xBB\xBF";
    const std::string text = bytes.substr(0, bom.size()) == bom
                                 ? std::string(bytes.substr(bom.size()))
                                 : CodePageToUtf8(bytes, FLanguage ? FLanguage->CodePage() : 1252);
    Bulk([&] { SetText(text); });
}

void TLangFormatStrings::LoadFromStream(std::istream& stream) {
    const std::string bytes{std::istreambuf_iterator<char>(stream),
                            std::istreambuf_iterator<char>()};
    LoadFromBytes(bytes);
}

void TLangFormatStrings::LoadFromFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw Exception(Format("Cannot open the language table %s", path));
    LoadFromStream(file);
}

// ---- TLanguageTable

TClassInfo& TLanguageTable::StaticClass() {
    static TClassInfo info = DefineClass<TLanguageTable>(
        "TLanguageTable", TPersistent::StaticClass(), [](TClassBuilder<TLanguageTable>& b) {
            b.Property("Strings", &TLanguageTable::Strings, &TLanguageTable::SetStrings);
        });
    return info;
}

TLanguageTable::TLanguageTable() : FStrings(std::make_unique<TLangFormatStrings>(this)) {}

TLanguageTable::~TLanguageTable() = default;

namespace {

// The GLID of a line: an integer of 32 bits, nothing around it.
bool ToGLID(std::string_view text, int& glid) {
    std::int64_t value = 0;
    if (!TryStrToInt64(text, value) || value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max())
        return false;
    glid = static_cast<int>(value);
    return true;
}

} // namespace

void TLanguageTable::Parse() {
    if (!FAutoParse)
        return;
    FEntries.clear();
    FMemos.clear();
    try {
        bool inMemo = false;
        int memoGLID = 0, memoLine = 0;
        std::vector<std::string> memoLines;
        for (int index = 0; index < FStrings->Count(); ++index) {
            const std::string line = Trim(FStrings->Get(index));
            const auto fail = [&](const char* message) {
                throw Exception(Format(message, index, line));
            };
            if (line.empty())
                continue;
            if (line == "#") {
                if (!inMemo)
                    throw Exception(
                        Format("Found the end of memo marker # at line %d. Was not in a memo "
                               "however",
                               index));
                FMemos.push_back(
                    std::make_unique<TLanguageMemo>(memoGLID, this, memoLine, memoLines));
                inMemo = false;
                continue;
            }
            if (line[0] == '*')
                continue;
            if (inMemo) {
                memoLines.push_back(line);
                continue;
            }
            const std::size_t semicolon = line.find(';');
            if (line[0] == '#') {
                if (line.size() < 2)
                    fail("The %d'th string (%s) does not have the proper format of .GLID;");
                const std::string field = line.substr(
                    1, semicolon == std::string::npos ? std::string::npos : semicolon - 1);
                if (field.empty())
                    fail("The %d'th string (%s) does not have the proper format of GLID;Text");
                if (!ToGLID(field, memoGLID))
                    fail("The %d'th string (%s) does not have the proper format of GLID;Text or "
                         ".GLID;");
                inMemo = true;
                memoLine = index;
                memoLines.clear();
                continue;
            }
            const std::string field = line.substr(0, semicolon);
            const std::string text =
                semicolon == std::string::npos
                    ? std::string()
                    : line.substr(semicolon + 1, line.find(';', semicolon + 1) - semicolon - 1);
            if (field.empty() || Trim(text).empty())
                fail("The %d'th string (%s) does not have the proper format of GLID;Text");
            int glid = 0;
            if (!ToGLID(field, glid))
                fail("The %d'th string (%s) does not have the proper format of GLID;Text or "
                     ".GLID;");
            FEntries.push_back(std::make_unique<TLanguageString>(glid, this, index, text));
        }
        // A memo still open at the end is dropped.
    } catch (...) {
        FEntries.clear();
        FMemos.clear();
        throw;
    }
}

const TLanguageString* TLanguageTable::FindString(int glid) const {
    for (const auto& entry : FEntries)
        if (entry->GLID == glid)
            return entry.get();
    return nullptr;
}

const TLanguageMemo* TLanguageTable::FindMemo(int glid) const {
    for (const auto& memo : FMemos)
        if (memo->GLID == glid)
            return memo.get();
    return nullptr;
}

const TLanguageString* TLanguageTable::FindStringByText(std::string_view text) const {
    for (const auto& entry : FEntries)
        if (SameTextIgnoringCase(entry->Text, text))
            return entry.get();
    return nullptr;
}

const TLanguageMemo* TLanguageTable::FindMemoByText(const TStrings& lines) const {
    const std::string text = lines.Text();
    for (const auto& memo : FMemos)
        if (memo->Lines.Text() == text)
            return memo.get();
    return nullptr;
}

} // namespace bw

// The string tables: the line format and its messages, the edits that keep the entries in step,
// the lookups, the encodings a table file may come in, and the sixteen tables shipped.
#include "translate/cmp_TLangFormatStrings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

using bw::TBrkwLanguage;
using bw::TLanguageTable;

namespace {

// Parses Lines as a table; answers the message it raised, or "" when it parsed.
std::string ParseLines(TLanguageTable& table, const std::vector<std::string>& lines) {
    rtl::TStringList list;
    for (const std::string& line : lines)
        list.Add(line);
    try {
        table.SetStrings(list);
    } catch (const rtl::Exception& e) {
        return e.Message();
    }
    return "";
}

const char* const kEmptyField =
    "The %d'th string (%s) does not have the proper format of GLID;Text";
const char* const kBadNumber =
    "The %d'th string (%s) does not have the proper format of GLID;Text or .GLID;";

TEST(StringTableParser, LinesAndTheirMessages) {
    struct Case {
        std::vector<std::string> Lines;
        int GLID;         // of the one string entry, when the table parses
        std::string Text; // of that entry
        std::string Message;
    };
    const Case cases[] = {
        {{"4;< Previous"}, 4, "< Previous", ""},
        {{"  \t4;< Previous \r "}, 4, "< Previous", ""},
        {{"5;Next >;ignored;too"}, 5, "Next >", ""},
        {{"6; Cancel"}, 6, " Cancel", ""}, // blanks after the ";" are part of the text
        {{"-3;Negative"}, -3, "Negative", ""},
        {{"* comment", "", "7;Text"}, 7, "Text", ""},
        {{"8;"}, 0, "", rtl::Format(kEmptyField, 0, "8;")},
        {{"", "8;   "}, 0, "", rtl::Format(kEmptyField, 1, "8;")},
        {{";text"}, 0, "", rtl::Format(kEmptyField, 0, ";text")},
        {{"no semicolon"}, 0, "", rtl::Format(kEmptyField, 0, "no semicolon")},
        {{"* c", "x;text"}, 0, "", rtl::Format(kBadNumber, 1, "x;text")},
        {{"4 ;text"}, 0, "", rtl::Format(kBadNumber, 0, "4 ;text")},
        {{"99999999999;text"}, 0, "", rtl::Format(kBadNumber, 0, "99999999999;text")},
        {{"#"}, 0, "", "Found the end of memo marker # at line 0. Was not in a memo however"},
        {{"#;"}, 0, "", rtl::Format(kEmptyField, 0, "#;")},
        {{"#x;memo"}, 0, "", rtl::Format(kBadNumber, 0, "#x;memo")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Lines.back());
        TLanguageTable table;
        EXPECT_EQ(ParseLines(table, c.Lines), c.Message);
        if (c.Message.empty()) {
            ASSERT_EQ(table.StringEntries().size(), 1u);
            EXPECT_EQ(table.StringEntries()[0]->GLID, c.GLID);
            EXPECT_EQ(table.StringEntries()[0]->Text, c.Text);
            EXPECT_EQ(table.StringEntries()[0]->LineIndex, static_cast<int>(c.Lines.size()) - 1);
        } else {
            EXPECT_TRUE(table.StringEntries().empty());
        }
    }
}

TEST(StringTableParser, AFailingLineLeavesNoEntries) {
    TLanguageTable table;
    EXPECT_NE(ParseLines(table, {"1;One", "#2", "memo", "#", "bad"}), "");
    EXPECT_TRUE(table.StringEntries().empty());
    EXPECT_TRUE(table.MemoEntries().empty());
}

TEST(StringTableParser, Memos) {
    TLanguageTable table;
    ASSERT_EQ(ParseLines(table, {"#12;", "  First line  ", "* a comment", "", "Second line", "#",
                                 "#13", "#", "1;After", "#14;never closed", "text"}),
              "");
    ASSERT_EQ(table.MemoEntries().size(), 2u) << "the unterminated memo is dropped";
    const bw::TLanguageMemo& memo = *table.MemoEntries()[0];
    EXPECT_EQ(memo.GLID, 12);
    EXPECT_EQ(memo.LineIndex, 0);
    EXPECT_EQ(memo.Lines.ToVector(), (std::vector<std::string>{"First line", "Second line"}));
    EXPECT_EQ(table.MemoEntries()[1]->GLID, 13);
    EXPECT_EQ(table.MemoEntries()[1]->Lines.Count(), 0);
    ASSERT_EQ(table.StringEntries().size(), 1u);
    EXPECT_EQ(table.StringEntries()[0]->LineIndex, 8);
}

TEST(StringTableParser, CommentsAndBlanksOnly) {
    TLanguageTable table;
    EXPECT_EQ(ParseLines(table, {"* one", "", "   ", "*two"}), "");
    EXPECT_TRUE(table.StringEntries().empty());
    EXPECT_TRUE(table.MemoEntries().empty());
}

TEST(StringTableParser, TextsAreCutTo255Characters) {
    TLanguageTable table;
    ASSERT_EQ(ParseLines(table, {"1;" + std::string(300, 'a'),
                                 "2;" +
                                     [] {
                                         std::string s;
                                         for (int i = 0; i < 300; ++i)
                                             s += "\xC3\xA9"; // é, two bytes a character
                                         return s;
                                     }()}),
              "");
    EXPECT_EQ(table.FindString(1)->Text, std::string(255, 'a'));
    EXPECT_EQ(table.FindString(2)->Text.size(), 510u) << "255 characters, none split";
}

TEST(StringTableEdits, EachEditKeepsTheEntriesInStep) {
    TLanguageTable table;
    bw::TLangFormatStrings& s = *table.Strings();
    s.Add("1;One");
    s.Add("#5");
    s.Add("memo");
    s.Add("#");
    s.Add("2;Two");
    ASSERT_NE(table.FindString(2), nullptr);
    EXPECT_EQ(table.FindString(2)->LineIndex, 4);
    ASSERT_NE(table.FindMemo(5), nullptr);

    s.Insert(0, "* comment");
    EXPECT_EQ(table.FindString(2)->LineIndex, 5);

    // Delete does not parse: the string entries below move up, the memo keeps its line.
    s.Delete(0);
    EXPECT_EQ(table.FindString(1)->LineIndex, 0);
    EXPECT_EQ(table.FindString(2)->LineIndex, 4);
    EXPECT_EQ(table.FindMemo(5)->LineIndex, 2);
    s.Delete(0);
    EXPECT_NE(table.FindString(1), nullptr) << "still there: delete does not parse";
    EXPECT_EQ(table.FindString(2)->LineIndex, 3);
    EXPECT_EQ(table.FindMemo(5)->LineIndex, 2);

    s.Move(3, 0);
    EXPECT_EQ(table.FindString(1), nullptr) << "move parses the table again";
    EXPECT_EQ(table.FindString(2)->LineIndex, 0);
    EXPECT_EQ(table.FindMemo(5)->LineIndex, 1);

    s.Put(0, "3;Three");
    EXPECT_EQ(table.FindString(2), nullptr);
    EXPECT_EQ(table.FindString(3)->Text, "Three");

    // A bad line added raises and leaves no entries; the line stays in the table.
    EXPECT_THROW(s.Add("bad"), rtl::Exception);
    EXPECT_TRUE(table.StringEntries().empty());
    EXPECT_EQ(s.Count(), 5);

    s.Clear();
    EXPECT_TRUE(table.MemoEntries().empty());

    // With auto-parse off, edits leave the entries alone until the table is parsed.
    s.Add("1;One");
    table.SetAutoParse(false);
    s.Add("2;Two");
    EXPECT_EQ(table.FindString(2), nullptr);
    table.SetAutoParse(true);
    table.Parse();
    EXPECT_NE(table.FindString(2), nullptr);
}

TEST(StringTableEdits, BulkEditsParseOnceAndRestoreAutoParse) {
    TLanguageTable table;
    rtl::TStringList bad{"1;One", "oops"};
    EXPECT_THROW(table.SetStrings(bad), rtl::Exception);
    EXPECT_TRUE(table.AutoParse()) << "switched on again after the failure";
    EXPECT_EQ(table.Strings()->Count(), 2);

    table.SetAutoParse(false);
    table.SetStrings(rtl::TStringList{"1;One"});
    EXPECT_FALSE(table.AutoParse()) << "the bulk edit keeps the setting it found";
    EXPECT_TRUE(table.StringEntries().empty());
}

TEST(StringTableLookups, ByIdByTextAndMemos) {
    TLanguageTable table;
    ASSERT_EQ(
        ParseLines(table, {"1;Précédent", "2;Space Required:", "1;Second one", "3;ÉTÉ", "4;Выход",
                           "#7", "line one", "line two", "#", "#8", "Line one", "line two", "#"}),
        "");
    EXPECT_EQ(table.FindString(1)->Text, "Précédent") << "the first of a shared GLID";
    EXPECT_EQ(table.FindString(9), nullptr);
    EXPECT_EQ(table.FindStringByText("space required:")->GLID, 2);
    EXPECT_EQ(table.FindStringByText("été")->GLID, 3);
    EXPECT_EQ(table.FindStringByText("ВЫХОД")->GLID, 4);
    EXPECT_EQ(table.FindStringByText("Space Required"), nullptr);
    EXPECT_EQ(table.FindMemoByText(rtl::TStringList{"Line one", "line two"})->GLID, 8)
        << "memos compare with case";
    EXPECT_EQ(table.FindMemoByText(rtl::TStringList{"line one"}), nullptr);
    EXPECT_EQ(table.FindMemo(7)->Lines.Count(), 2);
}

// ---- The shipped tables

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream out;
    out << file.rdbuf();
    return out.str();
}

std::string TablePath(TBrkwLanguage language) {
    return std::string(BW_LANGUAGES_DIR) + "/" + bw::LanguageTableFile(language);
}

// %d, %s and the like, in order.
std::vector<std::string> Placeholders(const std::string& text) {
    static const std::regex directive("%(\\.[0-9]+)?[sdufx%]");
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), directive);
         it != std::sregex_iterator(); ++it)
        found.push_back(it->str());
    return found;
}

int Accelerators(const std::string& text) {
    int n = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '&')
            ++n;
    return n;
}

TEST(ShippedTables, EveryTableHoldsTheStandardIdsWithTheirPlaceholders) {
    TLanguageTable english;
    english.Strings()->LoadFromFile(TablePath(TBrkwLanguage::blEnglish));
    std::map<int, std::string> standard;
    for (const auto& e : english.StringEntries())
        standard[e->GLID] = e->Text;
    ASSERT_EQ(standard.size(), 71u);
    EXPECT_EQ(standard[45], "Please insert disk number %d");
    EXPECT_EQ(standard[41], "Setup will add program icons to the Program Folder listed below. You "
                            "may type a new folder name, or select from the E&xisting Folders "
                            "list.");

    for (TBrkwLanguage language : bw::TableLanguages()) {
        SCOPED_TRACE(bw::LanguageTableFile(language));
        const std::string bytes = ReadFile(TablePath(language));
        ASSERT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF") << "shipped in UTF-8 with its mark";
        TLanguageTable table;
        ASSERT_NO_THROW(table.Strings()->LoadFromBytes(bytes));
        std::map<int, std::string> texts;
        for (const auto& e : table.StringEntries()) {
            EXPECT_TRUE(texts.emplace(e->GLID, e->Text).second) << "GLID " << e->GLID << " twice";
            EXPECT_LT(e->Text.size(), 3 * bw::TLanguageString::MaxLength);
        }
        ASSERT_EQ(texts.size(), standard.size());
        for (const auto& [glid, text] : standard) {
            SCOPED_TRACE(glid);
            ASSERT_EQ(texts.count(glid), 1u);
            EXPECT_EQ(Placeholders(texts[glid]), Placeholders(text));
            EXPECT_EQ(Accelerators(texts[glid]), Accelerators(text));
            // "Description" and "bytes" are the same words in some languages.
            const bool mayMatch = language == TBrkwLanguage::blEnglish || glid == 29 || glid == 33;
            if (!mayMatch) {
                EXPECT_NE(texts[glid], text) << "left in English";
            }
        }
    }
}

// The text of Utf8 in a Windows code page, as an author's editor would save it.
std::string ToCodePage(const std::string& utf8, unsigned codePage) {
#ifdef _WIN32
    const int wide =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(wide), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), w.data(), wide);
    BOOL lost = FALSE;
    const int n = WideCharToMultiByte(codePage, 0, w.data(), wide, nullptr, 0, nullptr, &lost);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(codePage, 0, w.data(), wide, out.data(), n, nullptr, &lost);
    EXPECT_FALSE(lost) << "not all of the text fits code page " << codePage;
    return out;
#else
    iconv_t cd = iconv_open(("CP" + std::to_string(codePage)).c_str(), "UTF-8");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
    std::string out(utf8.size() * 4, '\0');
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char* o = out.data();
    std::size_t outLeft = out.size();
    EXPECT_NE(iconv(cd, &in, &inLeft, &o, &outLeft), static_cast<std::size_t>(-1))
        << "not all of the text fits code page " << codePage;
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
#endif
}

TEST(ShippedTables, ATableInItsCodePageGivesTheSameTextsAsInUtf8) {
    for (TBrkwLanguage language : bw::TableLanguages()) {
        // Vietnamese letters with two marks are written decomposed in code page 1258, so that
        // table gives the same letters in another Unicode form.
        if (language == TBrkwLanguage::blVietnamese)
            continue;
        SCOPED_TRACE(bw::LanguageTableFile(language));
        const std::string utf8 = ReadFile(TablePath(language));
        TLanguageTable fromUtf8, fromCodePage;
        fromUtf8.Strings()->LoadFromBytes(utf8);
        // The table of a language reads its own code page: make it that language's.
        struct TOfLanguage : TLanguageTable {
            unsigned Page;
            explicit TOfLanguage(unsigned page) : Page(page) {}
            unsigned CodePage() const override { return Page; }
        } table(bw::LanguageCodePage(language));
        std::istringstream stream(ToCodePage(utf8.substr(3), bw::LanguageCodePage(language)));
        table.Strings()->LoadFromStream(stream);
        ASSERT_EQ(table.StringEntries().size(), fromUtf8.StringEntries().size());
        for (std::size_t i = 0; i < table.StringEntries().size(); ++i)
            EXPECT_EQ(table.StringEntries()[i]->Text, fromUtf8.StringEntries()[i]->Text);
    }
}

TEST(ShippedTables, AMissingFileIsNamed) {
    TLanguageTable table;
    try {
        table.Strings()->LoadFromFile("no-such-table.txt");
        FAIL();
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), "Cannot open the language table no-such-table.txt");
    }
}

TEST(Languages, NamesFilesFlagsAndCodePages) {
    EXPECT_EQ(bw::TableLanguages().size(), 16u);
    EXPECT_EQ(bw::LanguageName(TBrkwLanguage::blPortugese), "Portugese");
    EXPECT_EQ(bw::LanguageTableFile(TBrkwLanguage::blChineseSimplified),
              "brkiChineseSimplified.txt");
    EXPECT_EQ(bw::LanguageFlagResource(TBrkwLanguage::blChineseSimplified), "BM_LANG_SIMPCHINESE");
    EXPECT_EQ(bw::LanguageTableFile(TBrkwLanguage::blUser), "");
    EXPECT_EQ(bw::LanguageCodePage(TBrkwLanguage::blPolish), 1250u);
    EXPECT_EQ(bw::LanguageCodePage(TBrkwLanguage::blKorean), 949u);
}

} // namespace

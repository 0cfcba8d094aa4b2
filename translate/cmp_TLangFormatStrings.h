// Language string tables. Every language the wizard speaks has one table: text lines in which
// each meaningful line gives a text a numeric identity, its GLID, shared by all languages.
//
//   * a comment                 ignored, also inside a memo
//   4;< Previous                a string entry: GLID, ";", the text (up to a further ";")
//   #12;anything                opens a memo entry with GLID 12 (the ";" part is optional)
//   first line of the memo      collected, trimmed
//   #                           closes the memo
//
// Lines are trimmed of blanks and control characters first; empty lines are ignored. A table is
// parsed as a whole into the entries of its language (TLanguageTable) whenever it is edited, and
// a malformed line leaves the language without entries and raises one of four messages naming
// the line by its zero-based index (comment and blank lines count).
//
// Encoding: the program keeps the texts in UTF-8. A table file is either UTF-8, recognised by its
// byte-order mark, or in its language's Windows code page (LanguageCodePage), and is converted to
// UTF-8 as it is read. Portable: no Windows headers.
#pragma once

#include "rtl/ClassBuilder.h"

#include <iosfwd>
#include <memory>

namespace bw {

// The languages, in the order of their identifiers. blUser is no language of its own: it stands
// for the user's default Windows language.
enum class TBrkwLanguage : int {
    blChineseSimplified,
    blCzech,
    blDanish,
    blEnglish,
    blFrench,
    blGerman,
    blGreek,
    blHebrew,
    blItalian,
    blJapanese,
    blKorean,
    blPolish,
    blPortugese,
    blRussian,
    blSpanish,
    blUser,
    blVietnamese,
};
const rtl::TEnumInfo& EnumInfo(TBrkwLanguage);

// The sixteen real languages in identifier order (0 to 14, then 16).
const std::vector<TBrkwLanguage>& TableLanguages();
// "French"; blUser and values out of range: empty.
std::string LanguageName(TBrkwLanguage language);
// "brkiFrench.txt"; empty for blUser.
std::string LanguageTableFile(TBrkwLanguage language);
// "BM_LANG_FRENCH"; empty for blUser.
std::string LanguageFlagResource(TBrkwLanguage language);
// The Windows code page a table of the language is written in when it is not UTF-8: 1250 Czech
// and Polish, 1251 Russian, 1253 Greek, 1255 Hebrew, 932 Japanese, 936 Chinese, 949 Korean, 1258
// Vietnamese, 1252 the others.
unsigned LanguageCodePage(TBrkwLanguage language);

// Compares two UTF-8 texts without regard to case (Latin, Greek and Cyrillic letters fold).
bool SameTextIgnoringCase(std::string_view a, std::string_view b);

class TLanguageTable;

// What a parsed line defines.
class TLanguageElement {
public:
    TLanguageElement(int glid, TLanguageTable* language, int lineIndex)
        : GLID(glid), Language(language), LineIndex(lineIndex) {}
    virtual ~TLanguageElement() = default;

    int GLID;
    TLanguageTable* Language;
    // The zero-based index of the defining line in the table; for a memo, its opening line.
    int LineIndex;
};

// A one-line text: at most 255 characters, longer texts keep their first 255.
class TLanguageString : public TLanguageElement {
public:
    static constexpr std::size_t MaxLength = 255;
    TLanguageString(int glid, TLanguageTable* language, int lineIndex, std::string_view text);
    std::string Text;
};

// A text of several lines.
class TLanguageMemo : public TLanguageElement {
public:
    TLanguageMemo(int glid, TLanguageTable* language, int lineIndex,
                  const std::vector<std::string>& lines);
    rtl::TStringList Lines;
};

// The table of one language: a string list that keeps its language's entries in step with its
// lines. Every edit re-parses the whole table while the language's auto-parse flag is set, except
// Delete, which only moves the line indexes of the string entries below the deleted line up.
class TLangFormatStrings : public rtl::TStringList {
public:
    RTL_DECLARE_CLASS()
    explicit TLangFormatStrings(TLanguageTable* language = nullptr) : FLanguage(language) {}

    TLanguageTable* Language() const { return FLanguage; }

    void Put(int index, const std::string& s) override;
    void Insert(int index, const std::string& s) override; // Add too
    void Delete(int index) override;
    void Clear() override;
    // Moves a line from one index to another.
    void Move(int curIndex, int newIndex);
    // Bulk edits: auto-parse is off while the lines change (on again also when the operation
    // fails), then the table is parsed once.
    void Assign(const rtl::TPersistent& source) override;
    // A table file's bytes: UTF-8 after a byte-order mark, otherwise the language's code page.
    void LoadFromBytes(std::string_view bytes);
    void LoadFromStream(std::istream& stream);
    // Raises "Cannot open the language table %s" when the file cannot be read.
    void LoadFromFile(const std::string& path);

private:
    template <class F> void Bulk(F&& edit);
    void Changed();

    TLanguageTable* FLanguage;
};

// A language's table and what was parsed from it. TLanguage of the translator builds on it.
class TLanguageTable : public rtl::TPersistent {
public:
    RTL_DECLARE_CLASS()
    TLanguageTable();
    ~TLanguageTable() override;

    TLangFormatStrings* Strings() const { return FStrings.get(); }
    // Assigns the lines, which parses them once.
    void SetStrings(const rtl::TStrings& strings) { FStrings->Assign(strings); }

    // Whether edits of the table parse it again at once (default true).
    bool AutoParse() const { return FAutoParse; }
    void SetAutoParse(bool v) { FAutoParse = v; }

    // Discards the entries and parses every line again; nothing while auto-parse is off. A
    // malformed line leaves no entries and raises its message.
    void Parse();

    const std::vector<std::unique_ptr<TLanguageString>>& StringEntries() const { return FEntries; }
    const std::vector<std::unique_ptr<TLanguageMemo>>& MemoEntries() const { return FMemos; }

    // The first entry, in table order, with this GLID; none: nullptr.
    const TLanguageString* FindString(int glid) const;
    const TLanguageMemo* FindMemo(int glid) const;
    // The first string entry whose text equals Text without regard to case.
    const TLanguageString* FindStringByText(std::string_view text) const;
    // The first memo whose lines, joined with line breaks, equal those of Lines exactly.
    const TLanguageMemo* FindMemoByText(const rtl::TStrings& lines) const;

    // The code page a table file without byte-order mark is read in.
    virtual unsigned CodePage() const { return 1252; }

private:
    friend class TLangFormatStrings;
    std::unique_ptr<TLangFormatStrings> FStrings;
    std::vector<std::unique_ptr<TLanguageString>> FEntries;
    std::vector<std::unique_ptr<TLanguageMemo>> FMemos;
    bool FAutoParse = true;
};

} // namespace bw

#include "rtl/ProjectTree.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace rtl {

EProjectError::EProjectError(const std::string& file, TSourcePos pos, const std::string& text)
    : Exception(Format("%s:%d:%d: %s", file, pos.Line, pos.Column, text)), FFile(file), FPos(pos),
      FText(text) {}

bool operator==(const TValueNode& a, const TValueNode& b) {
    if (a.Kind != b.Kind)
        return false;
    switch (a.Kind) {
    case TValueKind::Integer:
        return a.Int == b.Int;
    case TValueKind::Float:
        return a.Float == b.Float;
    case TValueKind::Boolean:
        return a.Bool == b.Bool;
    case TValueKind::String:
        return a.Text == b.Text;
    case TValueKind::Identifier:
        return SameText(a.Text, b.Text);
    case TValueKind::Set:
    case TValueKind::StringList:
        if (a.Words.size() != b.Words.size())
            return false;
        for (std::size_t i = 0; i < a.Words.size(); ++i)
            if (a.Kind == TValueKind::Set ? !SameText(a.Words[i].Text, b.Words[i].Text)
                                          : a.Words[i].Text != b.Words[i].Text)
                return false;
        return true;
    case TValueKind::Collection:
        return a.Items == b.Items;
    case TValueKind::Binary:
        return a.Bytes == b.Bytes;
    }
    return false;
}

bool operator==(const TPropertyNode& a, const TPropertyNode& b) {
    return SameText(a.Name, b.Name) && a.Value == b.Value;
}

bool operator==(const TItemNode& a, const TItemNode& b) {
    return a.Properties == b.Properties;
}

bool operator==(const TObjectNode& a, const TObjectNode& b) {
    return a.Inherited == b.Inherited && SameText(a.Name, b.Name) &&
           SameText(a.ClassName, b.ClassName) && a.Properties == b.Properties &&
           a.Children == b.Children;
}

namespace {

enum class TTokenKind { Identifier, Integer, Float, String, Binary, Symbol, EndOfFile };

struct TToken {
    TTokenKind Kind = TTokenKind::EndOfFile;
    TSourcePos Pos;
    std::string Text; // identifier, string value, or the symbol
    std::int64_t Int = 0;
    double Float = 0.0;
    std::vector<std::uint8_t> Bytes;
};

// Nesting deeper than this is refused rather than risking the stack on hostile input.
constexpr int kMaxDepth = 100;

void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool IsIdentStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

class TLexer {
public:
    TLexer(std::string_view text, const std::string& file) : FText(text), FFile(file) {}

    const std::string& File() const { return FFile; }

    TToken Next() {
        SkipBlanks();
        TToken t;
        t.Pos = FPos;
        if (AtEnd())
            return t;
        const char c = Peek();
        if (IsIdentStart(c)) {
            t.Kind = TTokenKind::Identifier;
            while (!AtEnd() && (IsIdentStart(Peek()) || IsDigit(Peek())))
                t.Text += Take();
        } else if (IsDigit(c) || (c == '-' && IsDigit(Peek(1))) || c == '$' ||
                   (c == '-' && Peek(1) == '$')) {
            ReadNumber(t);
        } else if (c == '\'' || c == '#') {
            t.Kind = TTokenKind::String;
            ReadString(t);
        } else if (c == '{') {
            t.Kind = TTokenKind::Binary;
            ReadBinary(t);
        } else if (std::string_view("=:.,[]()<>").find(c) != std::string_view::npos) {
            t.Kind = TTokenKind::Symbol;
            t.Text = std::string(1, Take());
        } else {
            throw EProjectError(FFile, FPos, Format("unexpected character %s", Describe(c)));
        }
        return t;
    }

private:
    bool AtEnd() const { return FIndex >= FText.size(); }
    char Peek(std::size_t ahead = 0) const {
        return FIndex + ahead < FText.size() ? FText[FIndex + ahead] : '\0';
    }
    char Take() {
        const char c = FText[FIndex++];
        if (c == '\n') {
            ++FPos.Line;
            FPos.Column = 1;
        } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++FPos.Column; // columns count characters, not the bytes of UTF-8 sequences
        }
        return c;
    }

    static std::string Describe(char c) {
        if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) >= 127)
            return Format("#%d", static_cast<unsigned char>(c));
        return Format("'%s'", std::string(1, c));
    }

    void SkipBlanks() {
        for (;;) {
            while (!AtEnd() && static_cast<unsigned char>(Peek()) <= ' ')
                Take();
            if (Peek() == '/' && Peek(1) == '/') {
                while (!AtEnd() && Peek() != '\n')
                    Take();
                continue;
            }
            // A "+" joins the pieces of a long string across lines; it is a blank elsewhere to the
            // parser only where a string piece follows, which ReadString checks.
            return;
        }
    }

    void ReadNumber(TToken& t) {
        std::string digits;
        if (Peek() == '-')
            digits += Take();
        if (Peek() == '$') {
            Take();
            std::uint64_t v = 0;
            int count = 0;
            while (HexValue(Peek()) >= 0) {
                if (++count > 16)
                    throw EProjectError(FFile, t.Pos, "hexadecimal number too long");
                v = v * 16 + static_cast<unsigned>(HexValue(Take()));
            }
            if (count == 0)
                throw EProjectError(FFile, t.Pos, "hexadecimal digits expected after '$'");
            t.Kind = TTokenKind::Integer;
            t.Int = static_cast<std::int64_t>(v);
            if (digits == "-")
                t.Int = static_cast<std::int64_t>(0 - v);
            return;
        }
        bool isFloat = false;
        while (IsDigit(Peek()))
            digits += Take();
        if (Peek() == '.' && IsDigit(Peek(1))) {
            isFloat = true;
            digits += Take();
            while (IsDigit(Peek()))
                digits += Take();
        }
        if ((Peek() == 'e' || Peek() == 'E') &&
            (IsDigit(Peek(1)) || ((Peek(1) == '-' || Peek(1) == '+') && IsDigit(Peek(2))))) {
            isFloat = true;
            digits += Take();
            if (Peek() == '-' || Peek() == '+')
                digits += Take();
            while (IsDigit(Peek()))
                digits += Take();
        }
        if (IsIdentStart(Peek()))
            throw EProjectError(
                FFile, FPos, Format("unexpected %s after the number %s", Describe(Peek()), digits));
        if (isFloat) {
            t.Kind = TTokenKind::Float;
            t.Float = std::strtod(digits.c_str(), nullptr);
            if (!std::isfinite(t.Float))
                throw EProjectError(FFile, t.Pos, Format("number %s is out of range", digits));
            return;
        }
        t.Kind = TTokenKind::Integer;
        if (!TryStrToInt64(digits, t.Int))
            throw EProjectError(FFile, t.Pos, Format("integer %s is out of range", digits));
    }

    // Quoted pieces and #N codes, side by side or joined by "+".
    void ReadString(TToken& t) {
        for (;;) {
            if (Peek() == '\'') {
                const TSourcePos start = FPos;
                Take();
                for (;;) {
                    if (AtEnd() || Peek() == '\n' || Peek() == '\r')
                        throw EProjectError(FFile, start, "unterminated string");
                    const char c = Take();
                    if (c == '\'') {
                        if (Peek() != '\'')
                            break;
                        Take();
                    }
                    t.Text += c;
                }
            } else if (Peek() == '#') {
                const TSourcePos start = FPos;
                Take();
                std::uint32_t cp = 0;
                int count = 0;
                while (IsDigit(Peek())) {
                    cp = cp * 10 + static_cast<unsigned>(Take() - '0');
                    if (++count > 7)
                        break;
                }
                if (count == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
                    throw EProjectError(FFile, start,
                                        "a character code from #0 to #1114111 expected after '#'");
                AppendUtf8(t.Text, cp);
            } else {
                // A "+" continues the string with the next piece, possibly on the next line.
                const std::size_t saveIndex = FIndex;
                const TSourcePos savePos = FPos;
                SkipBlanks();
                if (Peek() == '+') {
                    Take();
                    SkipBlanks();
                    if (Peek() == '\'' || Peek() == '#')
                        continue;
                    throw EProjectError(FFile, FPos, "a string expected after '+'");
                }
                FIndex = saveIndex;
                FPos = savePos;
                return;
            }
        }
    }

    void ReadBinary(TToken& t) {
        const TSourcePos start = FPos;
        Take();
        int high = -1;
        for (;;) {
            if (AtEnd())
                throw EProjectError(FFile, start, "unterminated binary data: '}' expected");
            const char c = Peek();
            if (c == '}') {
                Take();
                break;
            }
            if (static_cast<unsigned char>(c) <= ' ') {
                Take();
                continue;
            }
            const int v = HexValue(c);
            if (v < 0)
                throw EProjectError(FFile, FPos,
                                    Format("invalid character %s in binary data", Describe(c)));
            Take();
            if (high < 0) {
                high = v;
            } else {
                t.Bytes.push_back(static_cast<std::uint8_t>(high * 16 + v));
                high = -1;
            }
        }
        if (high >= 0)
            throw EProjectError(FFile, start, "binary data has an odd number of hex digits");
    }

    std::string_view FText;
    std::string FFile;
    std::size_t FIndex = 0;
    TSourcePos FPos;
};

class TParser {
public:
    TParser(std::string_view text, const std::string& file) : FLexer(text, file) { Advance(); }

    TObjectNode ParseRoot() {
        TObjectNode root = ParseObject(0);
        if (FToken.Kind != TTokenKind::EndOfFile) {
            FailAtMisplacedEnd();
            Fail(FToken.Pos,
                 Format("end of file expected after the root object, found %s", Describe(FToken)));
        }
        return root;
    }

private:
    void Advance() { FToken = FLexer.Next(); }

    [[noreturn]] void Fail(TSourcePos pos, const std::string& text) const {
        throw EProjectError(FLexer.File(), pos, text);
    }

    // A text whose 'end's do not pair with its objects shows it first where an 'end' stands in
    // another column than the object it closes: an 'end' is missing, or one too many, above it.
    // The failure that follows (at the end of the file, or after the root) is reported there.
    void FailAtMisplacedEnd() const {
        if (FMisplacedEnd)
            Fail(FMisplacedEnd->EndPos,
                 Format("this 'end' closes object %s (begun at line %d) but stands in another "
                        "column: an 'end' is missing, or one too many, above it",
                        FMisplacedEnd->Name, FMisplacedEnd->ObjectPos.Line));
    }

    static std::string Describe(const TToken& t) {
        switch (t.Kind) {
        case TTokenKind::Identifier:
            return Format("'%s'", t.Text);
        case TTokenKind::Integer:
            return Format("the number %d", t.Int);
        case TTokenKind::Float:
            return "a number";
        case TTokenKind::String:
            return "a string";
        case TTokenKind::Binary:
            return "binary data";
        case TTokenKind::Symbol:
            return Format("'%s'", t.Text);
        case TTokenKind::EndOfFile:
            return "the end of the file";
        }
        return "?";
    }

    bool IsKeyword(const char* word) const {
        return FToken.Kind == TTokenKind::Identifier && SameText(FToken.Text, word);
    }
    bool IsSymbol(char c) const { return FToken.Kind == TTokenKind::Symbol && FToken.Text[0] == c; }

    void ExpectSymbol(char c, const char* context) {
        if (!IsSymbol(c))
            Fail(FToken.Pos, Format("'%s' expected %s, found %s", std::string(1, c), context,
                                    Describe(FToken)));
        Advance();
    }

    TWordNode ExpectIdentifier(const char* what) {
        if (FToken.Kind != TTokenKind::Identifier)
            Fail(FToken.Pos, Format("%s expected, found %s", what, Describe(FToken)));
        TWordNode w{FToken.Text, FToken.Pos};
        Advance();
        return w;
    }

    TObjectNode ParseObject(int depth) {
        if (depth > kMaxDepth)
            Fail(FToken.Pos, "objects nested too deeply");
        TObjectNode node;
        node.Pos = FToken.Pos;
        node.Inherited = IsKeyword("inherited");
        if (!node.Inherited && !IsKeyword("object"))
            Fail(FToken.Pos, Format("'object' expected, found %s", Describe(FToken)));
        Advance();
        node.Name = ExpectIdentifier("an object name").Text;
        ExpectSymbol(':', "after the object name");
        node.ClassName = ExpectIdentifier("a class name").Text;
        for (;;) {
            if (IsKeyword("end")) {
                if (FToken.Pos.Column != node.Pos.Column && !FMisplacedEnd)
                    FMisplacedEnd = TMisplacedEnd{FToken.Pos, node.Name, node.Pos};
                Advance();
                return node;
            }
            if (IsKeyword("object") || IsKeyword("inherited")) {
                node.Children.push_back(ParseObject(depth + 1));
            } else if (FToken.Kind == TTokenKind::Identifier) {
                node.Properties.push_back(ParseProperty(depth));
            } else if (FToken.Kind == TTokenKind::EndOfFile) {
                FailAtMisplacedEnd();
                Fail(FToken.Pos, Format("unterminated object %s (begun at line %d): 'end' expected",
                                        node.Name, node.Pos.Line));
            } else {
                Fail(FToken.Pos,
                     Format("a property, 'object' or 'end' expected, found %s", Describe(FToken)));
            }
        }
    }

    TPropertyNode ParseProperty(int depth) {
        TPropertyNode p;
        p.Pos = FToken.Pos;
        p.Name = ExpectIdentifier("a property name").Text;
        while (IsSymbol('.')) {
            Advance();
            p.Name += "." + ExpectIdentifier("a property name after '.'").Text;
        }
        ExpectSymbol('=', Format("after the property name %s", p.Name).c_str());
        p.Value = ParseValue(depth);
        return p;
    }

    TValueNode ParseValue(int depth) {
        TValueNode v;
        v.Pos = FToken.Pos;
        switch (FToken.Kind) {
        case TTokenKind::Integer:
            v.Kind = TValueKind::Integer;
            v.Int = FToken.Int;
            Advance();
            return v;
        case TTokenKind::Float:
            v.Kind = TValueKind::Float;
            v.Float = FToken.Float;
            Advance();
            return v;
        case TTokenKind::String:
            v.Kind = TValueKind::String;
            v.Text = FToken.Text;
            Advance();
            return v;
        case TTokenKind::Binary:
            v.Kind = TValueKind::Binary;
            v.Bytes = FToken.Bytes;
            Advance();
            return v;
        case TTokenKind::Identifier:
            if (SameText(FToken.Text, "True") || SameText(FToken.Text, "False")) {
                v.Kind = TValueKind::Boolean;
                v.Bool = SameText(FToken.Text, "True");
            } else {
                v.Kind = TValueKind::Identifier;
                v.Text = FToken.Text;
            }
            Advance();
            return v;
        case TTokenKind::Symbol:
            if (IsSymbol('['))
                return ParseSet(v);
            if (IsSymbol('('))
                return ParseStringList(v);
            if (IsSymbol('<'))
                return ParseCollection(v, depth);
            break;
        case TTokenKind::EndOfFile:
            break;
        }
        Fail(FToken.Pos, Format("a value expected, found %s", Describe(FToken)));
    }

    TValueNode ParseSet(TValueNode& v) {
        v.Kind = TValueKind::Set;
        Advance();
        if (IsSymbol(']')) {
            Advance();
            return v;
        }
        for (;;) {
            v.Words.push_back(ExpectIdentifier("a set member"));
            if (IsSymbol(']')) {
                Advance();
                return v;
            }
            ExpectSymbol(',', "between set members");
        }
    }

    TValueNode ParseStringList(TValueNode& v) {
        v.Kind = TValueKind::StringList;
        Advance();
        while (!IsSymbol(')')) {
            if (FToken.Kind == TTokenKind::EndOfFile)
                Fail(v.Pos, "unterminated string list: ')' expected");
            if (FToken.Kind != TTokenKind::String)
                Fail(FToken.Pos, Format("a string or ')' expected in a string list, found %s",
                                        Describe(FToken)));
            v.Words.push_back({FToken.Text, FToken.Pos});
            Advance();
        }
        Advance();
        return v;
    }

    TValueNode ParseCollection(TValueNode& v, int depth) {
        if (depth > kMaxDepth)
            Fail(FToken.Pos, "collections nested too deeply");
        v.Kind = TValueKind::Collection;
        Advance();
        while (!IsSymbol('>')) {
            if (FToken.Kind == TTokenKind::EndOfFile)
                Fail(v.Pos, "unterminated collection: '>' expected");
            TItemNode item;
            item.Pos = FToken.Pos;
            if (!IsKeyword("item"))
                Fail(FToken.Pos,
                     Format("'item' or '>' expected in a collection, found %s", Describe(FToken)));
            Advance();
            while (!IsKeyword("end")) {
                if (FToken.Kind == TTokenKind::EndOfFile)
                    Fail(item.Pos, "unterminated item: 'end' expected");
                if (FToken.Kind != TTokenKind::Identifier)
                    Fail(FToken.Pos, Format("a property or 'end' expected in an item, found %s",
                                            Describe(FToken)));
                item.Properties.push_back(ParseProperty(depth + 1));
            }
            Advance();
            v.Items.push_back(std::move(item));
        }
        Advance();
        return v;
    }

    TLexer FLexer;
    struct TMisplacedEnd {
        TSourcePos EndPos;
        std::string Name; // of the object it closes
        TSourcePos ObjectPos;
    };
    std::optional<TMisplacedEnd> FMisplacedEnd; // the first one
    TToken FToken;
};

// ---- formatter

std::string FormatFloat(double d) {
    char buf[40];
    for (int precision = 15; precision <= 17; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*g", precision, d);
        if (std::strtod(buf, nullptr) == d)
            break;
    }
    std::string s = buf;
    if (s.find_first_of(".eE") == std::string::npos)
        s += ".0";
    return s;
}

void FormatProperties(std::string& out, const std::vector<TPropertyNode>& props, int indent);

void FormatValue(std::string& out, const TValueNode& v, int indent) {
    const std::string pad(static_cast<std::size_t>(indent) * 2, ' ');
    switch (v.Kind) {
    case TValueKind::Integer:
        out += std::to_string(v.Int);
        break;
    case TValueKind::Float:
        out += FormatFloat(v.Float);
        break;
    case TValueKind::String:
        out += QuoteString(v.Text);
        break;
    case TValueKind::Boolean:
        out += v.Bool ? "True" : "False";
        break;
    case TValueKind::Identifier:
        out += v.Text;
        break;
    case TValueKind::Set:
        out += "[";
        for (std::size_t i = 0; i < v.Words.size(); ++i)
            out += (i ? ", " : "") + v.Words[i].Text;
        out += "]";
        break;
    case TValueKind::StringList:
        out += "(";
        for (const TWordNode& w : v.Words)
            out += "\n" + pad + "  " + QuoteString(w.Text);
        out += ")";
        break;
    case TValueKind::Collection:
        out += "<";
        for (const TItemNode& item : v.Items) {
            out += "\n" + pad + "  item\n";
            FormatProperties(out, item.Properties, indent + 2);
            out += pad + "  end";
        }
        out += ">";
        break;
    case TValueKind::Binary: {
        static const char hex[] = "0123456789ABCDEF";
        out += "{";
        for (std::size_t i = 0; i < v.Bytes.size(); ++i) {
            if (i % 32 == 0)
                out += "\n" + pad + "  ";
            out += hex[v.Bytes[i] >> 4];
            out += hex[v.Bytes[i] & 15];
        }
        out += "}";
        break;
    }
    }
}

void FormatProperties(std::string& out, const std::vector<TPropertyNode>& props, int indent) {
    const std::string pad(static_cast<std::size_t>(indent) * 2, ' ');
    for (const TPropertyNode& p : props) {
        out += pad + p.Name + " = ";
        FormatValue(out, p.Value, indent);
        out += "\n";
    }
}

void FormatObject(std::string& out, const TObjectNode& node, int indent) {
    const std::string pad(static_cast<std::size_t>(indent) * 2, ' ');
    out += pad + (node.Inherited ? "inherited " : "object ") + node.Name + ": " + node.ClassName +
           "\n";
    FormatProperties(out, node.Properties, indent + 1);
    for (const TObjectNode& child : node.Children)
        FormatObject(out, child, indent + 1);
    out += pad + "end\n";
}

} // namespace

TObjectNode ParseProject(std::string_view text, const std::string& fileName) {
    // A byte order mark is allowed at the start of a UTF-8 file.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    return TParser(text, fileName).ParseRoot();
}

namespace {

TObjectNode* FindObject(TObjectNode& node, const std::string& name) {
    for (TObjectNode& child : node.Children) {
        if (SameText(child.Name, name))
            return &child;
        if (TObjectNode* found = FindObject(child, name))
            return found;
    }
    return nullptr;
}

// Lays the properties and objects of Descendant over Into, the ancestor's object of that name.
void Overlay(TObjectNode& into, const TObjectNode& descendant, TObjectNode& root,
             const std::string& fileName) {
    into.ClassName = descendant.ClassName;
    for (const TPropertyNode& p : descendant.Properties) {
        auto same = std::find_if(into.Properties.begin(), into.Properties.end(),
                                 [&](const TPropertyNode& q) { return SameText(p.Name, q.Name); });
        if (same != into.Properties.end())
            *same = p;
        else
            into.Properties.push_back(p);
    }
    for (const TObjectNode& child : descendant.Children) {
        TObjectNode* existing = FindObject(root, child.Name);
        if (!child.Inherited) {
            if (existing)
                throw EProjectError(fileName, child.Pos,
                                    Format("object %s is already in the inherited form text: "
                                           "write 'inherited %s: %s' to change it",
                                           child.Name, child.Name, existing->ClassName));
            into.Children.push_back(TObjectNode());
            Overlay(into.Children.back(), child, root, fileName);
            into.Children.back().Name = child.Name;
            into.Children.back().Pos = child.Pos;
            continue;
        }
        if (!existing)
            throw EProjectError(
                fileName, child.Pos,
                Format("inherited %s is not in the inherited form text", child.Name));
        Overlay(*existing, child, root, fileName);
    }
}

} // namespace

TObjectNode InheritProject(const TObjectNode& ancestor, const TObjectNode& descendant,
                           const std::string& fileName) {
    if (!descendant.Inherited)
        throw EProjectError(fileName, descendant.Pos,
                            Format("'inherited %s: %s' expected: the form text inherits another",
                                   descendant.Name, descendant.ClassName));
    TObjectNode result = ancestor;
    result.Name = descendant.Name;
    result.Pos = descendant.Pos;
    Overlay(result, descendant, result, fileName);
    return result;
}

std::string FormatProject(const TObjectNode& root) {
    std::string out;
    FormatObject(out, root, 0);
    return out;
}

std::string QuoteString(std::string_view s) {
    std::string out;
    bool open = false;
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 32 || u == 127) {
            if (open)
                out += '\'';
            open = false;
            out += "#" + std::to_string(u);
            continue;
        }
        if (!open)
            out += '\'';
        open = true;
        out += c;
        if (c == '\'')
            out += '\'';
    }
    if (open)
        out += '\'';
    return out.empty() ? "''" : out;
}

} // namespace rtl

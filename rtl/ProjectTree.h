// The project text format as a syntax tree, with its parser and its formatter.
//
//   object Form1: TForm1            // a component: its name and class ('inherited': see below)
//     Caption = 'Setup'             // Property = value
//     BuildInfo.AppName = 'Demo'    // Sub.Property = value (a persistent sub-object)
//     object Install1: TInstall     // a nested object block
//       InstallTypes = [itFull, itCustom]
//       PresetupFiles = ('a.dll' 'b.dll')
//       Entries = < item Name = 'x' end >
//       Picture = { 0A1B2C }
//     end
//   end
//
// Values: integers, numbers with a point or exponent, strings in single quotes ('' for a quote,
// #N for the character with code N, pieces joined by juxtaposition or +), True and False,
// identifiers (enumeration values, component names), sets, string lists, collections and hex
// binary data. Keywords and identifiers are compared without regard to case. "//" starts a
// comment. Every node keeps the line and column where it began, for error messages.
#pragma once

#include "rtl/SysUtils.h"

namespace rtl {

struct TSourcePos {
    int Line = 1;
    int Column = 1;
};

// A project text that cannot be read: the message names the file, line and column.
class EProjectError : public Exception {
public:
    EProjectError(const std::string& file, TSourcePos pos, const std::string& text);
    const std::string& File() const { return FFile; }
    TSourcePos Pos() const { return FPos; }
    // The message without the position.
    const std::string& Text() const { return FText; }

private:
    std::string FFile;
    TSourcePos FPos;
    std::string FText;
};

struct TWordNode {
    std::string Text;
    TSourcePos Pos;
};

struct TPropertyNode;

struct TItemNode {
    TSourcePos Pos;
    std::vector<TPropertyNode> Properties;
};

enum class TValueKind {
    Integer,
    Float,
    String,
    Boolean,
    Identifier,
    Set,
    StringList,
    Collection,
    Binary
};

struct TValueNode {
    TValueKind Kind = TValueKind::Integer;
    TSourcePos Pos;
    std::int64_t Int = 0;
    double Float = 0.0;
    bool Bool = false;
    std::string Text;                // String, Identifier
    std::vector<TWordNode> Words;    // Set (identifiers), StringList (strings)
    std::vector<TItemNode> Items;    // Collection
    std::vector<std::uint8_t> Bytes; // Binary
};

struct TPropertyNode {
    std::string Name; // possibly dotted: Sub.Property
    TSourcePos Pos;
    TValueNode Value;
};

struct TObjectNode {
    bool Inherited = false; // written 'inherited': changes an object of the inherited text
    std::string Name;
    std::string ClassName;
    TSourcePos Pos;
    std::vector<TPropertyNode> Properties;
    std::vector<TObjectNode> Children;
};

// Trees compare by content; positions are not part of it.
bool operator==(const TValueNode& a, const TValueNode& b);
bool operator==(const TPropertyNode& a, const TPropertyNode& b);
bool operator==(const TItemNode& a, const TItemNode& b);
bool operator==(const TObjectNode& a, const TObjectNode& b);

// Parses a whole project text: one object block and nothing after it. FileName only names the
// source in error messages. Throws EProjectError.
TObjectNode ParseProject(std::string_view text, const std::string& fileName);

// A form text may inherit another: its root and the objects it changes are written 'inherited'
// instead of 'object'. The result is the ancestor's tree with the descendant's properties laid
// over those of the same objects (found by name at any depth) and its new objects added where
// they are written. FileName names the descendant in error messages.
TObjectNode InheritProject(const TObjectNode& ancestor, const TObjectNode& descendant,
                           const std::string& fileName);

// The text of a tree, in the canonical layout: two spaces of indentation a level.
std::string FormatProject(const TObjectNode& root);

// A string as the format writes it (quoted, control characters as #N).
std::string QuoteString(std::string_view s);

} // namespace rtl

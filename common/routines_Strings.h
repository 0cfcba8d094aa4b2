// Text helpers shared by every component: backslash-terminated directory names, ";"-separated
// field lists, and names made safe for the file system. Portable, without state, never failing.
#pragma once

#include "rtl/Classes.h"

#include <string>
#include <string_view>

namespace bw {

// S with "\" appended, unless S is empty or already ends with "\".
std::string IncludeTrailingBackslash(std::string_view s);
// S without its last character when that is "\" (one only).
std::string ExcludeTrailingBackslash(std::string_view s);

// The number of ";" in Text, plus one when Text is not empty and does not end with ";".
int FieldCount(std::string_view text);
// The N-th field (from 1) of Text: empty when Text has fewer than N-1 separators, else the text
// after the (N-1)-th separator up to the next one or to the end.
std::string GetField(std::string_view text, int n, char separator = ';');
// Clears List and adds the fields of the ";"-separated Text in order.
void SplitList(std::string_view text, rtl::TStrings& list);
// When Text contains ":", Result becomes everything after the first ":"; else it stays as it is.
void TextAfterColon(std::string_view text, std::string& result);

// Text with "/" turned into "-" and the characters " * : ; < > ? \ | removed.
std::string MakeValidFileName(std::string_view text);

// Parts of a Windows path: the directory with its trailing "\" ("C:\Dir\"), the name after the last
// "\" or ":", and the drive ("C:" or "\\server\share").
std::string ExtractFilePath(std::string_view path);
std::string ExtractFileName(std::string_view path);
std::string ExtractFileDrive(std::string_view path);

} // namespace bw

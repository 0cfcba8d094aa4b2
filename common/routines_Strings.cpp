#include "common/routines_Strings.h"

namespace bw {

std::string IncludeTrailingBackslash(std::string_view s) {
    std::string out(s);
    if (!out.empty() && out.back() != '\\')
        out += '\\';
    return out;
}

std::string ExcludeTrailingBackslash(std::string_view s) {
    if (!s.empty() && s.back() == '\\')
        s.remove_suffix(1);
    return std::string(s);
}

int FieldCount(std::string_view text) {
    int count = 0;
    for (char c : text)
        if (c == ';')
            ++count;
    if (!text.empty() && text.back() != ';')
        ++count;
    return count;
}

std::string GetField(std::string_view text, int n, char separator) {
    std::size_t start = 0;
    for (int skipped = 1; skipped < n; ++skipped) {
        const std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos)
            return {};
        start = at + 1;
    }
    const std::size_t end = text.find(separator, start);
    return std::string(
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

void SplitList(std::string_view text, rtl::TStrings& list) {
    list.Clear();
    const int count = FieldCount(text);
    for (int i = 1; i <= count; ++i)
        list.Add(GetField(text, i));
}

void TextAfterColon(std::string_view text, std::string& result) {
    const std::size_t colon = text.find(':');
    if (colon != std::string_view::npos)
        result = std::string(text.substr(colon + 1));
}

std::string MakeValidFileName(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '/')
            out += '-';
        else if (std::string_view("\"*:;<>?\\|").find(c) == std::string_view::npos)
            out += c;
    }
    return out;
}

namespace {

// The index just after the directory part of Path: after its last "\" or the drive's ":".
std::size_t NameStart(std::string_view path) {
    const std::size_t at = path.find_last_of("\\:");
    return at == std::string_view::npos ? 0 : at + 1;
}

} // namespace

std::string ExtractFilePath(std::string_view path) {
    return std::string(path.substr(0, NameStart(path)));
}

std::string ExtractFileName(std::string_view path) {
    return std::string(path.substr(NameStart(path)));
}

std::string ExtractFileDrive(std::string_view path) {
    if (path.size() >= 2 && path[1] == ':')
        return std::string(path.substr(0, 2));
    if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {
        // "\\server\share": up to the backslash after the share name.
        const std::size_t server = path.find('\\', 2);
        if (server == std::string_view::npos)
            return std::string(path);
        const std::size_t share = path.find('\\', server + 1);
        return std::string(path.substr(0, share));
    }
    return {};
}

} // namespace bw

#include "rtl/SysUtils.h"

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <limits>

namespace rtl {

namespace {

std::string ArgAsText(const TFormatArg& arg) {
    if (const auto* s = std::get_if<std::string>(&arg))
        return *s;
    if (const auto* n = std::get_if<std::int64_t>(&arg))
        return std::to_string(*n);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", std::get<double>(arg));
    return buf;
}

double ArgAsDouble(const TFormatArg& arg) {
    if (const auto* d = std::get_if<double>(&arg))
        return *d;
    if (const auto* n = std::get_if<std::int64_t>(&arg))
        return static_cast<double>(*n);
    return 0.0;
}

std::int64_t ArgAsInt(const TFormatArg& arg) {
    if (const auto* n = std::get_if<std::int64_t>(&arg))
        return *n;
    if (const auto* d = std::get_if<double>(&arg))
        return static_cast<std::int64_t>(*d);
    std::int64_t v = 0;
    return TryStrToInt64(std::get<std::string>(arg), v) ? v : 0;
}

} // namespace

std::string FormatArgs(std::string_view fmt, const std::vector<TFormatArg>& args) {
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < fmt.size(); ++i) {
        if (fmt[i] != '%' || i + 1 >= fmt.size()) {
            out += fmt[i];
            continue;
        }
        std::size_t j = i + 1;
        if (fmt[j] == '%') {
            out += '%';
            i = j;
            continue;
        }
        int precision = -1;
        if (fmt[j] == '.' && j + 1 < fmt.size() &&
            std::isdigit(static_cast<unsigned char>(fmt[j + 1]))) {
            precision = fmt[j + 1] - '0';
            j += 2;
        }
        const char d = j < fmt.size()
                           ? static_cast<char>(std::tolower(static_cast<unsigned char>(fmt[j])))
                           : 0;
        if ((d != 's' && d != 'd' && d != 'u' && d != 'x' && d != 'f') || next >= args.size()) {
            out += fmt[i];
            continue;
        }
        const TFormatArg& arg = args[next++];
        char buf[64];
        switch (d) {
        case 's':
            out += ArgAsText(arg);
            break;
        case 'd':
        case 'u':
            out += std::to_string(ArgAsInt(arg));
            break;
        case 'x':
            std::snprintf(buf, sizeof buf, "%" PRIX64, static_cast<std::uint64_t>(ArgAsInt(arg)));
            out += buf;
            break;
        default:
            std::snprintf(buf, sizeof buf, "%.*f", precision < 0 ? 2 : precision, ArgAsDouble(arg));
            out += buf;
        }
        i = j;
    }
    return out;
}

std::string LowerCase(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return r;
}

std::string UpperCase(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return r;
}

bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && LowerCase(a) == LowerCase(b);
}

std::string Trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ')
        --e;
    return std::string(s.substr(b, e - b));
}

bool IsValidIdent(std::string_view s) {
    if (s.empty())
        return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        if (!letter && !(i > 0 && c >= '0' && c <= '9'))
            return false;
    }
    return true;
}

bool TryStrToInt64(std::string_view s, std::int64_t& value) {
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+'))
        negative = s[i++] == '-';
    if (i == s.size())
        return false;
    std::uint64_t magnitude = 0;
    const std::uint64_t limit = negative
                                    ? std::uint64_t(std::numeric_limits<std::int64_t>::max()) + 1
                                    : std::uint64_t(std::numeric_limits<std::int64_t>::max());
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        const unsigned digit = static_cast<unsigned>(s[i] - '0');
        if (magnitude > (limit - digit) / 10)
            return false;
        magnitude = magnitude * 10 + digit;
    }
    value =
        negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    return true;
}

} // namespace rtl

// The run-time library's basic services: the general exception class and the silent abort,
// a safe Format for messages whose format strings may come from translations, and the small
// text helpers every module needs. Text is UTF-8 throughout.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace rtl {

// The general error: every failure of the program is an Exception or a descendant, and carries
// one message meant for the user.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : FMessage(std::move(message)) {}
    const std::string& Message() const { return FMessage; }
    void SetMessage(std::string message) { FMessage = std::move(message); }
    const char* what() const noexcept override { return FMessage.c_str(); }

private:
    std::string FMessage;
};

// The silent abort: unwinds the current operation without an error being shown.
class EAbort : public Exception {
public:
    EAbort() : Exception("Operation aborted") {}
};

// A value that cannot be turned into the type asked for (bad assignment, bad number).
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// One argument of Format: a number or a text.
using TFormatArg = std::variant<std::int64_t, double, std::string>;

// Formats Fmt with Args. Directives: %s, %d, %u, %x, %f (with an optional precision, "%.2f") and
// %%. A directive always takes the next argument, whatever its type (a number for %s is written
// as a number), so a translated format string can never read past the arguments or misread them:
// a missing argument leaves the directive as it stands.
std::string FormatArgs(std::string_view fmt, const std::vector<TFormatArg>& args);

inline TFormatArg ToFormatArg(const std::string& s) {
    return s;
}
inline TFormatArg ToFormatArg(std::string_view s) {
    return std::string(s);
}
inline TFormatArg ToFormatArg(const char* s) {
    return std::string(s ? s : "");
}
inline TFormatArg ToFormatArg(double d) {
    return d;
}
template <class T> TFormatArg ToFormatArg(T n) {
    static_assert(std::is_integral_v<T> || std::is_enum_v<T>, "Format takes numbers and texts");
    return static_cast<std::int64_t>(n);
}

template <class... Args> std::string Format(std::string_view fmt, const Args&... args) {
    return FormatArgs(fmt, {ToFormatArg(args)...});
}

// ASCII case folding: identifiers, switches and file names of this program compare this way.
std::string LowerCase(std::string_view s);
std::string UpperCase(std::string_view s);
bool SameText(std::string_view a, std::string_view b);
std::string Trim(std::string_view s);

// A letter or underscore, then letters, digits and underscores.
bool IsValidIdent(std::string_view s);

// Strict decimal conversion of a whole text; false on anything else or on overflow.
bool TryStrToInt64(std::string_view s, std::int64_t& value);

} // namespace rtl

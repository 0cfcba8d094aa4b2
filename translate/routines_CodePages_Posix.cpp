#include "translate/routines_CodePages.h"

#include "rtl/SysUtils.h"

#include <cerrno>
#include <iconv.h>

namespace bw {

std::string CodePageToUtf8(std::string_view bytes, unsigned codePage) {
    const std::string name = "CP" + std::to_string(codePage);
    iconv_t cd = iconv_open("UTF-8", name.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw rtl::Exception(rtl::Format("The code page %d is not known", codePage));
    std::string utf8;
    char buffer[256];
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    while (true) {
        char* out = buffer;
        std::size_t outLeft = sizeof buffer;
        // A null input flushes what a stateful code page still holds (CP1255's and CP1258's
        // combining marks).
        const std::size_t r = iconv(cd, inLeft ? &in : nullptr, &inLeft, &out, &outLeft);
        utf8.append(buffer, static_cast<std::size_t>(out - buffer));
        if (r != static_cast<std::size_t>(-1)) {
            if (inLeft == 0 && out == buffer)
                break;
            continue;
        }
        if (errno == E2BIG)
            continue;
        // An invalid or cut-off sequence: one replacement character, then on after it.
        utf8 += "\xEF\xBF\xBD";
        ++in;
        --inLeft;
    }
    iconv_close(cd);
    return utf8;
}

} // namespace bw

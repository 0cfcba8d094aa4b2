// Text in a Windows code page turned into UTF-8, the program's own encoding. The Windows builds
// ask MultiByteToWideChar; the native build asks iconv for the same code page. A byte sequence
// that is not valid in the code page becomes U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace bw {

std::string CodePageToUtf8(std::string_view bytes, unsigned codePage);

} // namespace bw

#include "common/exceptions_Brackwen.h"

namespace bw {

// Until a translator is in the project, messages stay in English.
std::string TranslateMessage(const std::string& text) {
    return text;
}

} // namespace bw

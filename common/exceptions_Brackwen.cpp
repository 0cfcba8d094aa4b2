#include "common/exceptions_Brackwen.h"

namespace bw {

namespace {
TMessageTranslation messageTranslation = nullptr;
}

void SetMessageTranslation(TMessageTranslation translation) {
    messageTranslation = translation;
}

std::string TranslateMessage(const std::string& text) {
    return messageTranslation ? messageTranslation(text) : text;
}

} // namespace bw

// Prints the language a translator speaks for blUser in this process: the test runs it under
// Wine with the user locale of a Portuguese, a Dutch and a French system.
#include "translate/cmp_TTranslator.h"

#include <cstdio>

int main() {
    bw::translation::TTranslator translator(nullptr);
    const bw::translation::TLanguage* user = translator.FindLanguage(bw::TBrkwLanguage::blUser);
    std::printf("%s %s\n", bw::translation::LangIdToString(bw::TBrkwLanguage::blUser).c_str(),
                user ? bw::LanguageName(user->LanguageIdent()).c_str() : "none");
    return 0;
}

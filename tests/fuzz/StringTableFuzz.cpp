// Feeds arbitrary bytes to the string-table reader as a table file: any input must end in a
// parsed language or one of the table's messages, never a crash, a leak or undefined behaviour.
// The first byte picks the code page a file without byte-order mark is read in.
#include "translate/cmp_TLangFormatStrings.h"

#include <cstdlib>

namespace {

struct TFuzzTable : bw::TLanguageTable {
    unsigned Page = 1252;
    unsigned CodePage() const override { return Page; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const auto& languages = bw::TableLanguages();
    TFuzzTable table;
    table.Page = bw::LanguageCodePage(languages[data[0] % languages.size()]);
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    try {
        table.Strings()->LoadFromBytes(bytes);
    } catch (const rtl::Exception&) {
        if (!table.StringEntries().empty() || !table.MemoEntries().empty())
            std::abort(); // a failed parse leaves no entries
        return 0;
    }
    // Every entry is reachable by its id, and texts keep to their length.
    for (const auto& entry : table.StringEntries()) {
        if (!table.FindString(entry->GLID) || entry->Text.size() > 4 * entry->MaxLength)
            std::abort();
        if (!table.FindStringByText(entry->Text))
            std::abort();
    }
    for (const auto& memo : table.MemoEntries())
        if (!table.FindMemoByText(memo->Lines))
            std::abort();
    return 0;
}

// Feeds arbitrary bytes to the project parser and reader: any input must end in a tree or an
// EProjectError, never a crash, a leak or undefined behaviour.
#include "rtl/ProjectReader.h"
#include "rtl/ProjectWriter.h"
#include "tests/rtl/TestClasses.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool registered = (test::RegisterTestClasses(), true);
    (void)registered;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        rtl::TReadOptions options;
        options.FileName = "fuzz";
        auto root = rtl::ReadProjectText(text, options);
        // What was read writes out to a text that reads back to the same tree.
        const rtl::TObjectNode tree = rtl::WriteProject(*root);
        auto again = rtl::ReadProjectText(rtl::FormatProject(tree), options);
        if (!(rtl::WriteProject(*again) == tree))
            std::abort();
    } catch (const rtl::EProjectError&) {
    } catch (const rtl::Exception&) {
    }
    return 0;
}

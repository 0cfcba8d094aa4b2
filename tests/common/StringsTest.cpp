#include "common/exceptions_Brackwen.h"
#include "common/routines_Strings.h"

#include <gtest/gtest.h>

namespace {

using namespace bw;

TEST(Backslashes, AreAddedAndRemovedOneAtATime) {
    const struct {
        const char* In;
        const char* Included;
        const char* Excluded;
    } cases[] = {
        {"", "", ""},
        {"C:", "C:\\", "C:"},
        {"C:\\", "C:\\", "C:"},
        {"C:\\\\", "C:\\\\", "C:\\"},
        {"C:\\Dir", "C:\\Dir\\", "C:\\Dir"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.In);
        EXPECT_EQ(IncludeTrailingBackslash(c.In), c.Included);
        EXPECT_EQ(ExcludeTrailingBackslash(c.In), c.Excluded);
    }
}

TEST(Fields, CountAndPickBySemicolons) {
    const struct {
        const char* Text;
        int Count;
        std::vector<std::string> Fields; // fields 1 .. Count + 1
    } cases[] = {
        {"", 0, {""}},
        {"a;b", 2, {"a", "b", ""}},
        {"a;b;", 2, {"a", "b", "", ""}},
        {"one;two;three", 3, {"one", "two", "three", ""}},
        {";", 1, {"", ""}},
        {"a;;c", 3, {"a", "", "c", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(FieldCount(c.Text), c.Count);
        for (std::size_t n = 0; n < c.Fields.size(); ++n)
            EXPECT_EQ(GetField(c.Text, static_cast<int>(n) + 1), c.Fields[n]) << "field " << n + 1;
    }
    EXPECT_EQ(GetField("x,y,z", 2, ','), "y");
}

TEST(Fields, SplitListReplacesTheListWithTheFields) {
    rtl::TStringList list{"old"};
    SplitList("C:\\Lib;D:\\Toolkit;", list);
    EXPECT_EQ(list.ToVector(), (std::vector<std::string>{"C:\\Lib", "D:\\Toolkit"}));
    SplitList("", list);
    EXPECT_EQ(list.Count(), 0);
}

TEST(TextAfterColon, TakesTheRestAfterTheFirstColonOrLeavesTheResult) {
    std::string result = "kept";
    TextAfterColon("no colon here", result);
    EXPECT_EQ(result, "kept");
    TextAfterColon("C:\\Build\\a:b", result);
    EXPECT_EQ(result, "\\Build\\a:b");
}

TEST(MakeValidFileName, TurnsSlashesIntoMinusAndDropsReservedCharacters) {
    EXPECT_EQ(MakeValidFileName("a/b"), "a-b");
    EXPECT_EQ(MakeValidFileName("What: now?"), "What now");
    EXPECT_EQ(MakeValidFileName("\"q\"*<>|\\;x"), "qx");
    EXPECT_EQ(MakeValidFileName("Café\t1"), "Café\t1");
}

TEST(PathParts, SplitWindowsPaths) {
    EXPECT_EQ(ExtractFilePath("C:\\Dir\\setup.exe"), "C:\\Dir\\");
    EXPECT_EQ(ExtractFilePath("setup.exe"), "");
    EXPECT_EQ(ExtractFileName("C:\\Dir\\setup.exe"), "setup.exe");
    EXPECT_EQ(ExtractFileName("C:setup.exe"), "setup.exe");
    EXPECT_EQ(ExtractFileDrive("D:\\Dir"), "D:");
    EXPECT_EQ(ExtractFileDrive("\\\\server\\share\\dir"), "\\\\server\\share");
    EXPECT_EQ(ExtractFileDrive("\\dir"), "");
}

TEST(Exceptions, ComponentErrorsFormatTheirArguments) {
    const bw::IEInstall e("Invalid parameter <%s>.", "-x");
    EXPECT_EQ(e.Message(), "Invalid parameter <-x>.");
    EXPECT_EQ(bw::EAIUserAbort().Message(), "Installation aborted by the user");
    const bw::IException& base = e;
    EXPECT_NE(dynamic_cast<const bw::ECustomBrackwenAbnormal*>(&base), nullptr);
}

} // namespace

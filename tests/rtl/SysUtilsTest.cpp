#include "rtl/SysUtils.h"

#include <gtest/gtest.h>

using rtl::Format;

TEST(Format, DirectivesTakeArgumentsInOrder) {
    EXPECT_EQ(Format("Please insert disk #%d", 3), "Please insert disk #3");
    EXPECT_EQ(Format("%s. Error message %s. Server %s", "a", "b", "c"),
              "a. Error message b. Server c");
    EXPECT_EQ(Format("%x|%.1f|100%%", 255, 2.25), "FF|2.2|100%");
}

TEST(Format, ForeignFormatStringsCannotMisreadArguments) {
    // Format strings can come from translations: a wrong or missing directive must stay harmless.
    EXPECT_EQ(Format("%d items", "seven"), "0 items");
    EXPECT_EQ(Format("%s and %s", "one"), "one and %s");
    EXPECT_EQ(Format("%n%p trailing %", 1), "%n%p trailing %");
    EXPECT_EQ(Format("%s", 42), "42");
}

TEST(Text, CaseFoldingTrimAndIdentifiers) {
    EXPECT_TRUE(rtl::SameText("Install1", "INSTALL1"));
    EXPECT_FALSE(rtl::SameText("Install1", "Install12"));
    EXPECT_EQ(rtl::Trim(" \t x y \r\n"), "x y");
    EXPECT_TRUE(rtl::IsValidIdent("_a1"));
    EXPECT_FALSE(rtl::IsValidIdent("1a"));
    EXPECT_FALSE(rtl::IsValidIdent("a-b"));
    EXPECT_FALSE(rtl::IsValidIdent(""));
}

TEST(Text, StrictIntegerConversion) {
    std::int64_t v = 0;
    EXPECT_TRUE(rtl::TryStrToInt64("-9223372036854775808", v));
    EXPECT_EQ(v, INT64_MIN);
    EXPECT_FALSE(rtl::TryStrToInt64("9223372036854775808", v));
    EXPECT_FALSE(rtl::TryStrToInt64("12a", v));
    EXPECT_FALSE(rtl::TryStrToInt64("-", v));
}

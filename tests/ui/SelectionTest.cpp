#include "ui/routines_Selection.h"

#include <gtest/gtest.h>

#include <set>

using namespace bw;

namespace {

// A file system that holds C:\, C:\Program Files and C:\Program Files\Quill.
bool Exists(const std::string& dir) {
    static const std::set<std::string> dirs = {"C:", "C:\\", "C:\\Program Files",
                                               "C:\\Program Files\\Quill"};
    return dirs.count(dir) > 0;
}

} // namespace

TEST(Selection, BrowserStartsOnTheLongestExistingPrefix) {
    const struct {
        const char* Path;
        const char* Expected;
    } cases[] = {
        {"C:\\Program Files\\Quill\\Notes\\Samples", "C:\\Program Files\\Quill"},
        {"  C:\\Program Files\\Quill  ", "C:\\Program Files\\Quill"},
        {"C:\\Program Files\\", "C:\\Program Files"},
        {"C:\\Missing", "C:\\"}, // cut back to the drive, which gets its backslash
        {"C:", "C:\\"},
        {"C:\\", "C:\\"},
        {"Q:\\Nowhere\\At\\All", ""},
        {"nowhere", ""},
        {"", ""},
        {"   ", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BrowserStartPath(c.Path, Exists), c.Expected) << c.Path;
}

TEST(Selection, ThousandsSeparators) {
    const struct {
        long long Value;
        const char* Expected;
    } cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {1234567, "1,234,567"},
        {-1, "-1"},
        {-1234, "-1,234"},
        {100000, "100,000"},
        {9223372036854775807LL, "9,223,372,036,854,775,807"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatThousands(c.Value, ","), c.Expected) << c.Value;
    EXPECT_EQ(FormatThousands(1234567, "\xC2\xA0"), "1\xC2\xA0"
                                                    "234\xC2\xA0"
                                                    "567");
    EXPECT_EQ(FormatThousands(-9223372036854775807LL - 1, "."), "-9.223.372.036.854.775.808");
}

TEST(Selection, DriveTableAddsUpPerDriveAndAsksForFreeSpaceOnce) {
    std::vector<int> asked;
    TDriveTable table([&asked](int drive) {
        asked.push_back(drive);
        return drive * 1000LL;
    });
    table.Add("C:\\PROGRAM FILES\\QUILL", 300);
    table.Add("D:\\DATA", 50);
    table.Add("c:\\lower", 700);                // the same drive, in either case
    table.Add("\\\\SERVER\\SHARE\\QUILL", 999); // a network destination: no drive
    table.Add("", 999);
    table.Add("1:\\odd", 999);
    ASSERT_EQ(table.Drives().size(), 2u);
    EXPECT_EQ(table.Drives()[0].Letter, 'C');
    EXPECT_EQ(table.Drives()[0].Required, 1000);
    EXPECT_EQ(table.Drives()[0].Free, 3000);
    EXPECT_EQ(table.Drives()[1].Letter, 'D');
    EXPECT_EQ(table.Drives()[1].Required, 50);
    EXPECT_EQ(asked, (std::vector<int>{3, 4}));
    table.Clear();
    EXPECT_TRUE(table.Drives().empty());
}

// Every letter gets its record, A to Z: none is lost or written past the table, and sums of many
// large groups do not wrap round.
TEST(Selection, DriveTableHoldsEveryDriveLetter) {
    TDriveTable table([](int drive) { return static_cast<long long>(drive); });
    for (int round = 0; round < 2; ++round)
        for (char letter = 'Z'; letter >= 'A'; --letter)
            table.Add(std::string(1, letter) + ":\\X", 2000000000LL);
    ASSERT_EQ(table.Drives().size(), 26u);
    EXPECT_EQ(table.Drives().front().Letter, 'Z');
    EXPECT_EQ(table.Drives().front().Free, 26);
    EXPECT_EQ(table.Drives().back().Letter, 'A');
    for (const TDriveSpace& drive : table.Drives())
        EXPECT_EQ(drive.Required, 4000000000LL) << drive.Letter;
}

TEST(Selection, ShortageWhenRequiredReachesFree) {
    TDriveSpace drive;
    drive.Free = 100;
    drive.Required = 99;
    EXPECT_FALSE(drive.Short());
    drive.Required = 100;
    EXPECT_TRUE(drive.Short());
    drive.Free = -1; // the free-space query failed
    drive.Required = 0;
    EXPECT_TRUE(drive.Short());
}

TEST(Selection, DrivePanelHeight) {
    EXPECT_EQ(DrivePanelHeight(0), 25);
    EXPECT_EQ(DrivePanelHeight(1), 43);
    EXPECT_EQ(DrivePanelHeight(2), 61);
    EXPECT_EQ(DrivePanelHeight(3), 61);
    EXPECT_EQ(DrivePanelHeight(26), 61);
}

// Rows of 16 pixels in a tree 40 high, scrolled by one row: the first row is above the top, the
// third node's parent is collapsed, and the last rows begin below the tree.
TEST(Selection, ColumnRowsFollowTheShownRows) {
    const std::vector<TNodeRow> nodes = {
        {true, -16, 16}, // scrolled out above
        {true, 0, 16},   //
        {false, 0, 0},   // inside a collapsed node
        {true, 16, 16},  //
        {true, 32, 16},  // begins inside, ends below
        {true, 48, 16},  // below: the walk stops here
        {true, 0, 16},   // never reached
    };
    const std::vector<TColumnRow> expected = {{1, 0, 16}, {3, 16, 16}, {4, 32, 16}};
    EXPECT_EQ(ColumnRows(nodes, 40), expected);
    EXPECT_TRUE(ColumnRows({}, 40).empty());
    EXPECT_TRUE(ColumnRows(nodes, 0).empty());
}

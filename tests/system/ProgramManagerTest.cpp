#include "system/cmp_TProgramManager.h"

#include "tests/system/SystemFixture.h"

using namespace bw;

namespace {

using test::Ansi;
using test::ProgmanStandIn;

// The stand-in Program Manager, started for the suite and ended after it.
class ProgramManager : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ProgmanStandIn::Start(); }
    static void TearDownTestSuite() { ProgmanStandIn::Stop(); }
    static std::string Log() { return ProgmanStandIn::Log(); }
    static std::string Since(std::size_t mark) { return ProgmanStandIn::Since(mark); }
};

} // namespace

TEST_F(ProgramManager, ReadsGroupsAndTheItemsOfAGroup) {
    TProgramManager pm(nullptr);
    rtl::TStringList groups;
    pm.GetGroups(groups);
    EXPECT_NE(groups.IndexOf("Accessories"), -1);

    pm.ReadGroup("Accessories");
    EXPECT_EQ(pm.CurrentGroup(), "Accessories");
    ASSERT_EQ(pm.ItemCount(), 1);
    EXPECT_EQ(pm.ItemName(1), "Note Pad");
    EXPECT_EQ(pm.ItemCommandLine(1), "C:\\windows\\notepad.exe");
    EXPECT_EQ(pm.ItemField(1, 3), "C:\\windows");
    EXPECT_EQ(pm.ItemField(0, 1), ""); // line 0 describes the group
    EXPECT_EQ(pm.ItemField(2, 1), "");
    EXPECT_EQ(pm.IndexOfItem("Note Pad"), 1);
    EXPECT_EQ(pm.IndexOfItem("note pad"), -1); // exact match only

    pm.ReadGroup("No Such Group");
    EXPECT_EQ(pm.CurrentGroup(), "");
    EXPECT_EQ(pm.ItemCount(), 0);
}

TEST_F(ProgramManager, SendsTheCommandsExactlyAsBuiltOverOneLink) {
    const std::size_t mark = Log().size();
    TProgramManager pm(nullptr);
    // Nothing is sent for an item while no group is current.
    pm.AddItem("C:\\App\\app.exe", "App", "", 0, "C:\\App", "");
    pm.EnsureLink();
    pm.CreateGroup("Tools");
    pm.AddItem("C:\\App\\app.exe -x", "App", "", 0, "C:\\App", "");
    pm.ReplaceItem("App");
    // Names leave in the system's ANSI code page.
    pm.CreateGroup("Café");
    EXPECT_EQ(pm.CurrentGroup(), "Café");
    EXPECT_EQ(Since(mark), Ansi("connected\n"
                                "[CreateGroup(\"Tools\")]\n"
                                "[ShowGroup(Tools,8)]\n"
                                "[AddItem(C:\\App\\app.exe -x,App,,0,,,C:\\App,)]\n"
                                "[ShowGroup(Tools,8)]\n"
                                "[ReplaceItem(\"App\")]\n"
                                "[CreateGroup(\"Café\")]\n"));
    // The group was read again after the item was added.
    pm.ReadGroup("Tools");
    EXPECT_EQ(pm.CurrentGroup(), "Tools");
    ASSERT_EQ(pm.ItemCount(), 1);
    EXPECT_EQ(pm.ItemCommandLine(1), "C:\\App\\app.exe -x");
}

TEST_F(ProgramManager, RefusedCommandsRaiseTheirErrorsAndKeepTheCurrentGroup) {
    TProgramManager pm(nullptr);
    pm.CreateGroup("Locked");
    try {
        pm.CreateGroup("Refused");
        FAIL();
    } catch (const EAIPMCannotCreateGroup& e) {
        EXPECT_EQ(e.GroupName, "Refused");
        EXPECT_STREQ(
            e.what(),
            "The TProgramManager object was unable to create the following group: Refused");
    }
    EXPECT_EQ(pm.CurrentGroup(), "Locked");
    try {
        pm.AddItem("C:\\x.exe", "X 100%s", "", 2, "C:\\", "");
        FAIL();
    } catch (const EAIPMCannotAddItem& e) {
        EXPECT_STREQ(
            e.what(),
            "The TProgramManager object was unable to add the following program item: X 100%s "
            "to the following group: Locked. The arguments passed to  Program Manager were: "
            "[AddItem(C:\\x.exe,X 100%s,,2,,,C:\\,)]");
    }
    try {
        pm.ReplaceItem("X");
        FAIL();
    } catch (const EAIPMCannotReplaceItem& e) {
        EXPECT_STREQ(
            e.what(),
            "The TProgramManager object was unable to replace the following program item: X to the "
            "following group: Locked");
    }
    EXPECT_EQ(pm.CurrentGroup(), "Locked");
}

TEST(ProgramManagerItems, StripQuotes) {
    const std::pair<const char*, const char*> cases[] = {
        {"\"My App\"", "My App"}, {"\"", ""},   {"\"\"", ""},
        {"plain", "plain"},       {"x\"", "x"}, {"", ""}};
    for (const auto& [field, stripped] : cases)
        EXPECT_EQ(TProgramManager::StripQuotes(field), stripped) << field;
}

// The component and start-menu folder pages made by the program's own code, without a chain: when
// they are passed over, the messages of the component page without a file container, and the
// folder page's edit as the main link group's folder.
#include "tests/ui/PageFixture.h"
#include "paths/cmp_TPathSpecifier.h"
#include "system/SystemProgram.h"
#include "system/cmp_TInstallShellLink.h"
#include "translate/cmp_TTranslator.h"
#include "ui/ordlg_FileGroupSelect.h"
#include "ui/ordlg_SelectFolder.h"

using namespace bw;

namespace {

class SelectionPages : public test::PageTest {
protected:
    void SetUp() override {
        Application.Initialize();
        Engine = Make<test::TTestInstall>("Install1");
        Make<TDialogManager>("Before", Engine);
    }
    // The main link group goes before the program's system objects.
    void TearDown() override { Form.reset(); }

    TSystemProgram System;
    TDialogProgram Dialogs;
    forms::TApplication Application;
    test::TTestInstall* Engine = nullptr;
};

} // namespace

TEST_F(SelectionPages, TheComponentPageIsShownWhenTheUserChooses) {
    const struct {
        TInstallType Type;
        bool Skipped;
    } cases[] = {
        {TInstallType::itAlways, false}, {TInstallType::itCustom, false},
        {TInstallType::itDefault, true}, {TInstallType::itCompact, true},
        {TInstallType::itFull, true},
    };
    TFileGroupSelectForm page(&Application);
    EXPECT_EQ(page.Order(), 50);
    EXPECT_EQ(page.Container(), Engine);
    ASSERT_NE(page.DM(), nullptr);
    for (const auto& c : cases) {
        Engine->SetCurrentInstallType(c.Type);
        EXPECT_EQ(page.SkipPage(), c.Skipped) << static_cast<int>(c.Type);
    }
    page.SetContainer(nullptr);
    EXPECT_TRUE(page.SkipPage());
}

TEST_F(SelectionPages, TheComponentPageNeedsAFileContainer) {
    TFileGroupSelectForm page(&Application);
    page.SetContainer(nullptr);
    for (const auto& fill :
         {&TFileGroupSelectForm::FillGroupTree, &TFileGroupSelectForm::FillDriveList}) {
        try {
            (page.*fill)();
            ADD_FAILURE() << "no container is refused";
        } catch (const IEFileGroupSelectForm& e) {
            EXPECT_STREQ(e.what(),
                         "Cannot show the install file groups dialog for blank container property");
        }
    }
    page.SetContainer(Make<TDialogManager>("NotFiles", Engine));
    const std::pair<void (TFileGroupSelectForm::*)(), const char*> named[] = {
        {&TFileGroupSelectForm::FillGroupTree, "GroupTree"},
        {&TFileGroupSelectForm::FillDriveList, "DriveList"}};
    for (const auto& [fill, control] : named) {
        try {
            (page.*fill)();
            ADD_FAILURE() << control;
        } catch (const IEFileGroupSelectForm& e) {
            EXPECT_EQ(std::string(e.what()),
                      std::string("Container is not a TFileContainer for ") + control);
        }
    }
}

TEST_F(SelectionPages, BytesAreShownWithThousandsSeparators) {
    EXPECT_EQ(TFileGroupSelectForm::BytesText(0), "0 Bytes");
    EXPECT_EQ(TFileGroupSelectForm::BytesText(76814), "76,814 Bytes");
    EXPECT_EQ(TFileGroupSelectForm::BytesText(4000000000LL), "4,000,000,000 Bytes");
}

TEST_F(SelectionPages, TheFolderPageIsSkippedWithoutAMainLinkGroup) {
    TSelectFolderForm page(&Application);
    EXPECT_EQ(page.Order(), 60);
    EXPECT_EQ(page.MainLinkGroup(), nullptr);
    EXPECT_TRUE(page.SkipPage());
}

// A two-level folder shows its last part; every change of the edit, also to nothing, is the
// group's folder under the Programs folder at once.
TEST_F(SelectionPages, TheFolderEditIsTheMainLinkGroupsFolder) {
    auto* group = Make<TMainLinkGroup>("MainGroup", Engine);
    group->SetDestDir("\\Quillmore\\Notes");
    TSelectFolderForm page(&Application);
    ASSERT_EQ(page.MainLinkGroup(), group);
    EXPECT_FALSE(page.SkipPage());
    page.CreateHandle();
    page.UpdatePage();
    EXPECT_EQ(page.FolderEdit()->Text(), "Notes");
    EXPECT_EQ(group->DestDir(), "\\Notes");
    EXPECT_EQ(group->DestDirType(), Program.StandardSpecifiers.Find<TpsProgramMenu>());
    for (const char* typed : {"Quillmore Tools", ""}) {
        page.FolderEdit()->SetText(typed);
        EXPECT_EQ(group->DestDir(), std::string("\\") + typed);
    }
}

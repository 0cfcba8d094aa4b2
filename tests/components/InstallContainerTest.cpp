#include "tests/components/InstallFixture.h"

#include "common/routines_API.h"
#include "common/routines_FileSystem.h"
#include "common/routines_Registry.h"
#include "common/routines_Strings.h"
#include "components/cmp_TInstallFile.h"
#include "rtl/ProjectReader.h"

#include <fstream>

namespace test {
namespace {

using bw::TInstallType;
using bw::TInstallTypeSet;
using namespace std::string_literals;

template <class E, class F> std::string MessageOf(F action) {
    try {
        action();
    } catch (const E& e) {
        return e.Message();
    }
    return "(no exception)";
}

TEST(InstallTypes, AlwaysNeverStandsWithOthers) {
    const TInstallTypeSet always{TInstallType::itAlways}, full{TInstallType::itFull};
    const TInstallTypeSet fullAlways{TInstallType::itFull, TInstallType::itAlways};
    const struct {
        TInstallTypeSet Old, New, Result;
    } cases[] = {
        {full, fullAlways, always},
        {always, fullAlways, full},
        {full, TInstallTypeSet{}, always},
        {full, always, always},
        {always, always, always},
        {always, TInstallTypeSet{TInstallType::itCompact, TInstallType::itCustom},
         TInstallTypeSet{TInstallType::itCompact, TInstallType::itCustom}},
    };
    bw::TInstallProgram program;
    bw::TInstallObject object(nullptr);
    for (const auto& c : cases) {
        object.SetInstallTypes(c.Old);
        object.SetInstallTypes(c.New);
        EXPECT_EQ(object.InstallTypes().Bits(), c.Result.Bits())
            << "old " << c.Old.Bits() << " new " << c.New.Bits();
    }
}

TEST_F(InstallTest, HelpersSortByRegisteredTypeThenOrder) {
    auto* group = Make<bw::TFileContainer>("Group");
    auto* engine = Make<TTestInstall>("Install1");
    Make<TTestRegistry>("Key", engine);
    Make<TTestFile>("FileA", engine);
    Make<bw::TFileContainer>("Files", engine);
    EXPECT_EQ(HelperNames(*engine), "Files=0 FileA=0 Key=0");

    // Order -1 goes after the others of its type, Order 0 before them; then all are renumbered.
    auto* last = Make<TTestFile>("FileLast");
    auto* first = Make<TTestFile>("FileFirst");
    first->SetOrder(0); // without a container the order is not taken
    EXPECT_EQ(first->Order(), -1);
    last->SetContainer(engine);
    first->SetContainer(engine);
    first->SetOrder(0);
    EXPECT_EQ(HelperNames(*engine), "Files=0 FileFirst=0 FileA=1 FileLast=2 Key=0");
    last->SetOrder(1);
    EXPECT_EQ(HelperNames(*engine), "Files=0 FileFirst=0 FileLast=1 FileA=2 Key=0");

    // The database engine's installer goes ahead of everything.
    Make<TInstallBDE>("BDE", engine);
    EXPECT_EQ(HelperNames(*engine), "BDE=0 Files=0 FileFirst=0 FileLast=1 FileA=2 Key=0");

    EXPECT_EQ(engine->CompCount(TTestFile::StaticClass()), 4);
    EXPECT_EQ(engine->Comp(1, TTestFile::StaticClass())->Name(), "FileFirst");
    EXPECT_EQ(engine->FileContainerCount(), 1);
    EXPECT_EQ(engine->FileContainers(0)->Name(), "Files");
    EXPECT_EQ(group->HelperCount(), 0);
}

TEST_F(InstallTest, BadTreesAndBadIndexesAreRefusedWithTheirMessages) {
    auto* engine = Make<TTestInstall>("Install1");
    auto* outer = Make<bw::TFileContainer>("Outer", engine);
    auto* inner = Make<bw::TFileContainer>("Inner", outer);
    Make<TTestFile>("F1", engine);
    Make<TTestFile>("F2", engine);
    const std::string before = HelperNames(*engine);

    using E = bw::IEInstallContainer;
    EXPECT_EQ(MessageOf<E>([&] { outer->SetContainer(outer); }), "Circular reference");
    EXPECT_EQ(MessageOf<E>([&] { outer->SetContainer(inner); }), "Circular reference");
    EXPECT_EQ(outer->Container(), engine);
    EXPECT_EQ(MessageOf<E>([&] { engine->AddHelper(nullptr); }),
              "Cannot add a blank base helper component to Install1");
    EXPECT_EQ(MessageOf<E>([&] { Make<bw::TInstallObject>("Plain", engine); }),
              "Class must declare a registered type");
    EXPECT_EQ(MessageOf<E>([&] { engine->Helpers(-1); }),
              "Tried to reference a helper component in the following component: Install1. The "
              "following index was "
              "used: -1");
    EXPECT_EQ(MessageOf<E>([&] { engine->Helpers(3); }),
              "Tried to reference a helper component in the following component: Install1. The "
              "following index was "
              "used: 3");
    // Two files: the third does not exist. The class is named by its number.
    const std::string comp = MessageOf<E>([&] { engine->Comp(2, TTestFile::StaticClass()); });
    const std::string prefix =
        "Bad call to the Comp procedure which returns a TInstallObject for a TInstallContainer "
        "component. The parameters are probably reversed. Index: 2, ComponentType: ";
    ASSERT_EQ(comp.substr(0, prefix.size()), prefix);
    EXPECT_NE(comp.find_first_of("-0123456789", prefix.size()), std::string::npos) << comp;
    EXPECT_EQ(HelperNames(*engine), before);
}

TEST_F(InstallTest, DestroyingAContainerUnlinksItsHelpersAndItself) {
    auto* engine = Make<TTestInstall>("Install1");
    auto* group = Make<bw::TFileContainer>("Group", engine);
    auto* file = Make<TTestFile>("File", group);
    auto* key = Make<TTestRegistry>("Key", group);
    EXPECT_EQ(engine->HelperCount(), 1);
    const int containers = Program.Containers.Count();
    delete group;
    EXPECT_EQ(file->Container(), nullptr);
    EXPECT_EQ(key->Container(), nullptr);
    EXPECT_EQ(engine->HelperCount(), 0);
    EXPECT_EQ(Program.Containers.Count(), containers - 1);
    // Without its container, the object no longer takes the container's directory.
    EXPECT_EQ(file->DestDirType(), nullptr);
}

// Destroying a whole project tells each object only of the containers it names: a project of
// many thousand objects goes in time proportional to their number, not to its square.
TEST_F(InstallTest, DestroyingAProjectTellsEachObjectOnlyOfWhatItNames) {
    struct TCountingFile : TTestFile {
        using TTestFile::TTestFile;
        int* Forgets = nullptr;
        int* Removals = nullptr;
        void ForgetComponent(bw::TInstallContainer* c) override {
            ++*Forgets;
            TTestFile::ForgetComponent(c);
        }
        void Notification(rtl::TComponent* c, rtl::TOperation op) override {
            if (op == rtl::TOperation::opRemove)
                ++*Removals;
            TTestFile::Notification(c, op);
        }
    };
    int forgets = 0, removals = 0;
    const auto counted = [&](const std::string& name, bw::TInstallContainer* container) {
        auto* file = Make<TCountingFile>(name, container);
        file->Forgets = &forgets;
        file->Removals = &removals;
        return file;
    };
    auto* engine = Make<TTestInstall>("Install1");
    auto* group = Make<bw::TFileContainer>("Group", engine);
    // Ten files whose container is made after them, and so destroyed before them.
    std::vector<TCountingFile*> early;
    for (int i = 0; i < 10; ++i)
        early.push_back(counted("Early" + std::to_string(i), nullptr));
    constexpr int count = 3000;
    for (int i = 0; i < count; ++i)
        counted("File" + std::to_string(i), i % 2 ? engine : group);
    auto* late = Make<bw::TFileContainer>("Late", engine);
    for (TCountingFile* file : early)
        file->SetContainer(late);
    Form.reset();
    EXPECT_EQ(forgets, 10); // the early files forget their late container, nothing else
    EXPECT_LE(removals, 10);
    EXPECT_EQ(Program.Containers.Count(), 0);
}

TEST_F(InstallTest, ProcessSkipsByIncludeAndInstallTypeAndSwallowsOnlyTheSilentAbort) {
    auto* engine = Make<TTestInstall>("Install1");
    auto* group = Make<bw::TFileContainer>("Group", engine);
    auto* dialog = Make<TTestDialog>("Dialog", group);
    std::vector<std::string> installed;
    auto* file = Make<TTestFile>("File", group);
    file->Log = &installed;
    std::vector<std::string> events;
    group->OnBeforeProcess = [&](bw::TInstallContainer* c) {
        events.push_back("before " + c->Name());
    };
    group->OnAfterProcess = [&](bw::TInstallContainer* c) {
        events.push_back("after " + c->Name());
    };

    engine->SetCurrentInstallType(TInstallType::itCompact);
    EXPECT_EQ(file->CurrentInstallType(), TInstallType::itCompact);
    group->SetInstallTypes({TInstallType::itFull, TInstallType::itDefault});
    EXPECT_FALSE(group->IsSelected());
    group->Process();
    EXPECT_EQ(events, (std::vector<std::string>{"before Group"}));
    // -999 announces the install-type test, which then skips the object.
    EXPECT_EQ(dialog->Heard, (std::vector<std::string>{"-990", "-999"}));
    EXPECT_TRUE(installed.empty());
    EXPECT_FALSE(group->Processed());

    group->SetInstallTypes({TInstallType::itAlways});
    dialog->Heard.clear();
    group->Process();
    // A file container announces its own install (-992) and its end (-996) inside the walk.
    EXPECT_EQ(dialog->Heard, (std::vector<std::string>{"-990", "-999", "-992", "-996", "-989"}));
    EXPECT_EQ(installed, (std::vector<std::string>{"File"}));
    EXPECT_TRUE(group->Processed() && file->Processed());
    EXPECT_FALSE(dialog->Processed()); // dialogs are not installed

    // Excluded: after -990 nothing more.
    group->SetInclude(false);
    dialog->Heard.clear();
    group->Process();
    EXPECT_EQ(dialog->Heard, (std::vector<std::string>{"-990"}));
    EXPECT_FALSE(group->IsSelected());
    group->SetInclude(true);

    // A handler's silent abort skips the object only; the user's cancel passes out.
    group->OnBeforeProcess = [](bw::TInstallContainer*) { throw rtl::EAbort(); };
    EXPECT_NO_THROW(group->Process());
    group->OnBeforeProcess = [](bw::TInstallContainer*) { throw bw::EAIUserAbort(); };
    EXPECT_THROW(group->Process(), bw::EAIUserAbort);
}

TEST_F(InstallTest, SelectionFollowsTheCurrentInstallType) {
    auto* engine = Make<TTestInstall>("Install1");
    auto* object = Make<TTestFile>("File", engine);
    const struct {
        TInstallTypeSet Types;
        TInstallType Current;
        bool Selected;
    } cases[] = {
        {{TInstallType::itFull}, TInstallType::itFull, true},
        {{TInstallType::itFull}, TInstallType::itCompact, false},
        {{TInstallType::itFull}, TInstallType::itCustom, true},
        {{TInstallType::itFull}, TInstallType::itAlways, true},
        {{TInstallType::itAlways}, TInstallType::itDefault, true},
        {{TInstallType::itDefault, TInstallType::itCompact}, TInstallType::itCompact, true},
    };
    for (const auto& c : cases) {
        object->SetInstallTypes(c.Types);
        engine->SetCurrentInstallType(c.Current);
        EXPECT_EQ(object->IsSelected(), c.Selected)
            << c.Types.Bits() << " " << static_cast<int>(c.Current);
    }
}

TEST_F(InstallTest, MessagesGoOnlyToTheSendersOwnDialogs) {
    auto* engine = Make<TTestInstall>("Install1");
    auto* group = Make<bw::TFileContainer>("Group", engine);
    auto* engineDialog = Make<TTestDialog>("EngineDialog", engine);
    auto* groupDialog = Make<TTestDialog>("GroupDialog", group);
    group->ShowStatusMessage("Reading file information...");
    group->ClearStatusMessage();
    EXPECT_EQ(groupDialog->Heard,
              (std::vector<std::string>{"-974:Reading file information...", "-973"}));
    EXPECT_TRUE(engineDialog->Heard.empty());
}

TEST_F(InstallTest, ARestoredProjectKeepsItsStoredOrders) {
    const char* text = R"(
object Form1: TForm
  object Install1: TInstall
  end
  object Key: TTestRegistry
    Container = Install1
  end
  object Second: TTestFile
    Container = Install1
    Order = 5
  end
  object First: TTestFile
    Container = Install1
    Order = 2
  end
  object Group: TFileContainer
    Container = Install1
    GroupName = 'Help files'
    InstallTypes = [itFull, itCompact]
  end
end
)";
    RegisterTestInstallClasses();
    rtl::TReadOptions options;
    // Not restored through the engine's Loaded: that reads the process's command line.
    options.CallLoaded = false;
    rtl::ReadProject(rtl::ParseProject(text, "test.bwp"), *Form, options);
    auto* engine = dynamic_cast<bw::TInstall*>(Form->FindComponent("Install1"));
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(HelperNames(*engine), "Group=-1 First=2 Second=5 Key=-1");
    EXPECT_EQ(static_cast<bw::TFileContainer*>(Form->FindComponent("Group"))->GroupName(),
              "Help files");
}

TEST_F(InstallTest, DesignDefaultsThatTheProjectDoesNotConfirmAreTakenBack) {
    auto* engine = Make<TTestInstall>("Install1");
    auto* dropped = Make<TTestFile>("Dropped");
    auto* confirmed = Make<TTestFile>("Confirmed");
    Form->SetDesigning(true);
    auto* containerDestDir = Program.StandardSpecifiers.Find<bw::TpsContainerDestDir>();
    auto* containerArchive = Program.StandardSpecifiers.Find<bw::TpsContainerArchiveFile>();
    for (TTestFile* file : {dropped, confirmed}) {
        file->ApplyDesignDefaults();
        EXPECT_EQ(file->Container(), engine);
        EXPECT_EQ(file->DestDirType(), containerDestDir);
        EXPECT_EQ(file->ArchiveFileType(), containerArchive);
    }
    EXPECT_EQ(HelperNames(*engine), "Dropped=0 Confirmed=1");

    confirmed->SetContainer(engine);
    confirmed->SetArchiveFileType(containerArchive);
    dropped->Loaded();
    confirmed->Loaded();
    EXPECT_EQ(dropped->Container(), nullptr);
    EXPECT_EQ(dropped->DestDirType(), nullptr);
    EXPECT_EQ(dropped->ArchiveFileType(), nullptr);
    EXPECT_EQ(confirmed->Container(), engine);
    EXPECT_EQ(confirmed->DestDirType(), nullptr);
    EXPECT_EQ(confirmed->ArchiveFileType(), containerArchive);
    EXPECT_EQ(HelperNames(*engine), "Confirmed=0");
}

TEST_F(InstallTest, TheLocalArchiveIsRecordedUnderTheInstallRecord) {
    auto* engine = Make<TTestInstall>("Install1");
    auto* group = Make<bw::TFileContainer>("Group", engine);
    const std::string archive = bw::CreateTempBatchName(true);
    std::string found;
    // Without an install record nothing is written or found.
    group->StoreLocalFile(archive);
    EXPECT_FALSE(group->LookupLocalFile(found));

    Program.InstallRecordKey = "\\SOFTWARE\\BrackwenTests\\Record";
    EXPECT_FALSE(group->HasLocalArchive());
    group->StoreLocalFile(archive);
    EXPECT_EQ(bw::ReadRegString(bw::TRootKeys::hkLocalMachine, Program.InstallRecordKey + "\\Group",
                                "LocalFile", ""),
              archive);
    ASSERT_TRUE(group->LookupLocalFile(found));
    EXPECT_EQ(found, archive);
    EXPECT_TRUE(group->HasLocalArchive());
    group->Loaded();
    EXPECT_EQ(group->LocalArchivePath(), archive);

    // A record whose file has gone does not count.
    DeleteFileW(bw::Widen(archive).c_str());
    EXPECT_FALSE(group->LookupLocalFile(found));
    bw::DeleteRegKeyTree(bw::TRootKeys::hkLocalMachine, "\\SOFTWARE\\BrackwenTests");
}

// A list's entries go to the registry one by one, its count once the run's changes are complete;
// a list closed meanwhile keeps its count, so that no entry of the run is written over.
TEST_F(InstallTest, UninstallListsKeepTheirNumberingAndWriteTheirCountAtTheEnd) {
    const std::string key = "\\SOFTWARE\\BrackwenTests\\Log", list = key + "\\Files";
    bw::WriteRegString(bw::TRootKeys::hkLocalMachine, list, "Entries", "2");
    const auto entry = [&](int n) {
        return bw::ReadRegString(bw::TRootKeys::hkLocalMachine, list, "File" + std::to_string(n),
                                 "missing");
    };
    bw::AddUninstallLogEntry(key, "Files", "C:\\App\\a.txt", true);
    bw::AddUninstallLogEntry(key, "Files", "C:\\App\\b.txt", true);
    Program.UninstallLog.Forget(list);
    bw::AddUninstallLogEntry(key, "Files", "C:\\App\\c.txt", true);
    Program.UninstallLog.Flush();
    EXPECT_EQ(entry(3), "C:\\App\\a.txt");
    EXPECT_EQ(entry(4), "C:\\App\\b.txt");
    EXPECT_EQ(entry(5), "C:\\App\\c.txt");
    EXPECT_EQ(bw::ReadRegString(bw::TRootKeys::hkLocalMachine, list, "Entries", ""), "5");
    bw::DeleteRegKeyTree(bw::TRootKeys::hkLocalMachine, "\\SOFTWARE\\BrackwenTests");
}

TEST(ProgramLists, RefuseBlankEntries) {
    bw::TInstallProgram program;
    EXPECT_EQ(MessageOf<bw::IEContainerList>([&] { program.Containers.Add(nullptr); }),
              "Cannot add a blank entry to the TInstallContainerList object");
    EXPECT_EQ(MessageOf<bw::IECustomInstallFileList>([&] { program.InstallFiles.Add(nullptr); }),
              "Cannot add a blank entry to the TCustomInstallFileList object");
    EXPECT_EQ(MessageOf<bw::IEPathSpecifierList>([&] { program.Specifiers.Add(nullptr); }),
              "Tried to add a nil object to the path specifier list");
    EXPECT_THROW(bw::TInstallProgram(), rtl::Exception); // one at a time
}

class ToolkitDirectory : public ::testing::Test {
protected:
    void SetUp() override {
        Saved = bw::ReadRegString(bw::TRootKeys::hkCurrentUser, kLibrary, "Search Path", "\x01");
        Dir = bw::ExcludeTrailingBackslash(bw::ExtractFilePath(bw::CreateTempBatchName(false))) +
              "\\bw-toolkit";
        bw::ForceDirectories(Dir);
    }
    void TearDown() override {
        if (Saved == "\x01")
            bw::DeleteRegKeyTree(bw::TRootKeys::hkCurrentUser, kLibrary);
        else
            bw::WriteRegString(bw::TRootKeys::hkCurrentUser, kLibrary, "Search Path", Saved);
        DeleteFileW(bw::Widen(Dir + "\\B32V35.TXT").c_str());
        RemoveDirectoryW(bw::Widen(Dir).c_str());
    }
    static void Mark(const std::string& dir) {
        std::ofstream(bw::Widen(dir + "\\B32V35.TXT").c_str()) << "toolkit";
    }

    static constexpr const char* kLibrary = "\\Software\\Quillmore\\B32V35\\Library";
    std::string Saved, Dir;
};

TEST_F(ToolkitDirectory, IsFoundByItsMarkerOnTheSearchPath) {
    bw::TInstallProgram program;
    const std::string missing =
        "Cannot find the the Brackwen directory on the VCL library search path";
    for (const std::string& path : {""s, "   "s, "C:\\nowhere;" + Dir}) {
        bw::WriteRegString(bw::TRootKeys::hkCurrentUser, kLibrary, "Search Path", path);
        EXPECT_EQ(MessageOf<bw::IENoBrackwenPath>([] { bw::FindToolkitDirectory(true); }), missing)
            << path;
        EXPECT_EQ(bw::FindToolkitDirectory(false), "") << path;
    }
    Mark(Dir);
    EXPECT_EQ(bw::FindToolkitDirectory(true), Dir);
    bw::WriteRegString(bw::TRootKeys::hkCurrentUser, kLibrary, "Search Path",
                       "C:\\nowhere;" + Dir + "\\");
    EXPECT_EQ(bw::FindToolkitDirectory(true), Dir);
}

TEST_F(ToolkitDirectory, TheProgramsOwnDirectoryComesFirst) {
    bw::TInstallProgram program;
    Mark(Dir);
    bw::WriteRegString(bw::TRootKeys::hkCurrentUser, kLibrary, "Search Path", Dir);
    const std::string own =
        bw::ExcludeTrailingBackslash(bw::ExtractFilePath(bw::ThisModuleFileName()));
    Mark(own);
    EXPECT_EQ(bw::FindToolkitDirectory(true), own);
    DeleteFileW(bw::Widen(own + "\\B32V35.TXT").c_str());
}

} // namespace
} // namespace test

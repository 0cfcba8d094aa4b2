// The install record, the unfinished list, the RunOnce command, the clean-up batch and the
// installation run of the engine, against the real registry and files of the test's Wine prefix.
#include "tests/components/InstallFixture.h"

#include "archive/routines_FileStreams.h"
#include "common/routines_API.h"
#include "common/routines_FileSystem.h"
#include "common/routines_Registry.h"
#include "common/routines_Strings.h"
#include "components/cmp_TInstallFileGroup.h"

#include <algorithm>

namespace test {
namespace {

using bw::TRootKeys;

const char kRecords[] = "\\SOFTWARE\\Brackwen\\Install";
const char kRunOnce[] = "\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";

template <class E, class F> std::string MessageOf(F action) {
    try {
        action();
    } catch (const E& e) {
        return e.Message();
    }
    return "(no exception)";
}

std::string ReadFile(const std::string& path) {
    const auto stream = bw::TFileStream::Open(path, bw::TFileMode::fmOpenRead);
    std::string text(stream ? static_cast<std::size_t>(stream->Size()) : 0, '\0');
    if (stream)
        stream->Read(text.data(), static_cast<std::int64_t>(text.size()));
    return text;
}

bool KeyExists(const std::string& key) {
    bw::TRegistry registry;
    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    return registry.OpenKey(key, false);
}

// An object that records its completion after the restart.
class TResumable : public TTestFile {
public:
    using TTestFile::TTestFile;
    void ResumeAfterReboot() override { ++Resumed; }
    int Resumed = 0;
};

// A dialog that fails when told to clear the status text.
class TFailingDialog : public TTestDialog {
public:
    using TTestDialog::TTestDialog;
    void HandleInstallMessage(bw::TInstallContainer* sender, int code,
                              rtl::TPersistent* po) override {
        TTestDialog::HandleInstallMessage(sender, code, po);
        if (code == -973)
            throw rtl::Exception("the status text cannot be cleared");
    }
};

// A file group whose archive cannot be read.
class TUnreadableGroup : public bw::TInstallFileGroup {
public:
    using TInstallFileGroup::TInstallFileGroup;
    void ReadInfoFromArchive() override { throw rtl::Exception("the archive cannot be read"); }
};

class InstallRecordTest : public InstallTest {
protected:
    void SetUp() override {
        // Each test starts without records, as on a machine that never ran a setup program.
        bw::DeleteRegKeyTree(TRootKeys::hkLocalMachine, "\\SOFTWARE\\Brackwen");
        Engine = Make<TTestInstall>("Install1");
        Engine->SetRunAutomatic(false);
    }
    void TearDown() override {
        bw::DeleteRegKeyTree(TRootKeys::hkLocalMachine, "\\SOFTWARE\\Brackwen");
    }
    // Loads the engine with Args, as the program's start does.
    void Start(std::vector<std::string> args) {
        Engine->Args = std::move(args);
        Engine->Loaded();
    }
    TTestInstall* Engine = nullptr;
};

TEST_F(InstallRecordTest, ANewRecordTakesTheFirstFreeNumberAndAMovedProgramFindsItsOwn) {
    // Records of other programs: a different size never matches.
    for (const char* other : {"\\Install0", "\\INSTALL2"}) {
        const std::string key = std::string(kRecords) + other;
        bw::WriteRegString(TRootKeys::hkLocalMachine, key, "Path", "C:\\other\\setup.exe");
        bw::WriteRegInteger(TRootKeys::hkLocalMachine, key, "Size", 1);
        bw::TRegistry registry;
        registry.SetRootKey(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(registry.OpenKey(key, false));
        const double date = 1.0;
        registry.WriteBinary("CreationDate", &date, sizeof date);
    }
    EXPECT_EQ(Engine->FindInstallRecord(false), "");
    const std::string key = Engine->FindInstallRecord(true);
    EXPECT_EQ(key, std::string(kRecords) + "\\Install1");
    bw::WriteRegString(TRootKeys::hkLocalMachine, key, "Path", "C:\\Moved\\setup.exe");
    EXPECT_EQ(Engine->FindInstallRecord(false), key);
    EXPECT_EQ(bw::ReadRegString(TRootKeys::hkLocalMachine, key, "Path", ""),
              bw::ThisModuleFileName());

    // Removing the record keeps the others' records and the keys above them.
    bw::InstallProgram().InstallRecordKey = key;
    Engine->RemoveInstallRecord();
    EXPECT_FALSE(KeyExists(key));
    EXPECT_TRUE(KeyExists(std::string(kRecords) + "\\Install0"));
    EXPECT_EQ(bw::InstallProgram().InstallRecordKey, "");
}

TEST_F(InstallRecordTest, RemovingTheLastRecordDeletesItsDownloadsAndTheEmptyKeysAbove) {
    bw::WriteRegString(TRootKeys::hkLocalMachine, "\\SOFTWARE\\Brackwen\\Other", "Kept", "1");
    const std::string key = Engine->FindInstallRecord(true);
    bw::InstallProgram().InstallRecordKey = key;
    const std::string download = bw::CreateTempBatchName(true);
    Engine->StoreLocalFile(download);
    Engine->AddUnfinishedEntry("File1", 0);
    Engine->RemoveInstallRecord();
    EXPECT_FALSE(bw::FileExists(download));
    EXPECT_FALSE(KeyExists(kRecords));
    EXPECT_TRUE(KeyExists("\\SOFTWARE\\Brackwen")) << "it still holds another key";
    bw::DeleteRegKeyTree(TRootKeys::hkLocalMachine, "\\SOFTWARE\\Brackwen\\Other");
    bw::InstallProgram().InstallRecordKey = Engine->FindInstallRecord(true);
    Engine->RemoveInstallRecord();
    EXPECT_FALSE(KeyExists("\\SOFTWARE\\Brackwen"));
}

TEST_F(InstallRecordTest, TheUnfinishedListNeedsARecordAndReadsBackNameAndKind) {
    const std::string noRecord =
        "The TInstall could not either write or read unfinished business from the registry";
    rtl::TStringList list{"stale"};
    EXPECT_EQ(MessageOf<bw::IEInstall>([&] { Engine->ClearUnfinishedList(); }), noRecord);
    EXPECT_EQ(MessageOf<bw::IEInstall>([&] { Engine->AddUnfinishedEntry("File1", 0); }), noRecord);
    EXPECT_EQ(MessageOf<bw::IEInstall>([&] { Engine->ReadUnfinishedList(list); }), noRecord);
    EXPECT_EQ(list.Count(), 0);

    bw::InstallProgram().InstallRecordKey = Engine->FindInstallRecord(true);
    Engine->ReadUnfinishedList(list);
    EXPECT_EQ(list.Count(), 0) << "no Unfinished key yet";
    Engine->AddUnfinishedEntry("File1", 0);
    Engine->AddUnfinishedEntry("C:\\Temp\\bat1.bat", 1);
    EXPECT_EQ(Engine->UnfinishedCount(), 2);
    Engine->ReadUnfinishedList(list);
    std::vector<std::string> lines = list.ToVector();
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"C:\\Temp\\bat1.bat;1", "File1;0"}));
    Engine->ClearUnfinishedList();
    Engine->ReadUnfinishedList(list);
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(InstallRecordTest, TheRunOnceCommandQuotesProgramSourceAndSelfExtractor) {
    const std::string program = bw::ThisModuleFileName();
    const struct {
        std::vector<std::string> Args;
        std::string Command;
    } cases[] = {
        {{"-sD:\\My Setup"}, "\"" + program + "\" -r \"-sD:\\My Setup\""},
        {{"-sD:\\My Setup\\", "-c"}, "\"" + program + "\" -r \"-sD:\\My Setup\" -c"},
        {{"-sD:\\Dist", "-eSetup Me.exe", "-c"},
         "\"" + program + "\" -r \"-eSetup Me.exe\" \"-sD:\\Dist\" -c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Command);
        bw::DeleteRegKeyTree(TRootKeys::hkLocalMachine, kRunOnce);
        Start(c.Args);
        Engine->RegisterRunOnce();
        EXPECT_EQ(bw::ReadRegString(TRootKeys::hkLocalMachine, kRunOnce, "BrackwenUnfinished", ""),
                  c.Command);
    }
    // A value of that name is taken: the next free name.
    Engine->RegisterRunOnce();
    EXPECT_EQ(bw::ReadRegString(TRootKeys::hkLocalMachine, kRunOnce, "BrackwenUnfinished1", ""),
              cases[2].Command);
    bw::DeleteRegKeyTree(TRootKeys::hkLocalMachine, kRunOnce);
}

TEST_F(InstallRecordTest, TheLanguageSurvivesARestartInTheRecord) {
    auto language = static_cast<bw::TBrkwLanguage>(3); // English
    Engine->Translator.Language = [&] { return language; };
    Engine->Translator.SetLanguage = [&](bw::TBrkwLanguage l) { language = l; };
    bw::InstallProgram().InstallRecordKey = Engine->FindInstallRecord(true);
    Engine->RestoreLanguage();
    EXPECT_EQ(static_cast<int>(language), 3) << "without a value the language stays";
    language = static_cast<bw::TBrkwLanguage>(5); // German, chosen by the user
    Engine->WriteLanguage();

    // The next start of the program: a new engine finds the record and the language.
    delete Engine;
    bw::InstallProgram().InstallRecordKey.clear();
    language = static_cast<bw::TBrkwLanguage>(3);
    Engine = Make<TTestInstall>("Install1");
    Engine->Translator.Language = [&] { return language; };
    Engine->Translator.SetLanguage = [&](bw::TBrkwLanguage l) { language = l; };
    Start({"-sC:\\Source"});
    ASSERT_NE(bw::InstallProgram().InstallRecordKey, "");
    Engine->RestoreLanguage();
    EXPECT_EQ(static_cast<int>(language), 5);
}

TEST_F(InstallRecordTest, TheResumptionDeletesTemporaryFilesCompletesObjectsAndEnds) {
    auto* resumable = Make<TResumable>("Readme", Engine);
    auto* dialog = Make<TTestDialog>("Dialogs", Engine);
    bw::InstallProgram().InstallRecordKey = Engine->FindInstallRecord(true);
    const std::string batch = bw::CreateTempBatchName(true);
    Engine->AddUnfinishedEntry(batch, 1);
    Engine->AddUnfinishedEntry("README", 0);
    Engine->AddUnfinishedEntry("Unknown", 7);
    Start({"-sC:\\Source", "-r"});
    EXPECT_FALSE(bw::FileExists(batch));
    EXPECT_EQ(resumable->Resumed, 1);
    EXPECT_EQ(dialog->Heard, (std::vector<std::string>{"-995", "-979"}));
    EXPECT_FALSE(KeyExists(kRecords)) << "the record is removed";
    EXPECT_FALSE(Engine->InstallationRunning());
}

TEST_F(InstallRecordTest, AnInvalidUnfinishedEntryEndsTheResumptionAsAFailure) {
    auto* dialog = Make<TTestDialog>("Dialogs", Engine);
    const std::string key = Engine->FindInstallRecord(true);
    bw::WriteRegString(TRootKeys::hkLocalMachine, key + "\\Unfinished", "Readme", "zero");
    Start({"-sC:\\Source", "-r"});
    EXPECT_EQ(dialog->Heard, (std::vector<std::string>{"-994", "-978"}));
    EXPECT_TRUE(KeyExists(key)) << "an error keeps the record";
}

TEST_F(InstallRecordTest, TheCleanupBatchIsWrittenOnlyForTheLoadingProgramsCopy) {
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"-sC:\\Source"}, {"-d", "-sC:\\Source", "-c"}}) {
        Start(args);
        Engine->WriteCleanupBatch();
        EXPECT_FALSE(Engine->CleanupBatchPending()) << args.size();
    }
    // This program's folder is none that the loading program made: it stays, unasked.
    bool asked = false;
    Engine->OnBeforeCleanup = [&](bw::TCustomInstall*, bool&) { asked = true; };
    Start({"-sC:\\Source", "-c"});
    Engine->WriteCleanupBatch();
    EXPECT_FALSE(asked);
    EXPECT_FALSE(Engine->CleanupBatchPending());
}

// The batch of a program in the loading program's private folder ("BWS" and eight hexadecimal
// digits ".tmp" in the temporary folder): this test, run again from a copy in such a folder.
TEST_F(InstallRecordTest, TheCleanupBatchRemovesTheLoadersPrivateFolder) {
    const std::string program = bw::ThisModuleFileName();
    const std::string folder = bw::ExcludeTrailingBackslash(bw::ExtractFilePath(program));
    if (rtl::UpperCase(bw::ExtractFileName(folder)).rfind("BWS", 0) != 0) {
        wchar_t temp[MAX_PATH + 1];
        const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
        ASSERT_TRUE(n > 0 && n <= MAX_PATH);
        const std::string privateDir = bw::Narrow(std::wstring_view(temp, n)) + "BWS7E570001.tmp";
        const std::string copy = privateDir + "\\" + bw::ExtractFileName(program);
        CreateDirectoryW(bw::Widen(privateDir).c_str(), nullptr);
        ASSERT_TRUE(CopyFileW(bw::Widen(program).c_str(), bw::Widen(copy).c_str(), FALSE));
        std::wstring command = L"\"" + bw::Widen(copy) +
                               L"\" --gtest_brief=1 --gtest_filter=InstallRecordTest."
                               L"TheCleanupBatchRemovesTheLoadersPrivateFolder";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                   nullptr, &startup, &process));
        WaitForSingleObject(process.hProcess, 120000);
        DWORD code = 1;
        GetExitCodeProcess(process.hProcess, &code);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        DeleteFileW(bw::Widen(copy).c_str());
        RemoveDirectoryW(bw::Widen(privateDir).c_str());
        EXPECT_EQ(code, 0u) << "the copy in " << privateDir << " failed";
        return;
    }
    bool asked = false;
    Engine->OnBeforeCleanup = [&](bw::TCustomInstall*, bool& proceed) {
        asked = true;
        proceed = false;
    };
    Start({"-sC:\\Source", "-c"});
    Engine->WriteCleanupBatch();
    EXPECT_TRUE(asked);
    EXPECT_FALSE(Engine->CleanupBatchPending());
    Engine->OnBeforeCleanup = nullptr;
    Engine->WriteCleanupBatch();
    ASSERT_TRUE(Engine->CleanupBatchPending());
    const std::string batch = Engine->CleanupBatch();
    const std::string text = ReadFile(batch);
    const std::string self = bw::GetShortPath(batch);
    EXPECT_NE(text.find("ERASE " + bw::GetShortPath(bw::ThisModuleFileName()) + "\r\n"),
              std::string::npos)
        << text;
    // DELTREE exists only on the Windows 95 family.
    const std::string dir = bw::ExcludeTrailingBackslash(
        bw::GetShortPath(bw::ExtractFilePath(bw::ThisModuleFileName())));
    const bool win95 = bw::GetWindowsVersion() == bw::TWindowsVersion::wvWin95;
    EXPECT_NE(text.find((win95 ? "DELTREE /Y " : "RMDIR /S /Q ") + dir + "\r\n"), std::string::npos)
        << text;
    EXPECT_EQ(text.find(win95 ? "RMDIR" : "DELTREE"), std::string::npos) << text;
    EXPECT_NE(text.find("ERASE " + bw::ChangeFileExt(self, ".PIF") + "\r\nERASE " + self + "\r\n"),
              std::string::npos)
        << text;
    DeleteFileW(bw::Widen(batch).c_str());
}

// The closing step of reading the archive information fails: on its own its failure is raised;
// while the reading's own failure is on its way, that one arrives and the program goes on.
TEST_F(InstallRecordTest, AFailingClosingStepNeverEndsTheProgramDuringAnotherFailure) {
    auto* dialog = Make<TFailingDialog>("Dialogs", Engine);
    auto* group = Make<TUnreadableGroup>("Group1", Engine);
    Start({"-sC:\\Source"});
    EXPECT_EQ(MessageOf<rtl::Exception>([&] { Engine->ReadInfoFromArchive(); }),
              "the archive cannot be read");
    EXPECT_NE(std::find(dialog->Heard.begin(), dialog->Heard.end(), "-973"), dialog->Heard.end());
    delete group;
    EXPECT_EQ(MessageOf<rtl::Exception>([&] { Engine->ReadInfoFromArchive(); }),
              "the status text cannot be cleared");
}

// The run, from the record to the completion, as the dialog managers hear it.
TEST_F(InstallRecordTest, ARunBroadcastsInOrderInstallsItsObjectsAndRemovesItsRecord) {
    std::vector<std::string> log;
    auto* file = Make<TTestFile>("File1", Engine);
    file->Log = &log;
    auto* dialog = Make<TTestDialog>("Dialogs", Engine);
    std::string recordDuringRun;
    Engine->OnAfterInitialized = [&](rtl::TComponent*) {
        recordDuringRun = bw::InstallProgram().InstallRecordKey;
    };
    Start({"-sC:\\Source"});
    Engine->Process();
    EXPECT_EQ(recordDuringRun, std::string(kRecords) + "\\Install0");
    EXPECT_EQ(log.size(), 1u);
    EXPECT_EQ(dialog->Heard,
              (std::vector<std::string>{"-984", "-974:Reading file information...", "-973", "-983",
                                        "-986", "-976", "-975", "-982", "-981", "-977", "-980",
                                        "-990", "-999", "-992", "-996", "-989", "-995", "-979"}));
    EXPECT_FALSE(KeyExists(kRecords));
    EXPECT_FALSE(Engine->InstallationRunning());
    // The information is read once a program run.
    dialog->Heard.clear();
    Engine->ReadInfoFromArchive();
    EXPECT_TRUE(dialog->Heard.empty());
}

TEST_F(InstallRecordTest, ARunEndsInTheHandlerACancelRemovesTheRecordAnErrorKeepsIt) {
    auto* dialog = Make<TTestDialog>("Dialogs", Engine);
    const struct {
        bool Cancel;
        bool RecordKept;
    } cases[] = {{true, false}, {false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Cancel ? "cancel" : "error");
        dialog->Heard.clear();
        Engine->OnAfterInitialized = [&](rtl::TComponent*) {
            if (c.Cancel)
                throw bw::EAIUserAbort();
            throw bw::IEInstall("disk on fire");
        };
        Start({"-sC:\\Source"});
        try {
            Engine->Process();
            ADD_FAILURE() << "the run went through";
        } catch (const std::exception& e) {
            Engine->HandleException(Engine, e);
        }
        EXPECT_FALSE(Engine->InstallationRunning());
        EXPECT_EQ(std::vector<std::string>(dialog->Heard.end() - 2, dialog->Heard.end()),
                  (std::vector<std::string>{"-994", "-978"}));
        EXPECT_EQ(KeyExists(std::string(kRecords) + "\\Install0"), c.RecordKept);
    }
}

TEST_F(InstallRecordTest, TheLoadingProgramMustPassItsDirectory) {
    Start({});
    EXPECT_EQ(MessageOf<bw::IEInstall>([&] { Engine->Process(); }),
              "The path of the loading program was not passed correctly. If you are running your "
              "install project in the IDE, then you need to add two command line parameters. In "
              "Run | Parameters | \"Run Parameters\", type in: -d \"-sBUILDPATH\" where BUILDPATH "
              "is the path into which you built the distributables. Example: -d \"-sC:\\My "
              "Build\".");
    EXPECT_FALSE(KeyExists(std::string(kRecords) + "\\Install0")) << "no record before the check";
}

} // namespace
} // namespace test

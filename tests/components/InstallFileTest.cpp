// File containers, install files and groups under Wine: real archives, files, share modes,
// registry values and servers.
#include "common/routines_API.h"
#include "common/routines_FileSystem.h"
#include "common/routines_Registry.h"
#include "common/routines_Strings.h"
#include "components/cmp_TInstallFile.h"
#include "components/cmp_TInstallFileGroup.h"
#include "net/cmp_TNetInstallLocation.h"
#include "tests/components/InstallFixture.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

namespace {

using namespace bw;
using test::InstallTest;

const char* const kTestKey = "\\Software\\BrackwenFilesTest";

// The program's objects, the shared archive engine and a fresh work directory per test.
class FilesTest : public InstallTest {
protected:
    static void SetUpTestSuite() { test::RegisterTestInstallClasses(); }

    void SetUp() override {
        CreateSharedBrkwCompress();
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Archives keep source paths of up to 100 characters: a short root on the prefix's drive.
        Work = "C:\\bwfiles\\" + name.substr(0, 24);
        std::filesystem::remove_all(std::filesystem::path(Widen(Work)));
        ForceDirectories(Work + "\\src");
        DeleteRegKeyTree(TRootKeys::hkCurrentUser, kTestKey);
        ForgetSharedDlls();
    }
    void TearDown() override {
        Form.reset(); // its net locations need the net objects
        FreeSharedBrkwCompress();
    }
    // Counts of earlier runs' files would add to this run's.
    static void ForgetSharedDlls() {
        HKEY key;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                          L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs", 0,
                          KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
            return;
        std::vector<std::wstring> names;
        wchar_t name[1024];
        for (DWORD i = 0, n = 1024;
             RegEnumValueW(key, i, name, &n, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
             ++i, n = 1024)
            names.push_back(name);
        for (const std::wstring& v : names)
            if (rtl::UpperCase(Narrow(v)).find("BWFILES") != std::string::npos)
                RegDeleteValueW(key, v.c_str());
        RegCloseKey(key);
    }

    // A source file of Size bytes of noise.
    std::string Source(const std::string& name, std::size_t size) {
        std::string data(size, '\0');
        std::mt19937 random(static_cast<unsigned>(size));
        for (char& c : data)
            c = static_cast<char>(random() % 7 == 0 ? random() : 'a' + random() % 3);
        return Source(name, data);
    }
    std::string Source(const std::string& name, const std::string& data) {
        const std::string path = Work + "\\src\\" + name;
        std::ofstream(std::filesystem::path(Widen(path)), std::ios::binary) << data;
        return path;
    }
    static std::string Contents(const std::string& path) {
        std::ifstream in(std::filesystem::path(Widen(path)), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // A fixture program built beside this test.
    static std::string Fixture(const std::string& name) {
        return ExtractFilePath(ThisModuleFileName()) + name;
    }

    // A group with its archive and destination in the work directory.
    TInstallFileGroup* Group(const std::string& name, TInstallContainer* container = nullptr) {
        auto* group = Make<TInstallFileGroup>(name, container);
        group->SetArchiveFileType(nullptr);
        group->SetArchiveFile(Work + "\\build\\" + name + ".1");
        group->SetDestDirType(nullptr);
        group->SetDestDir(Work + "\\dest");
        return group;
    }
    TCustomInstallFile* File(TInstallContainer* group, const std::string& source,
                             const std::string& name) {
        TCustomInstallFile* file = TCustomInstallFile::CreateInContainer(Form.get(), group, source);
        file->SetName(name);
        return file;
    }
    // Compresses Group into its archive and installs it again.
    void BuildAndInstall(TInstallFileGroup* group) {
        group->Compress(TCompressOptions{TCompressOption::coForceNetFilesLocal});
        group->Process();
    }

    TNetProgram NetProgram;
    std::string Work;
};

TEST_F(FilesTest, ContainerCompressesAndInstallsItsFilesByteForByte) {
    TInstallFileGroup* group = Group("Program");
    TInstallFileGroup* samples = Group("Samples", group);
    const std::string big = Source("big.bin", 300000), empty = Source("empty.txt", "");
    const std::string sample = Source("Caf\xc3\xa9.txt", "a sample\r\n");
    const std::string left = Source("left.txt", "left out");
    File(group, big, "Big");
    File(group, empty, "Empty");
    File(samples, sample, "Sample");
    TCustomInstallFile* excluded = File(group, left, "Left");
    excluded->SetInclude(false);
    std::vector<int> totals;
    group->Compress(TCompressOptions{TCompressOption::coForceNetFilesLocal});
    group->OnStatus = [&](TCustomInstallFile*, int, int total) { totals.push_back(total); };
    group->Process();

    EXPECT_EQ(Contents(big), Contents(Work + "\\dest\\big.bin"));
    EXPECT_TRUE(FileExists(Work + "\\dest\\empty.txt"));
    EXPECT_EQ("a sample\r\n", Contents(Work + "\\dest\\Caf\xc3\xa9.txt"));
    EXPECT_FALSE(FileExists(Work + "\\dest\\left.txt"));
    ASSERT_FALSE(totals.empty());
    EXPECT_TRUE(std::is_sorted(totals.begin(), totals.end()));
    EXPECT_EQ(100, totals.back());
    EXPECT_EQ(TInstallFileState::ifsNone, group->State());
    // No temporary file of the extraction stays behind.
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Widen(Work + "\\dest")))
        entries += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(3, entries);

    // With coIncludeExcluded the excluded file travels too, and is excluded again afterwards.
    group->Compress(TCompressOptions{TCompressOption::coForceNetFilesLocal,
                                     TCompressOption::coIncludeExcluded});
    EXPECT_FALSE(excluded->Include());
    EXPECT_EQ(300000 + 10 + 8, group->TotalSize());
    TBrkwCompress reader(nullptr);
    reader.SetCompressedFile(group->GetArchivePath());
    EXPECT_EQ(3, reader.FileCount());
}

TEST_F(FilesTest, FailedExtractionKeepsTheExistingFile) {
    TInstallFileGroup* group = Group("Program");
    TCustomInstallFile* file = File(group, Source("data.bin", 50000), "Data");
    group->Compress(TCompressOptions{TCompressOption::coForceNetFilesLocal});
    ForceDirectories(Work + "\\dest");
    Source("..\\dest\\data.bin", "the user's file");
    // The archive loses its tail: the inflation fails part-way.
    const std::string archive = group->GetArchivePath();
    std::string bytes = Contents(archive);
    std::ofstream(std::filesystem::path(Widen(archive)), std::ios::binary)
        << bytes.substr(0, bytes.size() - 20000);
    file->ReadInfoFromSource();
    EXPECT_ANY_THROW(file->Process());
    EXPECT_EQ("the user's file", Contents(Work + "\\dest\\data.bin"));
}

TEST_F(FilesTest, OverwriteRulesAgainstExistingFilesWithVersionsAndDates) {
    struct Case {
        const char* source;   // the new file
        const char* existing; // the file at the destination
        TOverwriteType rule;
        bool replaced;
    } cases[] = {
        {"ver_2.dll", "ver_1.dll", TOverwriteType::owVersion, true},
        {"ver_1.dll", "ver_2.dll", TOverwriteType::owVersion, false},
        {"ver_2.dll", "ver_1.dll", TOverwriteType::owNever, false},
        {"ver_1.dll", "ver_2.dll", TOverwriteType::owAlways, true},
        {"ver_1.dll", "ver_2.dll", TOverwriteType::owVersionDate, false},
        {"ver_2.dll", "ver_1.dll", TOverwriteType::owVersionDate, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " over " + c.existing + " rule " +
                     std::to_string(static_cast<int>(c.rule)));
        SetUp();
        TInstallFileGroup* group = Group("Program");
        CopyFileW(Widen(Fixture(c.source)).c_str(), Widen(Work + "\\src\\lib.dll").c_str(), FALSE);
        TCustomInstallFile* file = File(group, Work + "\\src\\lib.dll", "Lib");
        file->SetOverwriteMode(c.rule);
        file->SetUpdateDLLCounter(true);
        group->Compress(TCompressOptions{TCompressOption::coForceNetFilesLocal});
        ForceDirectories(Work + "\\dest");
        const std::string dest = Work + "\\dest\\lib.dll";
        CopyFileW(Widen(Fixture(c.existing)).c_str(), Widen(dest).c_str(), FALSE);
        std::vector<int> totals;
        group->OnStatus = [&](TCustomInstallFile*, int, int total) { totals.push_back(total); };
        group->Process();
        EXPECT_EQ(Contents(Fixture(c.replaced ? c.source : c.existing)), Contents(dest));
        // A kept file still counts in the progress and in the shared-DLL count.
        ASSERT_FALSE(totals.empty());
        EXPECT_EQ(100, totals.back());
        EXPECT_EQ(1,
                  ReadRegInteger(TRootKeys::hkLocalMachine,
                                 "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs", dest,
                                 0) +
                      ReadRegInteger(TRootKeys::hkLocalMachine,
                                     "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs",
                                     GetShortPath(dest), 0));
        delete group;
    }
}

TEST_F(FilesTest, SettingsFollowNameDestinationAndKind) {
    TInstallFileGroup* group = Group("Program");
    const TStandardPathSpecList& standard = Program.StandardSpecifiers;

    TCustomInstallFile* ocx = File(group, Source("grid.ocx", "x"), "Grid");
    EXPECT_TRUE(ocx->ActiveX());
    EXPECT_EQ(TInstallFileType::iftSystemWideDLL, ocx->FileType());
    EXPECT_TRUE(ocx->UpdateDLLCounter());
    EXPECT_EQ(TOverwriteType::owVersionDate, ocx->OverwriteMode());
    EXPECT_EQ(standard.Find<TpsSystem>(), ocx->DestDirType());
    EXPECT_EQ("", ocx->DestDir());

    TCustomInstallFile* help = File(group, Source("guide.hlp", "x"), "Guide");
    EXPECT_TRUE(help->RegisterAsHelp());
    EXPECT_EQ("guide.hlp", help->DestName());
    help->SetFileName("guide.cnt");
    EXPECT_TRUE(help->RegisterAsHelp());
    help->SetFileName("guide.txt");
    EXPECT_FALSE(help->RegisterAsHelp());
    EXPECT_EQ("guide.txt", help->DestName());

    TCustomInstallFile* dll = File(group, Source("tools.dll", "x"), "Tools");
    dll->SetDestDirType(standard.Find<TpsWindow>());
    EXPECT_EQ(TOverwriteType::owVersionDate, dll->OverwriteMode());
    TCustomInstallFile* text = File(group, Source("read.txt", "x"), "Read");
    text->SetDestDirType(standard.Find<TpsWindow>());
    EXPECT_EQ(TOverwriteType::owAlways, text->OverwriteMode());
    EXPECT_EQ(TInstallFileType::iftNormal, text->FileType());

    dll->SetFileType(TInstallFileType::iftVendorSharedDLL);
    EXPECT_EQ(standard.Find<TpsCommonFiles>(), dll->DestDirType());
    EXPECT_EQ("\\System", dll->DestDir());
    dll->SetDestDir("\\Elsewhere");
    EXPECT_EQ("\\System", dll->DestDir());

    // The self-registration mark of the version resource makes an ActiveX file.
    CopyFileW(Widen(Fixture("comserver.dll")).c_str(), Widen(Work + "\\src\\server.dll").c_str(),
              FALSE);
    EXPECT_TRUE(File(group, Work + "\\src\\server.dll", "Server")->ActiveX());
    CopyFileW(Widen(Fixture("ver_1.dll")).c_str(), Widen(Work + "\\src\\plain.dll").c_str(), FALSE);
    EXPECT_FALSE(File(group, Work + "\\src\\plain.dll", "Plain")->ActiveX());

    // One source file once per container; a change of letter case is no new name.
    try {
        File(group, Work + "\\src\\READ.TXT", "Again");
        ADD_FAILURE() << "a duplicate was taken";
    } catch (const IEfcDuplicateFile& e) {
        EXPECT_EQ("There is already a file with the name :" + Work + "\\src\\READ.TXT",
                  e.Message());
    }
    EXPECT_NO_THROW(text->SetFileName("READ.txt"));
    EXPECT_THROW(text->SetContainer(Make<test::TTestRegistry>("Key")), IECustomInstallFile);
}

TEST_F(FilesTest, UniqueIDsRunOutAtTwoThousand) {
    std::vector<std::unique_ptr<TInstallFile>> files;
    for (int i = 0; i < 2001; ++i)
        files.push_back(std::make_unique<TInstallFile>(nullptr));
    EXPECT_EQ(1999, files[1999]->UniqueID());
    EXPECT_EQ(0, files[2000]->UniqueID());
    // The 2001st took nothing: when it goes, 0 stays with the first file.
    files.pop_back();
    files.push_back(std::make_unique<TInstallFile>(nullptr));
    EXPECT_EQ(0, files.back()->UniqueID());
    files[5].reset();
    EXPECT_EQ(5, TInstallFile(nullptr).UniqueID());
}

TEST_F(FilesTest, FileInUseLandsUnderItsAlternateNameAndMovesAtTheRestart) {
    Program.InstallRecordKey = "\\SOFTWARE\\Brackwen\\Install\\FilesTest";
    DeleteRegKeyTree(TRootKeys::hkLocalMachine, Program.InstallRecordKey);
    auto* engine = Make<test::TTestInstall>("Install");
    TInstallFileGroup* group = Group("Program", engine);
    TCustomInstallFile* file = File(group, Source("Readme.txt", "the new text"), "Readme");
    group->Compress(TCompressOptions{TCompressOption::coForceNetFilesLocal});
    ForceDirectories(Work + "\\dest");
    const std::string dest = Work + "\\dest\\Readme.txt";
    Source("..\\dest\\Readme.txt", "the old text");
    Source("..\\dest\\Readme.1", "someone else's");
    // Held open without delete sharing, as a running program holds its files.
    const HANDLE held = CreateFileW(Widen(dest).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    group->Process();
    CloseHandle(held);

    EXPECT_TRUE(file->InUse());
    EXPECT_EQ("Readme.2", file->ReplacementName());
    EXPECT_EQ(dest, file->DestinationPath());
    EXPECT_EQ("the new text", Contents(Work + "\\dest\\Readme.2"));
    EXPECT_EQ("the old text", Contents(dest));
    EXPECT_TRUE(engine->Reboot());
    EXPECT_EQ("0", ReadRegString(TRootKeys::hkLocalMachine,
                                 Program.InstallRecordKey + "\\Unfinished", "Readme", ""));
    // The delayed move is recorded for the next start of Windows.
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                                           L"System\\CurrentControlSet\\Control\\Session Manager",
                                           0, KEY_READ, &key));
    wchar_t pending[8192] = {};
    DWORD size = sizeof pending - 2 * sizeof(wchar_t);
    RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, nullptr,
                     reinterpret_cast<BYTE*>(pending), &size);
    RegCloseKey(key);
    std::wstring all(pending, size / sizeof(wchar_t));
    EXPECT_NE(std::wstring::npos, all.find(L"Readme.2")) << Narrow(all);
    DeleteRegKeyTree(TRootKeys::hkLocalMachine, Program.InstallRecordKey);
}

TEST_F(FilesTest, SharedDllCountsAndHelpRegistration) {
    const std::string counts = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
    TInstallFileGroup* group = Group("Program");
    TCustomInstallFile* fresh = File(group, Source("fresh.dll", "1"), "Fresh");
    TCustomInstallFile* known = File(group, Source("known.dll", "2"), "Known");
    TCustomInstallFile* help = File(group, Source("Guide.hlp", "3"), "Guide");
    fresh->SetUpdateDLLCounter(true);
    known->SetUpdateDLLCounter(true);
    ForceDirectories(Work + "\\dest");
    Source("..\\dest\\known.dll", "old");
    const std::string shortKnown = GetShortPath(Work + "\\dest\\known.dll");
    WriteRegInteger(TRootKeys::hkLocalMachine, counts, shortKnown, 4);
    BuildAndInstall(group);
    EXPECT_EQ(1, ReadRegInteger(TRootKeys::hkLocalMachine, counts, Work + "\\dest\\fresh.dll", 0));
    EXPECT_EQ(5, ReadRegInteger(TRootKeys::hkLocalMachine, counts, shortKnown, 0));
    EXPECT_EQ(Work + "\\dest",
              ReadRegString(TRootKeys::hkLocalMachine, "\\SOFTWARE\\Microsoft\\Windows\\Help",
                            "GUIDE.HLP", ""));
    (void)help;
}

TEST_F(FilesTest, ActiveXServersRegisterThemselves) {
    TInstallFileGroup* group = Group("Program");
    CopyFileW(Widen(Fixture("comserver.dll")).c_str(), Widen(Work + "\\src\\server.dll").c_str(),
              FALSE);
    CopyFileW(Widen(Fixture("exeserver.exe")).c_str(), Widen(Work + "\\src\\server.exe").c_str(),
              FALSE);
    TCustomInstallFile* dll = File(group, Work + "\\src\\server.dll", "DllServer");
    TCustomInstallFile* exe = File(group, Work + "\\src\\server.exe", "ExeServer");
    exe->SetActiveX(true);
    for (TCustomInstallFile* f : {dll, exe}) {
        // Into the group's directory, not the system's.
        f->SetFileType(TInstallFileType::iftNormal);
        f->SetDestDirType(Program.StandardSpecifiers.Find<TpsContainerDestDir>());
    }
    ASSERT_TRUE(dll->ActiveX());
    BuildAndInstall(group);
    EXPECT_EQ("1", ReadRegString(TRootKeys::hkCurrentUser, kTestKey, "DllRegistered", ""));
    // The EXE server is started and not waited for: wait for its mark here.
    for (int i = 0;
         i < 200 && ReadRegString(TRootKeys::hkCurrentUser, kTestKey, "ExeRegistered", "") != "1";
         ++i)
        Sleep(50);
    EXPECT_EQ("1", ReadRegString(TRootKeys::hkCurrentUser, kTestKey, "ExeRegistered", ""));
}

TEST_F(FilesTest, FailingServerIsDeferredDuringARunAndAnErrorOutside) {
    auto* engine = Make<test::TTestInstall>("Install");
    TInstallFileGroup* group = Group("Program", engine);
    CopyFileW(Widen(Fixture("comserver_fail.dll")).c_str(), Widen(Work + "\\src\\bad.dll").c_str(),
              FALSE);
    TCustomInstallFile* bad = File(group, Work + "\\src\\bad.dll", "Bad");
    bad->SetActiveX(true);
    bad->SetFileType(TInstallFileType::iftNormal);
    bad->SetDestDirType(Program.StandardSpecifiers.Find<TpsContainerDestDir>());
    group->Compress(TCompressOptions{TCompressOption::coForceNetFilesLocal});
    engine->SetInstallationRunning(true);
    group->Process();
    ASSERT_EQ(1, Program.DeferredRegistrations.Count());
    EXPECT_EQ(bad, Program.DeferredRegistrations.Items(0));
    engine->SetInstallationRunning(false);
    try {
        group->Process();
        ADD_FAILURE() << "a failed registration outside a run passed";
    } catch (const IECustomInstallFile& e) {
        EXPECT_NE(std::string::npos, e.Message().find("DllRegisterServer function returned a "
                                                      "value of -2147467259"))
            << e.Message();
    }
}

TEST_F(FilesTest, InformationEventsCheckTheirParameters) {
    TInstallFileGroup* group = Group("Program");
    TInstallFileGroup* idle = Group("Idle", group);
    TCustomInstallFile* file = File(group, Source("a.txt", "a"), "A");
    // An idle container neither acts nor passes the event on.
    EXPECT_NO_THROW(idle->DoInformationEventControl(file, ieFileReplacing, nullptr));
    std::string failure;
    group->OnBeforeInstallObjects = [&](TInstallContainer*) {
        TFileStatusParameter status;
        TDiskParameter disk;
        TParameterList one, wrongSecond, diskFirst;
        one.Items = {file};
        wrongSecond.Items = {file, &disk};
        diskFirst.Items = {&disk, &disk};
        struct Case {
            int code;
            rtl::TPersistent* po;
            const char* message;
        } cases[] = {
            {ieFileReplacing, nullptr, "Program got a nil PO parameter"},
            {ieFileReplacing, &status, "DoInformationEventControl parameter is not TInstallFile"},
            {ieStatusInstall, file, "DoInformationEventControl--PO is not a TList object"},
            {ieStatusCopy, &one,
             "DoInformationEventControl--Not engouh parameters for status "
             "event"},
            {ieStatusCompress, &wrongSecond, "DoInformationEventControl says bad second parameter"},
            {ieNewDisk, &diskFirst, "DoInformationEventControl says bad 1 parameter"},
            {ieDownloadStatus, file,
             "The PO object passed to Program is not a "
             "TDownloadStatusParameter object"},
            {ieFileSkipped, &status, "DoInformationEventControl says bad first parameter"},
        };
        for (const Case& c : cases) {
            try {
                group->DoInformationEventControl(file, c.code, c.po);
                failure += "no error for " + std::to_string(c.code) + "; ";
            } catch (const IEFileContainer& e) {
                if (e.Message() != c.message)
                    failure += e.Message() + "; ";
            }
        }
    };
    BuildAndInstall(group);
    EXPECT_EQ("", failure);
}

TEST_F(FilesTest, GroupsAreNamedAndDropFilesWithoutSource) {
    EXPECT_EQ("Unnamed File Group", Make<TInstallFileGroup>("Loose")->GroupName());
    TInstallFileGroup* group = Group("Program");
    File(group, Source("one.txt", "1"), "One");
    File(group, Source("two.txt", "2"), "Two");
    File(group, Source("three.txt", "3"), "Three");
    DeleteFileW(Widen(Work + "\\src\\two.txt").c_str());
    group->RemoveMissingFiles();
    EXPECT_EQ("One=0 Three=1", HelperNames(*group));
    EXPECT_EQ("Unnamed File Group", group->GroupName());
}

TEST_F(FilesTest, NetDirectoryAndMissingNetLocation) {
    auto* location = Make<TNetLocation>("Site");
    location->LoginInformation()->SetHostname("example.test");
    TInstallFileGroup* group = Group("Program");
    EXPECT_THROW(group->GetNetDirectory(), IEFileRel_NoNetLocation);
    group->SetNetLocation(location);
    EXPECT_EQ("example.test\\HTTP Root directory", group->GetNetDirectory());
    location->LoginInformation()->SetDirectory("pub/files");
    EXPECT_EQ("example.test\\pub-files", group->GetNetDirectory());
    // A file whose container is no file container has no location, even when one is set.
    NetProgram.InstallLocation = location;
    auto* file = new TInstallFile(Form.get());
    EXPECT_EQ(location, FindNetLocation(file));
    NetProgram.InstallLocation = nullptr;
    // Without coForceNetFilesLocal a net container without location cannot be built.
    group->SetNetLocation(nullptr);
    File(group, Source("n.txt", "n"), "N")->SetNet(true);
    try {
        group->Compress({});
        ADD_FAILURE() << "built without a net location";
    } catch (const IEFileRel_NoNetLocation& e) {
        EXPECT_EQ("Could not find a net install location for Program", e.Message());
    }
}

// Net files against the HTTP server of the test run (files_http.py), which serves the mirror that
// the build writes under BW_FILES_HTTP_DIR.
class NetFilesTest : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        const char* dir = std::getenv("BW_FILES_HTTP_DIR");
        ASSERT_NE(nullptr, dir) << "run by CTest, which starts the server";
        HttpWork = "Z:" + std::string(dir);
        std::replace(HttpWork.begin(), HttpWork.end(), '/', '\\');
        Program.InstallRecordKey = "\\SOFTWARE\\Brackwen\\Install\\FilesNetTest";
        DeleteRegKeyTree(TRootKeys::hkLocalMachine, Program.InstallRecordKey);
        auto* location = Make<TNetLocation>("Site");
        location->LoginInformation()->SetHostname("127.0.0.1");
        // The server's port, which it wrote beside its files.
        const std::string port = Contents(HttpWork + "\\http.port");
        ASSERT_FALSE(port.empty()) << "the HTTP server wrote no port";
        location->LoginInformation()->SetPort(static_cast<std::uint16_t>(std::stoi(port)));
        Web = Group("Web");
        Web->SetArchiveFile(HttpWork + "\\build\\Web.1");
        Web->SetNetLocation(location);
        Payload = Source("payload.bin", 100000);
        File(Web, Payload, "Payload")->SetNet(true);
        // The build of a distribution of this kind; the mirror is what the server serves.
        Web->Compress(TCompressOptions{TCompressOption::coGatherArchives,
                                       TCompressOption::coReserved,
                                       TCompressOption::coIncludeExcluded});
        ASSERT_TRUE(FileExists(HttpWork + "\\build\\127.0.0.1\\HTTP Root directory\\Web.1"));
        // The target machine has not fetched anything yet.
        Web->SetLocalArchivePath("");
    }
    void TearDown() override {
        DeleteRegKeyTree(TRootKeys::hkLocalMachine, Program.InstallRecordKey);
        FilesTest::TearDown();
    }

    std::string HttpWork;
    TInstallFileGroup* Web = nullptr;
    std::string Payload;
};

// The names of the files "bat*.tmp" in the temporary folder.
std::vector<std::string> TemporaryPlaceholders() {
    wchar_t temp[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(std::wstring(temp, n))) {
        const std::string name = rtl::UpperCase(Narrow(entry.path().filename().wstring()));
        if (name.rfind("BAT", 0) == 0 && name.size() > 4 && name.substr(name.size() - 4) == ".TMP")
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(NetFilesTest, NetFileIsFetchedAndItsArchiveRecorded) {
    const std::vector<std::string> placeholders = TemporaryPlaceholders();
    std::vector<int> percents;
    Web->OnDataReceived = [&](rtl::TComponent*, const std::string&, int, int total, int size,
                              const std::uint8_t*) { percents.push_back(total * 100 / size); };
    Web->Process();
    EXPECT_EQ(Contents(Payload), Contents(Work + "\\dest\\payload.bin"));
    const std::string local = ReadRegString(TRootKeys::hkLocalMachine,
                                            Program.InstallRecordKey + "\\Web", "LocalFile", "");
    EXPECT_EQ(Web->LocalArchivePath(), local);
    EXPECT_EQ(".1", local.substr(local.size() - 2));
    EXPECT_EQ(Contents(HttpWork + "\\build\\127.0.0.1\\HTTP Root directory\\Web.1"),
              Contents(local));
    ASSERT_FALSE(percents.empty());
    EXPECT_EQ(100, percents.back());
    DeleteFileW(Widen(local).c_str());
    // Only the archive was left in the temporary folder, and it is the record's.
    EXPECT_EQ(placeholders, TemporaryPlaceholders());
}

TEST_F(NetFilesTest, CancelledDownloadLeavesNoArchiveAndRaisesTheUsersCancel) {
    std::string partial;
    Web->OnDataReceived = [&](rtl::TComponent*, const std::string&, int, int, int,
                              const std::uint8_t*) {
        partial = Web->LocalArchivePath();
        NetProgram.NetAbort = true; // the Cancel button of the copy page
    };
    EXPECT_THROW(Web->Process(), EAIUserAbort);
    NetProgram.NetAbort = false;
    ASSERT_FALSE(partial.empty());
    EXPECT_FALSE(FileExists(partial));
    EXPECT_EQ("", Web->LocalArchivePath());
    EXPECT_FALSE(FileExists(Work + "\\dest\\payload.bin"));
    EXPECT_EQ(TInstallFileState::ifsNone, Web->State());
}

} // namespace

// Shortcuts under Wine: ".lnk" files written by the shell's own link object and read back
// through IShellLink, ".URL" files, and Program Manager items sent to the stand-in Program Manager.
#include "common/routines_FileSystem.h"
#include "common/routines_Strings.h"
#include "components/cmp_TInstallFileGroup.h"
#include "paths/cmp_TPathSpecifier.h"
#include "paths/routines_ExpandPaths.h"
#include "rtl/ProjectReader.h"
#include "system/cmp_TInstallShellLink.h"
#include "system/cmp_TUninstallEXE.h"
#include "tests/system/SystemFixture.h"

#include <filesystem>
#include <fstream>

#include <shlobj.h>

namespace {

using namespace bw;
using test::kProduct;
using test::kUninstallKey;

template <class E, class F> std::string MessageOf(F action) {
    try {
        action();
    } catch (const E& e) {
        return e.Message();
    }
    return "no exception";
}

std::string Contents(const std::string& path) {
    std::ifstream in(std::filesystem::path(Widen(path)), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What a ".lnk" file holds, read through the shell's link object.
struct TLinkContents {
    std::string Path, Arguments, WorkingDirectory;
    WORD HotKey = 0;
};

TLinkContents ReadLink(const std::string& file) {
    TLinkContents contents;
    IShellLinkW* link = nullptr;
    IPersistFile* persist = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link))))
        return contents;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist))) &&
        SUCCEEDED(persist->Load(Widen(file).c_str(), STGM_READ))) {
        wchar_t text[MAX_PATH * 2];
        if (SUCCEEDED(link->GetPath(text, MAX_PATH * 2, nullptr, SLGP_RAWPATH)))
            contents.Path = Narrow(text);
        if (SUCCEEDED(link->GetArguments(text, MAX_PATH * 2)))
            contents.Arguments = Narrow(text);
        if (SUCCEEDED(link->GetWorkingDirectory(text, MAX_PATH * 2)))
            contents.WorkingDirectory = Narrow(text);
        link->GetHotkey(&contents.HotKey);
    }
    if (persist)
        persist->Release();
    link->Release();
    return contents;
}

// A product with files installed from a real archive, and its main program folder.
class ShellLinkTest : public test::SystemTest {
protected:
    static void SetUpTestSuite() {
        SystemTest::SetUpTestSuite();
        CoInitialize(nullptr);
    }
    void SetUp() override {
        SystemTest::SetUp();
        CreateSharedBrkwCompress();
        Work = "C:\\bwsystem\\" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())
                   .substr(0, 24);
        std::filesystem::remove_all(std::filesystem::path(Widen(Work)));
        ForceDirectories(Work + "\\src");
        Folder = GetProgramsMenuDir() + "\\" + kProduct;
        std::filesystem::remove_all(std::filesystem::path(Widen(Folder)));
        Engine->SetArchiveFileType(nullptr);
        Engine->SetArchiveFile(Work + "\\build\\files.1");
        Engine->SetDestDirType(nullptr);
        Engine->SetDestDir(Work + "\\My App");
        Group = Make<TInstallFileGroup>("Tools", Engine);
        Group->SetGroupName("Tools");
        MainGroup = Make<TMainLinkGroup>("MainGroup", Engine);
    }
    void TearDown() override {
        Form.reset();
        FreeSharedBrkwCompress();
        std::filesystem::remove_all(std::filesystem::path(Widen(Folder)));
    }
    TCustomInstallFile* File(TInstallContainer* container, const std::string& name) {
        const std::string path = Work + "\\src\\" + name;
        std::ofstream(std::filesystem::path(Widen(path)), std::ios::binary) << "MZ " << name;
        TCustomInstallFile* file =
            TCustomInstallFile::CreateInContainer(Form.get(), container, path);
        file->SetName("F" + ChangeFileExt(name, ""));
        return file;
    }
    TInstallMainLink* Link(const std::string& name, TInstallContainer* object) {
        auto* link = Make<TInstallMainLink>(name);
        if (object)
            link->SetObjectLink(object);
        return link;
    }
    // Builds the archive and installs the engine's tree.
    void Install() {
        Engine->Compress(TCompressOptions{TCompressOption::coForceNetFilesLocal});
        Engine->TFileContainer::Process();
        // The run writes the uninstall lists' counts once its changes are complete.
        InstallProgram().UninstallLog.Flush();
    }
    std::string Logged(int n) const {
        return ReadRegString(TRootKeys::hkLocalMachine, kUninstallKey + "\\Files",
                             "File" + std::to_string(n), "missing");
    }

    std::string Work, Folder;
    TInstallFileGroup* Group = nullptr;
    TMainLinkGroup* MainGroup = nullptr;
};

TEST_F(ShellLinkTest, LinksPointAtTheInstalledFilesWithArgumentsAndHotKey) {
    TCustomInstallFile* app = File(Engine, "app.exe");
    TCustomInstallFile* tool = File(Group, "tool.exe");
    TInstallMainLink* appLink = Link("AppLink", app);
    EXPECT_EQ(appLink->LinkName(), "app.lnk");
    EXPECT_EQ(appLink->ObjectLocationType(), Standard<TpsObjectLink>());
    appLink->SetParameters("-d %i");
    appLink->SetHotKey(MAKEWORD('A', HOTKEYF_CONTROL | HOTKEYF_ALT));
    appLink->SetMethod(TMethodType::mtShellLinkInterface);
    TInstallMainLink* toolLink = Link("ToolLink", tool);
    Group->SetInclude(false); // its files, and so their shortcut, are left out
    Install();

    const std::string dest = Work + "\\My App";
    ASSERT_TRUE(FileExists(Folder + "\\app.lnk"));
    const TLinkContents contents = ReadLink(Folder + "\\app.lnk");
    EXPECT_EQ(contents.Path, dest + "\\app.exe");
    EXPECT_EQ(contents.Arguments, "-d " + dest);
    EXPECT_EQ(contents.WorkingDirectory, dest);
    EXPECT_EQ(contents.HotKey, MAKEWORD('A', HOTKEYF_CONTROL | HOTKEYF_ALT));
    EXPECT_FALSE(FileExists(Folder + "\\tool.lnk"));
    EXPECT_FALSE(toolLink->Processed());
    // The log lists the installed file and the one shortcut made.
    EXPECT_EQ(ReadRegString(TRootKeys::hkLocalMachine, kUninstallKey + "\\Files", "Entries", ""),
              "2");
    EXPECT_EQ(Logged(1), dest + "\\app.exe");
    EXPECT_EQ(Logged(2), Folder + "\\app.lnk");
}

// A file whose project names no DestName, as a project text that leaves it out restores it:
// it stands under its FileName, and so do its log entry and its shortcut's target.
TEST_F(ShellLinkTest, AnEmptyDestNameMeansTheFileNameEverywhere) {
    TCustomInstallFile* app = File(Engine, "app.exe");
    app->BeginLoading(); // setters only store, as the project reader's do
    app->SetDestName("");
    app->Loaded();
    ASSERT_EQ(app->DestName(), "");
    TInstallMainLink* link = Link("AppLink", app);
    link->SetMethod(TMethodType::mtShellLinkInterface);
    EXPECT_EQ(link->LinkName(), "app.lnk");
    Install();

    const std::string installed = Work + "\\My App\\app.exe";
    EXPECT_TRUE(FileExists(installed));
    EXPECT_EQ(Logged(1), installed);
    EXPECT_EQ(ReadLink(Folder + "\\app.lnk").Path, installed);
}

// A project that declares no standard specifier: its main link loads all the same and goes into
// the main group's folder through the container's directory, which is made for it.
TEST_F(ShellLinkTest, AMainLinkLoadsFromAProjectThatDeclaresNoSpecifier) {
    delete Standard<TpsContainerDestDir>();
    ASSERT_THROW(Standard<TpsContainerDestDir>(), IEPathSpecifier);
    const char* text = R"(object Form1: TForm
  object SiteLink: TInstallMainLink
    LinkName = 'Site.url'
    ObjectLocation = 'https://www.example.com/'
  end
end
)";
    rtl::ReadProject(rtl::ParseProject(text, "links.bwp"), *Form, rtl::TReadOptions{});
    auto* link = dynamic_cast<TInstallMainLink*>(Form->FindComponent("SiteLink"));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->Container(), MainGroup);
    EXPECT_EQ(link->DestDirType(), Standard<TpsContainerDestDir>());
    Install();
    EXPECT_TRUE(FileExists(Folder + "\\Site.url"));
}

TEST_F(ShellLinkTest, ALinkToTheUninstallerPassesTheProductName) {
    auto* uninstaller = Make<TUninstallEXE>("Uninstaller");
    const std::string source = Work + "\\src\\uninstall.exe";
    std::ofstream(std::filesystem::path(Widen(source)), std::ios::binary) << "MZ";
    uninstaller->SetIncludeFromDir(Work + "\\src");
    uninstaller->SetFileName("uninstall.exe");
    uninstaller->SetContainer(Engine);
    TInstallMainLink* link = Link("RemoveLink", uninstaller);
    link->SetLinkName("Remove " + kProduct);
    EXPECT_EQ(link->LinkName(), "Remove " + kProduct + ".LNK");
    link->SetParameters("ignored");
    Install();
    EXPECT_EQ(link->Parameters(), kProduct);
    const TLinkContents contents = ReadLink(Folder + "\\Remove " + kProduct + ".lnk");
    EXPECT_EQ(contents.Path, Work + "\\My App\\uninstall.exe");
    EXPECT_EQ(contents.Arguments, kProduct);
}

TEST_F(ShellLinkTest, InternetShortcutsAreIniFilesWhateverTheMethod) {
    TInstallMainLink* link = Link("Home", nullptr);
    link->SetObjectLocation("http://www.example.com/docs/");
    // The address's slashes would name folders: they become part of one file name.
    EXPECT_EQ(link->LinkName(), "www.example.com-docs.URL");
    link->SetLinkName("Home page.url");
    link->SetMethod(TMethodType::mtShellLinkInterface);
    link->Process();
    EXPECT_EQ(Contents(Folder + "\\Home page.url"),
              "[InternetShortcut]\r\nURL=http://www.example.com/docs/\r\n");
    EXPECT_EQ(Logged(1), Folder + "\\Home page.url");
}

TEST_F(ShellLinkTest, SettersDeriveTheNameAndTarget) {
    TCustomInstallFile* app = File(Engine, "app.exe");
    TInstallMainLink* link = Link("Link", nullptr);
    const std::pair<const char*, const char*> names[] = {
        {"Readme", "Readme.LNK"},     // no previous name
        {"Manual", "Manual.LNK"},     // the previous extension, upper case
        {"Manual.lnk", "Manual.lnk"}, // kept as given
        {"Site.URL", "Site.URL"},     //
        {"Other", "Other.URL"},       // the previous extension again
        {"notes.txt", "notes.URL"},   // any other extension is replaced
        {"  ", "  "},                 // blank: stored
    };
    for (const auto& [given, stored] : names) {
        link->SetLinkName(given);
        EXPECT_EQ(link->LinkName(), stored) << given;
    }
    link->SetLinkName("");
    link->SetObjectLocation("ftp://ftp.example.com/pub");
    EXPECT_EQ(link->LinkName(), "ftp.example.com-pub.URL");
    link->SetLinkName("");
    link->SetObjectLocation("C:\\Tools\\viewer.exe");
    EXPECT_EQ(link->LinkName(), "viewer.LNK");

    // ObjectLink names the link after the object; a ".URL" name lets go of it.
    link->SetObjectLink(app);
    EXPECT_EQ(link->LinkName(), "app.lnk");
    EXPECT_EQ(link->ObjectLocation(), "");
    link->SetObjectLink(Group);
    EXPECT_EQ(link->LinkName(), "Tools.lnk");
    link->SetObjectLink(MainGroup);
    EXPECT_EQ(link->LinkName(), "MainGroup.lnk");
    link->SetLinkName("Web.url");
    EXPECT_EQ(link->ObjectLink(), nullptr);
    EXPECT_EQ(link->ObjectLocationType(), nullptr);

    // psObjectLink serves shortcuts that have an ObjectLink only.
    EXPECT_EQ(
        MessageOf<IEPathSpecifier>([&] { link->SetObjectLocationType(Standard<TpsObjectLink>()); }),
        "Cannot use ddObjectLink for Link unless you assign a value to ObjectLink");
    EXPECT_EQ(MessageOf<IEPathSpecifier>([&] { Standard<TpsObjectLink>()->Validate(app); }),
              "Fapp must be a TCustomInstallShellLink to use the psObjectLink path specifier");
    link->SetObjectLocationType(Standard<TpsProgramFiles>());
    link->SetObjectLocation("\\App\\app.exe");
    EXPECT_EQ(link->TargetPath(), GetProgramFilesDir() + "\\App\\app.exe");

    // A link goes with the object it points at.
    TInstallMainLink* appLink = Link("AppLink", app);
    const std::size_t links = System.ShellLinks.size();
    delete app;
    EXPECT_EQ(Form->FindComponent("AppLink"), nullptr);
    EXPECT_EQ(System.ShellLinks.size(), links - 1);
    (void)appLink;
}

TEST_F(ShellLinkTest, TheMainGroupAndItsLinksKeepTheirRules) {
    EXPECT_EQ(MainGroup->DestDir(), "\\" + kProduct);
    EXPECT_EQ(MainGroup->DestDirType(), Standard<TpsProgramMenu>());
    MainGroup->SetDestDirType(Standard<TpsSystem>());
    EXPECT_EQ(MainGroup->DestDirType(), Standard<TpsProgramMenu>());
    EXPECT_EQ(MessageOf<IEShellLinkGroup>([&] { Make<TMainLinkGroup>("Second"); }),
              "You can only have one TMainLinkGroup component in your project");
    TInstallMainLink* link = Link("Link", nullptr);
    EXPECT_EQ(link->Container(), MainGroup);
    EXPECT_EQ(link->DestDirType(), Standard<TpsContainerDestDir>());
    EXPECT_EQ(MessageOf<IEInstallShellLink>([&] { link->SetContainer(Group); }),
              "The TMainLinkGroup component must be the Container for TInstallMainLink and "
              "TSubLinkGroup components");
    EXPECT_EQ(MessageOf<IEInstallShellLink>([&] { link->Process(); }),
              "The LinkName is blank for Link and therefore could not be installed");
    // A name the file system refuses: the link object's own error, with its code.
    link->SetObjectLocation("C:\\windows\\notepad.exe");
    link->SetLinkName("bad|name.lnk");
    link->SetMethod(TMethodType::mtShellLinkInterface);
    const std::string message = MessageOf<IEInstallShellLink>([&] { link->Process(); });
    EXPECT_EQ(message.rfind("The TCustomInstallShellLink Link name could not be installed. The "
                            "following error was reported ",
                            0),
              0u)
        << message;
    EXPECT_NE(message.find(". Error code -2147"), std::string::npos) << message;

    delete MainGroup;
    EXPECT_EQ(Form->FindComponent("Link"), nullptr); // the links go with their group
    EXPECT_EQ(MessageOf<IEInstallShellLink>([&] { Make<TInstallMainLink>("Orphan"); }),
              "To create a TInstallMainLink you must first have a TMainLinkGroup component in "
              "your project");
}

// ---- Program Manager items, sent to the stand-in

class ProgramManagerShortcuts : public ShellLinkTest {
protected:
    static void SetUpTestSuite() {
        ShellLinkTest::SetUpTestSuite();
        test::ProgmanStandIn::Start();
    }
    static void TearDownTestSuite() { test::ProgmanStandIn::Stop(); }
};

TEST_F(ProgramManagerShortcuts, AnItemIsAddedAndThenReplacedInTheMainFolderGroup) {
    TCustomInstallFile* app = File(Engine, "app.exe");
    TInstallMainLink* link = Link("AppLink", app);
    link->SetMethod(TMethodType::mtProgramManager);
    link->SetParameters("-x %%");
    const std::size_t mark = test::ProgmanStandIn::Log().size();
    Install();
    link->Process(); // a second install replaces the item
    const std::string dest = Work + "\\My App";
    const std::string add =
        "[AddItem(\"" + dest + "\\app.exe\" -x %,app,,0,,,\"" + dest + "\",)]\n";
    EXPECT_EQ(test::ProgmanStandIn::Since(mark),
              test::Ansi("connected\n"
                         "[CreateGroup(\"" +
                         kProduct +
                         "\")]\n"
                         "[ShowGroup(" +
                         kProduct + ",8)]\n" + add + "[CreateGroup(\"" + kProduct +
                         "\")]\n"
                         "[ShowGroup(" +
                         kProduct +
                         ",8)]\n"
                         "[ReplaceItem(\"app\")]\n"
                         "[ShowGroup(" +
                         kProduct + ",8)]\n" + add));
    EXPECT_FALSE(FileExists(Folder + "\\app.lnk"));
}

// AutoDetect: a shell link on this Windows; under NT 3.51 (the child run of the test below) a
// Program Manager item in the group named like the main folder.
TEST_F(ProgramManagerShortcuts, AutoDetectChoosesByTheWindowsVersion) {
    TCustomInstallFile* app = File(Engine, "app.exe");
    Link("AppLink", app);
    const std::size_t mark = test::ProgmanStandIn::Log().size();
    Install();
    const char* child = std::getenv("BW_CHILD_VERSION");
    if (!child) {
        EXPECT_TRUE(FileExists(Folder + "\\app.lnk"));
        EXPECT_EQ(test::ProgmanStandIn::Since(mark), "");
        return;
    }
    ASSERT_EQ(GetWindowsVersion(), TWindowsVersion::wvWinNT35);
    const std::string dest = Work + "\\My App";
    EXPECT_EQ(test::ProgmanStandIn::Since(mark),
              test::Ansi("connected\n"
                         "[CreateGroup(\"" +
                         kProduct +
                         "\")]\n"
                         "[ShowGroup(" +
                         kProduct +
                         ",8)]\n"
                         "[AddItem(\"" +
                         dest + "\\app.exe\" ,app,,0,,,\"" + dest + "\",)]\n"));
    EXPECT_FALSE(FileExists(Folder + "\\app.lnk"));
}

TEST(WindowsVersions, OnNT351AutoDetectMakesProgramManagerItems) {
    EXPECT_TRUE(test::RunAsWindowsVersion(
        "nt351", "ProgramManagerShortcuts.AutoDetectChoosesByTheWindowsVersion"));
}

} // namespace

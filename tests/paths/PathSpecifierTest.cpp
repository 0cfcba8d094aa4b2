#include "tests/components/InstallFixture.h"

#include "common/routines_API.h"
#include "common/routines_FileSystem.h"
#include "common/routines_Registry.h"
#include "common/routines_Strings.h"
#include "paths/cmp_TPathSpecifier.h"
#include "paths/routines_ExpandPaths.h"

namespace test {
namespace {

using namespace std::string_literals;
using bw::TRootKeys;

template <class E, class F> std::string MessageOf(F action) {
    try {
        action();
    } catch (const E& e) {
        return e.Message();
    }
    return "(no exception)";
}

const char kShellFolders[] =
    "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
const char kCurrentVersion[] = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

bool IsAbsoluteWindowsPath(const std::string& path) {
    return path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) &&
           path[1] == ':' && path[2] == '\\';
}

TEST(SubstitutePath, ReplacesPercentPAndDropsLonePercents) {
    const struct {
        const char* Text;
        const char* Result;
    } cases[] = {
        {"%p\\bin", "C:\\App\\bin"},
        {"%P;%p", "C:\\App;C:\\App"},
        {"100%%", "100%"},
        {"%x", "x"},
        {"end%", "end"},
        {"plain", "plain"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bw::SubstitutePath(c.Text, "C:\\App"), c.Result) << c.Text;
}

TEST_F(InstallTest, EveryStandardSpecifierIsMadeOnceOnAForm) {
    auto* engine = Make<TTestInstall>("Install1");
    EXPECT_EQ(Program.StandardSpecifiers.Count(), 14);
    const char* names[] = {"psBDEDLL",           "psCommonFiles",  "psContainerArchiveFile",
                           "psContainerDestDir", "psDesktopMenu",  "psInstallSource",
                           "psMainInstall",      "psProgramFiles", "psProgramMenu",
                           "psStartMenu",        "psStartupMenu",  "psSystem",
                           "psMainArchiveFile",  "psWindow"};
    for (int i = 0; i < 14; ++i) {
        EXPECT_EQ(Program.StandardSpecifiers.Items(i)->Name(), names[i]);
        EXPECT_EQ(Form->Components(i)->Name(), names[i])
            << "the specifiers come before the first container";
    }
    Make<bw::TFileContainer>("Group", engine);
    EXPECT_EQ(Program.StandardSpecifiers.Count(), 14);
    delete Form->FindComponent("psSystem");
    Make<bw::TFileContainer>("Group2", engine);
    EXPECT_EQ(Program.StandardSpecifiers.Count(), 14);
    EXPECT_NE(dynamic_cast<bw::TpsSystem*>(Form->FindComponent("psSystem")), nullptr);

    // A name that another component holds gives way to the next free one.
    delete Form->FindComponent("psWindow");
    (new rtl::TComponent(Form.get()))->SetName("psWindow");
    Make<bw::TFileContainer>("Group3");
    EXPECT_NE(dynamic_cast<bw::TpsWindow*>(Form->FindComponent("psWindow1")), nullptr);
}

// A project: the engine with -s and -e as given, a file group holding a file, and a registry key.
class Specifiers : public InstallTest {
protected:
    void Load(std::vector<std::string> args) {
        Engine = Make<TTestInstall>("Install1");
        Engine->Args = std::move(args);
        Engine->Loaded();
        Group = Make<bw::TFileContainer>("Group", Engine);
        Group->SetGroupName("Help files");
        Group->SetDestDir("\\Help\\");
        File = Make<TTestFile>("File", Group);
        Key = Make<TTestRegistry>("Key", Engine);
    }
    template <class T> T* Specifier() const { return Program.StandardSpecifiers.Find<T>(); }

    TTestInstall* Engine = nullptr;
    bw::TFileContainer* Group = nullptr;
    TTestFile* File = nullptr;
    TTestRegistry* Key = nullptr;
};

TEST_F(Specifiers, EveryStandardPathIsAbsoluteWithoutTrailingBackslash) {
    Load({"-sC:\\Source\\Disk1"});
    const std::string programFiles = bw::GetProgramFilesDir();
    const struct {
        bw::TCustomPathSpecifier* Specifier;
        rtl::TComponent* For;
        std::string Expected; // empty: only absolute
    } cases[] = {
        {Specifier<bw::TpsBDEDLL>(), File, ""},
        {Specifier<bw::TpsCommonFiles>(), File, ""},
        {Specifier<bw::TpsContainerArchiveFile>(), File, "C:\\Source\\Disk1\\files.1"},
        {Specifier<bw::TpsContainerDestDir>(), File, programFiles + "\\MyApplication\\Help"},
        {Specifier<bw::TpsDesktopMenu>(), File, ""},
        {Specifier<bw::TpsInstallSource>(), File, "C:\\Source\\Disk1"},
        {Specifier<bw::TpsMainInstall>(), File, programFiles + "\\MyApplication"},
        {Specifier<bw::TpsMainArchiveFile>(), Engine, "C:\\Source\\Disk1\\files.1"},
        {Specifier<bw::TpsProgramFiles>(), File, ""},
        {Specifier<bw::TpsProgramMenu>(), File, ""},
        {Specifier<bw::TpsStartMenu>(), File, ""},
        {Specifier<bw::TpsStartupMenu>(), File, ""},
        {Specifier<bw::TpsSystem>(), File, bw::GetSystemDir()},
        {Specifier<bw::TpsWindow>(), File, bw::GetWindowsDir()},
    };
    for (const auto& c : cases) {
        const std::string path = c.Specifier->GetPath(c.For);
        SCOPED_TRACE(c.Specifier->Name() + " = " + path);
        EXPECT_TRUE(IsAbsoluteWindowsPath(path));
        EXPECT_NE(path.back(), '\\');
        if (!c.Expected.empty()) {
            EXPECT_EQ(path, c.Expected);
        }
    }
    // The group's archive is the engine's: the group names none of its own.
    EXPECT_EQ(Group->ArchiveFileType(), Specifier<bw::TpsContainerArchiveFile>());
    EXPECT_EQ(File->GetDestPath(), programFiles + "\\MyApplication\\Help");
}

TEST_F(Specifiers, DescriptionsAreTheToolkitsOwn) {
    Load({});
    const std::pair<bw::TCustomPathSpecifier*, const char*> cases[] = {
        {Specifier<bw::TpsBDEDLL>(), "Borland Database Engine DLL Path"},
        {Specifier<bw::TpsCommonFiles>(),
         "Path of the common files directory under the program files directory"},
        {Specifier<bw::TpsContainerArchiveFile>(), "Path to the archive file of the container"},
        {Specifier<bw::TpsContainerDestDir>(), "Path of the group (container)"},
        {Specifier<bw::TpsDesktopMenu>(), "Path of the Desktop"},
        {Specifier<bw::TpsInstallSource>(), "Path from which the user ran the install"},
        {Specifier<bw::TpsMainInstall>(), "Path of the destination directory of the TInstall"},
        {Specifier<bw::TpsMainArchiveFile>(),
         "Archive containing most or all non-internet installation files"},
        {Specifier<bw::TpsProgramFiles>(), "Path of the program files directory"},
        {Specifier<bw::TpsProgramMenu>(), "Path of the Programs folder under the Start Menu"},
        {Specifier<bw::TpsStartMenu>(), "Path of Start Menu"},
        {Specifier<bw::TpsStartupMenu>(),
         "Path of the Startup folder in the Programs folder under the Start Menu"},
        {Specifier<bw::TpsSystem>(), "Path of system directory"},
        {Specifier<bw::TpsWindow>(), "Path of the Windows directory"},
    };
    for (const auto& [specifier, description] : cases) {
        EXPECT_EQ(specifier->GetDescription(), description);
        EXPECT_EQ(specifier->GetDescriptionFor(Key), description == "Path of the group (container)"s
                                                         ? "Path of the <Main> group"
                                                         : description);
    }
    EXPECT_EQ(Specifier<bw::TpsContainerDestDir>()->GetDescriptionFor(File),
              "Path of the <Help files> group");
    EXPECT_EQ(Specifier<bw::TpsContainerDestDir>()->GetDescriptionFor(Form.get()),
              "Path of the group (container)");
    auto* own = Make<bw::TPathSpecifier>("MyPath");
    EXPECT_EQ(own->GetDescription(), "My cool new path specifier");
}

TEST_F(Specifiers, ASpecifierRefusesWhatItCannotServe) {
    Load({});
    auto* loose = Make<TTestFile>("Loose");
    auto* underKey = Make<TTestFile>("UnderKey", Key);
    using E = bw::IEPathSpecifier;
    const struct {
        bw::TCustomPathSpecifier* Specifier;
        rtl::TComponent* For;
        const char* Message;
    } cases[] = {
        {Specifier<bw::TpsContainerDestDir>(), Specifier<bw::TpsSystem>(),
         "psSystem must be a TInstallObject to use the psContainerDestDir path specifier"},
        {Specifier<bw::TpsContainerDestDir>(), Form.get(),
         "Form1 must be a TInstallObject to use the psContainerDestDir path specifier"},
        {Specifier<bw::TpsContainerDestDir>(), loose,
         "Cannot use ddContainerDestDir for Loose unless you assign a Container"},
        {Specifier<bw::TpsContainerArchiveFile>(), Form.get(),
         "Form1 must be a TInstallObject to use the psContainerArchiveFile path specifier"},
        {Specifier<bw::TpsContainerArchiveFile>(), loose,
         "Cannot use ddContainerArchiveFile for Loose unless you assign a Container"},
        {Specifier<bw::TpsContainerArchiveFile>(), underKey,
         "Cannot use the ddContainerArchiveFile path specifier for UnderKey because the Container "
         "is not a "
         "TFileRelated descendant"},
        {Specifier<bw::TpsMainInstall>(), Engine,
         "Cannot use the ddMainInstallDir path specifier for a TInstall component"},
    };
    Form->SetName("Form1");
    for (const auto& c : cases) {
        EXPECT_EQ(MessageOf<E>([&] { c.Specifier->GetPath(c.For); }), c.Message);
        EXPECT_EQ(MessageOf<E>([&] { c.Specifier->Validate(c.For); }), c.Message);
    }
    // The container's directory works through any container, a registry key too.
    EXPECT_EQ(Specifier<bw::TpsContainerDestDir>()->GetPath(underKey), Key->GetDestPath());
    // Refused when assigned outside loading; the property keeps its value.
    EXPECT_EQ(MessageOf<E>([&] { loose->SetDestDirType(Specifier<bw::TpsContainerDestDir>()); }),
              "Cannot use ddContainerDestDir for Loose unless you assign a Container");
    EXPECT_EQ(loose->DestDirType(), nullptr);
}

TEST_F(InstallTest, WithoutAnEngineTheEngineSpecifiersRefuse) {
    auto* group = Make<bw::TFileContainer>("Group");
    for (bw::TCustomPathSpecifier* specifier :
         {static_cast<bw::TCustomPathSpecifier*>(
              Program.StandardSpecifiers.Find<bw::TpsInstallSource>()),
          static_cast<bw::TCustomPathSpecifier*>(
              Program.StandardSpecifiers.Find<bw::TpsMainInstall>()),
          static_cast<bw::TCustomPathSpecifier*>(
              Program.StandardSpecifiers.Find<bw::TpsMainArchiveFile>())})
        EXPECT_EQ(
            MessageOf<bw::IEPathSpecifier>([&] { specifier->GetPath(group); }),
            "There is no TInstall component so the path specifier could not be expanded for Group");
    EXPECT_EQ(MessageOf<bw::IEPathSpecifier>(
                  [&] { Program.Specifiers.FindByClass(TTestFile::StaticClass()); }),
              "Could not find the path specifier");
}

TEST_F(Specifiers, TheMainArchiveIsTheSelfExtractorOrFilesDot1) {
    const struct {
        std::vector<std::string> Args;
        const char* Path;
    } cases[] = {
        {{"-sD:"}, "D:\\files.1"},
        {{"-sD:\\"}, "D:\\files.1"},
        {{"-sC:\\Temp\\Setup", "-e Setup.exe"}, "C:\\Temp\\Setup\\ Setup.exe"},
    };
    for (const auto& c : cases) {
        auto* engine = Make<TTestInstall>("Install1");
        engine->Args = c.Args;
        engine->Loaded();
        EXPECT_EQ(Specifier<bw::TpsMainArchiveFile>()->GetPath(engine), c.Path);
        EXPECT_EQ(engine->GetArchivePath(), c.Path);
        delete engine;
    }
    Load({"-sC:\\Temp", "-e  "});
    EXPECT_EQ(MessageOf<bw::IEInstall>([&] { Engine->GetArchivePath(); }),
              "You forgot to pass in the name of the self-extracting executable. Usage example: "
              "\"-eSetup.exe\"");
}

TEST_F(InstallTest, AnAuthorsSpecifierAsksItsHandler) {
    auto* engine = Make<TTestInstall>("Install1");
    auto* own = Make<bw::TPathSpecifier>("MyPath");
    auto* file = Make<TTestFile>("File", engine);
    file->SetDestDirType(own);
    file->SetDestDir("\\Relative\\");
    EXPECT_EQ(file->GetDestPath(), "\\Relative");
    own->SetOnGetPath([](rtl::TComponent* c, std::string& path) { path = "E:\\For" + c->Name(); });
    EXPECT_EQ(file->GetDestPath(), "E:\\ForFile\\Relative");
    delete own;
    EXPECT_EQ(file->DestDirType(), nullptr);
}

// The shell folders and program directories of the prefix, and their fall-backs with the values
// taken away (and put back afterwards).
class SystemFolders : public ::testing::Test {
protected:
    struct TValue {
        TRootKeys Root;
        const char* Key;
        const char* Name;
        std::string Saved;
    };
    void SetUp() override {
        for (TValue& v : Values)
            v.Saved = bw::ReadRegString(v.Root, v.Key, v.Name, "");
        GetCurrentDirectoryW(MAX_PATH, SavedDir);
    }
    void TearDown() override {
        for (const TValue& v : Values)
            if (!v.Saved.empty())
                bw::WriteRegString(v.Root, v.Key, v.Name, v.Saved);
        SetCurrentDirectoryW(SavedDir);
    }
    static void Remove(const TValue& v) {
        bw::TRegistry registry;
        bw::RootKeyToHKEY(registry, v.Root);
        RegDeleteKeyValueW(registry.RootKey(), bw::Widen(std::string(v.Key).substr(1)).c_str(),
                           bw::Widen(v.Name).c_str());
    }

    TValue Values[6] = {{TRootKeys::hkCurrentUser, kShellFolders, "Start Menu", ""},
                        {TRootKeys::hkCurrentUser, kShellFolders, "Programs", ""},
                        {TRootKeys::hkCurrentUser, kShellFolders, "Desktop", ""},
                        {TRootKeys::hkCurrentUser, kShellFolders, "Startup", ""},
                        {TRootKeys::hkLocalMachine, kCurrentVersion, "ProgramFilesDir", ""},
                        {TRootKeys::hkLocalMachine, kCurrentVersion, "CommonFilesDir", ""}};
    wchar_t SavedDir[MAX_PATH];
};

TEST_F(SystemFolders, ComeFromTheRegistryWithoutTrailingBackslash) {
    for (const TValue& v : Values)
        ASSERT_FALSE(v.Saved.empty()) << v.Name << " is not in the prefix";
    EXPECT_EQ(bw::GetStartMenuDir(), bw::ExcludeTrailingBackslash(Values[0].Saved));
    EXPECT_EQ(bw::GetProgramsMenuDir(), Values[1].Saved);
    EXPECT_EQ(bw::GetDesktopDir(), Values[2].Saved);
    EXPECT_EQ(bw::GetStartupDir(), Values[3].Saved);
    EXPECT_EQ(bw::GetProgramFilesDir(), Values[4].Saved);
    EXPECT_EQ(bw::GetCommonFilesDir(), Values[5].Saved);

    bw::WriteRegString(TRootKeys::hkCurrentUser, kShellFolders, "Start Menu",
                       "C:\\Users\\Jürgen\\Start Menu\\");
    EXPECT_EQ(bw::GetStartMenuDir(), "C:\\Users\\Jürgen\\Start Menu");
    Remove(Values[1]);
    EXPECT_EQ(bw::GetProgramsMenuDir(), "C:\\Users\\Jürgen\\Start Menu\\Programs");
}

TEST_F(SystemFolders, FallBackWhenTheValuesAreMissing) {
    for (const TValue& v : Values)
        Remove(v);
    const std::string windows = bw::GetWindowsDir();
    EXPECT_EQ(bw::GetStartMenuDir(), windows + "\\Startmen");
    EXPECT_EQ(bw::GetProgramsMenuDir(), windows + "\\Startmen\\Programs");
    EXPECT_EQ(bw::GetDesktopDir(), windows + "\\Desktop");
    EXPECT_EQ(bw::GetStartupDir(), windows + "\\Startup");
    // The drive of the current directory, at the moment of the call.
    SetCurrentDirectoryW(L"Z:\\");
    EXPECT_EQ(bw::GetProgramFilesDir(), "Z:\\Program Files");
    EXPECT_EQ(bw::GetCommonFilesDir(), "Z:\\Program Files\\Common Files");
    SetCurrentDirectoryW(bw::Widen(windows).c_str());
    EXPECT_EQ(bw::GetProgramFilesDir(), windows.substr(0, 2) + "\\Program Files");
}

TEST_F(Specifiers, TheDatabaseEnginePathIsTheFirstOfItsList) {
    const std::string key = "\\Software\\Borland\\Database Engine";
    Load({});
    EXPECT_EQ(Specifier<bw::TpsBDEDLL>()->GetPath(File),
              bw::GetProgramFilesDir() + "\\Borland\\Common Files\\BDE");
    bw::WriteRegString(TRootKeys::hkLocalMachine, key, "DLLPath", "C:\\BDE\\Bin;D:\\Shared\\BDE");
    EXPECT_EQ(Specifier<bw::TpsBDEDLL>()->GetPath(File), "C:\\BDE\\Bin");
    bw::DeleteRegKeyTree(TRootKeys::hkLocalMachine, "\\Software\\Borland");
}

TEST_F(Specifiers, MetaVariablesExpandToDirectories) {
    Load({"-sC:\\Source"});
    const std::string windows = bw::GetWindowsDir();
    const struct {
        const char* Text;
        std::string Result;
    } cases[] = {
        {"100%%", "100%"},
        {"cut%", "cut"},
        {"a%xb", "ab"},
        {"%W\\notepad.exe", windows + "\\notepad.exe"},
        {"%w;%s", windows + ";" + bw::GetSystemDir()},
        {"%a", File->GetDestPath()},
        {"%c", Group->GetDestPath()},
        {"%i", Engine->GetDestPath()},
        {"%p|%f", bw::GetProgramFilesDir() + "|" + bw::GetCommonFilesDir()},
        {"%m|%b|%d",
         bw::GetStartMenuDir() + "|" + bw::GetProgramsMenuDir() + "|" + bw::GetDesktopDir()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bw::ExpandMetaVariables(c.Text, File), c.Result) << c.Text;

    auto* loose = Make<TTestFile>("Loose");
    EXPECT_EQ(MessageOf<bw::EAICannotExpandContainerDirMV>(
                  [&] { bw::ExpandMetaVariables("%a", nullptr); }),
              "Cannot expand the %a meta variable because the component is Nil");
    EXPECT_EQ(MessageOf<bw::EAICannotExpandContainerDirMV>(
                  [&] { bw::ExpandMetaVariables("%C", nullptr); }),
              "Cannot expand the %c meta variable because the component is Nil");
    EXPECT_EQ(
        MessageOf<bw::EAICannotExpandContainerDirMV>([&] { bw::ExpandMetaVariables("%c", loose); }),
        "Cannot expand the %c meta variable because the Container property is Nil");
    delete Engine;
    EXPECT_EQ(
        MessageOf<bw::EAICannotExpandInstallDirMV>([&] { bw::ExpandMetaVariables("%i", nullptr); }),
        "Cannot expand the %i meta variable because there is no TInstall component");
}

} // namespace
} // namespace test

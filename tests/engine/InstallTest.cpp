#include "tests/components/InstallFixture.h"

#include "common/routines_API.h"
#include "common/routines_Registry.h"
#include "common/routines_Strings.h"
#include "components/cmp_TInstallFileGroup.h"
#include "net/cmp_TNetInstallLocation.h"

namespace test {
namespace {

using bw::TInstallSwitch;

template <class E, class F> std::string MessageOf(F action) {
    try {
        action();
    } catch (const E& e) {
        return e.Message();
    }
    return "(no exception)";
}

const char kInvalid[] =
    "Invalid parameter <%s>. Valid command line parameters are: -b (Build), -d (Debug), -f "
    "(Transfer to floppies), -e (Called by self-extractor), -r (After reboot), -q (Quiet: no "
    "pages, windows or messages), -l<file> (Log the run into file)";

TEST_F(InstallTest, AnEngineStartsWithItsDefaults) {
    auto* engine = Make<TTestInstall>("Install1");
    EXPECT_TRUE(engine->AllowChangeDir());
    EXPECT_TRUE(engine->AutoMaximizeWindow());
    EXPECT_EQ(engine->BuildInfo()->BuildDirectory(), "c:\\build");
    EXPECT_EQ(engine->BuildInfo()->OCXName(), "bwsetup");
    EXPECT_FALSE(engine->BuildInfo()->SignCode());
    EXPECT_EQ(engine->Description()->Count(), 0);
    EXPECT_EQ(engine->DestDir(), "\\MyApplication");
    EXPECT_EQ(engine->DestDirType(), Program.StandardSpecifiers.Find<bw::TpsProgramFiles>());
    EXPECT_EQ(engine->DistributeType(), bw::TDistributeType::dtTraditional);
    EXPECT_EQ(engine->GroupName(), "Main");
    EXPECT_FALSE(engine->HideMainForm());
    EXPECT_EQ(engine->Information()->CompanyName(), "My Company");
    EXPECT_EQ(engine->Information()->ProductName(), "My product");
    EXPECT_EQ(engine->Information()->Version(), "1.0");
    EXPECT_EQ(engine->InstallTypes().Bits(),
              bw::TInstallTypeSet{bw::TInstallType::itAlways}.Bits());
    EXPECT_EQ(engine->PresetupFiles()->Count(), 0);
    EXPECT_FALSE(engine->Reboot());
    EXPECT_TRUE(engine->RunAutomatic());
    EXPECT_TRUE(engine->UseLoadingProgram());
    EXPECT_EQ(engine->ArchiveFileType(), Program.StandardSpecifiers.Find<bw::TpsMainArchiveFile>());
    EXPECT_EQ(engine->ArchiveFile(), "");
    EXPECT_EQ(Program.Engine, engine);
    delete engine;
    EXPECT_EQ(Program.Engine, nullptr);
}

TEST_F(InstallTest, OnlyOneEngineAndOnlyOnAForm) {
    Make<TTestInstall>("Install1");
    EXPECT_EQ(MessageOf<bw::IEInstall>([&] { Make<TTestInstall>("Install2"); }),
              "The TInstall component does not currently support the use of 2 TInstall components "
              "in the same "
              "project");
}

TEST(InstallOwner, MustBeAForm) {
    bw::TInstallProgram program;
    rtl::TComponent owner(nullptr);
    EXPECT_EQ(MessageOf<bw::IEInstall>([&] { TTestInstall engine(&owner); }),
              "The owner of the TInstall component must be a form");
    EXPECT_EQ(program.Engine, nullptr);
    EXPECT_EQ(program.Containers.Count(), 0);
}

TEST_F(InstallTest, TheCommandLineSetsSwitchesAndTheirValues) {
    auto* engine = Make<TTestInstall>("Install1");
    engine->ParseArguments({"-SC:\\My Build", "-e", "-B", "-b2nd", "-c", "-Q", "-lC:\\a log.txt"});
    EXPECT_TRUE(engine->HasSwitch(TInstallSwitch::sS));
    EXPECT_EQ(engine->SwitchValue(TInstallSwitch::sS), "C:\\My Build");
    EXPECT_TRUE(engine->HasSwitch(TInstallSwitch::sE));
    EXPECT_EQ(engine->SwitchValue(TInstallSwitch::sE), "");
    EXPECT_EQ(engine->SwitchValue(TInstallSwitch::sB), "2nd"); // a repeated switch overwrites
    EXPECT_TRUE(engine->HasSwitch(TInstallSwitch::sC));
    EXPECT_TRUE(engine->Quiet());
    EXPECT_EQ(engine->SwitchValue(TInstallSwitch::sL), "C:\\a log.txt");
    EXPECT_FALSE(engine->HasSwitch(TInstallSwitch::sD) || engine->HasSwitch(TInstallSwitch::sF) ||
                 engine->HasSwitch(TInstallSwitch::sR));

    for (const char* bad : {"x", "-", "-x", "/b", "--", ""}) {
        engine->ParseArguments({"-r"});
        EXPECT_EQ(MessageOf<bw::IException>([&] {
                      engine->ParseArguments({bad, "-f"});
                  }),
                  rtl::Format(kInvalid, bad));
        EXPECT_FALSE(engine->HasSwitch(TInstallSwitch::sR)) << "the switches are cleared first";
        EXPECT_FALSE(engine->HasSwitch(TInstallSwitch::sF));
    }
    engine->ParseArguments({});
    EXPECT_FALSE(engine->HasSwitch(TInstallSwitch::sS));
}

TEST_F(InstallTest, LoadedChoosesTheFirstRunModeThatMatches) {
    const struct {
        std::vector<std::string> Args;
        const char* Message; // empty: waits for the main form; none: runs at once
    } cases[] = {
        // Build (-b) before floppies (-f) before a restart (-r): those modes run the real build
        // and transfer, checked end to end with the setup program in e2e_engine.
        {{"-d"},
         "You forgot to pass in the build directory. In Run | Parameters, follow this format: -d "
         "\"-sC:\\My "
         "Build\""},
        {{"-d", "-s  "},
         "You forgot to pass in the build directory. In Run | Parameters, follow this format: -d "
         "\"-sC:\\My Build\""},
        {{"-d", "-sC:\\Build", "-c", "-eSetup.exe"}, ""},
        {{"-r", "-sC:\\Setup"}, nullptr}, // resumes at once, ending in the exception handler
        {{}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args.empty() ? "no arguments" : c.Args[0] + " ...");
        auto* engine = Make<TTestInstall>("Install1");
        engine->Args = c.Args;
        EXPECT_EQ(MessageOf<bw::IEInstall>([&] { engine->Loaded(); }),
                  c.Message && c.Message[0] ? c.Message : "(no exception)");
        EXPECT_EQ(static_cast<bool>(Form->OnActivate), c.Message && !c.Message[0]);
        delete engine;
        EXPECT_FALSE(Form->OnActivate) << "the engine takes its hook away";
    }
}

TEST_F(InstallTest, TheInstallSourceIsTheSValueOrTheProgramsDirectory) {
    auto* engine = Make<TTestInstall>("Install1");
    engine->Args = {"-sD:\\Source\\"};
    engine->Loaded();
    EXPECT_EQ(engine->InstallSourceDir(), "D:\\Source\\");
    engine->Args = {};
    engine->Loaded();
    EXPECT_EQ(engine->InstallSourceDir(),
              bw::ExcludeTrailingBackslash(bw::ExtractFilePath(bw::ThisModuleFileName())));
    EXPECT_EQ(engine->MainForm(), Form.get());
}

TEST_F(InstallTest, TheInitialInstallTypeIsTheFirstOfDefaultCompactFullCustom) {
    using T = bw::TInstallType;
    const struct {
        bw::TInstallTypeSet Types;
        T Current;
    } cases[] = {
        {{T::itFull, T::itCompact}, T::itCompact},
        {{T::itCustom, T::itFull}, T::itFull},
        {{T::itCustom, T::itDefault}, T::itDefault},
        {{T::itCustom}, T::itCustom},
        {{T::itAlways}, T::itAlways},
    };
    auto* engine = Make<TTestInstall>("Install1");
    auto* file = Make<TTestFile>("File", engine);
    for (const auto& c : cases) {
        engine->SetInstallTypes(c.Types);
        engine->Loaded();
        EXPECT_EQ(engine->CurrentInstallType(), c.Current) << c.Types.Bits();
        EXPECT_EQ(file->CurrentInstallType(), c.Current) << c.Types.Bits();
    }
}

TEST_F(InstallTest, TheFirstActivationStartsTheInstallationOnce) {
    Form->SetBounds(10, 20, 500, 300);
    int previousCalls = 0;
    rtl::TComponent* previousSender = nullptr;
    Form->OnActivate = [&](rtl::TComponent* sender) {
        ++previousCalls;
        previousSender = sender;
    };
    auto* engine = Make<TTestInstall>("Install1");
    engine->SetHideMainForm(true);
    engine->Loaded();
    EXPECT_EQ(Form->Left(), -1000);
    EXPECT_EQ(Form->Top(), -600);

    // The installation run wants the loading program's -s: it was started.
    EXPECT_EQ(MessageOf<bw::IEInstall>([&] { Form->OnActivate(Form.get()); }).substr(0, 59),
              "The path of the loading program was not passed correctly. I");
    EXPECT_EQ(previousCalls, 1);
    EXPECT_EQ(previousSender, Form.get());
    EXPECT_TRUE(engine->ActivatedOnce());
    EXPECT_EQ(Form->WindowState(),
              forms::TWindowState::wsNormal); // HideMainForm turned maximising off
    // The form has its own handler back: the second activation starts nothing.
    EXPECT_NO_THROW(Form->OnActivate(Form.get()));
    EXPECT_EQ(previousCalls, 2);
}

TEST_F(InstallTest, WithoutRunAutomaticTheFirstActivationOnlyMaximises) {
    auto* engine = Make<TTestInstall>("Install1");
    engine->SetRunAutomatic(false);
    engine->Loaded();
    EXPECT_NO_THROW(Form->OnActivate(Form.get()));
    EXPECT_EQ(Form->WindowState(), forms::TWindowState::wsMaximized);
    EXPECT_NO_THROW(Form->OnActivate(Form.get()));
}

TEST_F(InstallTest, SettersKeepTheirRules) {
    auto* engine = Make<TTestInstall>("Install1");
    engine->SetHideMainForm(true);
    EXPECT_FALSE(engine->AutoMaximizeWindow());
    engine->SetAutoMaximizeWindow(true);
    EXPECT_FALSE(engine->HideMainForm());

    rtl::TStringList files{"C:\\Extra\\one.dll", "  ", "", "D:\\two.txt"};
    engine->SetPresetupFiles(files);
    EXPECT_EQ(engine->PresetupFiles()->ToVector(),
              (std::vector<std::string>{"C:\\Extra\\one.dll", "D:\\two.txt"}));
    engine->AddPresetupFile("E:\\Other\\ONE.DLL", true);
    engine->AddPresetupFile("E:\\three.txt", true);
    engine->AddPresetupFile("E:\\Other\\ONE.DLL", false);
    EXPECT_EQ(engine->PresetupFiles()->Count(), 4);

    // The main archive carries no name of its own; leaving the loading program, the engine may
    // name one, and taking it back restores the main archive.
    engine->SetArchiveFile("own.1");
    EXPECT_EQ(engine->ArchiveFile(), "");
    engine->SetUseLoadingProgram(false);
    engine->SetArchiveFileType(Program.StandardSpecifiers.Find<bw::TpsInstallSource>());
    engine->SetArchiveFile("own.1");
    EXPECT_EQ(engine->ArchiveFile(), "own.1");
    engine->SetUseLoadingProgram(true);
    EXPECT_EQ(engine->ArchiveFileType(), Program.StandardSpecifiers.Find<bw::TpsMainArchiveFile>());
    EXPECT_EQ(engine->ArchiveFile(), "");

    EXPECT_EQ(
        MessageOf<bw::IEInstall>([&] { engine->SetDistributeType(bw::TDistributeType::dtWeb); }),
        "DistributeType can only be set at design-time");
    Form->SetDesigning(true);
    EXPECT_EQ(MessageOf<bw::IEInstallNetLocNil>(
                  [&] { engine->SetDistributeType(bw::TDistributeType::dtWeb); }),
              "Must assign a net location via the NetLocation property before you can set the "
              "distribute type");
    engine->SetDistributeType(bw::TDistributeType::dtTraditional);
    Form->SetDesigning(false);
    engine->BeginLoading();
    engine->SetDistributeType(bw::TDistributeType::dtTraditionalNet);
    EXPECT_EQ(engine->DistributeType(), bw::TDistributeType::dtTraditionalNet);
}

// The engine's location serves every file group that names none; without it the distribution is
// traditional again.
TEST_F(InstallTest, TheEnginesNetLocationIsHandedDownAndItsRemovalResetsTheDistribution) {
    bw::TNetProgram net;
    auto location = std::make_unique<bw::TNetLocation>(nullptr);
    location->LoginInformation()->SetHostname("downloads.example.test");
    auto* engine = Make<TTestInstall>("Install1");
    auto* group = Make<bw::TInstallFileGroup>("Tools", engine);
    Form->SetDesigning(true);
    engine->SetNetLocation(location.get());
    engine->SetDistributeType(bw::TDistributeType::dtWeb);
    EXPECT_EQ(bw::FindNetLocation(group), location.get());
    EXPECT_EQ(group->GetNetDirectory(), "downloads.example.test\\HTTP Root directory");

    engine->SetNetLocation(nullptr);
    EXPECT_EQ(engine->DistributeType(), bw::TDistributeType::dtTraditional);
    EXPECT_EQ(bw::FindNetLocation(group), nullptr);
    // A location that goes away is removed as well.
    engine->SetNetLocation(location.get());
    engine->SetDistributeType(bw::TDistributeType::dtTraditionalNet);
    location.reset();
    EXPECT_EQ(engine->NetLocation(), nullptr);
    EXPECT_EQ(engine->DistributeType(), bw::TDistributeType::dtTraditional);
    EXPECT_EQ(net.InstallLocation, nullptr);
}

TEST_F(InstallTest, TheInstallRecordIsFoundByTheProgramsSizeAndTime) {
    const std::string records = "\\SOFTWARE\\Brackwen\\Install";
    auto* engine = Make<TTestInstall>("Install1");
    engine->ParseArguments({"-sC:\\Source", "-eSetup.exe"});
    EXPECT_EQ(engine->FindInstallRecord(false), "");
    const std::string key = engine->FindInstallRecord(true);
    ASSERT_EQ(key.substr(0, records.size() + 8), records + "\\Install");
    EXPECT_EQ(bw::ReadRegString(bw::TRootKeys::hkLocalMachine, key, "Path", ""),
              bw::ThisModuleFileName());
    EXPECT_EQ(bw::ReadRegString(bw::TRootKeys::hkLocalMachine, key, "SelfExtract", ""),
              "C:\\Source\\Setup.exe");
    // A moved program still finds its record.
    bw::WriteRegString(bw::TRootKeys::hkLocalMachine, key, "Path", "C:\\Elsewhere\\setup.exe");
    EXPECT_EQ(engine->FindInstallRecord(false), key);
    EXPECT_EQ(engine->FindInstallRecord(true), key);
    EXPECT_EQ(bw::ReadRegString(bw::TRootKeys::hkLocalMachine, key, "Path", ""),
              bw::ThisModuleFileName());
    bw::DeleteRegKeyTree(bw::TRootKeys::hkLocalMachine, key);
}

} // namespace
} // namespace test

// The Windows helpers against the real system of the Wine prefix: its registry, directories and
// temporary folder.
#include "common/exceptions_Brackwen.h"
#include "common/routines_API.h"
#include "common/routines_FileSystem.h"
#include "common/routines_Registry.h"
#include "common/routines_Strings.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace bw;
using rtl::SameText;

const char kScratch[] = "\\Software\\BrackwenTests\\Common";
const char kRunOnce[] = "\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";

class Registry : public ::testing::Test {
protected:
    void SetUp() override { DeleteRegKeyTree(TRootKeys::hkCurrentUser, kScratch); }
    void TearDown() override { DeleteRegKeyTree(TRootKeys::hkCurrentUser, kScratch); }
};

TEST_F(Registry, WrittenValuesReadBackAndMissingOnesGiveTheDefault) {
    WriteRegString(TRootKeys::hkCurrentUser, kScratch, "Name", "Jürgen's Café");
    WriteRegInteger(TRootKeys::hkCurrentUser, std::string(kScratch) + "\\Sub", "Count", -7);
    EXPECT_EQ(ReadRegString(TRootKeys::hkCurrentUser, kScratch, "Name", "none"), "Jürgen's Café");
    EXPECT_EQ(ReadRegInteger(TRootKeys::hkCurrentUser, std::string(kScratch) + "\\Sub", "Count", 0),
              -7);

    const struct {
        const char* Key;
        const char* Ident;
    } missing[] = {{"\\Software\\BrackwenTests\\NoSuchKey", "Name"}, {kScratch, "NoSuchValue"}};
    for (const auto& m : missing) {
        SCOPED_TRACE(std::string(m.Key) + " " + m.Ident);
        EXPECT_EQ(ReadRegString(TRootKeys::hkCurrentUser, m.Key, m.Ident, "fallback"), "fallback");
        EXPECT_EQ(ReadRegInteger(TRootKeys::hkCurrentUser, m.Key, m.Ident, 42), 42);
    }
    // A value of the other type is not read as this one.
    EXPECT_EQ(ReadRegInteger(TRootKeys::hkCurrentUser, kScratch, "Name", 5), 5);
    EXPECT_EQ(
        ReadRegString(TRootKeys::hkCurrentUser, std::string(kScratch) + "\\Sub", "Count", "x"),
        "x");
}

TEST_F(Registry, AFailedWriteNamesKeyIdentAndValue) {
    // Windows refuses key names longer than 255 characters.
    const std::string key = std::string(kScratch) + "\\" + std::string(300, 'k');
    try {
        WriteRegString(TRootKeys::hkCurrentUser, key, "Ident", "Value");
        FAIL() << "no exception";
    } catch (const EIRCannotWriteValue& e) {
        EXPECT_EQ(e.Message(),
                  "Cannot install into registry. Key: " + key + " Ident: Ident Value Value");
    }
    try {
        WriteRegInteger(TRootKeys::hkCurrentUser, key, "Ident", 1);
        FAIL() << "no exception";
    } catch (const EIRCannotWriteValue& e) {
        EXPECT_EQ(e.Message(), key);
    }
}

TEST_F(Registry, DeleteRegKeyTreeRemovesNestedKeysAndIgnoresMissingOnes) {
    const std::string deep = std::string(kScratch) + "\\A\\B\\C";
    WriteRegString(TRootKeys::hkCurrentUser, deep, "V", "1");
    WriteRegString(TRootKeys::hkCurrentUser, std::string(kScratch) + "\\A\\D", "V", "2");
    DeleteRegKeyTree(TRootKeys::hkCurrentUser, std::string(kScratch) + "\\A");
    TRegistry registry;
    EXPECT_FALSE(registry.KeyExists(std::string(kScratch) + "\\A"));
    EXPECT_TRUE(registry.KeyExists(kScratch));
    DeleteRegKeyTree(TRootKeys::hkCurrentUser, std::string(kScratch) + "\\A"); // no error
}

TEST(RootKeys, MapBothWays) {
    const std::pair<TRootKeys, HKEY> pairs[] = {{TRootKeys::hkClassesRoot, HKEY_CLASSES_ROOT},
                                                {TRootKeys::hkCurrentConfig, HKEY_CURRENT_CONFIG},
                                                {TRootKeys::hkCurrentUser, HKEY_CURRENT_USER},
                                                {TRootKeys::hkDynData, HKEY_DYN_DATA},
                                                {TRootKeys::hkLocalMachine, HKEY_LOCAL_MACHINE},
                                                {TRootKeys::hkUsers, HKEY_USERS}};
    for (const auto& [root, hkey] : pairs) {
        TRegistry registry;
        RootKeyToHKEY(registry, root);
        EXPECT_EQ(registry.RootKey(), hkey);
        EXPECT_EQ(HKEYToRootKey(hkey, TRootKeys::hkUsers), root);
    }
    TRegistry registry;
    registry.SetRootKey(HKEY_USERS);
    RootKeyToHKEY(registry, static_cast<TRootKeys>(6));
    EXPECT_EQ(registry.RootKey(), HKEY_USERS);
    EXPECT_EQ(HKEYToRootKey(HKEY_PERFORMANCE_DATA, TRootKeys::hkCurrentConfig),
              TRootKeys::hkCurrentConfig);
}

TEST(RunOnce, FindFreeNameTakesTheFirstUnusedNumber) {
    const std::string name = "BrackwenTestRunOnce";
    auto read = [](const std::string& ident) {
        return ReadRegString(TRootKeys::hkLocalMachine, kRunOnce, ident, "<missing>");
    };
    ASSERT_TRUE(AddRunOnceValue(name, "first", false));
    ASSERT_TRUE(AddRunOnceValue(name + "1", "second", false));
    EXPECT_TRUE(AddRunOnceValue(name, "third", true));
    EXPECT_TRUE(AddRunOnceValue(name, "overwritten", false));
    EXPECT_EQ(read(name), "overwritten");
    EXPECT_EQ(read(name + "1"), "second");
    EXPECT_EQ(read(name + "2"), "third");
    EXPECT_EQ(read(name + "3"), "<missing>");
    for (const char* suffix : {"", "1", "2"})
        RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, Widen(std::string(kRunOnce).substr(1)).c_str(),
                           Widen(name + suffix).c_str());
}

TEST(WindowsDirectories, AreTheSystemsOwn) {
    EXPECT_TRUE(SameText(GetWindowsDir(), "C:\\windows"));
    EXPECT_TRUE(SameText(GetSystemDir(), GetWindowsDir() + "\\system32") ||
                SameText(GetSystemDir(), GetWindowsDir() + "\\syswow64"));
}

// Run by WindowsVersion.FollowsThePlatform in a copy of this program that Wine presents another
// version of Windows to: checks the version that BW_EXPECTED_VERSION names.
TEST(WindowsVersion, ChildReportsTheExpectedVersion) {
    const char* expected = std::getenv("BW_EXPECTED_VERSION");
    if (!expected)
        GTEST_SKIP() << "run by WindowsVersion.FollowsThePlatform";
    EXPECT_EQ(static_cast<int>(GetWindowsVersion()), std::atoi(expected));
}

TEST(WindowsVersion, FollowsThePlatform) {
    const struct {
        const char* WineVersion;
        TWindowsVersion Expected;
    } cases[] = {
        {"win95", TWindowsVersion::wvWin95},
        {"nt351", TWindowsVersion::wvWinNT35},
        {"winxp", TWindowsVersion::wvWinNT},
        {"win7", TWindowsVersion::wvWinNT},
    };
    const std::string dir = ExtractFilePath(CreateTempBatchName(false));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.WineVersion);
        const std::string name = std::string("bwversion-") + c.WineVersion + ".exe";
        const std::string exe = dir + name;
        const std::string appDefaults = "\\Software\\Wine\\AppDefaults\\" + name;
        ASSERT_TRUE(CopyFileW(Widen(ThisModuleFileName()).c_str(), Widen(exe).c_str(), FALSE));
        WriteRegString(TRootKeys::hkCurrentUser, appDefaults, "Version", c.WineVersion);
        SetEnvironmentVariableW(L"BW_EXPECTED_VERSION",
                                std::to_wstring(static_cast<int>(c.Expected)).c_str());
        std::wstring command =
            L"\"" + Widen(exe) + L"\" --gtest_filter=WindowsVersion.ChildReportsTheExpectedVersion";
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION process{};
        ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                   nullptr, &startup, &process));
        WaitForSingleObject(process.hProcess, INFINITE);
        DWORD exitCode = 99;
        GetExitCodeProcess(process.hProcess, &exitCode);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        SetEnvironmentVariableW(L"BW_EXPECTED_VERSION", nullptr);
        DeleteRegKeyTree(TRootKeys::hkCurrentUser, appDefaults);
        DeleteFileW(Widen(exe).c_str());
        EXPECT_EQ(exitCode, 0u) << "the child saw another version";
    }
}

TEST(TempBatchName, CreatesOrOnlyNamesAUniqueFile) {
    const std::string kept = CreateTempBatchName(true);
    const std::string named = CreateTempBatchName(false);
    EXPECT_NE(kept, named);
    for (const std::string& path : {kept, named}) {
        EXPECT_TRUE(rtl::SameText(ExtractFileName(path).substr(0, 3), "bat")) << path;
        EXPECT_TRUE(SameText(ExtractFilePath(path), ExtractFilePath(kept))) << path;
    }
    EXPECT_TRUE(FileExists(kept));
    EXPECT_FALSE(FileExists(named));
    DeleteFileW(Widen(kept).c_str());
}

TEST(FileSystem, ForceDirectoriesMakesEveryMissingLevel) {
    const std::string base = ExcludeTrailingBackslash(ExtractFilePath(CreateTempBatchName(false))) +
                             "\\bw-force-" + std::to_string(GetCurrentProcessId());
    const std::string deep = base + "\\Straße\\two\\three\\";
    ForceDirectories(deep);
    EXPECT_TRUE(DirectoryExists(deep));
    EXPECT_TRUE(DirectoryExists(ExcludeTrailingBackslash(deep)));
    EXPECT_FALSE(FileExists(deep));
    ForceDirectories(deep); // existing: nothing to do
    try {
        ForceDirectories("");
        FAIL() << "no exception";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), "Unable to create directory");
    }
    for (const char* level : {"\\Straße\\two\\three", "\\Straße\\two", "\\Straße", ""})
        RemoveDirectoryW(Widen(base + level).c_str());
    EXPECT_FALSE(DirectoryExists(base));
}

TEST(FileSystem, ShortPathOfAnExistingLongName) {
    const std::string dir = GetWindowsDir();
    const std::string shortDir = GetShortPath(dir + "\\system32");
    EXPECT_TRUE(DirectoryExists(shortDir)) << shortDir;
    EXPECT_LE(ExtractFileName(shortDir).size(), 12u);
}

} // namespace

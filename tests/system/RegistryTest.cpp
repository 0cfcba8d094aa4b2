// Registry components and the uninstaller's registration under Wine: values written into the
// real registry, and the uninstall log the uninstaller reads.
#include "common/routines_Strings.h"
#include "paths/cmp_TPathSpecifier.h"
#include "rtl/ProjectReader.h"
#include "system/cmp_TInstallRegistry.h"
#include "system/cmp_TUninstallEXE.h"
#include "tests/system/SystemFixture.h"

#include <filesystem>
#include <fstream>

#include <sddl.h>

namespace {

using namespace bw;
using test::kProduct;
using test::kUninstallKey;

const std::string kTestKey = "\\Software\\BrackwenSystemTest";

// A value as "sz:text" or "dword:number"; "missing" when it is not there.
std::string ValueOf(HKEY root, const std::string& key, const std::string& name) {
    HKEY handle;
    std::string path = key.substr(key.find_first_not_of('\\'));
    if (RegOpenKeyExW(root, Widen(path).c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return "missing";
    DWORD type = 0, size = 0;
    std::string result = "missing";
    if (RegQueryValueExW(handle, Widen(name).c_str(), nullptr, &type, nullptr, &size) ==
        ERROR_SUCCESS) {
        std::vector<BYTE> data(size + 2);
        RegQueryValueExW(handle, Widen(name).c_str(), nullptr, &type, data.data(), &size);
        if (type == REG_DWORD)
            result = "dword:" + std::to_string(*reinterpret_cast<DWORD*>(data.data()));
        else if (type == REG_SZ)
            result = "sz:" + Narrow(reinterpret_cast<const wchar_t*>(data.data()));
        else
            result = "type " + std::to_string(type);
    }
    RegCloseKey(handle);
    return result;
}

template <class E, class F> std::string MessageOf(F action) {
    try {
        action();
    } catch (const E& e) {
        return e.Message();
    }
    return "no exception";
}

class RegistryTest : public test::SystemTest {
protected:
    void SetUp() override {
        SystemTest::SetUp();
        DeleteRegKeyTree(TRootKeys::hkCurrentUser, kTestKey);
        DeleteRegKeyTree(TRootKeys::hkLocalMachine, kTestKey);
    }
    void TearDown() override {
        DeleteRegKeyTree(TRootKeys::hkCurrentUser, kTestKey);
        DeleteRegKeyTree(TRootKeys::hkLocalMachine, kTestKey);
    }
    TInstallRegistry* Registry(const std::string& name, const std::string& key) {
        auto* registry = Make<TInstallRegistry>(name, Engine);
        registry->SetRootKey(TRootKeys::hkCurrentUser);
        registry->SetKey(key);
        return registry;
    }
    static TRegistryEntry* Entry(TInstallRegistry* registry, const std::string& ident) {
        TRegistryEntry* entry = registry->Entries()->AddItem();
        entry->SetIdent(ident);
        return entry;
    }
};

TEST_F(RegistryTest, WritesTextIntegerAndBooleanValuesAndLogsEveryEntry) {
    TInstallRegistry* registry = Registry("Settings", kTestKey + "\\Settings\\");
    Entry(registry, "Name")->SetText("Caf\xc3\xa9 100%");
    Entry(registry, "Count")->SetInteger(42);
    Entry(registry, "Enabled")->SetBoolean(true);
    Entry(registry, "Disabled")->SetBoolean(false);
    TRegistryEntry* bin = Entry(registry, "Bin");
    bin->SetPathSpecifier(Standard<TpsSystem>());
    EXPECT_EQ(bin->Text(), "%p");
    bin->SetText("%p\\bin");
    Entry(registry, "Literal")->SetText("%p\\bin");
    TRegistryEntry* percent = Entry(registry, "Percent");
    percent->SetPathSpecifier(Standard<TpsWindow>());
    percent->SetText("100%% %x%P%");
    Entry(registry, "Skipped")->SetText("not written");
    std::vector<std::string> asked;
    registry->OnBeforeWriteEntry = [&](TCustomInstallRegistry* r, TRegistryEntry* e, bool& go) {
        EXPECT_EQ(r, registry);
        asked.push_back(e->Ident());
        go = e->Ident() != "Skipped";
    };
    registry->Process();

    EXPECT_EQ(asked.size(), 8u);
    const std::string key = kTestKey + "\\Settings";
    const std::string system = GetSystemDir(), windows = GetWindowsDir();
    const std::pair<const char*, std::string> written[] = {
        {"Name", "sz:Caf\xc3\xa9 100%"},
        {"Count", "dword:42"},
        {"Enabled", "dword:1"},
        {"Disabled", "dword:0"},
        {"Bin", "sz:" + system + "\\bin"},
        {"Literal", "sz:%p\\bin"}, // without a specifier the text stands as it is
        {"Percent", "sz:100% x" + windows},
        {"Skipped", "missing"},
    };
    for (const auto& [name, value] : written)
        EXPECT_EQ(ValueOf(HKEY_CURRENT_USER, key, name), value) << name;

    // The log names the key, its root and every entry's text, the skipped one included.
    const std::string list = kUninstallKey + "\\RegistryKeys";
    EXPECT_EQ(ValueOf(HKEY_LOCAL_MACHINE, list, "Entries"), "sz:1");
    EXPECT_EQ(ValueOf(HKEY_LOCAL_MACHINE, list + "\\RegistryKey1", "Key"), "sz:" + key);
    EXPECT_EQ(ValueOf(HKEY_LOCAL_MACHINE, list + "\\RegistryKey1", "Root"), "dword:2");
    const std::string logged = list + "\\RegistryKey1\\Entries";
    EXPECT_EQ(ValueOf(HKEY_LOCAL_MACHINE, logged, "Skipped"), "sz:not written");
    EXPECT_EQ(ValueOf(HKEY_LOCAL_MACHINE, logged, "Bin"), "sz:" + system + "\\bin");
    EXPECT_EQ(ValueOf(HKEY_LOCAL_MACHINE, logged, "Count"), "sz:");
}

TEST_F(RegistryTest, DerivedKeysFollowTheEngineAndEmptyComponentsAreStillLogged) {
    Engine->Information()->SetCompanyName("BrackwenSystemTest");
    Engine->Information()->SetVersion("2.5");
    const struct {
        TKeySpecifier Type;
        std::string Key;
    } cases[] = {
        {TKeySpecifier::ksCompanyName, "\\SOFTWARE\\BrackwenSystemTest"},
        {TKeySpecifier::ksProductName, "\\SOFTWARE\\BrackwenSystemTest\\" + kProduct},
        {TKeySpecifier::ksVersion, "\\SOFTWARE\\BrackwenSystemTest\\" + kProduct + "\\2.5"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Key);
        TInstallRegistry* registry = Registry("Derived" + std::to_string(++n), "\\Ignored");
        registry->SetKeySpecifierType(c.Type);
        // A derived key is written in HKEY_LOCAL_MACHINE and has no Key of its own.
        EXPECT_EQ(registry->RootKey(), TRootKeys::hkLocalMachine);
        registry->SetKey("\\Software\\Elsewhere");
        EXPECT_EQ(registry->Key(), "");
        Entry(registry, "Value" + std::to_string(n))->SetInteger(n);
        registry->Process();
        EXPECT_EQ(ValueOf(HKEY_LOCAL_MACHINE, c.Key, "Value" + std::to_string(n)),
                  "dword:" + std::to_string(n));
        EXPECT_EQ(ValueOf(HKEY_LOCAL_MACHINE,
                          kUninstallKey + "\\RegistryKeys\\RegistryKey" + std::to_string(n), "Key"),
                  "sz:" + c.Key);
    }
    // No entries: no key, but the log lists it after the others.
    TInstallRegistry* empty = Registry("Empty", kTestKey + "\\Empty");
    empty->Process();
    TRegistry check;
    check.SetRootKey(HKEY_CURRENT_USER);
    EXPECT_FALSE(check.KeyExists(kTestKey + "\\Empty"));
    EXPECT_EQ(ValueOf(HKEY_LOCAL_MACHINE, kUninstallKey + "\\RegistryKeys", "Entries"), "sz:4");
    EXPECT_EQ(ValueOf(HKEY_LOCAL_MACHINE, kUninstallKey + "\\RegistryKeys\\RegistryKey4", "Key"),
              "sz:" + kTestKey + "\\Empty");
}

TEST_F(RegistryTest, ALogWhoseCountLiesDoesNotLoseAnEarlierKey) {
    // A count behind the keys present (an earlier run that stopped half-way) must not overwrite.
    WriteRegString(TRootKeys::hkLocalMachine, kUninstallKey + "\\RegistryKeys", "Entries", "0");
    WriteRegString(TRootKeys::hkLocalMachine, kUninstallKey + "\\RegistryKeys\\RegistryKey1", "Key",
                   "\\Software\\Earlier");
    Registry("Settings", kTestKey)->Process();
    const std::string list = kUninstallKey + "\\RegistryKeys";
    EXPECT_EQ(ValueOf(HKEY_LOCAL_MACHINE, list + "\\RegistryKey1", "Key"),
              "sz:\\Software\\Earlier");
    EXPECT_EQ(ValueOf(HKEY_LOCAL_MACHINE, list + "\\RegistryKey2", "Key"), "sz:" + kTestKey);
    EXPECT_EQ(ValueOf(HKEY_LOCAL_MACHINE, list, "Entries"), "sz:2");
}

TEST_F(RegistryTest, AKeyThatCannotBeCreatedNamesTheComponentAndTheKey) {
    // Key names are limited to 255 characters.
    const std::string tooLong = kTestKey + "\\" + std::string(300, 'k');
    TInstallRegistry* registry = Registry("Broken", tooLong);
    Entry(registry, "Value")->SetText("x");
    Entry(registry, "Later")->SetInteger(1);
    EXPECT_EQ(MessageOf<IERegistryEntry>([&] { registry->Process(); }),
              "Broken cannot create the key " + tooLong + " in the registry");
    EXPECT_FALSE(registry->Processed());
}

TEST_F(RegistryTest, SettersDeriveTheEntryTypeOutsideLoading) {
    TInstallRegistry* registry = Registry("Settings", kTestKey);
    TRegistryEntry* entry = Entry(registry, "Value");
    entry->SetBoolean(true);
    EXPECT_EQ(entry->EntryType(), TRegistryEntryType::retBoolean);
    entry->SetInteger(7);
    EXPECT_EQ(entry->EntryType(), TRegistryEntryType::retInteger);
    entry->SetText("t");
    EXPECT_EQ(entry->EntryType(), TRegistryEntryType::retText);

    // A specifier that cannot serve the component is refused before anything changes.
    entry->SetInteger(3);
    auto* loose = Make<TInstallRegistry>("Loose");
    TRegistryEntry* looseEntry = loose->Entries()->AddItem();
    looseEntry->SetInteger(3);
    EXPECT_EQ(MessageOf<IEPathSpecifier>(
                  [&] { looseEntry->SetPathSpecifier(Standard<TpsContainerDestDir>()); }),
              "Cannot use ddContainerDestDir for Loose unless you assign a Container");
    EXPECT_EQ(looseEntry->EntryType(), TRegistryEntryType::retInteger);
    EXPECT_EQ(looseEntry->PathSpecifier(), nullptr);

    // A removed specifier is dropped; the entry keeps its type and text.
    auto* own = Make<TPathSpecifier>("OwnPath");
    entry->SetPathSpecifier(own);
    EXPECT_EQ(entry->EntryType(), TRegistryEntryType::retText);
    delete own;
    EXPECT_EQ(entry->PathSpecifier(), nullptr);
    EXPECT_EQ(entry->Text(), "%p");
    EXPECT_EQ(entry->EntryType(), TRegistryEntryType::retText);

    // Assign copies all six as they stand.
    TRegistryEntry* copy = registry->Entries()->AddItem();
    entry->SetPathSpecifier(Standard<TpsSystem>());
    entry->SetBoolean(true);
    copy->Assign(*entry);
    EXPECT_EQ(copy->Ident(), "Value");
    EXPECT_EQ(copy->EntryType(), TRegistryEntryType::retBoolean);
    EXPECT_TRUE(copy->Boolean());
    EXPECT_EQ(copy->Integer(), 3);
    EXPECT_EQ(copy->Text(), "%p");
    EXPECT_EQ(copy->PathSpecifier(), Standard<TpsSystem>());

    // Without the engine a derived key falls back to an absolute one, and cannot be chosen.
    registry->SetKeySpecifierType(TKeySpecifier::ksProductName);
    delete Engine;
    EXPECT_EQ(registry->KeySpecifierType(), TKeySpecifier::ksAbsolute);
    EXPECT_EQ(MessageOf<IEInstallRegistry>(
                  [&] { registry->SetKeySpecifierType(TKeySpecifier::ksVersion); }),
              "There is no TInstall component in your project");
    EXPECT_EQ(MessageOf<IERegistryEntries>([] { TRegistryEntries entries(nullptr); }),
              "Cannot create a TRegistryEntries component with a Nil Owner");
}

TEST_F(RegistryTest, AProjectStoresTheEntriesAsTheyStand) {
    const char* text = R"(object Form1: TForm
  object Settings: TInstallRegistry
    Container = Install1
    RootKey = hkCurrentUser
    Key = '\Software\BrackwenSystemTest\Project'
    Entries = <
      item
        Boolean = True
        EntryType = retText
        Ident = 'Dir'
        PathSpecifier = psSystem
        Text = 'sys=%p'
      end
      item
        EntryType = retInteger
        Ident = 'Size'
        Integer = 12
        Text = 'twelve'
      end>
  end
end
)";
    rtl::TReadOptions options;
    options.CallLoaded = false;
    rtl::ReadProject(rtl::ParseProject(text, "test.bwp"), *Form, options);
    auto* registry = dynamic_cast<TInstallRegistry*>(Form->FindComponent("Settings"));
    ASSERT_NE(registry, nullptr);
    registry->Loaded();
    ASSERT_EQ(registry->Entries()->Count(), 2);
    EXPECT_EQ(registry->Entries()->Items(0)->EntryType(), TRegistryEntryType::retText);
    EXPECT_EQ(registry->Entries()->Items(1)->EntryType(), TRegistryEntryType::retInteger);
    EXPECT_EQ(registry->Entries()->Items(0)->Owner(), registry);
    registry->Process();
    EXPECT_EQ(ValueOf(HKEY_CURRENT_USER, kTestKey + "\\Project", "Dir"),
              "sz:sys=" + GetSystemDir());
    EXPECT_EQ(ValueOf(HKEY_CURRENT_USER, kTestKey + "\\Project", "Size"), "dword:12");
}

// A key that its user may read but not change, as HKEY_LOCAL_MACHINE is to a user who is no
// administrator: values are read from it, not replaced by the defaults.
TEST_F(RegistryTest, ValuesAreReadFromAKeyThatOnlyAllowsReading) {
    const std::string key = kTestKey + "\\ReadOnly";
    WriteRegString(TRootKeys::hkCurrentUser, key, "Dir", "C:\\Shared");
    WriteRegInteger(TRootKeys::hkCurrentUser, key, "Level", 7);
    HKEY open = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, Widen(key.substr(1)).c_str(), 0, WRITE_DAC, &open),
              ERROR_SUCCESS);
    // Everyone may read the key, nobody more.
    PSECURITY_DESCRIPTOR readOnly = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
        L"D:P(A;;KR;;;WD)", SDDL_REVISION_1, &readOnly, nullptr));
    ASSERT_EQ(RegSetKeySecurity(open, DACL_SECURITY_INFORMATION, readOnly), ERROR_SUCCESS);
    LocalFree(readOnly);
    RegCloseKey(open);
    HKEY all = nullptr;
    ASSERT_NE(
        RegOpenKeyExW(HKEY_CURRENT_USER, Widen(key.substr(1)).c_str(), 0, KEY_ALL_ACCESS, &all),
        ERROR_SUCCESS)
        << "the key is open to all access: the case shows nothing";

    EXPECT_EQ(ReadRegString(TRootKeys::hkCurrentUser, key, "Dir", "default"), "C:\\Shared");
    EXPECT_EQ(ReadRegInteger(TRootKeys::hkCurrentUser, key, "Level", 0), 7);
    TRegistry registry;
    EXPECT_TRUE(registry.OpenKeyReadOnly(key));
    EXPECT_FALSE(registry.OpenKey(key, false)) << "writing needs more than the key allows";

    // The key is removed with its permission restored.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, Widen(key.substr(1)).c_str(), 0, WRITE_DAC, &open),
              ERROR_SUCCESS);
    PSECURITY_DESCRIPTOR full = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
        L"D:P(A;;KA;;;WD)", SDDL_REVISION_1, &full, nullptr));
    RegSetKeySecurity(open, DACL_SECURITY_INFORMATION, full);
    LocalFree(full);
    RegCloseKey(open);
    DeleteRegKeyTree(TRootKeys::hkCurrentUser, key);
}

// ---- The uninstaller's registration

class UninstallerTest : public test::SystemTest {
protected:
    void SetUp() override {
        SystemTest::SetUp();
        CreateSharedBrkwCompress();
        Work = "C:\\bwsystem\\" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(std::filesystem::path(Widen(Work)));
        ForceDirectories(Work + "\\src");
    }
    void TearDown() override {
        Form.reset();
        FreeSharedBrkwCompress();
    }
    std::string Source(const std::string& name, std::size_t size) {
        const std::string path = Work + "\\src\\" + name;
        std::ofstream(std::filesystem::path(Widen(path)), std::ios::binary)
            << std::string(size, 'u');
        return path;
    }
    // The engine's archive and destination in the work directory.
    void Destination(const std::string& dir) {
        Engine->SetArchiveFileType(nullptr);
        Engine->SetArchiveFile(Work + "\\build\\files.1");
        Engine->SetDestDirType(nullptr);
        Engine->SetDestDir(dir);
    }
    TUninstallEXE* Uninstaller(std::size_t size) {
        auto* uninstaller = Make<TUninstallEXE>("Uninstaller");
        uninstaller->SetIncludeFromDir(Work + "\\src");
        uninstaller->SetFileName(ExtractFileName(Source("uninstall.exe", size)));
        uninstaller->SetContainer(Engine);
        return uninstaller;
    }
    std::string Work;
};

TEST_F(UninstallerTest, RegistersTheProductWithTheProgramPathQuoted) {
    const std::string dest = Work + "\\Program Files\\My App";
    Destination(dest);
    Engine->Information()->SetCompanyName("Brackwen Tests");
    Engine->Information()->SetVersion("3.1");
    TUninstallEXE* uninstaller = Uninstaller(3000);
    EXPECT_TRUE(uninstaller->Net());
    TCustomInstallFile* data =
        TCustomInstallFile::CreateInContainer(Form.get(), Engine, Source("data.bin", 5000));
    data->SetName("Data");
    Engine->Compress(TCompressOptions{TCompressOption::coForceNetFilesLocal});
    Engine->TFileContainer::Process();
    // The run writes the uninstall lists' counts once its changes are complete.
    InstallProgram().UninstallLog.Flush();

    const std::string path = dest + "\\uninstall.exe";
    ASSERT_TRUE(FileExists(path));
    const std::pair<const char*, std::string> values[] = {
        {"DisplayName", "sz:" + kProduct},
        {"UninstallString", "sz:\"" + path + "\" " + kProduct},
        {"QuietUninstallString", "sz:\"" + path + "\" /S " + kProduct},
        {"DisplayVersion", "sz:3.1"},
        {"Publisher", "sz:Brackwen Tests"},
        {"InstallLocation", "sz:" + dest},
        {"EstimatedSize", "dword:8"}, // 3000 + 5000 bytes
    };
    for (const auto& [name, value] : values)
        EXPECT_EQ(ValueOf(HKEY_LOCAL_MACHINE, kUninstallKey, name), value) << name;
    // The data file is listed; the uninstaller itself is not.
    EXPECT_EQ(ValueOf(HKEY_LOCAL_MACHINE, kUninstallKey + "\\Files", "Entries"), "sz:1");
    EXPECT_EQ(ValueOf(HKEY_LOCAL_MACHINE, kUninstallKey + "\\Files", "File1"),
              "sz:" + dest + "\\data.bin");
}

TEST_F(UninstallerTest, AnExcludedUninstallerRegistersNothing) {
    Destination(Work + "\\dest");
    TUninstallEXE* uninstaller = Uninstaller(100);
    Engine->Compress(TCompressOptions{TCompressOption::coForceNetFilesLocal});
    uninstaller->SetInclude(false);
    Engine->TFileContainer::Process();
    EXPECT_EQ(ValueOf(HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayName"), "missing");
    EXPECT_EQ(ValueOf(HKEY_LOCAL_MACHINE, kUninstallKey, "UninstallString"), "missing");
}

TEST_F(UninstallerTest, WithoutAnEngineTheRegistrationFails) {
    Destination(Work + "\\dest");
    TUninstallEXE* uninstaller = Uninstaller(100);
    uninstaller->SetContainer(nullptr);
    delete Engine;
    EXPECT_EQ(MessageOf<IEUninstallEXE>([&] { uninstaller->WriteUninstallLog(kUninstallKey); }),
              "Uninstaller could not write information about the uninstall to the registry "
              "because there was no TInstall component");
}

} // namespace

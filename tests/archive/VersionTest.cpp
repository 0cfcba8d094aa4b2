#include "archive/cmp_TBrkwCompress.h"
#include "archive/cmp_TVersion.h"
#include "tests/archive/ArchiveTestSupport.h"

#include <gtest/gtest.h>

#include <map>

using namespace bw;
using test::TBytes;

namespace {

// A version resource given by the test: the fixed part and the string table.
class TFakeVersion : public TVersionData {
public:
    TFakeVersion(TFixedFileInfo fixed, std::map<std::string, std::string> strings)
        : FFixed(fixed), FStrings(std::move(strings)) {}
    bool FixedFileInfo(TFixedFileInfo& info) const override {
        info = FFixed;
        return true;
    }
    bool QueryValue(const std::string& key, std::string& value) const override {
        const auto it = FStrings.find(key);
        if (it == FStrings.end())
            return false;
        value = it->second;
        return true;
    }

private:
    TFixedFileInfo FFixed;
    std::map<std::string, std::string> FStrings;
};

TFixedFileInfo Fixed(std::uint32_t ms, std::uint32_t ls, std::uint32_t os = 4,
                     std::uint32_t type = 1, std::uint32_t subtype = 0) {
    return {ms, ls, ms, ls, os, type, subtype};
}

// Files named "<anything>v<version>" carry that version, others none.
std::unique_ptr<TVersionData> VersionFromName(const std::string& file) {
    const std::size_t v = ExtractFileName(file).find('v');
    if (v == std::string::npos)
        return nullptr;
    const std::string version = ExtractFileName(file).substr(v + 1);
    int part[4] = {};
    std::sscanf(version.c_str(), "%d.%d.%d.%d", &part[0], &part[1], &part[2], &part[3]);
    return std::make_unique<TFakeVersion>(
        Fixed(static_cast<std::uint32_t>(part[0] << 16 | part[1]),
              static_cast<std::uint32_t>(part[2] << 16 | part[3])),
        std::map<std::string, std::string>{});
}

class Versions : public testing::Test {
protected:
    ~Versions() override { SharedVersionResource().SetLoader(LoadVersionData); }
    test::TScratchDir Dir;
};

} // namespace

// The version API is asked only about files that can hold a version resource.
TEST_F(Versions, OnlyProgramsAndPackedFilesMayHoldAVersion) {
    const struct {
        const char* name;
        std::string bytes;
        bool may;
    } cases[] = {
        {"program.exe", std::string("MZ\x90\0\3\0", 6), true},
        {"packed.dl_", "SZDD\x88\xF0\x27\x33", true},
        {"bare.mz", "MZ", true},
        {"readme.txt", "Read me first", false},
        {"one.bin", "M", false},
        {"empty.dat", "", false},
        {"SZ.txt", "SZ", false},
    };
    for (const auto& c : cases) {
        const std::string path = Dir / c.name;
        test::WriteFile(path, c.bytes);
        EXPECT_EQ(MayHoldVersionResource(path), c.may) << c.name;
    }
    EXPECT_FALSE(MayHoldVersionResource(Dir / "missing.exe"));
}

TEST(CompareVersionStrings, FieldByField) {
    struct Case {
        const char *a, *b;
        int result;
    } cases[] = {
        {"1.2.3.4", "1.2.3.4", 0},
        {"1.10", "1.9", 1},
        {"1.2", "1.2.0", 2},
        {"1.2.0", "1.2", 1},
        {"1.0b", "1.0a", 1},
        {"2", "10", 2},
        {"", "", 0},
        {"", "1", 2},
        {"a.1", "b.0", 2},
        {"4.0.950.1", "4.0.1111.0", 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompareVersionStrings(c.a, c.b), c.result) << c.a << " vs " << c.b;
}

TEST_F(Versions, ReadVersionInfoDescribesTheResource) {
    TVersionResource reader(nullptr);
    std::string askedFor;
    reader.SetLoader([&](const std::string& file) -> std::unique_ptr<TVersionData> {
        askedFor = file;
        return std::make_unique<TFakeVersion>(
            TFixedFileInfo{0x00040000, 0x03B60001, 0x00050000, 0x00000002, 0x40004, 3, 4},
            std::map<std::string, std::string>{
                {"\\StringFileInfo\\040904E4\\CompanyName", "Brackwen"},
                {"\\StringFileInfo\\040904E4\\FileVersion", "9.9.9.9"},
                {"\\StringFileInfo\\040704E4\\CompanyName", "Brackwen GmbH"},
                {"\\StringFileInfo\\040704E4\\ProductVersion", "5.0 final"}});
    });
    reader.SetFileName("driver.drv");
    EXPECT_EQ(askedFor, "driver.drv");
    const TVersionInfo& info = *reader.VersionInfo();
    EXPECT_EQ(info.FileVersion(), "4.0.950.1"); // never from the table
    EXPECT_EQ(info.ProductVersion(), "5.0.0.2");
    EXPECT_EQ(info.FileOS(), "Windows NT with 32 bit Windows");
    EXPECT_EQ(info.FileType(), "Device Driver");
    EXPECT_EQ(info.FileSubType(), "Display");
    EXPECT_EQ(info.CompanyName(), "Brackwen");
    reader.SetLanguage(TLanguage::lnGerman);
    EXPECT_EQ(info.CompanyName(), "Brackwen GmbH");
    EXPECT_EQ(info.ProductVersion(), "5.0 final");
    reader.SetCharacterSet(TCharacterSet::csUnicode); // 040704B0: nothing there
    EXPECT_EQ(info.CompanyName(), "");

    reader.SetLoader([](const std::string&) { return nullptr; });
    reader.ReadVersionInfo();
    EXPECT_EQ(info.FileVersion(), "");
    EXPECT_EQ(info.FileType(), "");
}

TEST_F(Versions, TypeTexts) {
    struct Case {
        std::uint32_t os, type, subtype;
        const char *osText, *typeText, *subText;
    } cases[] = {
        {1, 1, 5, "Windows 3.0 or later", "Application", ""},
        {0x10001, 4, 3, "Windows 3.0 or later with MS-Dos", "Font", "TrueType"},
        {0x30003, 3, 11, "32 bit OS/2 with Presentation Manager", "Device Driver", "Unknown"},
        {0x40000, 3, 10, "Windows NT", "Device Driver", "Communications"},
        {0x55, 7, 0, "Unknown", "Static-Link Library", ""},
        {4, 6, 0, "32 bit Windows", "Unknown", ""},
        {4, 4, 0, "32 bit Windows", "Font", "Unknown"},
    };
    TVersionResource reader(nullptr);
    for (const Case& c : cases) {
        reader.SetLoader([&](const std::string&) {
            return std::make_unique<TFakeVersion>(Fixed(1, 0, c.os, c.type, c.subtype),
                                                  std::map<std::string, std::string>{});
        });
        reader.ReadVersionInfo();
        EXPECT_EQ(reader.VersionInfo()->FileOS(), c.osText);
        EXPECT_EQ(reader.VersionInfo()->FileType(), c.typeText);
        EXPECT_EQ(reader.VersionInfo()->FileSubType(), c.subText);
    }
    EXPECT_EQ(LanguageID(TLanguage::lnBahasa), 0x0421);
    EXPECT_EQ(LanguageID(TLanguage::lnSwissFrench), 0x100C);
    EXPECT_EQ(CodePageID(TCharacterSet::csArabic), 1256);
}

TEST_F(Versions, TheFiveRules) {
    SharedVersionResource().SetLoader(VersionFromName);
    const rtl::TDateTime t0 = EncodeDateTime(2000, 5, 6, 7, 8, 10);
    const rtl::TDateTime t2 = EncodeDateTime(2000, 5, 6, 7, 8, 12);
    const auto file = [&](const std::string& name, rtl::TDateTime date) {
        const std::string path = Dir / name;
        test::WriteFile(path, name);
        auto f = TFileStream::Open(path, TFileMode::fmOpenReadWrite);
        f->SetDate(date);
        return path;
    };
    const std::string v2old = file("av2.0.0.1", t0), v2new = file("bv2.0.0.1", t2);
    const std::string v3 = file("cv3.0.0.0", t0), plain = file("plain", t0);
    const std::string missing = Dir / "missing";
    using R = TNewerResult;
    using O = TOverwriteType;
    struct Case {
        const char* what;
        std::string newFile, existing;
        O rule;
        R result;
    } cases[] = {
        {"always", v2old, v3, O::owAlways, R::nrNewer},
        {"never, existing", v3, v2old, O::owNever, R::nrOlder},
        {"never, blank path", v3, "  ", O::owNever, R::nrNewer},
        {"never, missing", v3, missing, O::owNever, R::nrNewer},
        {"version higher", v3, v2old, O::owVersion, R::nrNewer},
        {"version lower", v2old, v3, O::owVersion, R::nrOlder},
        {"versioned beats unversioned", v2old, plain, O::owVersion, R::nrNewer},
        {"two without versions", plain, plain, O::owVersion, R::nrSame},
        {"date younger", v2new, v2old, O::owDate, R::nrNewer},
        {"date same", v3, v2old, O::owDate, R::nrSame},
        {"date older", v2old, v2new, O::owDate, R::nrOlder},
        {"date, existing missing", v2old, missing, O::owDate, R::nrError},
        {"date, new missing", missing, v2old, O::owDate, R::nrError},
        {"equal versions, 2 s younger", v2new, v2old, O::owVersionDate, R::nrNewer},
        {"equal versions, older", v2old, v2new, O::owVersionDate, R::nrOlder},
        {"higher version, older date", v3, v2new, O::owVersionDate, R::nrNewer},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TVersionResource::IsFileNewerByName(c.newFile, c.existing, c.rule), c.result)
            << c.what;

    // Stored values as an archive header keeps them.
    EXPECT_EQ(TVersionResource::IsFileNewer("1.0b", Dir / "xv1.0.0.0", O::owVersion, t0),
              R::nrNewer);
    EXPECT_EQ(TVersionResource::IsFileNewer("2.0.0.1", v2old, O::owVersionDate, t2), R::nrNewer);
    EXPECT_EQ(TVersionResource::IsFileNewer("2.0.0.1", v2old, O::owVersionDate, t0), R::nrSame);
    EXPECT_EQ(TVersionResource::IsFileNewer("", missing, O::owDate, t0), R::nrError);
    EXPECT_EQ(TVersionResource::IsFileNewer("", v2old, static_cast<O>(9), t0), R::nrError);
}

TEST_F(Versions, TheEngineStoresAndComparesVersions) {
    SharedVersionResource().SetLoader(VersionFromName);
    const std::string src = Dir / "libv3.1.0.7";
    test::WriteFile(src, "new");
    TBrkwCompress engine(nullptr);
    engine.SetCompressedFile(Dir / "a.1");
    rtl::TStringList list{src};
    engine.SetFilesToProcess(list);
    engine.AddFiles(TlzhCommand::lzcOverwrite, 0);
    TlzhFileStats stats;
    engine.GetFileStats(0, stats);
    EXPECT_EQ(stats.Header.FileVersion(), "3.1.0.7");

    // The destination has the same name, so the same (fake) version: not replaced.
    const std::string out = Dir / "out";
    ForceDirectories(out);
    test::WriteFile(out + PathDelim + "libv3.1.0.7", "old");
    engine.SetExtractDirectory(out);
    engine.SetOverwrite(TOverwriteType::owVersion);
    engine.SetFilesToProcess(list);
    engine.ExtractFiles();
    EXPECT_EQ(test::ReadFile(out + PathDelim + "libv3.1.0.7"), TBytes({'o', 'l', 'd'}));
}

#ifdef _WIN32

namespace {

std::string Fixture(const std::string& name) {
    return ExtractFilePath(ProgramFileName()) + name;
}

} // namespace

TEST(VersionResources, ReadThroughTheWindowsVersionApi) {
    struct Case {
        const char* file;
        const char *version, *os, *type, *subtype, *company;
    } cases[] = {
        {"ver_ole.dll", "2.0.0.1", "Windows NT with 32 bit Windows", "Dynamic-Link Library", "",
         "Brackwen Test"},
        {"ver_notrans.exe", "1.2.3.4", "32 bit Windows", "Application", "", "No Translation Ltd"},
        {"ver_driver.dll", "1.10.0.0", "Windows NT", "Device Driver", "Unknown", ""},
        {"ver_font.dll", "1.9.0.0", "Windows 3.0 or later with MS-Dos", "Font", "TrueType", ""},
    };
    TVersionResource reader(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        reader.SetFileName(Fixture(c.file));
        const TVersionInfo& info = *reader.VersionInfo();
        EXPECT_EQ(info.FileVersion(), c.version);
        EXPECT_EQ(info.FileOS(), c.os);
        EXPECT_EQ(info.FileType(), c.type);
        EXPECT_EQ(info.FileSubType(), c.subtype);
        EXPECT_EQ(info.CompanyName(), c.company);
    }
    reader.SetFileName(Fixture("ver_ole.dll"));
    EXPECT_EQ(reader.VersionInfo()->ProductVersion(), "2.0 beta");
    EXPECT_EQ(reader.VersionInfo()->ProductName(), "Caf\xC3\xA9 Tools");
    reader.SetLanguage(TLanguage::lnGerman);
    EXPECT_EQ(reader.VersionInfo()->CompanyName(), "Brackwen Pruefung");
    EXPECT_EQ(reader.VersionInfo()->ProductVersion(), "2.0.0.0");

    std::string value = "unset";
    const auto data = LoadVersionData(Fixture("ver_ole.dll"));
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->QueryValue("\\StringFileInfo\\040904E4\\OLESelfRegister", value));
    EXPECT_EQ(value, "");
    EXPECT_FALSE(LoadVersionData(Fixture("ver_notrans.exe"))
                     ->QueryValue("\\StringFileInfo\\040904E4\\OLESelfRegister", value));

    // A file without a version resource reads as empty strings.
    test::TScratchDir dir;
    test::WriteFile(dir / "plain.txt", "no resource");
    reader.SetFileName(dir / "plain.txt");
    EXPECT_EQ(reader.VersionInfo()->FileVersion(), "");
    EXPECT_EQ(reader.VersionInfo()->FileType(), "");
}

TEST(VersionResources, RealFilesUnderTheOverwriteRules) {
    using R = TNewerResult;
    const std::string ole = Fixture("ver_ole.dll"), app = Fixture("ver_notrans.exe");
    EXPECT_EQ(TVersionResource::IsFileNewerByName(ole, app, TOverwriteType::owVersion), R::nrNewer);
    EXPECT_EQ(TVersionResource::IsFileNewerByName(app, ole, TOverwriteType::owVersion), R::nrOlder);
    EXPECT_EQ(TVersionResource::IsFileNewerByName(
                  Fixture("ver_driver.dll"), Fixture("ver_font.dll"), TOverwriteType::owVersion),
              R::nrNewer); // 1.10 is higher than 1.9

    // The engine stores the version and replaces an older versioned file.
    test::TScratchDir dir;
    TBrkwCompress engine(nullptr);
    engine.SetCompressedFile(dir / "v.1");
    rtl::TStringList list{ole};
    engine.SetFilesToProcess(list);
    engine.AddFiles(TlzhCommand::lzcOverwrite, 0);
    TlzhFileStats stats;
    engine.GetFileStats(0, stats);
    EXPECT_EQ(stats.Header.FileVersion(), "2.0.0.1");
    const std::string out = dir / "out";
    ForceDirectories(out);
    test::WriteFile(out + "\\ver_ole.dll", test::ReadFile(app)); // version 1.2.3.4
    engine.SetExtractDirectory(out);
    engine.SetOverwrite(TOverwriteType::owVersion);
    engine.SetFilesToProcess(list);
    engine.ExtractFiles();
    EXPECT_EQ(test::ReadFile(out + "\\ver_ole.dll"), test::ReadFile(ole));
    engine.SetFilesToProcess(list);
    engine.ExtractFiles(); // now the same version: left alone
    EXPECT_EQ(test::ReadFile(out + "\\ver_ole.dll"), test::ReadFile(ole));
}

#endif

#include "archive/cmp_TFileHeaders.h"
#include "archive/cmp_TVersion.h"
#include "common/exceptions_Brackwen.h"
#include "rtl/Classes.h"
#include "tests/archive/ArchiveTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace bw;
using test::TBytes;
using test::THandHeader;

namespace {

namespace fs = std::filesystem;

const char* const Corrupt = "Could not read the file headers for the compressed file. The Archive "
                            "file could possible be corrupt";

std::string ReadError(const TBytes& archive, std::int64_t offset = 0) {
    TMemoryStream stream(archive);
    TFileHeaders headers;
    try {
        headers.ReadFrom(stream, offset);
    } catch (const EBrkwCompress& e) {
        return e.what();
    }
    return "";
}

TBytes Block(std::int32_t count, std::uint8_t spanned) {
    TBytes out;
    test::PutI32(out, count);
    out.push_back(spanned);
    return out;
}

} // namespace

TEST(FileHeader, FieldsLieAtTheirOffsets) {
    TFileHeader h;
    h.SetFileNumber(-2);
    h.SetFileDate(rtl::TDateTime{36925.5});
    h.SetLastDisk(4);
    h.SetEndPosition(0x01020304);
    h.SetFileName("C:\\src\\a.txt");
    h.SetNextHeader(7);
    h.SetUncompressedSize(8);
    h.SetDataStart(9);
    h.SetCompressedSize(10);
    h.SetFirstDisk(2);
    h.SetFileID(1999);
    h.SetFileVersion("4.0.950.1");
    TBytes expected;
    THandHeader{-2, 36925.5, 4, 0x01020304, "C:\\src\\a.txt", 7, 8, 9, 10, 2, 1999, "4.0.950.1"}
        .AppendTo(expected);
    EXPECT_EQ(TBytes(h.Record().begin(), h.Record().end()), expected);

    TMemoryStream stream;
    h.WriteTo(stream);
    stream.SetPosition(0);
    TFileHeader back;
    EXPECT_FALSE(back.WasRead());
    back.ReadFrom(stream);
    EXPECT_TRUE(back.WasRead());
    EXPECT_EQ(back.FileName(), "C:\\src\\a.txt");
    EXPECT_EQ(back.FileVersion(), "4.0.950.1");
    EXPECT_EQ(back.FileDate().Value, 36925.5);
    EXPECT_EQ(back.FileID(), 1999);
}

TEST(FileHeader, NamesAreStoredAsWindows1252AndCutTo100) {
    TFileHeader h;
    h.SetFileName("Caf\xC3\xA9 \xE2\x82\xAC.txt"); // "Café €.txt"
    EXPECT_EQ(h.AnsiFileName(), "Caf\xE9 \x80.txt");
    EXPECT_EQ(h.FileName(), "Caf\xC3\xA9 \xE2\x82\xAC.txt");
    h.SetFileName("\xD0\xA4.txt"); // a Cyrillic letter has no place in the code page
    EXPECT_EQ(h.AnsiFileName(), "?.txt");
    h.SetFileName(std::string(150, 'x'));
    EXPECT_EQ(h.AnsiFileName(), std::string(100, 'x'));
    EXPECT_EQ(h.Record()[20], 100);
    EXPECT_FALSE([] {
        TFileHeader blank;
        blank.SetFileName("   ");
        return blank.IsValid();
    }());
}

TEST(FileHeaders, IndexAndAddErrors) {
    TFileHeaders headers;
    auto h = std::make_unique<TFileHeader>();
    h->SetFileName("one.txt");
    headers.Add(std::move(h));
    auto twin = std::make_unique<TFileHeader>();
    twin->SetFileName("ONE.TXT");
    headers.Add(std::move(twin));
    EXPECT_EQ(headers.IndexOfName("One.Txt;ignored;fields"), 0);
    EXPECT_EQ(headers.IndexOfName("two.txt"), -1);
    EXPECT_THROW(
        try { headers.FileHeaders(2); } catch (const EBrkwCompress& e) {
            EXPECT_STREQ(e.what(),
                         "2 is an invalid TFileHeader index in TFileHeaders.GetFileHeaders");
            throw;
        },
        EBrkwCompress);
    EXPECT_THROW(
        try { headers.Add(std::make_unique<TFileHeader>()); } catch (const EBrkwCompress& e) {
            EXPECT_STREQ(e.what(), "Tried to add an invalid file header");
            throw;
        },
        EBrkwCompress);
}

TEST(FileHeaders, FillFromFileOpensTheWholePathAndStoresItCutToFit) {
    test::TScratchDir dir;
    // A folder that makes the path longer than 100 characters.
    const std::string deep = dir / std::string(120, 'd');
    fs::create_directories(fs::u8path(deep));
    const std::string path = deep + PathDelim + "payload.txt";
    test::WriteFile(path, "twelve bytes");
    TFileHeader h;
    h.FillFromFile(path + ";second field");
    EXPECT_EQ(h.SourcePath(), path);
    EXPECT_EQ(h.UncompressedSize(), 12);
    EXPECT_EQ(h.FileVersion(), ""); // no version resource
    // The first characters of the path, "...", and the file-name part whole: 100 in all.
    const std::string tail = std::string("...") + PathDelim + "payload.txt";
    EXPECT_EQ(h.FileName(), path.substr(0, 100 - tail.size()) + tail);
    EXPECT_EQ(ExtractFileName(h.FileName()), "payload.txt");
    // The stored name is how the entry is found, whether the whole path or the stored one asks.
    TFileHeaders headers;
    headers.AddFromList(
        [&] {
            rtl::TStringList list;
            list.Add(path);
            return list;
        }(),
        false);
    EXPECT_EQ(headers.IndexOfName(path), 0);
    EXPECT_EQ(headers.IndexOfName(h.FileName()), 0);
    EXPECT_EQ(headers.IndexOfName(path, 0), 0);
    EXPECT_EQ(headers.IndexOfName(path, 7), -1);

    struct Case {
        std::string path, stored;
    } cases[] = {
        {std::string(100, 'a'), std::string(100, 'a')}, // fits
        {std::string(101, 'a'), std::string(100, 'a')}, // no folder: cut at the end
        {"C:\\" + std::string(98, 'f') + "\\name.txt",
         "C:\\" + std::string(85, 'f') + "...\\name.txt"},
        {"C:\\f\\" + std::string(120, 'n'), std::string(100, 'n')}, // the name alone is too long
        // Characters, not bytes: each is one byte once stored.
        {"\xD0\xA4" + std::string(120, 'f') + "/\xD0\x96.txt",
         "\xD0\xA4" + std::string(90, 'f') + ".../\xD0\x96.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(StoredName(c.path), c.stored);
    }

    try {
        h.FillFromFile(dir / "missing.txt");
        ADD_FAILURE();
    } catch (const EBrkwCompress& e) {
        EXPECT_EQ(e.what(), "Cannot open the file " + (dir / "missing.txt"));
    }
}

TEST(FileHeaders, DeviceNamesInAnySegment) {
    for (const char* name :
         {"NUL", "con", "COM1", "AUX.txt", "LPT1", "sub\\nul\\x.txt", "c:/dir/Prn.log.old",
          "nul .txt", "NUL:", "CONOUT$", "com\xC2\xB9.txt", "LPT0"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(DeviceSegment(name).empty());
    }
    EXPECT_EQ(DeviceSegment("dir\\Aux.txt\\x"), "Aux.txt");
    for (const char* name : {"NULL", "CONSOLE.txt", "COM10", "LPT0x", "LPT", "xcon", "my nul.txt",
                             "c:\\files\\readme.txt", ""}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(DeviceSegment(name), "");
    }
}

TEST(FileHeaders, WritingTheBlock) {
    TFileHeaders headers;
    TMemoryStream empty;
    headers.WriteTo(empty);
    EXPECT_EQ(empty.Bytes(), Block(0, 0));

    // Spanned: all headers back to back, each naming the next.
    for (const char* name : {"a", "b", "c"}) {
        auto h = std::make_unique<TFileHeader>();
        h->SetFileName(name);
        headers.Add(std::move(h));
    }
    headers.SetSpanned(true);
    TMemoryStream spanned;
    headers.WriteTo(spanned);
    TBytes expected = Block(3, 1);
    THandHeader{0, 0, 0, 0, "a", 177, 0, 0, 0, 0, 0, ""}.AppendTo(expected);
    THandHeader{0, 0, 0, 0, "b", 349, 0, 0, 0, 0, 0, ""}.AppendTo(expected);
    THandHeader{0, 0, 0, 0, "c", 521, 0, 0, 0, 0, 0, ""}.AppendTo(expected);
    EXPECT_EQ(spanned.Bytes(), expected);
}

TEST(FileHeaders, ReadingFollowsNextHeaderFromTheArchiveOffset) {
    TBytes archive = {'M', 'Z', '!'}; // the archive starts at 3, inside another file
    const TBytes block = Block(2, 0);
    archive.insert(archive.end(), block.begin(), block.end());
    THandHeader{1, 0, 0, 179, "first.txt", 180, 3, 177, 3, 0, 5, "1.0"}.AppendTo(archive);
    archive.insert(archive.end(), {1, 2, 3});
    THandHeader{2, 0, 0, 353, "second.txt", 354, 0, 352, 2, 0, 6, ""}.AppendTo(archive);
    archive.insert(archive.end(), {4, 5});
    TMemoryStream stream(archive);
    TFileHeaders headers;
    headers.ReadFrom(stream, 3);
    ASSERT_EQ(headers.Count(), 2);
    EXPECT_FALSE(headers.Spanned());
    EXPECT_EQ(headers.FileHeaders(1).FileName(), "second.txt");
    EXPECT_EQ(headers.FileHeaders(1).FileID(), 6);
}

TEST(FileHeaders, BadHeaderBlocksFailFast) {
    const auto one = [](std::int32_t count, std::int32_t next, const std::string& name) {
        TBytes a = Block(count, 0);
        THandHeader{1, 0, 0, 177, name, next, 1, 177, 1, 0, 0, ""}.AppendTo(a);
        a.push_back(0);
        return a;
    };
    struct Case {
        const char* what;
        TBytes archive;
        std::string message;
    } cases[] = {
        {"shorter than the block",
         {1, 0, 0},
         "Could not read the file header count for the compressed file"},
        {"a short header",
         [] {
             TBytes a = Block(1, 0);
             a.resize(100);
             return a;
         }(),
         Corrupt},
        {"a count far beyond the size", one(0x7FFFFFFF, 178, "a"), Corrupt},
        {"a negative count", one(-1, 178, "a"), Corrupt},
        {"NextHeader pointing backwards", one(1, 5, "a"), Corrupt},
        {"NextHeader beyond the end", one(1, 179, "a"), Corrupt},
        {"a blank FileName", one(1, 178, "  "), "Tried to add an invalid file header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ReadError(c.archive), c.message);
    }
    EXPECT_EQ(ReadError(one(1, 178, "a")), "");
    EXPECT_EQ(ReadError(Block(0, 0), 5),
              "Could not read the file header count for the compressed file");
}

TEST(FileHeaders, DiskFileNames) {
    struct Case {
        const char* archive;
        int disk;
        const char* name;
    } cases[] = {{"files.1", 1, "files.1"},
                 {"files.1", 3, "files.3"},
                 {"files.1", 10, "files.10"},
                 {"dir.x\\files", 2, "dir.x\\files.2"},
                 {"a/b.c/archive.lzh", 12, "a/b.c/archive.12"}};
    for (const Case& c : cases)
        EXPECT_EQ(DiskFileName(c.archive, c.disk), c.name) << c.archive;
}

TEST(FileHeaders, PercentRoundsHalfToEvenAndKeepsTheLowByte) {
    EXPECT_EQ(Percent(1, 8), 12); // 12.5
    EXPECT_EQ(Percent(3, 8), 38); // 37.5
    EXPECT_EQ(Percent(5, 0), 0);
    EXPECT_EQ(Percent(3, 1), 44); // 300 & 0xFF
}

#include "archive/cmp_TBrkwCompress.h"
#include "tests/archive/ArchiveTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace bw;
using test::TBytes;
using test::THandHeader;

namespace {

namespace fs = std::filesystem;

template <class F> std::string ErrorOf(F f) {
    try {
        f();
    } catch (const rtl::Exception& e) {
        return e.what();
    }
    return "";
}

std::int32_t I32(const TBytes& b, std::size_t at) {
    return static_cast<std::int32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 |
                                     static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// One file's compressed data as an independent reader of the format finds it: in the
// single-file form at DataStart..EndPosition, in the spanned form across the disk files.
struct TReadFile {
    std::string Name;
    TBytes Data;
};

std::vector<TReadFile> ReadArchive(const std::string& first) {
    const TBytes disk1 = test::ReadFile(first);
    const std::int32_t count = I32(disk1, 0);
    const bool spanned = disk1[4] == 1;
    std::vector<TReadFile> files;
    std::size_t p = 5;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::size_t h = p;
        TReadFile f;
        f.Name.assign(reinterpret_cast<const char*>(&disk1[h + 21]), disk1[h + 20]);
        const int firstDisk = disk1[h + 140], lastDisk = disk1[h + 12];
        const std::int32_t start = I32(disk1, h + 132), end = I32(disk1, h + 16);
        if (!spanned) {
            f.Data.assign(disk1.begin() + start, disk1.begin() + end + 1);
        } else {
            for (int d = firstDisk; d <= lastDisk; ++d) {
                const TBytes disk = test::ReadFile(DiskFileName(first, d));
                const std::size_t from = d == firstDisk ? static_cast<std::size_t>(start) : 0;
                const std::size_t to =
                    d == lastDisk ? static_cast<std::size_t>(end) + 1 : disk.size();
                f.Data.insert(f.Data.end(), disk.begin() + from, disk.begin() + to);
            }
        }
        EXPECT_EQ(static_cast<std::int32_t>(f.Data.size()), I32(disk1, h + 136)) << f.Name;
        p = static_cast<std::size_t>(I32(disk1, h + 124));
        files.push_back(f);
    }
    return files;
}

class Span : public testing::Test {
protected:
    Span() {
        ForceDirectories(Disks);
        Compress.SetExtractDirectory(Dir / "out");
    }

    void Extract(const std::vector<std::string>& entries) {
        rtl::TStringList list;
        for (const auto& e : entries)
            list.Add(e);
        Compress.SetFilesToProcess(list);
        Compress.ExtractFiles();
    }

    // An archive of three files in the single-file form.
    void MakeArchive() {
        Sources = {{Dir / "one.bin", test::NoiseBytes(30000, 1)},
                   {Dir / "two.txt", test::TextBytes(400000, 2)},
                   {Dir / "three.bin", test::NoiseBytes(20000, 3)}};
        rtl::TStringList list;
        for (const auto& [path, data] : Sources) {
            test::WriteFile(path, data);
            list.Add(path);
        }
        Compress.SetCompressedFile(Dir / "single.arc");
        Compress.SetFilesToProcess(list);
        Compress.AddFiles(TlzhCommand::lzcOverwrite, 0);
    }
    // The archive spanned over disks of 30,000 bytes in Disks (files.1 to files.N).
    void MakeDisks() {
        MakeArchive();
        Compress.OnNewDisk = [](TBrkwCompress&, int, std::string&) {};
        Compress.SetDiskSize(30000);
        Compress.CopyToDisks(Disks, "files.1");
    }

    test::TScratchDir Dir;
    const std::string Disks = Dir / "disks";
    TBrkwCompress Compress{nullptr};
    std::vector<std::pair<std::string, TBytes>> Sources;
};

} // namespace

TEST_F(Span, ExtractsAFileRunningFromDisk2ToDisk4) {
    const TBytes a = test::NoiseBytes(3000, 4), b = test::NoiseBytes(9000, 5);
    const TBytes sa = test::ZlibCompress(a), sb = test::ZlibCompress(b);
    const std::int32_t la = static_cast<std::int32_t>(sa.size()),
                       lb = static_cast<std::int32_t>(sb.size());
    // Disk 1: the headers and the first 1000 bytes of A; disk 2: the rest of A, then B, which
    // fills disk 3 (4000 bytes) and ends on disk 4, where other bytes follow it.
    const std::int32_t onDisk2 = 2000;
    const std::int32_t aRest = la - 1000;
    const std::int32_t bOn4 = lb - (onDisk2 + 4000);
    ASSERT_GT(bOn4, 0);
    TBytes disk1;
    test::PutI32(disk1, 2);
    disk1.push_back(1);
    THandHeader{1, 0, 2, aRest - 1, "a.bin", 177, 3000, 349, la, 1, 0, ""}.AppendTo(disk1);
    THandHeader{2, 0, 4, bOn4 - 1, "b.bin", 349, 9000, aRest, lb, 2, 0, ""}.AppendTo(disk1);
    disk1.insert(disk1.end(), sa.begin(), sa.begin() + 1000);
    TBytes disk2(sa.begin() + 1000, sa.end());
    disk2.insert(disk2.end(), sb.begin(), sb.begin() + onDisk2);
    const TBytes disk3(sb.begin() + onDisk2, sb.begin() + onDisk2 + 4000);
    TBytes disk4(sb.begin() + onDisk2 + 4000, sb.end());
    disk4.insert(disk4.end(), {9, 9, 9, 9, 9, 9, 9});
    for (const auto& [n, bytes] : {std::pair{1, disk1}, {2, disk2}, {3, disk3}, {4, disk4}})
        test::WriteFile(Disks + PathDelim + "files." + std::to_string(n), bytes);

    Compress.SetCompressedFile(Disks + PathDelim + "files.1");
    Extract({"b.bin", "a.bin"});
    EXPECT_EQ(test::ReadFile(Dir / "out" + PathDelim + "b.bin"), b);
    EXPECT_EQ(test::ReadFile(Dir / "out" + PathDelim + "a.bin"), a);
    // The name follows the disks read, and the loaded list stays.
    EXPECT_EQ(Compress.CompressedFile(), Disks + PathDelim + "files.2");
}

TEST_F(Span, CopyToDisksFillsEveryDiskAndSplitsChunks) {
    MakeArchive();
    const auto single = ReadArchive(Dir / "single.arc");
    std::vector<int> asked;
    Compress.OnNewDisk = [&](TBrkwCompress&, int disk, std::string& path) {
        asked.push_back(disk);
        EXPECT_EQ(path, Disks);
    };
    Compress.SetDiskSize(20000); // not a multiple of the 8 KB chunks
    Compress.CopyToDisks(Disks, "files.1");

    std::int64_t total = 5 + 3 * 172;
    for (const auto& f : single)
        total += static_cast<std::int64_t>(f.Data.size());
    const int disks = static_cast<int>((total + 19999) / 20000);
    std::vector<int> expected;
    for (int d = 2; d <= disks; ++d)
        expected.push_back(d);
    EXPECT_EQ(asked, expected);
    for (int d = 1; d <= disks; ++d) {
        const auto size =
            fs::file_size(fs::u8path(Disks + PathDelim + "files." + std::to_string(d)));
        EXPECT_EQ(size,
                  d < disks ? 20000u : static_cast<std::uintmax_t>(total - 20000 * (disks - 1)));
    }
    EXPECT_FALSE(fs::exists(fs::u8path(Disks + PathDelim + "files." + std::to_string(disks + 1))));

    // An independent reading of the disks finds each file's data unchanged.
    const auto spanned = ReadArchive(Disks + PathDelim + "files.1");
    ASSERT_EQ(spanned.size(), single.size());
    for (std::size_t i = 0; i < single.size(); ++i) {
        EXPECT_EQ(spanned[i].Name, single[i].Name);
        EXPECT_EQ(spanned[i].Data, single[i].Data) << single[i].Name;
    }
    // And the engine extracts from them.
    Compress.SetCompressedFile(Disks + PathDelim + "files.1");
    std::vector<std::string> entries;
    for (const auto& s : Sources)
        entries.push_back(s.first);
    Extract(entries);
    for (const auto& [path, data] : Sources)
        EXPECT_EQ(test::ReadFile(Dir / "out" + PathDelim + ExtractFileName(path)), data) << path;
}

TEST_F(Span, MissingDisksAreAskedForFourTimes) {
    MakeDisks();
    const std::string moved = Dir / "elsewhere";
    ForceDirectories(moved);
    fs::rename(fs::u8path(Disks + PathDelim + "files.3"),
               fs::u8path(moved + PathDelim + "files.3"));
    const std::string two = Dir / "two.txt";

    Compress.OnNewDisk = nullptr;
    Compress.SetCompressedFile(Disks + PathDelim + "files.1");
    EXPECT_EQ(ErrorOf([&] { Extract({two}); }), "Could not open the correct disk file 3");

    int asked = 0;
    Compress.OnNewDisk = [&](TBrkwCompress&, int disk, std::string&) {
        EXPECT_EQ(disk, 3);
        ++asked;
    };
    Compress.SetCompressedFile(Disks + PathDelim + "files.1");
    EXPECT_EQ(ErrorOf([&] { Extract({two}); }),
              "Cannot open the compressed file " + Disks + PathDelim + "files.3");
    EXPECT_EQ(asked, 4);

    // A handler that points at the right place lets the extraction go on.
    Compress.OnNewDisk = [&](TBrkwCompress&, int, std::string& path) { path = moved; };
    Compress.SetCompressedFile(Disks + PathDelim + "files.1");
    Extract({two});
    EXPECT_EQ(test::ReadFile(Dir / "out" + PathDelim + "two.txt"), Sources[1].second);
}

TEST_F(Span, DisksFoundInAnotherFolderAreReadFromThereForLaterFiles) {
    MakeDisks();
    // The user copied every disk but the first into a folder of their own.
    const std::string copies = Dir / "copies";
    ForceDirectories(copies);
    for (const auto& disk : fs::directory_iterator(fs::u8path(Disks)))
        if (disk.path().filename() != "files.1")
            fs::rename(disk.path(), fs::u8path(copies) / disk.path().filename());
    std::vector<int> asked;
    Compress.OnNewDisk = [&](TBrkwCompress&, int disk, std::string& path) {
        asked.push_back(disk);
        path = copies;
    };

    // Each file names the first disk in the drive, as an installation does.
    for (const auto& [path, data] : Sources) {
        Compress.SetCompressedFile(Disks + PathDelim + "files.1");
        Extract({path});
        EXPECT_EQ(test::ReadFile(Dir / "out" + PathDelim + ExtractFileName(path)), data) << path;
    }
    EXPECT_EQ(asked, std::vector<int>{2});
    EXPECT_EQ(ExtractFilePath(Compress.CompressedFile()), copies + PathDelim);
}

TEST_F(Span, SpanningFailures) {
    MakeArchive();
    Compress.SetDiskSize(20000);
    EXPECT_EQ(ErrorOf([&] { Compress.CopyToDisks(Disks, "files.1"); }),
              "There was no event handler for the OnNewDisk event, therefore no new disk could be "
              "inserted");
    EXPECT_TRUE(Compress.Abort());
    Compress.OnNewDisk = [](TBrkwCompress&, int, std::string&) {};
    Compress.SetDiskSize(5000); // the rest of an 8 KB chunk cannot fit on a fresh disk
    EXPECT_EQ(ErrorOf([&] { Compress.CopyToDisks(Disks, "files.1"); }),
              "There is too little space on this disk to operate");

    int aborted = 0;
    Compress.OnAborted = [&](TBrkwCompress&) { ++aborted; };
    Compress.OnStatus = [](TBrkwCompress& c, const TlzhFileStats&) { c.SetAbort(true); };
    Compress.SetDiskSize(0);
    Compress.CopyToDisks(Disks, "files.1");
    EXPECT_EQ(aborted, 1);
}

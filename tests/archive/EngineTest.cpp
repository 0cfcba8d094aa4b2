#include "archive/cmp_TBrkwCompress.h"
#include "common/exceptions_Brackwen.h"
#include "tests/archive/ArchiveTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>
#include <numeric>
#include <set>

#ifndef _WIN32
#include <sys/resource.h>
#endif

using namespace bw;
using test::TBytes;
using test::THandHeader;

namespace {

namespace fs = std::filesystem;

// The message of an archive whose headers do not read; Origin: its path, and its server.
std::string Corrupt(const std::string& origin) {
    return "Could not read the file headers for the compressed file " + origin +
           ". The Archive file could possible be corrupt";
}
const rtl::TDateTime Stamp = EncodeDateTime(2001, 2, 3, 4, 5, 6);

template <class F> std::string ErrorOf(F f) {
    try {
        f();
    } catch (const rtl::Exception& e) {
        return e.what();
    }
    return "";
}

void Touch(const std::string& path, rtl::TDateTime date) {
    auto f = TFileStream::Open(path, TFileMode::fmOpenReadWrite);
    ASSERT_TRUE(f && f->SetDate(date)) << path;
}

rtl::TDateTime DateOf(const std::string& path) {
    rtl::TDateTime d;
    auto f = TFileStream::Open(path, TFileMode::fmOpenRead);
    EXPECT_TRUE(f && f->GetDate(d)) << path;
    return d;
}

// One file of an archive laid out by hand.
struct THandFile {
    std::string Name;
    TBytes Stream; // its compressed data
    std::int32_t Size;
    std::int32_t ID = 0;
};

THandFile HandFile(const std::string& name, const TBytes& data) {
    return {name, test::ZlibCompress(data), static_cast<std::int32_t>(data.size())};
}

// A single-file archive from the format's tables: header, data, header, data ...
TBytes HandArchive(const std::vector<THandFile>& files, double date = Stamp.Value) {
    TBytes out;
    test::PutI32(out, static_cast<std::int32_t>(files.size()));
    out.push_back(0);
    std::int32_t number = 1;
    for (const THandFile& f : files) {
        const auto start = static_cast<std::int32_t>(out.size()) + 172;
        const auto length = static_cast<std::int32_t>(f.Stream.size());
        THandHeader{
            number++, date, 0, start + length - 1, f.Name, start + length, f.Size, start, length,
            0,        f.ID, ""}
            .AppendTo(out);
        out.insert(out.end(), f.Stream.begin(), f.Stream.end());
    }
    return out;
}

class Engine : public testing::Test {
protected:
    Engine() : Archive(Dir / "files.1"), Out(Dir / "out") {
        Compress.SetCompressedFile(Archive);
        Compress.SetExtractDirectory(Out);
        Compress.OnStatus = [this](TBrkwCompress&, const TlzhFileStats& s) {
            Reports.push_back(s);
        };
    }

    // A source file with the test's date.
    std::string Source(const std::string& name, const TBytes& data) {
        const std::string path = Dir / name;
        test::WriteFile(path, data);
        Touch(path, Stamp);
        return path;
    }

    void Add(const std::vector<std::string>& entries, int id,
             TlzhCommand command = TlzhCommand::lzcOverwrite) {
        rtl::TStringList list;
        for (const auto& e : entries)
            list.Add(e);
        Compress.SetFilesToProcess(list);
        Compress.AddFiles(command, id);
    }

    void Extract(const std::vector<std::string>& entries) {
        rtl::TStringList list;
        for (const auto& e : entries)
            list.Add(e);
        Compress.SetFilesToProcess(list);
        Compress.ExtractFiles();
    }

    // Everything in the scratch directory outside the extraction directory.
    std::vector<std::string> OutsideOut() const {
        std::vector<std::string> found;
        for (const auto& e : fs::recursive_directory_iterator(fs::u8path(Dir.Path())))
            if (e.path().u8string().rfind(fs::u8path(Out).u8string(), 0) != 0)
                found.push_back(e.path().filename().u8string());
        return found;
    }

    test::TScratchDir Dir;
    std::string Archive, Out;
    TBrkwCompress Compress{nullptr};
    std::vector<TlzhFileStats> Reports;
};

} // namespace

TEST_F(Engine, AddWritesTheArchiveOfTheFormatTables) {
    const TBytes a = test::TextBytes(3000, 1), b = test::TextBytes(100, 2);
    const std::string pa = Source("a.txt", a), pb = Source("b.txt", b);
    Add({pa + ";more;fields", pb}, 7);
    THandFile fa = HandFile(pa, a), fb = HandFile(pb, b);
    fa.ID = fb.ID = 7;
    EXPECT_EQ(test::ReadFile(Archive), HandArchive({fa, fb}));
    EXPECT_EQ(Compress.FilesToProcess()->Count(), 0);
    EXPECT_EQ(Compress.IndexOfFileID(7), 1); // a later header with the same ID wins
    EXPECT_EQ(Compress.IndexOfFileID(8), -1);
    EXPECT_EQ(Compress.IndexOfFileID(5000), -1);

    // Appending continues the chain and rewrites the count; FileNumber counts this call's list.
    const TBytes c = test::NoiseBytes(500, 3);
    const std::string pc = Source("c.bin", c);
    Add({pc}, 1999, TlzhCommand::lzcOnlyAdd);
    THandFile fc = HandFile(pc, c);
    fc.ID = 1999;
    TBytes expected = HandArchive({fa, fb, fc});
    // Hand numbering runs 1, 2, 3; the appended file is number 1 of its own call.
    expected[5 + 2 * 172 + fa.Stream.size() + fb.Stream.size()] = 1;
    EXPECT_EQ(test::ReadFile(Archive), expected);
    EXPECT_EQ(Compress.IndexOfFileID(1999), 2);
}

// A build adds file after file, each in a call of its own, while other threads compress the
// files ahead: the archive must be byte for byte the one a single thread makes, whatever the
// adds do that the threads could not know of.
TEST_F(Engine, FilesCompressedAheadMakeTheSameArchive) {
    std::vector<std::string> files;
    for (unsigned i = 0; i < 12; ++i)
        files.push_back(
            Source("f" + std::to_string(i) + ".dat",
                   i % 3 ? test::TextBytes(30000 + 7000 * i, i) : test::NoiseBytes(90000 + i, i)));
    const auto addOneByOne = [&](const std::vector<std::string>& order) {
        for (std::size_t i = 0; i < order.size(); ++i)
            Add({order[i]}, static_cast<int>(i),
                i == 0 ? TlzhCommand::lzcOverwrite : TlzhCommand::lzcOnlyAdd);
        return test::ReadFile(Archive);
    };
    // Adds in the announced order, in another order, and with files the threads were not told
    // of or that were left out.
    struct TCase {
        const char* what;
        std::vector<std::string> announced, added;
    };
    const std::vector<std::string> reversed(files.rbegin(), files.rend());
    std::vector<std::string> someLeftOut;
    for (std::size_t i = 0; i < files.size(); i += 2)
        someLeftOut.push_back(files[i]);
    for (const TCase& c : {TCase{"in order", files, files}, TCase{"reversed", files, reversed},
                           TCase{"half announced", someLeftOut, files},
                           TCase{"only some added", files, someLeftOut}}) {
        Compress.CompressAhead({});
        const TBytes alone = addOneByOne(c.added);
        Compress.CompressAhead(c.announced);
        Reports.clear();
        EXPECT_EQ(addOneByOne(c.added), alone) << c.what;
        // A file compressed here reports each block; one taken from the threads only its end.
        const auto blocks = std::count_if(Reports.begin(), Reports.end(), [](const auto& r) {
            return !r.FileDone && r.FileBytesDone > 0;
        });
        if (c.announced == c.added) {
            EXPECT_EQ(blocks, 0) << c.what;
        }
    }

    // A file rewritten after the threads compressed it, with another size, is compressed anew.
    Compress.CompressAhead(files);
    Add({files[0]}, 0); // its result is taken; the later ones are done or being done
    const TBytes changed = test::TextBytes(12345, 99);
    test::WriteFile(files[1], changed);
    Touch(files[1], Stamp);
    Add({files[1]}, 1, TlzhCommand::lzcOnlyAdd);
    Compress.CompressAhead({});
    Extract({files[1]});
    EXPECT_EQ(test::ReadFile(Out + PathDelim + "f1.dat"), changed);
}

// Another engine that appends to the archive between two adds of this one: the headers this
// engine keeps from its last add no longer describe the archive and are read again.
TEST_F(Engine, AppendingAfterAnotherEngineAppendedReadsTheHeadersAgain) {
    const std::string a = Source("a.txt", test::TextBytes(5000, 1)),
                      b = Source("b.txt", test::TextBytes(6000, 2)),
                      c = Source("c.txt", test::TextBytes(7000, 3));
    Add({a}, 1);
    TBrkwCompress other(nullptr);
    other.SetCompressedFile(Archive);
    rtl::TStringList list;
    list.Add(b);
    other.SetFilesToProcess(list);
    other.AddFiles(TlzhCommand::lzcOnlyAdd, 2);
    Add({c}, 3, TlzhCommand::lzcOnlyAdd);
    ASSERT_EQ(Compress.FileCount(), 3);
    Extract({a, b, c});
    for (const std::string& path : {a, b, c})
        EXPECT_EQ(test::ReadFile(Out + PathDelim + ExtractFileName(path)), test::ReadFile(path));
}

TEST_F(Engine, AddProgressAndAnEmptyFile) {
    const std::string empty = Source("empty.txt", TBytes{});
    const std::string big = Source("big.bin", test::NoiseBytes(300000));
    std::vector<TlzhFileStats> before, after;
    Compress.OnBeforeAdding = [&](TBrkwCompress&, const TlzhFileStats& s) { before.push_back(s); };
    Compress.OnAfterAdding = [&](TBrkwCompress&, const TlzhFileStats& s) { after.push_back(s); };
    Add({empty, big}, 0);
    ASSERT_EQ(before.size(), 2u);
    ASSERT_EQ(after.size(), 2u);
    ASSERT_FALSE(Reports.empty());
    // The empty file: a complete stream, nothing read, 0 percent.
    EXPECT_TRUE(Reports[0].FileDone);
    EXPECT_EQ(Reports[0].CompressedSize, 8);
    EXPECT_EQ(Reports[0].FileBytesDone, 0);
    EXPECT_EQ(Reports[0].FilePercent, 0);
    // The large one: one report per 64 KB of output, then the closing one.
    EXPECT_GE(Reports.size(), 6u);
    EXPECT_TRUE(Reports.back().FileDone);
    EXPECT_EQ(Reports.back().FilePercent, 100);
    EXPECT_EQ(Reports.back().TotalBytesDone, 300000);
    EXPECT_EQ(Reports.back().TotalUncompressed, 300000);
    EXPECT_EQ(after[1].Header.FileName(), big);
    EXPECT_EQ(Compress.FileCount(), 2);
}

TEST_F(Engine, ExtractRestoresContentsAndDates) {
    const std::vector<std::pair<std::string, TBytes>> files = {
        {"text.txt", test::TextBytes(200000)},
        {"noise.bin", test::NoiseBytes(70000)},
        {"empty.dat", {}},
        {"Caf\xC3\xA9.txt", test::TextBytes(10)}};
    std::vector<std::string> entries;
    for (const auto& [name, data] : files)
        entries.push_back(Source(name, data));
    Add(entries, 3);
    Extract(entries);
    for (const auto& [name, data] : files) {
        EXPECT_EQ(test::ReadFile(Out + PathDelim + name), data) << name;
        EXPECT_EQ(DateOf(Out + PathDelim + name).Value, Stamp.Value) << name;
    }
    EXPECT_TRUE(Reports.back().FileDone);
    EXPECT_EQ(Reports.back().TotalBytesDone, 270010);
    EXPECT_EQ(Compress.FilesToProcess()->Count(), 0);
}

// An install extracts its files one call at a time in the archive's order, and the files ahead
// are inflated meanwhile on another thread: they come out as one at a time in any order makes
// them, with the same progress; damaged data is named as ever; another archive is never taken
// for the one inflated ahead.
TEST_F(Engine, FilesExtractedOneCallAtATimeComeOutTheSameInAnyOrder) {
    std::vector<std::pair<std::string, TBytes>> files;
    for (int i = 0; i < 12; ++i)
        files.emplace_back("f" + std::to_string(i) + ".dat",
                           i % 3 == 0   ? test::TextBytes(20000 + 1000 * i, i)
                           : i % 3 == 1 ? test::NoiseBytes(9000 + 100 * i, i)
                                        : TBytes(static_cast<std::size_t>(i), 'x'));
    std::vector<THandFile> hand;
    for (const auto& [name, data] : files)
        hand.push_back(HandFile(name, data));
    test::WriteFile(Archive, HandArchive(hand));
    const auto extractEach = [&](const std::vector<int>& order) {
        std::map<int, std::vector<TlzhFileStats>> reports;
        for (int i : order) {
            Reports.clear();
            Extract({files[static_cast<std::size_t>(i)].first});
            reports[i] = Reports;
        }
        return reports;
    };
    std::vector<int> forward(files.size()), backward;
    std::iota(forward.begin(), forward.end(), 0);
    backward.assign(forward.rbegin(), forward.rend());
    const auto inOrder = extractEach(forward);
    for (const auto& [name, data] : files) {
        EXPECT_EQ(test::ReadFile(Out + PathDelim + name), data) << name;
        EXPECT_EQ(DateOf(Out + PathDelim + name).Value, Stamp.Value) << name;
    }
    const auto reversed = extractEach(backward);
    for (int i : forward) {
        const auto& a = inOrder.at(i);
        const auto& b = reversed.at(i);
        ASSERT_EQ(a.size(), b.size()) << i;
        for (std::size_t r = 0; r < a.size(); ++r)
            EXPECT_TRUE(a[r].FileBytesDone == b[r].FileBytesDone &&
                        a[r].TotalBytesDone == b[r].TotalBytesDone &&
                        a[r].FileDone == b[r].FileDone)
                << "file " << i << " report " << r;
    }

    // The ninth file's data damaged: the files before it come out, it is named.
    hand[9].Stream[hand[9].Stream.size() / 2] ^= 0x55;
    test::WriteFile(Archive, HandArchive(hand));
    Compress.SetCompressedFile(Dir / "other.1");
    Compress.SetCompressedFile(Archive);
    fs::remove_all(fs::u8path(Out));
    std::string error;
    for (std::size_t i = 0; i < files.size() && error.empty(); ++i)
        error = ErrorOf([&] { Extract({files[i].first}); });
    EXPECT_EQ(error,
              "error: the compressed data of f9.dat in the archive " + Archive + " is damaged");
    for (std::size_t i = 0; i < 9; ++i)
        EXPECT_EQ(test::ReadFile(Out + PathDelim + files[i].first), files[i].second) << i;

    // Another archive whose files have the same names, places and sizes: its own bytes.
    std::vector<THandFile> other;
    for (const auto& [name, data] : files) {
        TBytes changed = data;
        for (std::uint8_t& b : changed)
            b = static_cast<std::uint8_t>(b ^ 1);
        other.push_back(HandFile(name, changed));
    }
    const std::string second = Dir / "second.1";
    test::WriteFile(second, HandArchive(other));
    Compress.SetCompressedFile(Dir / "other.1");
    Compress.SetCompressedFile(Archive);
    Extract({files[0].first});
    Extract({files[1].first}); // the files after it are being inflated
    Compress.SetCompressedFile(second);
    Extract({files[2].first});
    Extract({files[3].first});
    TBytes expected = files[3].second;
    for (std::uint8_t& b : expected)
        b = static_cast<std::uint8_t>(b ^ 1);
    EXPECT_EQ(test::ReadFile(Out + PathDelim + files[3].first), expected);
}

TEST_F(Engine, ExtractsArchivesLaidOutByHand) {
    const TBytes one = test::TextBytes(5000, 4), two = test::NoiseBytes(3000, 5);
    // Appended to another file, as in a self-extracting program: read at its offset.
    TBytes file = test::NoiseBytes(1234, 6);
    const TBytes archive =
        HandArchive({HandFile("C:\\build\\one.txt", one), HandFile("two.bin", two)});
    file.insert(file.end(), archive.begin(), archive.end());
    file.insert(file.end(), 56, 0xEE); // a trailer after the archive
    test::WriteFile(Archive, file);
    Compress.SetOffset(1234);
    Extract({"c:\\BUILD\\one.txt", "TWO.BIN"});
    EXPECT_EQ(test::ReadFile(Out + PathDelim + "one.txt"), one);
    EXPECT_EQ(test::ReadFile(Out + PathDelim + "two.bin"), two);
    EXPECT_EQ(DateOf(Out + PathDelim + "two.bin").Value, Stamp.Value);
}

TEST_F(Engine, BadArchivesFailWithTheirMessageAndWriteNothingOutside) {
    const TBytes data = test::TextBytes(20000, 7);
    const TBytes stream = test::ZlibCompress(data);
    const auto archiveWith = [&](auto change) {
        THandFile f{"victim.txt", stream, static_cast<std::int32_t>(data.size())};
        change(f);
        return HandArchive({f});
    };
    const auto flip = [](std::size_t at) { return [at](THandFile& f) { f.Stream[at] ^= 0x55; }; };
    const char* const sizeMessage =
        "The decompressed file's size does not match with the actual size of "
        "the file.  The file is victim.txt";
    const std::string corrupt = Corrupt(Archive);
    const std::string damaged =
        "error: the compressed data of victim.txt in the archive " + Archive + " is damaged";
    struct Case {
        const char* what;
        TBytes archive;
        std::string entry;
        std::string message;
    } cases[] = {
        {"shorter than its header block", {1, 0, 0, 0}, "victim.txt", corrupt},
        {"a count far beyond its size",
         [&] {
             TBytes a = archiveWith([](THandFile&) {});
             a[3] = 0x40;
             return a;
         }(),
         "victim.txt", corrupt},
        {"NextHeader backwards",
         [&] {
             TBytes a = archiveWith([](THandFile&) {});
             a[0] = 2;
             a[5 + 124] = 5;
             a[5 + 125] = 0;
             return a;
         }(),
         "victim.txt", corrupt},
        {"data past the end of the file",
         [&] {
             TBytes a = archiveWith([](THandFile&) {});
             a.resize(a.size() - 10);
             a[5 + 124] -= 10;
             return a;
         }(),
         "victim.txt", damaged},
        {"corrupt deflate data", archiveWith(flip(40)), "victim.txt", damaged},
        {"a wrong check value", archiveWith([](THandFile& f) { f.Stream.back() ^= 1; }),
         "victim.txt", damaged},
        {"a stream that asks for a preset dictionary", archiveWith([](THandFile& f) {
             // The dictionary flag, with the header's check bits made right again.
             const unsigned cmf = f.Stream[0];
             unsigned flg = (f.Stream[1] | 0x20u) & 0xE0u;
             flg += (31 - (cmf * 256 + flg) % 31) % 31;
             f.Stream[1] = static_cast<std::uint8_t>(flg);
         }),
         "victim.txt", damaged},
        {"a larger UncompressedSize", archiveWith([](THandFile& f) { f.Size += 1; }), "victim.txt",
         sizeMessage},
        {"a smaller UncompressedSize", archiveWith([](THandFile& f) { f.Size -= 1; }), "victim.txt",
         sizeMessage},
        {"bytes after the stream's end", archiveWith([](THandFile& f) { f.Stream.push_back(0); }),
         "victim.txt", damaged},
        {"a second stream after the first", archiveWith([&](THandFile& f) {
             const TBytes more = test::ZlibCompress({1});
             f.Stream.insert(f.Stream.end(), more.begin(), more.end());
         }),
         "victim.txt", damaged},
        {"a stream that stops early though the size matches",
         [&] {
             THandFile f{"victim.txt", test::ZlibCompress(data, 0),
                         static_cast<std::int32_t>(data.size())};
             f.Stream.resize(f.Stream.size() - 4); // stored blocks: all data, no check value
             return HandArchive({f});
         }(),
         "victim.txt", damaged},
        {"an entry that is not there", archiveWith([](THandFile&) {}), "other.txt",
         "The file <other.txt> was not found in the archive <" + Archive + ">"},
        {"a name that is only ..", archiveWith([](THandFile& f) { f.Name = "..\\.."; }), "..\\..",
         "Cannot create the file " + IncludeTrailingPathDelimiter(Out) + ".."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::WriteFile(Archive, c.archive);
        Compress.SetCompressedFile(Dir / "other.1");
        Compress.SetCompressedFile(Archive); // drops the loaded list
        EXPECT_EQ(ErrorOf([&] { Extract({c.entry}); }), c.message);
        EXPECT_TRUE(Compress.Abort());
        EXPECT_EQ(OutsideOut(), std::vector<std::string>{"files.1"});
    }
    // A downloaded archive is named with the server it came from.
    Compress.SetServer("mirror.example.com");
    const std::string origin = Archive + ", downloaded from the server mirror.example.com";
    for (const auto& [archive, message] :
         {std::pair{TBytes{1, 0, 0, 0}, Corrupt(origin)},
          std::pair{archiveWith(flip(40)), "error: the compressed data of victim.txt in the "
                                           "archive " +
                                               origin + " is damaged"}}) {
        test::WriteFile(Archive, archive);
        Compress.SetCompressedFile(Dir / "other.1");
        Compress.SetCompressedFile(Archive);
        EXPECT_EQ(ErrorOf([&] { Extract({"victim.txt"}); }), message);
    }
}

TEST_F(Engine, OnlyTheFileNamePartOfAStoredPathIsUsed) {
    const TBytes data = test::TextBytes(100);
    for (const char* name : {"..\\..\\evil.txt", "C:\\Windows\\evil.txt", "/etc/evil.txt",
                             "sub/../../evil.txt", "D:evil.txt"}) {
        SCOPED_TRACE(name);
        test::WriteFile(Archive, HandArchive({HandFile(name, data)}));
        Compress.SetCompressedFile(Dir / "x.1");
        Compress.SetCompressedFile(Archive);
        Extract({name});
        EXPECT_EQ(test::ReadFile(Out + PathDelim + "evil.txt"), data);
        EXPECT_EQ(OutsideOut(), std::vector<std::string>{"files.1"});
        fs::remove(fs::u8path(Out + PathDelim + "evil.txt"));
    }
    // A name given by the program keeps only its file-name part too.
    Compress.OnBeforeExtracting = [](TBrkwCompress& c, const TlzhFileStats&) {
        c.SetDestFileName("sub\\..\\name.txt");
    };
    Extract({"D:evil.txt"});
    EXPECT_EQ(test::ReadFile(Out + PathDelim + "name.txt"), data);
}

TEST_F(Engine, TheOverwriteDecision) {
    const TBytes fresh = test::TextBytes(1000, 1), old = test::TextBytes(10, 2);
    const std::string src = Source("doc.txt", fresh);
    Add({src}, 0);
    const std::string dest = Out + PathDelim + "doc.txt";
    struct Case {
        TOverwriteType rule;
        rtl::TDateTime existingDate;
        bool replaced;
    } cases[] = {
        {TOverwriteType::owAlways, Stamp, true},
        {TOverwriteType::owNever, EncodeDateTime(1990, 1, 1, 0, 0, 0), false},
        {TOverwriteType::owDate, EncodeDateTime(2001, 2, 3, 4, 5, 4), true}, // 2 s older
        {TOverwriteType::owDate, Stamp, false},
        {TOverwriteType::owDate, EncodeDateTime(2001, 2, 3, 4, 5, 8), false},
        {TOverwriteType::owVersion, Stamp, false}, // two files without versions are the same
        {TOverwriteType::owVersionDate, EncodeDateTime(2000, 1, 1, 0, 0, 0), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.rule));
        ForceDirectories(Out);
        test::WriteFile(dest, old);
        Touch(dest, c.existingDate);
        Compress.SetOverwrite(c.rule);
        int replaceEvents = 0;
        Compress.OnReplace = [&](TBrkwCompress&, const TlzhFileStats&) { ++replaceEvents; };
        Reports.clear();
        Extract({src});
        EXPECT_EQ(test::ReadFile(dest), c.replaced ? fresh : old);
        EXPECT_EQ(replaceEvents, c.replaced ? 1 : 0);
        if (!c.replaced) {
            ASSERT_EQ(Reports.size(), 1u);
            EXPECT_TRUE(Reports[0].FileDone);
        }
    }
    // The handlers may leave a file alone or rename it.
    Compress.SetOverwrite(TOverwriteType::owAlways);
    Compress.OnReplace = [](TBrkwCompress& c, const TlzhFileStats&) {
        c.SetDestFileName("renamed.txt");
    };
    Extract({src});
    EXPECT_EQ(test::ReadFile(Out + PathDelim + "renamed.txt"), fresh);
    Compress.OnReplace = nullptr;
    test::WriteFile(dest, old);
    Compress.OnBeforeExtracting = [](TBrkwCompress& c, const TlzhFileStats&) {
        c.SetSkipFile(true);
    };
    Extract({src});
    EXPECT_EQ(test::ReadFile(dest), old);
}

TEST_F(Engine, AbortStopsAtTheNextBlockAndReportsIt) {
    const std::string big = Source("big.bin", test::NoiseBytes(400000));
    int aborted = 0;
    Compress.OnAborted = [&](TBrkwCompress&) { ++aborted; };
    Compress.OnStatus = [](TBrkwCompress& c, const TlzhFileStats&) { c.SetAbort(true); };
    // Other programs may keep temporary files of the same prefix: only new ones count.
    const std::string tempDir = ExtractFilePath(TempFileName("bat"));
    auto temporaryFiles = [&] {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(fs::u8path(tempDir)))
            if (e.path().filename().u8string().rfind("bat", 0) == 0)
                names.insert(e.path().filename().u8string());
        return names;
    };
    const std::set<std::string> before = temporaryFiles();
    Add({big}, 0); // returns normally
    EXPECT_EQ(aborted, 1);
    EXPECT_EQ(Compress.FilesToProcess()->Count(), 0);
    EXPECT_EQ(temporaryFiles(), before) << "temporary file left";

    // A cancelled extraction leaves the file it was to replace as it was, and nothing else.
    Compress.OnStatus = nullptr;
    Add({big}, 0);
    const std::string existing = Out + PathDelim + "big.bin";
    const std::string installed = "the installed version";
    ForceDirectories(Out);
    test::WriteFile(existing, installed);
    int blocks = 0;
    Compress.OnStatus = [&](TBrkwCompress& c, const TlzhFileStats&) { c.SetAbort(++blocks == 3); };
    Extract({big});
    EXPECT_EQ(aborted, 2);
    EXPECT_EQ(blocks, 3);
    EXPECT_EQ(test::ReadFile(existing), test::TBytes(installed.begin(), installed.end()));
    EXPECT_EQ(std::distance(fs::directory_iterator(fs::u8path(Out)), fs::directory_iterator()), 1);
}

#ifndef _WIN32
// A full disk whose handler lets the extraction go on leaves the file short, which is refused.
TEST_F(Engine, AFileLeftShortByAFullDiskIsRefused) {
    const std::string big = Source("big.bin", test::NoiseBytes(300000));
    Add({big}, 0);
    int full = 0;
    Compress.OnFullDisk = [&](TBrkwCompress&) { ++full; };
    // Files of this process end at 100000 bytes, as if the disk were full there.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    const rlimit small{100000, limit.rlim_max};
    setrlimit(RLIMIT_FSIZE, &small);
    const std::string error = ErrorOf([&] { Extract({big}); });
    // Without a handler the message names the file the user knows, not its temporary name.
    Compress.OnFullDisk = nullptr;
    const std::string unhandled = ErrorOf([&] { Extract({big}); });
    setrlimit(RLIMIT_FSIZE, &limit);
    EXPECT_EQ(error, "The decompressed file's size does not match with the actual size of the "
                     "file.  The file is " +
                         big);
    EXPECT_GT(full, 0);
    EXPECT_EQ(unhandled, "The disk is full while writing " + Out + PathDelim + "big.bin");
    EXPECT_EQ(std::distance(fs::directory_iterator(fs::u8path(Out)), fs::directory_iterator()), 0)
        << "a short file or its temporary file was left";
}
#endif

TEST_F(Engine, ListingAndTheHeaderList) {
    const std::string a = Source("a.txt", test::TextBytes(4000));
    Add({a}, 12);
    EXPECT_EQ(Compress.FileCount(), 1);
    TlzhFileStats stats;
    Compress.GetFileStats(0, stats);
    EXPECT_EQ(stats.FileName, a);
    EXPECT_EQ(stats.UncompressedSize, 4000);
    EXPECT_EQ(stats.TotalUncompressed, 4000);
    EXPECT_EQ(stats.Header.FileID(), 12);
    EXPECT_EQ(ErrorOf([&] { Compress.GetFileStats(1, stats); }),
              "Tried to access the 1th file. This file is not defined");
    // Another disk of the same archive keeps the list; another archive drops it.
    Compress.LoadHeaders();
    fs::remove(fs::u8path(Archive));
    Compress.SetCompressedFile(Dir / "FILES.7");
    EXPECT_EQ(Compress.IndexOfFileID(12), 0);
    Compress.SetCompressedFile(Dir / "other.1");
    EXPECT_EQ(ErrorOf([&] { Compress.IndexOfFileID(12); }),
              "Cannot open the compressed file " + (Dir / "other.1"));
}

TEST_F(Engine, CopyUncompressedFollowsTheRule) {
    const TBytes data = test::NoiseBytes(20000);
    const std::string src = Source("plain.bin", data), dest = Dir / "copy.bin";
    Compress.CopyUncompressed(src, dest);
    EXPECT_EQ(test::ReadFile(dest), data);
    EXPECT_EQ(DateOf(dest).Value, Stamp.Value);
    EXPECT_TRUE(Reports.back().FileDone);
    EXPECT_EQ(Reports.back().FileBytesDone, 20000);
    test::WriteFile(dest, "old");
    Compress.SetOverwrite(TOverwriteType::owNever);
    Compress.CopyUncompressed(src, dest);
    EXPECT_EQ(test::ReadFile(dest), TBytes({'o', 'l', 'd'}));
    Compress.SetOverwrite(TOverwriteType::owAlways);
    EXPECT_EQ(ErrorOf([&] { Compress.CopyUncompressed(Dir / "none.bin", Dir / "n2.bin"); }),
              "Cannot open the file " + (Dir / "none.bin"));
}

// Names outside Windows-1252 are stored with "?", and long paths cut: files stored alike are
// told apart by the FileID each add gave them, and an add that could not be told apart from a
// file already there is refused before the archive changes.
TEST_F(Engine, FilesStoredAlikeAreFoundByTheirFileID) {
    const std::string ef = Source("\xD0\xA4.txt", test::TextBytes(3000, 1));  // "Ф.txt"
    const std::string zhe = Source("\xD0\x96.txt", test::TextBytes(4000, 2)); // "Ж.txt"
    // Two folders whose paths share their first 100 characters.
    std::string deep[2];
    for (int i = 0; i < 2; ++i) {
        const std::string folder = Dir / (std::string(110, 'd') + std::to_string(i));
        fs::create_directories(fs::u8path(folder));
        deep[i] = folder + PathDelim + "same.txt";
        test::WriteFile(deep[i], test::TextBytes(5000 + 1000 * i, 3 + i));
    }
    Add({ef}, 1);
    Add({zhe}, 2, TlzhCommand::lzcOnlyAdd);
    Add({deep[0]}, 3, TlzhCommand::lzcOnlyAdd);
    Add({deep[1]}, 4, TlzhCommand::lzcOnlyAdd);
    ASSERT_EQ(Compress.FileCount(), 4);
    TlzhFileStats stats;
    Compress.GetFileStats(3, stats);
    EXPECT_EQ(stats.Header.FileName().size(), 100u);
    Compress.GetFileStats(2, stats);
    EXPECT_EQ(stats.Header.AnsiFileName(), [&] {
        Compress.GetFileStats(3, stats);
        return stats.Header.AnsiFileName();
    }());
    const TBytes archive = test::ReadFile(Archive);

    struct Case {
        std::string entry;
        int id;
        std::string source;
    } cases[] = {{zhe, 2, zhe}, {ef, 1, ef}, {deep[1], 4, deep[1]}, {deep[0], 3, deep[0]}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        rtl::TStringList list;
        list.Add(c.entry);
        Compress.SetFilesToProcess(list);
        Compress.SetDestFileName("got.txt");
        Compress.ExtractFiles(c.id);
        EXPECT_EQ(test::ReadFile(Out + PathDelim + "got.txt"), test::ReadFile(c.source));
    }
    EXPECT_EQ(ErrorOf([&] {
                  rtl::TStringList list;
                  list.Add(zhe);
                  Compress.SetFilesToProcess(list);
                  Compress.ExtractFiles(3);
              }),
              "The file <" + zhe + "> was not found in the archive <" + Archive + ">");

    // Stored alike with the same FileID: refused, in one call or appended, and the archive
    // stays as it was.
    const auto refusal = [&](const std::string& path, int id, const std::string& stored) {
        return "Cannot add the file " + path + " to the archive " + Archive +
               ": another file there is stored under the same name (" + stored + ") and FileID (" +
               std::to_string(id) + "), so the two could not be told apart";
    };
    const std::string storedZhe = ExtractFilePath(zhe) + "?.txt";
    Compress.GetFileStats(3, stats);
    const std::string storedDeep = stats.Header.FileName();
    struct Refused {
        const char* what;
        std::vector<std::string> entries;
        int id;
        std::string message;
    } refused[] = {
        {"appended with the FileID of the one there", {zhe}, 1, refusal(zhe, 1, storedZhe)},
        {"a long path appended", {deep[1]}, 3, refusal(deep[1], 3, storedDeep)},
        {"two of one call",
         {Source("a.txt", {1}), deep[0], deep[1]},
         9,
         refusal(deep[1], 9, storedDeep)},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(ErrorOf([&] { Add(r.entries, r.id, TlzhCommand::lzcOnlyAdd); }), r.message);
        EXPECT_EQ(test::ReadFile(Archive), archive);
        EXPECT_EQ(Compress.FileCount(), 4);
    }
}

// Sizes and positions are 32-bit fields: a file or an archive of 2 GiB or more is refused with
// a message that names it, and an archive appended to stays as it was. Sparse files: nothing
// near 2 GiB is written.
TEST_F(Engine, FilesAndArchivesOf2GiBAreRefused) {
    const auto sparse = [](const std::string& path, std::int64_t size) {
        auto f = TFileStream::Open(path, TFileMode::fmOpenReadWrite);
        ASSERT_TRUE(f && f->SetPosition(size) && f->Truncate()) << path;
    };
    const std::string huge = Source("huge.bin", {1});
    sparse(huge, std::int64_t{1} << 31);
    const std::string small = Source("small.txt", test::TextBytes(1000));
    Add({small}, 1);
    const TBytes before = test::ReadFile(Archive);
    EXPECT_EQ(ErrorOf([&] { Add({huge}, 2, TlzhCommand::lzcOnlyAdd); }),
              "Cannot add the file " + huge +
                  ": it is 2 GiB or larger, and an archive holds only files and positions below "
                  "2 GiB (2147483648 bytes)");
    EXPECT_EQ(test::ReadFile(Archive), before);

    // An archive whose only file's header names the next one 100 bytes below 2 GiB.
    TBytes nearly = HandArchive({HandFile("first.txt", test::TextBytes(50))});
    const std::int32_t next = 0x7FFFFFFF - 99;
    std::memcpy(&nearly[5 + 124], &next, 4);
    test::WriteFile(Archive, nearly);
    sparse(Archive, next);
    Compress.SetCompressedFile(Dir / "other.1");
    Compress.SetCompressedFile(Archive);
    EXPECT_EQ(ErrorOf([&] { Add({small}, 2, TlzhCommand::lzcOnlyAdd); }),
              "Cannot add the file " + small + ": the archive " + Archive +
                  " would grow to 2 GiB or more, and an archive holds only files and positions "
                  "below 2 GiB (2147483648 bytes)");
    auto archive = TFileStream::Open(Archive, TFileMode::fmOpenRead);
    ASSERT_TRUE(archive);
    EXPECT_EQ(archive->Size(), next);
    TBytes head(nearly.size());
    EXPECT_EQ(archive->Read(head.data(), static_cast<std::int64_t>(head.size())),
              static_cast<std::int64_t>(head.size()));
    EXPECT_EQ(head, nearly);
    archive.reset();
    EXPECT_EQ(Compress.FileCount(), 1);
}

// A new file is written under a temporary name beside its destination: while its data are
// being written, and after a failure part-way, no file stands under the destination's name.
TEST_F(Engine, AFileBeingExtractedNeverStandsHalfWrittenUnderItsName) {
    const TBytes data = test::NoiseBytes(200000);
    const std::string big = Source("big.bin", data);
    Add({big}, 1);
    const std::string dest = Out + PathDelim + "big.bin";
    int midway = 0;
    Compress.OnStatus = [&](TBrkwCompress& c, const TlzhFileStats& s) {
        if (s.FileDone || s.FileBytesDone == 0)
            return;
        ++midway;
        EXPECT_FALSE(FileExists(dest)) << "after " << s.FileBytesDone << " bytes";
        if (s.FileBytesDone > 100000)
            c.SetAbort(true); // a cancel part-way: nothing is left
    };
    Extract({big});
    EXPECT_GT(midway, 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(fs::u8path(Out)), fs::directory_iterator()), 0);
    Compress.OnStatus = nullptr;
    Extract({big});
    EXPECT_EQ(test::ReadFile(dest), data);
    EXPECT_EQ(std::distance(fs::directory_iterator(fs::u8path(Out)), fs::directory_iterator()), 1);
}

// For a caller that removes what a killed extraction leaves, a new file is written under its own
// name; a cancel still leaves nothing, an existing file is still replaced only when complete, and
// the choice holds for one call.
TEST_F(Engine, ANewFileIsWrittenInPlaceOnlyWhenTheCallerAsks) {
    const TBytes data = test::NoiseBytes(200000);
    const std::string big = Source("big.bin", data);
    Add({big}, 1);
    const std::string dest = Out + PathDelim + "big.bin";
    const auto files = [&] {
        return std::distance(fs::directory_iterator(fs::u8path(Out)), fs::directory_iterator());
    };
    ForceDirectories(Out);
    int midway = 0;
    bool cancel = true;
    std::string installed;
    Compress.OnStatus = [&](TBrkwCompress& c, const TlzhFileStats& s) {
        if (s.FileDone || s.FileBytesDone == 0)
            return;
        ++midway;
        EXPECT_EQ(files(), installed.empty() ? 1 : 2) << "after " << s.FileBytesDone << " bytes";
        if (installed.empty())
            EXPECT_TRUE(FileExists(dest)) << "written in place";
        else
            EXPECT_EQ(test::ReadFile(dest), TBytes(installed.begin(), installed.end()));
        if (cancel && s.FileBytesDone > 100000)
            c.SetAbort(true);
    };
    Compress.SetNewFilesInPlace(true);
    Extract({big});
    EXPECT_GT(midway, 1);
    EXPECT_FALSE(Compress.NewFilesInPlace());
    EXPECT_EQ(files(), 0) << "a cancelled new file is removed";

    cancel = false;
    Compress.SetNewFilesInPlace(true);
    Extract({big});
    EXPECT_EQ(test::ReadFile(dest), data);
    EXPECT_EQ(DateOf(dest).Value, Stamp.Value);

    // An existing file goes by a temporary name: it stands as it was until the new one is whole.
    installed = "the installed version";
    test::WriteFile(dest, installed);
    cancel = true;
    Compress.SetNewFilesInPlace(true);
    Extract({big});
    EXPECT_EQ(test::ReadFile(dest), TBytes(installed.begin(), installed.end()));
    EXPECT_EQ(files(), 1);
}

// What cannot be extracted is refused before anything is written, and a check refuses the same:
// names that Windows takes for a device in any segment, names that name no file, and dates no
// file can have.
TEST_F(Engine, DeviceNamesAndImpossibleDatesAreRefusedByExtractAndCheck) {
    const TBytes data = test::TextBytes(500);
    fs::create_directories(fs::u8path(Out));
    const auto device = [&](const std::string& name, const std::string& segment) {
        return "Cannot extract " + name + " from the archive " + Archive + ": " + segment +
               " is the name of a device, not of a file";
    };
    const auto date = [&](const std::string& name) {
        return "Cannot extract " + name + " from the archive " + Archive +
               ": its stored date is not one a file can have";
    };
    struct Case {
        std::string name;
        double date;
        std::string message;
    } cases[] = {
        {"NUL", Stamp.Value, device("NUL", "NUL")},
        {"con", Stamp.Value, device("con", "con")},
        {"COM1", Stamp.Value, device("COM1", "COM1")},
        {"AUX.txt", Stamp.Value, device("AUX.txt", "AUX.txt")},
        {"lpt1.log", Stamp.Value, device("lpt1.log", "lpt1.log")},
        {"c:\\build\\NUL\\readme.txt", Stamp.Value, device("c:\\build\\NUL\\readme.txt", "NUL")},
        {"nan.txt", std::nan(""), date("nan.txt")},
        {"inf.txt", HUGE_VAL, date("inf.txt")},
        {"-inf.txt", -HUGE_VAL, date("-inf.txt")},
        {"far.txt", 1e12, date("far.txt")},
        {"before-1601.txt", -200000, date("before-1601.txt")},
        {"sub\\..", Stamp.Value,
         "Cannot create the file " + IncludeTrailingPathDelimiter(Out) + ".."}, // no file name
        {"CONSOLE.txt", Stamp.Value, ""}, // only like a device
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::WriteFile(Archive, HandArchive({HandFile(c.name, data)}, c.date));
        Compress.SetCompressedFile(Dir / "other.1");
        Compress.SetCompressedFile(Archive);
        EXPECT_EQ(ErrorOf([&] { Compress.CheckFile(0); }), c.message);
        EXPECT_EQ(ErrorOf([&] { Extract({c.name}); }), c.message);
        const auto written =
            std::distance(fs::directory_iterator(fs::u8path(Out)), fs::directory_iterator());
        EXPECT_EQ(written, c.message.empty() ? 1 : 0);
        fs::remove_all(fs::u8path(Out));
        fs::create_directories(fs::u8path(Out));
    }
}

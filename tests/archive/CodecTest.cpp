#include "archive/routines_BareBonesCompression.h"
#include "tests/archive/ArchiveTestSupport.h"

#include <gtest/gtest.h>

#include <zlib.h>

using namespace bw;
using test::TBytes;

namespace {

// Compresses Data through a TCompressionStream written in pieces of Piece bytes.
TBytes Compress(const TBytes& data, TCompressionLevel level, std::size_t piece,
                int* reports = nullptr) {
    TMemoryStream dest;
    {
        TCompressionStream zip(level, dest);
        zip.OnProgress = [&](TCustomZlibStream&) {
            if (reports)
                ++*reports;
        };
        for (std::size_t at = 0; at < data.size(); at += piece)
            zip.Write(data.data() + at,
                      static_cast<std::int64_t>(std::min(piece, data.size() - at)));
        zip.Finish();
    }
    return dest.Bytes();
}

TBytes Uncompress(const TBytes& stream, std::size_t size) {
    TBytes out(size + 1);
    uLongf n = static_cast<uLongf>(out.size());
    EXPECT_EQ(uncompress(out.data(), &n, stream.data(), static_cast<uLong>(stream.size())), Z_OK);
    out.resize(n);
    return out;
}

} // namespace

TEST(Codec, EveryLevelMakesOneStandardZlibStream) {
    struct Case {
        TCompressionLevel level;
        int zlibLevel;
    } cases[] = {{TCompressionLevel::colNone, 0},
                 {TCompressionLevel::colFastest, 1},
                 {TCompressionLevel::colDefault, -1},
                 {TCompressionLevel::colMax, 9}};
    const TBytes inputs[] = {
        {}, test::TextBytes(1000), test::TextBytes(300000), test::NoiseBytes(70000)};
    for (const Case& c : cases)
        for (const TBytes& input : inputs) {
            SCOPED_TRACE(testing::Message()
                         << "level " << c.zlibLevel << ", " << input.size() << " bytes");
            // Written in odd pieces, the stream is still what zlib makes in one call (stored
            // blocks follow the pieces, so there only the contents must agree).
            const TBytes made = Compress(input, c.level, 12345);
            if (c.zlibLevel != 0) {
                EXPECT_EQ(made, test::ZlibCompress(input, c.zlibLevel));
            }
            EXPECT_EQ(Uncompress(made, input.size()), input);
        }
}

TEST(Codec, EdgesOfTheStream) {
    // Empty input: header, empty final block and the Adler-32 of nothing.
    EXPECT_EQ(Compress({}, TCompressionLevel::colMax, 1),
              (TBytes{0x78, 0xDA, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}));
    // Stored blocks are slightly larger than their input.
    const TBytes noise = test::NoiseBytes(5000);
    EXPECT_GT(Compress(noise, TCompressionLevel::colNone, 5000).size(), noise.size());
}

TEST(Codec, ProgressOncePerFull64KBlockOfOutput) {
    int small = 0, large = 0;
    Compress(test::TextBytes(20000), TCompressionLevel::colMax, 4096, &small);
    EXPECT_EQ(small, 0); // finishing writes the rest without a report
    const TBytes noise = test::NoiseBytes(300000);
    const TBytes made = Compress(noise, TCompressionLevel::colNone, 65536, &large);
    EXPECT_GE(large, 3);
    EXPECT_LE(large, static_cast<int>(made.size() / 65536));
}

TEST(Codec, WritesGoToTheRememberedDestinationPosition) {
    TMemoryStream dest;
    dest.Write("abc", 3);
    TCompressionStream zip(TCompressionLevel::colMax, dest);
    const TBytes data = test::TextBytes(100);
    zip.Write(data.data(), 50);
    dest.SetPosition(0); // someone else moved the destination
    zip.Write(data.data() + 50, 50);
    zip.Finish();
    const TBytes& out = dest.Bytes();
    EXPECT_EQ(TBytes(out.begin(), out.begin() + 3), (TBytes{'a', 'b', 'c'}));
    EXPECT_EQ(TBytes(out.begin() + 3, out.end()), test::ZlibCompress(data));
}

TEST(Codec, OnlyWritingAndAskingTheCountAreAllowed) {
    TMemoryStream dest;
    TCompressionStream zip(TCompressionLevel::colMax, dest);
    zip.Write("12345", 5);
    EXPECT_EQ(zip.Seek(0, TSeekOrigin::soCurrent), 5);
    char c;
    for (auto op : {std::function<void()>([&] { zip.Read(&c, 1); }),
                    std::function<void()>([&] { zip.Seek(1, TSeekOrigin::soCurrent); }),
                    std::function<void()>([&] { zip.Seek(0, TSeekOrigin::soBeginning); })}) {
        try {
            op();
            ADD_FAILURE() << "no error";
        } catch (const rtl::Exception& e) {
            EXPECT_STREQ(e.what(), "Invalid stream operation");
        }
    }
}

TEST(Codec, CorruptDataIsTheWordError) {
    TBytes stream = test::ZlibCompress(test::TextBytes(5000));
    stream[stream.size() - 1] ^= 1; // Adler-32
    TDecompressor zip;
    zip.SetInput(stream.data(), stream.size());
    TBytes out(10000);
    std::size_t produced = 0;
    try {
        zip.Inflate(out.data(), out.size(), produced);
        ADD_FAILURE() << "no error";
    } catch (const rtl::Exception& e) {
        EXPECT_STREQ(e.what(), "error");
    }
}

// A stream destroyed without Finish is finished then, not left cut off; while an exception
// unwinds it is abandoned (that exception tells of the failure), and a destination file that
// cannot take the rest is cut back to where the stream began.
TEST(Codec, DestroyingWithoutFinishCompletesTheStreamOrLeavesNoPartOfIt) {
    const TBytes data = test::TextBytes(300000);
    TMemoryStream dest;
    {
        TCompressionStream zip(TCompressionLevel::colMax, dest);
        zip.Write(data.data(), static_cast<std::int64_t>(data.size()));
    }
    EXPECT_EQ(Uncompress(dest.Bytes(), data.size()), data);

    TMemoryStream abandoned;
    try {
        TCompressionStream zip(TCompressionLevel::colMax, abandoned);
        zip.Write(data.data(), static_cast<std::int64_t>(data.size()));
        throw rtl::Exception("cancelled");
    } catch (const rtl::Exception& e) {
        EXPECT_STREQ(e.what(), "cancelled");
    }
    EXPECT_EQ(abandoned.Bytes().size(), 0u); // not finished: its 64 KB buffer never filled

    test::TScratchDir dir;
    auto file = TFileStream::Open(dir / "full.bin", TFileMode::fmCreate);
    ASSERT_TRUE(file);
    file->Write("kept", 4);
    file->SetCapacity(100); // the stream's end does not fit
    {
        TCompressionStream zip(TCompressionLevel::colNone, *file);
        zip.Write(data.data(), 1000);
    }
    EXPECT_EQ(file->Size(), 4);
}

TEST(Codec, AFailedDestinationWriteStillReleasesZlib) {
    // The leak checker of the sanitizer build watches zlib's state here.
    test::TScratchDir dir;
    auto file = TFileStream::Open(dir / "small.bin", TFileMode::fmCreate);
    file->SetCapacity(100);
    const TBytes noise = test::NoiseBytes(200000);
    auto zip = std::make_unique<TCompressionStream>(TCompressionLevel::colNone, *file);
    EXPECT_THROW(zip->Write(noise.data(), static_cast<std::int64_t>(noise.size())), rtl::Exception);
    zip.reset();
    EXPECT_EQ(file->Size(), 100);
}

TEST(FileStream, AWriteBufferReportsWhatDidNotFit) {
    test::TScratchDir dir;
    const TBytes noise = test::NoiseBytes(5000);
    {
        auto file = TFileStream::Open(dir / "held.bin", TFileMode::fmCreate);
        file->SetCapacity(5000);
        file->SetWriteBuffer(4096);
        EXPECT_EQ(file->Write(noise.data(), 3000), 3000); // held back
        EXPECT_EQ(test::ReadFile(dir / "held.bin").size(), 0u);
        EXPECT_EQ(file->Write(noise.data() + 3000, 1500), 1500); // a full block went through
        EXPECT_EQ(test::ReadFile(dir / "held.bin").size(), 4096u);
        EXPECT_TRUE(file->Flush());
        EXPECT_EQ(file->Write(noise.data() + 4500, 500), 500);
        EXPECT_TRUE(file->Flush()); // the last 500 bytes fill the medium exactly
    }
    EXPECT_EQ(test::ReadFile(dir / "held.bin"), noise);

    // The Write whose block falls short returns a short count.
    auto file = TFileStream::Open(dir / "short.bin", TFileMode::fmCreate);
    file->SetCapacity(3000);
    file->SetWriteBuffer(4096);
    EXPECT_EQ(file->Write(noise.data(), 5000), 5000 - 1096);
    EXPECT_FALSE(file->Flush());
    EXPECT_EQ(file->Size(), 3000);
    EXPECT_EQ(test::ReadFile(dir / "short.bin"), TBytes(noise.begin(), noise.begin() + 3000));
}

TEST(FileStream, HeldBackBytesGoOutBeforeTheDateIsSet) {
    test::TScratchDir dir;
    const rtl::TDateTime date = EncodeDateTime(2001, 2, 3, 4, 5, 6);
    {
        auto file = TFileStream::Open(dir / "dated.bin", TFileMode::fmCreate);
        file->SetWriteBuffer(4096);
        file->Write("data", 4);
        ASSERT_TRUE(file->SetDate(date));
    }
    auto file = TFileStream::Open(dir / "dated.bin", TFileMode::fmOpenRead);
    rtl::TDateTime read;
    ASSERT_TRUE(file->GetDate(read));
    EXPECT_EQ(read.Value, date.Value);
    EXPECT_EQ(file->Size(), 4);
}

#include "loader/SetupArchive.h"

#include "archive/cmp_TFileHeaders.h"
#include "archive/routines_FileStreams.h"

#include <algorithm>
#include <cstring>

#include <zlib.h>

namespace bw {

namespace {

constexpr std::int64_t BlockSize = 65536;

std::int32_t GetInt(const std::uint8_t* p) {
    return static_cast<std::int32_t>(p[0] | p[1] << 8 | p[2] << 16 |
                                     static_cast<std::uint32_t>(p[3]) << 24);
}

// Raised inside the unpacking for data that is not what the headers promise; it becomes the
// message that names the archive.
class EDamaged : public rtl::Exception {
public:
    using rtl::Exception::Exception;
};

// The inflate side of the codec: one zlib stream (window bits 15: header and Adler-32 check).
// The archive library's decompressor lives beside its compressing stream, which would bring
// all of deflate into every distribution; the loader only inflates.
class TInflater {
public:
    TInflater() {
        if (inflateInit2(&FZRec, 15) != Z_OK)
            throw ELoader("Not enough memory to unpack the setup files.");
    }
    ~TInflater() { inflateEnd(&FZRec); }
    TInflater(const TInflater&) = delete;
    TInflater& operator=(const TInflater&) = delete;

    void SetInput(std::uint8_t* data, std::size_t count) {
        FZRec.next_in = data;
        FZRec.avail_in = static_cast<uInt>(count);
    }
    std::size_t InputLeft() const { return FZRec.avail_in; }
    // Inflates pending input into Out; answers true at the end of the stream.
    bool Inflate(std::uint8_t* out, std::size_t outSize, std::size_t& produced) {
        FZRec.next_out = out;
        FZRec.avail_out = static_cast<uInt>(outSize);
        const int result = inflate(&FZRec, Z_NO_FLUSH);
        // A stream that asks for a preset dictionary would make no progress at all.
        if ((result < 0 && result != Z_BUF_ERROR) || result == Z_NEED_DICT)
            throw EDamaged("its compressed data is corrupt");
        produced = outSize - FZRec.avail_out;
        return result == Z_STREAM_END;
    }

private:
    z_stream FZRec{};
};

// Inflates the compressed data that lies from First to Last of Source into Dest, which must
// receive exactly ExpectedSize bytes. Read is told the compressed bytes read after each block.
template <class ReadEvent>
void InflateFile(TStream& source, std::int64_t first, std::int64_t last, TStream& dest,
                 const std::string& destPath, std::int64_t expectedSize, ReadEvent read) {
    if (!source.SetPosition(first))
        throw EDamaged("its data lies outside the file");
    TInflater zip;
    std::vector<std::uint8_t> input(BlockSize), output(BlockSize);
    std::int64_t left = last - first + 1, written = 0;
    bool ended = false, outputFull = false;
    while (!ended && written <= expectedSize) {
        // A full output block may leave output pending inside zlib: it comes before new input.
        if (zip.InputLeft() == 0 && !outputFull) {
            if (left == 0)
                throw EDamaged("the compressed data of a file ends early");
            const std::int64_t n = source.Read(input.data(), std::min(left, BlockSize));
            if (n <= 0)
                throw EDamaged("the file is shorter than its headers say");
            left -= n;
            zip.SetInput(input.data(), static_cast<std::size_t>(n));
            read(n);
        }
        std::size_t produced = 0;
        ended = zip.Inflate(output.data(), output.size(), produced);
        outputFull = produced == output.size();
        written += static_cast<std::int64_t>(produced);
        if (dest.Write(output.data(), static_cast<std::int64_t>(produced)) !=
            static_cast<std::int64_t>(produced))
            throw ELoader("Cannot write the file " + destPath + ". The disk may be full.");
    }
    if (written != expectedSize || left != 0 || zip.InputLeft() != 0)
        throw EDamaged("the size of an unpacked file does not match its header");
}

} // namespace

TArchiveLocation LocateSetupArchive(const std::string& setupExe) {
    const auto exe = TFileStream::Open(setupExe, TFileMode::fmOpenRead);
    if (!exe)
        throw ELoader("Cannot open the file " + setupExe + ".");
    const std::int64_t size = exe->Size();
    std::uint8_t block[ExtractionInfoSize];
    if (size >= ExtractionInfoSize && exe->SetPosition(size - ExtractionInfoSize) &&
        exe->Read(block, ExtractionInfoSize) == ExtractionInfoSize && block[0] == 14 &&
        std::memcmp(block + 1, "SELFEXTRACTING", 14) == 0) {
        const std::int64_t first = GetInt(block + 16), last = GetInt(block + 20);
        if (first <= 0 || last < first || last >= size - ExtractionInfoSize)
            throw ELoader("The setup program " + setupExe +
                          " is damaged: its appended setup archive lies outside the file.");
        return {setupExe, first, last, true};
    }
    const std::string setup1 = ExtractFilePath(setupExe) + "setup.1";
    const auto archive = TFileStream::Open(setup1, TFileMode::fmOpenRead);
    if (!archive)
        throw ELoader("The setup file " + setup1 +
                      " is missing. It must stand in the same folder as " +
                      ExtractFileName(setupExe) + ".");
    return {setup1, 0, archive->Size() - 1, false};
}

void UnpackSetupArchive(const TArchiveLocation& location, const std::string& dir,
                        const std::function<void(std::int64_t done, std::int64_t total)>& progress,
                        std::vector<std::string>& files) {
    try {
        const auto source = TFileStream::Open(location.Path, TFileMode::fmOpenRead);
        if (!source)
            throw ELoader("Cannot open the file " + location.Path + ".");
        TFileHeaders headers;
        headers.ReadFrom(*source, location.First);
        if (headers.Spanned() || headers.Count() == 0)
            throw EDamaged("it holds no files it could unpack");
        std::int64_t total = 0, done = 0;
        for (int i = 0; i < headers.Count(); ++i)
            total += std::max(0, headers.FileHeaders(i).CompressedSize());
        for (int i = 0; i < headers.Count(); ++i) {
            const TFileHeader& header = headers.FileHeaders(i);
            // Only the name part of a stored path is used: nothing is written outside Dir.
            const std::string name = ExtractFileName(header.FileName());
            const std::int64_t first = location.First + header.DataStart();
            const std::int64_t last = location.First + header.EndPosition();
            if (name == "." || name == ".." || name.empty() || header.CompressedSize() <= 0 ||
                header.UncompressedSize() < 0 || header.DataStart() < 0 ||
                last - first + 1 != header.CompressedSize() || last > location.Last)
                throw EDamaged("a file header is not valid");
            const std::string path = IncludeTrailingPathDelimiter(dir) + name;
            const auto dest = TFileStream::Open(path, TFileMode::fmCreate);
            if (!dest)
                throw ELoader("Cannot create the file " + path + ".");
            files.push_back(path);
            InflateFile(*source, first, last, *dest, path, header.UncompressedSize(),
                        [&](std::int64_t n) {
                            done += n;
                            progress(done, total);
                        });
            dest->SetDate(header.FileDate());
        }
    } catch (const ELoader&) {
        throw;
    } catch (const rtl::Exception& e) {
        // What the header reader and the checks above found all means one thing to the user.
        throw ELoader("The setup file " + location.Path + " is damaged and cannot be unpacked (" +
                      e.Message() + ").");
    }
}

} // namespace bw

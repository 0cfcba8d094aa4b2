// The codec: every archived file is one zlib stream (RFC 1950: header, deflate data, Adler-32),
// made through a write-only compressing stream and read back through an inflate loop that the
// archive engine drives itself, because it reads across disk files and bounds each read to the
// file's data. Every zlib result is checked: a failure raises EZlibError "error".
#pragma once

#include "archive/routines_FileStreams.h"
#include "rtl/TypInfo.h"

#include <functional>
#include <vector>

#include <zlib.h>

namespace bw {

// The engine's compression level and the zlib level it stands for.
enum class TCompressionLevel {
    colNone,    // 0: stored blocks
    colFastest, // 1
    colDefault, // zlib's default
    colMax,     // 9
};
const rtl::TEnumInfo& EnumInfo(TCompressionLevel);
int ZlibLevel(TCompressionLevel level);

// What zlib or the stream rules refused: the message is the single word "error".
class EZlibError : public rtl::Exception {
public:
    using rtl::Exception::Exception;
};

// Raises EZlibError for a negative zlib result.
int ZlibCheck(int result);
// Raises EZlibError: compressed data that zlib accepted but that is still not one whole stream.
[[noreturn]] void ZlibError();

// A stream that deflates what is written to it into a destination stream (not owned), from the
// destination's position at creation on.
class TCustomZlibStream : public TStream {
public:
    explicit TCustomZlibStream(TStream& dest);
    ~TCustomZlibStream() override = default;
    TCustomZlibStream(const TCustomZlibStream&) = delete;
    TCustomZlibStream& operator=(const TCustomZlibStream&) = delete;

    // Told after each full block that Write passes to the destination (not while finishing).
    std::function<void(TCustomZlibStream& sender)> OnProgress;

protected:
    TStream& FDest;
    std::int64_t FDestPosition;
    z_stream FZRec{};
};

class TCompressionStream : public TCustomZlibStream {
public:
    static constexpr std::size_t BufferSize = 65536;

    TCompressionStream(TCompressionLevel level, TStream& dest);
    // Finishes the stream when Finish was not called, unless an exception is unwinding or a
    // Write failed (the stream is then abandoned, and that exception told of the failure), and
    // releases zlib's state. A destructor cannot raise a failure to finish: a destination file
    // is then cut back to where the stream began, so that no partial stream is left in it.
    ~TCompressionStream() override;

    // Deflates all Count bytes; the destination receives only whole 64 KB blocks.
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    // Only a seek by 0 from the current position: it answers the bytes taken in so far.
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Size() override;

    // Completes the zlib stream and writes the rest of the output, after the last Write; a
    // second call does nothing.
    void Finish();

private:
    void ReturnToDestPosition();
    void FlushBuffer(std::size_t count);

    std::vector<Bytef> FBuffer;
    bool FFinished = false;
    bool FFailed = false;      // a Write that did not complete
    const std::int64_t FStart; // the destination's position at creation
    const int FUnwinding;      // exceptions unwinding at creation
};

// Writes what Source holds from its position on into Zip, in blocks of 64 KB, and finishes the
// zlib stream: the one way a file is compressed, on whichever thread, so that it always gives
// the same bytes.
void CompressAll(TStream& source, TCompressionStream& zip);

// The inflate side: one zlib stream, fed piece by piece by its caller.
class TDecompressor {
public:
    TDecompressor();
    ~TDecompressor();
    TDecompressor(const TDecompressor&) = delete;
    TDecompressor& operator=(const TDecompressor&) = delete;

    // Starts a new stream, dropping any input left of the last one.
    void Reset();
    // Input waiting to be inflated: the caller's buffer, which must stay valid while it lasts.
    void SetInput(const std::uint8_t* data, std::size_t count);
    std::size_t InputLeft() const { return FZRec.avail_in; }
    // Inflates pending input into Out from Produced on, advancing Produced; answers true when the
    // stream has ended. A corrupt stream raises "error".
    bool Inflate(std::uint8_t* out, std::size_t outSize, std::size_t& produced);

private:
    z_stream FZRec{};
};

} // namespace bw

#include "archive/routines_BareBonesCompression.h"

#include "rtl/SysUtils.h"

#include <climits>
#include <exception>

namespace bw {

const rtl::TEnumInfo& EnumInfo(TCompressionLevel) {
    static const rtl::TEnumInfo info{"TCompressionLevel",
                                     {"colNone", "colFastest", "colDefault", "colMax"}};
    return info;
}

int ZlibLevel(TCompressionLevel level) {
    switch (level) {
    case TCompressionLevel::colNone:
        return Z_NO_COMPRESSION;
    case TCompressionLevel::colFastest:
        return Z_BEST_SPEED;
    case TCompressionLevel::colDefault:
        return Z_DEFAULT_COMPRESSION;
    case TCompressionLevel::colMax:
        break;
    }
    return Z_BEST_COMPRESSION;
}

void ZlibError() {
    // No zlib message reaches the user: one word says the data or the library failed.
    throw EZlibError("error");
}

int ZlibCheck(int result) {
    if (result < 0)
        ZlibError();
    return result;
}

TCustomZlibStream::TCustomZlibStream(TStream& dest) : FDest(dest), FDestPosition(dest.Position()) {}

TCompressionStream::TCompressionStream(TCompressionLevel level, TStream& dest)
    : TCustomZlibStream(dest), FBuffer(BufferSize), FStart(FDestPosition),
      FUnwinding(std::uncaught_exceptions()) {
    FZRec.next_out = FBuffer.data();
    FZRec.avail_out = BufferSize;
    // A standard zlib stream: window 15 bits (header and Adler-32), memory level 8.
    ZlibCheck(deflateInit2(&FZRec, ZlibLevel(level), Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY));
}

TCompressionStream::~TCompressionStream() {
    if (!FFinished && !FFailed && std::uncaught_exceptions() == FUnwinding) {
        try {
            Finish();
        } catch (...) {
            if (auto* file = dynamic_cast<TFileStream*>(&FDest); file && file->SetPosition(FStart))
                file->Truncate();
        }
    }
    deflateEnd(&FZRec);
}

void TCompressionStream::ReturnToDestPosition() {
    if (FDest.Position() != FDestPosition)
        FDest.SetPosition(FDestPosition);
}

void TCompressionStream::FlushBuffer(std::size_t count) {
    if (FDest.Write(FBuffer.data(), static_cast<std::int64_t>(count)) !=
        static_cast<std::int64_t>(count))
        throw rtl::Exception("Stream write error");
    FZRec.next_out = FBuffer.data();
    FZRec.avail_out = BufferSize;
    FDestPosition = FDest.Position();
}

std::int64_t TCompressionStream::Write(const void* buffer, std::int64_t count) {
    // Set until the bytes are all taken: a failure leaves a stream that cannot be finished.
    FFailed = true;
    ReturnToDestPosition();
    const auto* data = static_cast<const Bytef*>(buffer);
    std::int64_t left = count;
    while (left > 0) {
        const uInt piece = static_cast<uInt>(std::min<std::int64_t>(left, UINT_MAX));
        FZRec.next_in = const_cast<Bytef*>(data);
        FZRec.avail_in = piece;
        while (FZRec.avail_in > 0) {
            ZlibCheck(deflate(&FZRec, Z_NO_FLUSH));
            if (FZRec.avail_out == 0) {
                FlushBuffer(BufferSize);
                if (OnProgress)
                    OnProgress(*this);
            }
        }
        data += piece;
        left -= piece;
    }
    FFailed = false;
    return count;
}

void TCompressionStream::Finish() {
    if (FFinished)
        return;
    FFinished = true;
    FZRec.next_in = nullptr;
    FZRec.avail_in = 0;
    ReturnToDestPosition();
    for (;;) {
        const int result = ZlibCheck(deflate(&FZRec, Z_FINISH));
        if (result == Z_STREAM_END || FZRec.avail_out > 0)
            break;
        FlushBuffer(BufferSize);
    }
    if (FZRec.avail_out < BufferSize)
        FlushBuffer(BufferSize - FZRec.avail_out);
}

std::int64_t TCompressionStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    if (offset != 0 || origin != TSeekOrigin::soCurrent)
        throw rtl::Exception("Invalid stream operation");
    return static_cast<std::int64_t>(FZRec.total_in);
}

std::int64_t TCompressionStream::Read(void*, std::int64_t) {
    throw rtl::Exception("Invalid stream operation");
}

std::int64_t TCompressionStream::Size() {
    throw rtl::Exception("Invalid stream operation");
}

TDecompressor::TDecompressor() {
    ZlibCheck(inflateInit2(&FZRec, 15));
}

TDecompressor::~TDecompressor() {
    inflateEnd(&FZRec);
}

void TDecompressor::Reset() {
    ZlibCheck(inflateReset(&FZRec));
    SetInput(nullptr, 0);
}

void TDecompressor::SetInput(const std::uint8_t* data, std::size_t count) {
    FZRec.next_in = const_cast<Bytef*>(data);
    FZRec.avail_in = static_cast<uInt>(count);
}

bool TDecompressor::Inflate(std::uint8_t* out, std::size_t outSize, std::size_t& produced) {
    FZRec.next_out = out + produced;
    FZRec.avail_out = static_cast<uInt>(outSize - produced);
    const int result = ZlibCheck(inflate(&FZRec, Z_NO_FLUSH));
    // Archived streams never use a preset dictionary; one that asks for it would make no
    // progress at all, and the caller's loop would never end.
    if (result == Z_NEED_DICT)
        ZlibError();
    produced = outSize - FZRec.avail_out;
    return result == Z_STREAM_END;
}

void CompressAll(TStream& source, TCompressionStream& zip) {
    std::vector<std::uint8_t> buffer(TCompressionStream::BufferSize);
    const auto block = static_cast<std::int64_t>(buffer.size());
    for (std::int64_t n; (n = source.Read(buffer.data(), block)) > 0;)
        zip.Write(buffer.data(), n);
    zip.Finish();
}

} // namespace bw

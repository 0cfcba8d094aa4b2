#include "archive/routines_InflateAhead.h"

#include "archive/routines_BareBonesCompression.h"
#include "archive/routines_FileStreams.h"

namespace bw {

namespace {

// Inflates Input, which must be exactly one zlib stream, into Data of exactly Size bytes; false
// when it is not (the engine then finds out what is wrong and says so).
bool InflateWhole(const std::vector<std::uint8_t>& input, std::int64_t size,
                  std::vector<std::uint8_t>& data) {
    data.resize(static_cast<std::size_t>(size));
    TDecompressor zip;
    zip.SetInput(input.data(), input.size());
    // One byte of room more than the size: a stream that goes on beyond it is seen.
    std::vector<std::uint8_t> spare(1);
    std::size_t produced = 0;
    bool ended = false;
    while (!ended && produced < data.size()) {
        const std::size_t before = produced;
        ended = zip.Inflate(data.data(), data.size(), produced);
        if (!ended && produced == before && zip.InputLeft() == 0)
            return false; // the data ends before the stream does
    }
    if (!ended) {
        std::size_t extra = 0;
        ended = zip.Inflate(spare.data(), spare.size(), extra);
        if (extra > 0)
            return false;
    }
    return ended && produced == data.size() && zip.InputLeft() == 0;
}

} // namespace

TInflateAhead::TInflateAhead(const std::string& path, std::vector<TPiece> pieces)
    : FArchive(TFileStream::Open(path, TFileMode::fmOpenRead)),
      FArchiveSize(FArchive ? FArchive->Size() : 0),
      FWork(
          std::move(pieces), MemoryLimit, 1, [this](TJob& job) { return Reserve(job); },
          [this](TJob& job) { return Inflate(job); }) {}

std::int64_t TInflateAhead::Reserve(const TJob& job) const {
    const TPiece& piece = job.In;
    // Stored data is never much longer than what it inflates to; a header that says more is
    // damaged, and the engine says so.
    if (!FArchive || piece.Size < 0 || piece.Size > LargestFile || piece.Length <= 0 ||
        piece.Length > piece.Size + piece.Size / 8 + 1024 ||
        piece.Start + piece.Length > FArchiveSize)
        return -1;
    return piece.Size;
}

bool TInflateAhead::Inflate(TJob& job) {
    const TPiece& piece = job.In;
    std::vector<std::uint8_t> input(static_cast<std::size_t>(piece.Length));
    return FArchive->SetPosition(piece.Start) &&
           FArchive->Read(input.data(), piece.Length) == piece.Length &&
           InflateWhole(input, piece.Size, job.Out);
}

bool TInflateAhead::Covers(int index) {
    return FWork.Covers([index](const TPiece& piece) { return piece.Index == index; });
}

bool TInflateAhead::Take(int index, std::vector<std::uint8_t>& data,
                         const std::function<void()>& wait) {
    return FWork.Take([index](const TPiece& piece) { return piece.Index == index; }, data, wait);
}

} // namespace bw

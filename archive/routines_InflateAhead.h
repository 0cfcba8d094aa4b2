// Inflating ahead of the archive engine: a thread that inflates the files following the one being
// extracted, in the archive's order, into memory while the engine writes the current one, as an
// install extracts its files one call at a time. Under Wine writing a small file is mostly waiting
// for the server, and inflating is the other half of the work: the second processor does it
// meanwhile. An extraction that finds its file done takes the bytes instead of inflating them.
// A piece whose data is not exactly one zlib stream of its size is left to the engine, which
// inflates it itself and reports what is wrong. Memory is bounded: pieces larger than LargestFile
// are left to the engine, and the results waiting to be taken hold at most about MemoryLimit.
#pragma once

#include "archive/routines_FileStreams.h"
#include "archive/routines_WorkAhead.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace bw {

class TInflateAhead {
public:
    static constexpr std::int64_t LargestFile = std::int64_t{8} << 20;
    static constexpr std::int64_t MemoryLimit = std::int64_t{16} << 20;

    // A file's data in the archive file: Length bytes at Start, inflating to Size bytes.
    struct TPiece {
        int Index = 0; // the file's place in the archive's headers
        std::int64_t Start = 0, Length = 0, Size = 0;
    };

    // Starts inflating the Pieces of the archive file Path, in their order.
    TInflateAhead(const std::string& path, std::vector<TPiece> pieces);

    // Whether the file Index is still to come in the sequence.
    bool Covers(int index);
    // The inflated bytes of the file Index when it is inflated (or being inflated) ahead: waits
    // for it, calling Wait every 25 ms meanwhile (Wait may throw to end the waiting). False when
    // the caller must inflate it itself. The files before it in the sequence are dropped.
    bool Take(int index, std::vector<std::uint8_t>& data, const std::function<void()>& wait);

private:
    using TJob = TWorkAhead<TPiece, std::vector<std::uint8_t>>::TJob;
    // The piece's size reserved; -1 when it is left to the engine.
    std::int64_t Reserve(const TJob& job) const;
    bool Inflate(TJob& job);

    // Read by the one thread only; closed after it has stopped.
    const std::unique_ptr<TFileStream> FArchive;
    const std::int64_t FArchiveSize;
    TWorkAhead<TPiece, std::vector<std::uint8_t>> FWork;
};

} // namespace bw

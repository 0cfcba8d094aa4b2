// Compression ahead of the archive engine: threads that deflate a known sequence of files into
// memory while the engine, on the user-interface thread, adds the files one add at a time, as a
// build does. An add that finds its file done takes the result instead of compressing the file;
// the archive is byte for byte the one a single thread makes, since both run the same compressing
// stream over the same bytes. Memory is bounded: files larger than LargestFile are left to the
// add, and the results waiting to be taken hold at most about MemoryLimit bytes.
#pragma once

#include "archive/routines_BareBonesCompression.h"
#include "archive/routines_FileStreams.h"
#include "archive/routines_WorkAhead.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace bw {

class TCompressAhead {
public:
    static constexpr std::int64_t LargestFile = std::int64_t{16} << 20;
    static constexpr std::int64_t MemoryLimit = std::int64_t{96} << 20;

    // Starts compressing the files Paths in their order at Level, one thread per processor.
    TCompressAhead(const std::vector<std::string>& paths, TCompressionLevel level);

    // The zlib stream of Path at Level, when it is compressed (or being compressed) ahead and
    // the file was then still Size bytes dated Date: waits for it, calling Wait every 25 ms
    // meanwhile (Wait may throw to end the waiting). False when the caller must compress the
    // file itself. The files before Path in the sequence are dropped: adds come in order.
    bool Take(const std::string& path, TCompressionLevel level, std::int64_t size,
              rtl::TDateTime date, std::vector<std::uint8_t>& zlib,
              const std::function<void()>& wait);

private:
    struct TFile {
        std::string Path;
        std::unique_ptr<TFileStream> Stream; // open from its reservation to its compression
    };
    struct TCompressed {
        std::int64_t Size = 0; // what was read
        rtl::TDateTime Date;
        std::vector<std::uint8_t> Zlib;
    };

    using TJob = TWorkAhead<TFile, TCompressed>::TJob;
    static std::vector<TFile> Files(const std::vector<std::string>& paths);
    // The file opened, its size reserved; -1 when it is left to the add.
    static std::int64_t Open(TJob& job);
    bool Compress(TJob& job) const;

    const TCompressionLevel FLevel;
    TWorkAhead<TFile, TCompressed> FWork;
};

} // namespace bw

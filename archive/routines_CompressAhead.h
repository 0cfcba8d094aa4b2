// Compression ahead of the archive engine: threads that deflate a known sequence of files into
// memory while the engine, on the user-interface thread, adds the files one add at a time, as a
// build does. An add that finds its file done takes the result instead of compressing the file;
// the archive is byte for byte the one a single thread makes, since both run the same compressing
// stream over the same bytes. Memory is bounded: files larger than LargestFile are left to the
// add, and the results waiting to be taken hold at most about MemoryLimit bytes.
#pragma once

#include "archive/routines_BareBonesCompression.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace bw {

class TCompressAhead {
public:
    static constexpr std::int64_t LargestFile = std::int64_t{16} << 20;
    static constexpr std::int64_t MemoryLimit = std::int64_t{96} << 20;

    // Starts compressing the files Paths in their order at Level, one thread per processor.
    TCompressAhead(const std::vector<std::string>& paths, TCompressionLevel level);
    // Stops the threads; what was not taken is dropped.
    ~TCompressAhead();
    TCompressAhead(const TCompressAhead&) = delete;
    TCompressAhead& operator=(const TCompressAhead&) = delete;

    // The zlib stream of Path at Level, when it is compressed (or being compressed) ahead and
    // the file was then still Size bytes dated Date: waits for it, calling Wait every 25 ms
    // meanwhile (Wait may throw to end the waiting). False when the caller must compress the
    // file itself. The files before Path in the sequence are dropped: adds come in order.
    bool Take(const std::string& path, TCompressionLevel level, std::int64_t size,
              rtl::TDateTime date, std::vector<std::uint8_t>& zlib,
              const std::function<void()>& wait);

private:
    enum class TState { jsWaiting, jsRunning, jsDone, jsLeft, jsDropped };
    struct TJob {
        std::string Path;
        TState State = TState::jsWaiting;
        std::int64_t Reserved = 0; // bytes of MemoryLimit it holds while running or done
        std::int64_t Size = 0;     // what was read
        rtl::TDateTime Date;
        std::vector<std::uint8_t> Zlib;
    };

    void Run();
    // Ends the job's hold on memory and its result; with the lock held.
    void Release(TJob& job, TState state);

    const TCompressionLevel FLevel;
    std::vector<TJob> FJobs;
    std::size_t FNext = 0;  // the next job a thread starts
    std::size_t FTaken = 0; // the jobs before it are taken or dropped
    std::int64_t FMemory = 0;
    bool FStop = false;
    std::mutex FLock;
    std::condition_variable FChanged;
    std::vector<std::thread> FThreads;
};

} // namespace bw

// Inflating ahead of the archive engine: a thread that inflates the files following the one being
// extracted, in the archive's order, into memory while the engine writes the current one, as an
// install extracts its files one call at a time. Under Wine writing a small file is mostly waiting
// for the server, and inflating is the other half of the work: the second processor does it
// meanwhile. An extraction that finds its file done takes the bytes instead of inflating them.
// A piece whose data is not exactly one zlib stream of its size is left to the engine, which
// inflates it itself and reports what is wrong. Memory is bounded: pieces larger than LargestFile
// are left to the engine, and the results waiting to be taken hold at most about MemoryLimit.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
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
    // Stops the thread; what was not taken is dropped.
    ~TInflateAhead();
    TInflateAhead(const TInflateAhead&) = delete;
    TInflateAhead& operator=(const TInflateAhead&) = delete;

    // Whether the file Index is still to come in the sequence.
    bool Covers(int index);
    // The inflated bytes of the file Index when it is inflated (or being inflated) ahead: waits
    // for it, calling Wait every 25 ms meanwhile (Wait may throw to end the waiting). False when
    // the caller must inflate it itself. The files before it in the sequence are dropped.
    bool Take(int index, std::vector<std::uint8_t>& data, const std::function<void()>& wait);

private:
    enum class TState { jsWaiting, jsRunning, jsDone, jsLeft, jsDropped };
    struct TJob {
        TPiece Piece;
        TState State = TState::jsWaiting;
        std::vector<std::uint8_t> Data;
    };

    void Run();
    // Ends the job's hold on memory and its result; with the lock held.
    void Release(TJob& job, TState state);

    const std::string FPath;
    std::vector<TJob> FJobs;
    std::size_t FNext = 0;  // the next job the thread starts
    std::size_t FTaken = 0; // the jobs before it are taken or dropped
    std::int64_t FMemory = 0;
    bool FStop = false;
    std::mutex FLock;
    std::condition_variable FChanged;
    std::thread FThread;
};

} // namespace bw

#include "archive/routines_InflateAhead.h"

#include "archive/routines_BareBonesCompression.h"
#include "archive/routines_FileStreams.h"

#include <chrono>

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

TInflateAhead::TInflateAhead(const std::string& path, std::vector<TPiece> pieces) : FPath(path) {
    FJobs.resize(pieces.size());
    for (std::size_t i = 0; i < pieces.size(); ++i)
        FJobs[i].Piece = pieces[i];
    if (!FJobs.empty())
        FThread = std::thread([this] { Run(); });
}

TInflateAhead::~TInflateAhead() {
    {
        std::lock_guard<std::mutex> lock(FLock);
        FStop = true;
    }
    FChanged.notify_all();
    if (FThread.joinable())
        FThread.join();
}

void TInflateAhead::Release(TJob& job, TState state) {
    if (job.State == TState::jsRunning || job.State == TState::jsDone)
        FMemory -= job.Piece.Size;
    job.Data.clear();
    job.Data.shrink_to_fit();
    job.State = state;
}

// Jobs start in their order, each reserving its size before it starts, so the job the engine
// waits for never waits for memory that only later jobs hold.
void TInflateAhead::Run() {
    const auto archive = TFileStream::Open(FPath, TFileMode::fmOpenRead);
    const std::int64_t archiveSize = archive ? archive->Size() : 0;
    std::unique_lock<std::mutex> lock(FLock);
    while (!FStop && FNext < FJobs.size()) {
        TJob& job = FJobs[FNext];
        if (job.State == TState::jsDropped) {
            ++FNext;
            continue;
        }
        const TPiece piece = job.Piece;
        // Stored data is never much longer than what it inflates to; a header that says more is
        // damaged, and the engine says so.
        if (!archive || piece.Size < 0 || piece.Size > LargestFile || piece.Length <= 0 ||
            piece.Length > piece.Size + piece.Size / 8 + 1024 ||
            piece.Start + piece.Length > archiveSize) {
            job.State = TState::jsLeft;
            ++FNext;
            FChanged.notify_all();
            continue;
        }
        if (FMemory > 0 && FMemory + piece.Size > MemoryLimit) {
            FChanged.wait(lock);
            continue;
        }
        ++FNext;
        job.State = TState::jsRunning;
        FMemory += piece.Size;
        lock.unlock();

        std::vector<std::uint8_t> input(static_cast<std::size_t>(piece.Length)), data;
        bool made = false;
        try {
            made = archive->SetPosition(piece.Start) &&
                   archive->Read(input.data(), piece.Length) == piece.Length &&
                   InflateWhole(input, piece.Size, data);
        } catch (...) {
            made = false; // the engine inflates it itself and reports what goes wrong
        }

        lock.lock();
        if (job.State == TState::jsDropped || !made) {
            const TState state =
                job.State == TState::jsDropped ? TState::jsDropped : TState::jsLeft;
            job.State = TState::jsRunning; // so that Release gives its memory back
            Release(job, state);
        } else {
            job.State = TState::jsDone;
            job.Data = std::move(data);
        }
        FChanged.notify_all();
    }
}

bool TInflateAhead::Covers(int index) {
    std::lock_guard<std::mutex> lock(FLock);
    for (std::size_t i = FTaken; i < FJobs.size(); ++i)
        if (FJobs[i].Piece.Index == index)
            return true;
    return false;
}

bool TInflateAhead::Take(int index, std::vector<std::uint8_t>& data,
                         const std::function<void()>& wait) {
    std::unique_lock<std::mutex> lock(FLock);
    std::size_t at = FTaken;
    while (at < FJobs.size() && FJobs[at].Piece.Index != index)
        ++at;
    if (at == FJobs.size())
        return false;
    for (std::size_t i = FTaken; i < at; ++i)
        if (FJobs[i].State != TState::jsRunning)
            Release(FJobs[i], TState::jsDropped);
        else
            FJobs[i].State = TState::jsDropped; // the thread lets go when it is done
    FTaken = at + 1;
    FChanged.notify_all();

    TJob& job = FJobs[at];
    try {
        while (job.State == TState::jsWaiting || job.State == TState::jsRunning) {
            if (FChanged.wait_for(lock, std::chrono::milliseconds(25)) == std::cv_status::timeout) {
                lock.unlock();
                wait();
                lock.lock();
            }
        }
    } catch (...) {
        if (!lock.owns_lock())
            lock.lock();
        if (job.State != TState::jsRunning)
            Release(job, TState::jsDropped);
        else
            job.State = TState::jsDropped;
        FChanged.notify_all();
        throw;
    }
    const bool taken = job.State == TState::jsDone;
    if (taken)
        data = std::move(job.Data);
    Release(job, TState::jsDropped);
    FChanged.notify_all();
    return taken;
}

} // namespace bw

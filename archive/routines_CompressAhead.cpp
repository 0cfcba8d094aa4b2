#include "archive/routines_CompressAhead.h"

#include <algorithm>
#include <chrono>

namespace bw {

TCompressAhead::TCompressAhead(const std::vector<std::string>& paths, TCompressionLevel level)
    : FLevel(level) {
    FJobs.resize(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i)
        FJobs[i].Path = paths[i];
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < threads && i < paths.size(); ++i)
        FThreads.emplace_back([this] { Run(); });
}

TCompressAhead::~TCompressAhead() {
    {
        std::lock_guard<std::mutex> lock(FLock);
        FStop = true;
    }
    FChanged.notify_all();
    for (std::thread& thread : FThreads)
        thread.join();
}

void TCompressAhead::Release(TJob& job, TState state) {
    FMemory -= job.Reserved;
    job.Reserved = 0;
    job.Zlib.clear();
    job.Zlib.shrink_to_fit();
    job.State = state;
}

// Jobs start in their order, each reserving its file's size before it starts, so the job an add
// waits for never waits for memory that only later jobs hold.
void TCompressAhead::Run() {
    std::unique_lock<std::mutex> lock(FLock);
    while (!FStop && FNext < FJobs.size()) {
        TJob& job = FJobs[FNext];
        if (job.State == TState::jsDropped) {
            ++FNext;
            continue;
        }
        const auto file = TFileStream::Open(job.Path, TFileMode::fmOpenRead);
        const std::int64_t size = file ? file->Size() : -1;
        if (size < 0 || size > LargestFile) {
            job.State = TState::jsLeft;
            ++FNext;
            FChanged.notify_all();
            continue;
        }
        if (FMemory > 0 && FMemory + size > MemoryLimit) {
            FChanged.wait(lock);
            continue;
        }
        ++FNext;
        job.State = TState::jsRunning;
        job.Reserved = size;
        FMemory += size;
        lock.unlock();

        TMemoryStream zlib;
        rtl::TDateTime date;
        bool made = false;
        try {
            made = file->GetDate(date);
            TCompressionStream zip(FLevel, zlib);
            CompressAll(*file, zip);
        } catch (...) {
            made = false; // the add compresses it itself and reports what goes wrong
        }

        lock.lock();
        if (job.State == TState::jsDropped || !made) {
            Release(job, job.State == TState::jsDropped ? TState::jsDropped : TState::jsLeft);
        } else {
            job.State = TState::jsDone;
            job.Size = file->Position();
            job.Date = date;
            job.Zlib = zlib.Bytes();
        }
        FChanged.notify_all();
    }
}

bool TCompressAhead::Take(const std::string& path, TCompressionLevel level, std::int64_t size,
                          rtl::TDateTime date, std::vector<std::uint8_t>& zlib,
                          const std::function<void()>& wait) {
    std::unique_lock<std::mutex> lock(FLock);
    if (level != FLevel)
        return false;
    std::size_t index = FTaken;
    while (index < FJobs.size() && FJobs[index].Path != path)
        ++index;
    if (index == FJobs.size())
        return false;
    for (std::size_t i = FTaken; i < index; ++i)
        if (FJobs[i].State != TState::jsRunning)
            Release(FJobs[i], TState::jsDropped);
        else
            FJobs[i].State = TState::jsDropped; // its thread lets go when it is done
    FTaken = index + 1;
    FChanged.notify_all();

    TJob& job = FJobs[index];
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
    const bool taken = job.State == TState::jsDone && job.Size == size && job.Date == date;
    if (taken)
        zlib = std::move(job.Zlib);
    Release(job, TState::jsDropped);
    FChanged.notify_all();
    return taken;
}

} // namespace bw

// Work done ahead of the archive engine on threads of their own: a known sequence of jobs that
// the threads start in their order while the engine, on the user-interface thread, takes the
// results one at a time in the same order. A job the engine passes over is dropped; a job the
// threads leave (Reserve or Do said so) the engine does itself. Memory is bounded: each job
// reserves its bytes before it starts, in the sequence's order, so the job the engine waits for
// never waits for memory that only later jobs hold; the jobs running or waiting to be taken hold
// at most about Limit bytes.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace bw {

template <class TInput, class TOutput> class TWorkAhead {
public:
    struct TJob {
        TInput In;
        TOutput Out{};
    };
    // With the lock held, before the job starts: the bytes it will hold, or -1 to leave it.
    using TReserve = std::function<std::int64_t(TJob&)>;
    // On a thread, without the lock: does the job into its Out; false leaves it.
    using TDo = std::function<bool(TJob&)>;

    TWorkAhead(std::vector<TInput> inputs, std::int64_t limit, unsigned threads, TReserve reserve,
               TDo work)
        : FLimit(limit), FReserve(std::move(reserve)), FDo(std::move(work)) {
        FSlots.resize(inputs.size());
        for (std::size_t i = 0; i < inputs.size(); ++i)
            FSlots[i].Job.In = std::move(inputs[i]);
        for (unsigned i = 0; i < threads && i < FSlots.size(); ++i)
            FThreads.emplace_back([this] { Run(); });
    }
    // Stops the threads; what was not taken is dropped.
    ~TWorkAhead() {
        {
            std::lock_guard<std::mutex> lock(FLock);
            FStop = true;
        }
        FChanged.notify_all();
        for (std::thread& thread : FThreads)
            thread.join();
    }
    TWorkAhead(const TWorkAhead&) = delete;
    TWorkAhead& operator=(const TWorkAhead&) = delete;

    // Whether a job still to come matches.
    bool Covers(const std::function<bool(const TInput&)>& match) {
        std::lock_guard<std::mutex> lock(FLock);
        for (std::size_t i = FTaken; i < FSlots.size(); ++i)
            if (match(FSlots[i].Job.In))
                return true;
        return false;
    }

    // The first job still to come that matches, once it is done: its result is moved into Out.
    // The jobs before it are dropped. Waits while it runs, calling Wait every 25 ms (Wait may
    // throw to end the waiting). False when no job matches or the job was left: the caller does
    // it.
    bool Take(const std::function<bool(const TInput&)>& match, TOutput& out,
              const std::function<void()>& wait) {
        std::unique_lock<std::mutex> lock(FLock);
        std::size_t at = FTaken;
        while (at < FSlots.size() && !match(FSlots[at].Job.In))
            ++at;
        if (at == FSlots.size())
            return false;
        for (std::size_t i = FTaken; i < at; ++i)
            Drop(FSlots[i]);
        FTaken = at + 1;
        FChanged.notify_all();

        TSlot& slot = FSlots[at];
        try {
            while (slot.State == TState::jsWaiting || slot.State == TState::jsRunning) {
                if (FChanged.wait_for(lock, std::chrono::milliseconds(25)) ==
                    std::cv_status::timeout) {
                    lock.unlock();
                    wait();
                    lock.lock();
                }
            }
        } catch (...) {
            if (!lock.owns_lock())
                lock.lock();
            Drop(slot);
            FChanged.notify_all();
            throw;
        }
        const bool taken = slot.State == TState::jsDone;
        if (taken)
            out = std::move(slot.Job.Out);
        Release(slot, TState::jsDropped);
        FChanged.notify_all();
        return taken;
    }

private:
    enum class TState { jsWaiting, jsRunning, jsDone, jsLeft, jsDropped };
    struct TSlot {
        TJob Job;
        TState State = TState::jsWaiting;
        std::int64_t Reserved = 0; // bytes of the limit it holds while running or done
    };

    // Ends the slot's hold on memory and its result; with the lock held.
    void Release(TSlot& slot, TState state) {
        FMemory -= slot.Reserved;
        slot.Reserved = 0;
        slot.Job.Out = TOutput{};
        slot.State = state;
    }
    // A running job's thread lets go of it when it is done.
    void Drop(TSlot& slot) {
        if (slot.State == TState::jsRunning)
            slot.State = TState::jsDropped;
        else
            Release(slot, TState::jsDropped);
    }

    void Run() {
        std::unique_lock<std::mutex> lock(FLock);
        while (!FStop && FNext < FSlots.size()) {
            TSlot& slot = FSlots[FNext];
            if (slot.State == TState::jsDropped) {
                ++FNext;
                continue;
            }
            const std::int64_t size = FReserve(slot.Job);
            if (size < 0) {
                slot.State = TState::jsLeft;
                ++FNext;
                FChanged.notify_all();
                continue;
            }
            if (FMemory > 0 && FMemory + size > FLimit) {
                FChanged.wait(lock);
                continue;
            }
            ++FNext;
            slot.State = TState::jsRunning;
            slot.Reserved = size;
            FMemory += size;
            lock.unlock();

            bool done = false;
            try {
                done = FDo(slot.Job);
            } catch (...) {
                done = false; // the engine does it itself and reports what goes wrong
            }

            lock.lock();
            if (slot.State == TState::jsDropped || !done)
                Release(slot, slot.State == TState::jsDropped ? TState::jsDropped : TState::jsLeft);
            else
                slot.State = TState::jsDone;
            FChanged.notify_all();
        }
    }

    const std::int64_t FLimit;
    const TReserve FReserve;
    const TDo FDo;
    std::vector<TSlot> FSlots;
    std::size_t FNext = 0;  // the next job a thread starts
    std::size_t FTaken = 0; // the jobs before it are taken or dropped
    std::int64_t FMemory = 0;
    bool FStop = false;
    std::mutex FLock;
    std::condition_variable FChanged;
    std::vector<std::thread> FThreads;
};

} // namespace bw

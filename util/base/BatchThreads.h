#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace util {

// A fixed set of worker threads that run one batch of independent items at a time together with
// the calling thread. Items are handed out in chunks as threads come for them, so a worker that
// wakes late (a loaded machine) only takes fewer chunks: a batch waits for the chunks taken, not
// for every worker. The workers start with the first batch and stop with the object.
//
// Besides objects of their own, callers share one set made on first use (tryShared): one caller
// holds it at a time, and a caller that finds it held works on its own thread rather than wait
// or start threads beside it, so many callers on their own threads never oversubscribe the
// machine.
class BatchThreads {
public:
    // The right to run batches on the shared threads; empty when another caller holds them, when
    // they cannot be made, or once they were shut down at exit.
    class Lease {
    public:
        Lease() = default;
        Lease(Lease&& other) noexcept : mThreads(std::exchange(other.mThreads, nullptr)) {}
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Lease& operator=(Lease&&) = delete;
        ~Lease();

        explicit operator bool() const { return mThreads != nullptr; }
        BatchThreads& operator*() const { return *mThreads; }
        BatchThreads* operator->() const { return mThreads; }

    private:
        friend class BatchThreads;
        explicit Lease(BatchThreads* threads) : mThreads(threads) {}
        BatchThreads* mThreads = nullptr;
    };

    // Takes the shared threads if no one holds them, without waiting; made on the first take.
    static Lease tryShared();
    // The shared threads when a lease this thread took holds them and this thread runs no batch
    // (so it may start one), else null: for callees of a holder that were not handed its lease.
    static BatchThreads* heldByThisThread();
    // The shared threads' size(): min(8, the hardware's threads), at least 1.
    static unsigned sharedSize();
    // Writes a byte to each page of storage that holds no objects yet (a vector's reserved room),
    // on the shared threads when the block is large and they are free: filling a fresh block
    // then does not take each page's fault in turn on the filling thread.
    static void faultIn(void* storage, std::size_t bytes);
    // The same on at most `threads` of these threads (the caller counted), whatever the size.
    void faultInOn(unsigned threads, void* storage, std::size_t bytes);

    // threads counts the calling thread too (at least 1; 1 runs everything on the caller).
    explicit BatchThreads(unsigned threads);
    ~BatchThreads();
    BatchThreads(const BatchThreads&) = delete;
    BatchThreads& operator=(const BatchThreads&) = delete;

    unsigned size() const { return mSize; }
    // The threads a batch runs on when it may take `helpers` threads besides the caller's.
    unsigned threadsFor(std::size_t helpers) const {
        return static_cast<unsigned>(std::min<std::size_t>(mSize, helpers + 1));
    }

    // Calls work(begin, end, slot) for consecutive ranges of up to chunk items covering [0, count)
    // (count below 2^32)
    // and returns when all are done; slot (0 for the caller, below size() for the others) names
    // the thread, for per-thread scratch. After an item range throws no further range starts, and
    // the first exception is rethrown here.
    template <class Work> void run(std::size_t count, std::size_t chunk, Work&& work) {
        runOn(mSize, count, chunk, std::forward<Work>(work));
    }
    // The same on at most `threads` of them (the caller counted; 0 or 1 runs on the caller).
    template <class Work> void runOn(unsigned threads, std::size_t count, std::size_t chunk, Work&& work) {
        const auto call = [](void* context, std::size_t begin, std::size_t end, unsigned slot) {
            (*static_cast<std::remove_reference_t<Work>*>(context))(begin, end, slot);
        };
        runBatch(count, chunk, threads, call, const_cast<void*>(static_cast<const void*>(&work)));
    }

private:
    using Call = void (*)(void*, std::size_t, std::size_t, unsigned);

    struct Batch {
        Call call = nullptr;
        void* context = nullptr;
        std::size_t count = 0;
        std::size_t chunk = 1;
        unsigned threads = 1; // slots from this one on take nothing
    };

    void runBatch(std::size_t count, std::size_t chunk, unsigned threads, Call call, void* context);
    // Takes chunks of the batch of the given generation (a copy made under the mutex) until none
    // is left.
    void take(std::uint32_t generation, const Batch& batch, unsigned slot);
    void workerLoop(unsigned slot);

    const unsigned mSize;
    std::vector<std::thread> mWorkers;
    std::mutex mMutex;
    std::condition_variable mStart;
    std::condition_variable mFinished;
    bool mStop = false;
    // The current batch and its generation (both read under the mutex by a waking worker), and a
    // ticket of the generation (high 32 bits) above the next item, so that a worker holding an
    // old generation never takes an item of a newer batch.
    std::uint32_t mGeneration = 0;
    Batch mBatch;
    std::atomic<std::uint64_t> mTicket{0};
    std::atomic<std::size_t> mDone{0};
    std::atomic<bool> mFailed{false};
    std::exception_ptr mError;
};

} // namespace util

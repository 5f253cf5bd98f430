#include "util/base/BatchThreads.h"

#include <algorithm>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

namespace util {

namespace {

constexpr unsigned SHARED_THREADS = 8;
// Blocks from this size are faulted in on the shared threads (faultIn).
constexpr std::size_t FAULT_IN_FROM = std::size_t(8) << 20;

enum SharedState : int { SHARED_FREE, SHARED_HELD, SHARED_CLOSED };

// Constant-initialised and trivially destroyed, so the shared threads can be asked for before
// this library's static objects are made and after they are destroyed. gShared is read and
// written only by the holder of gSharedState (the lease's acquire and release order it).
std::atomic<int> gSharedState{SHARED_FREE};
BatchThreads* gShared = nullptr;
// The thread whose tryShared took the shared threads, while they are held.
std::atomic<std::thread::id> gSharedHolder{};
// Batches this thread is running (on any object): nonzero while it takes their items.
thread_local unsigned tRunning = 0;

// At exit (or when the library is unloaded) the shared threads are joined, unless a caller still
// holds them: a thread the program never joined, still decimating. They are then left to the
// process's end on purpose, as stopping them under that caller is not safe. Either way no later
// take succeeds, so a static destructor elsewhere that decimates runs on its own thread.
struct SharedAtExit {
    SharedAtExit() = default;
    SharedAtExit(const SharedAtExit&) = delete;
    SharedAtExit& operator=(const SharedAtExit&) = delete;
    ~SharedAtExit() {
        if (gSharedState.exchange(SHARED_CLOSED, std::memory_order_acquire) == SHARED_FREE)
            delete std::exchange(gShared, nullptr);
    }
} gSharedAtExit;

} // namespace

BatchThreads::Lease::~Lease() {
    if (mThreads) {
        // Closed at exit while held: it stays closed.
        if (mThreads == gShared)
            gSharedHolder.store(std::thread::id(), std::memory_order_relaxed);
        int expected = SHARED_HELD;
        gSharedState.compare_exchange_strong(expected, SHARED_FREE, std::memory_order_release,
                                             std::memory_order_relaxed);
    }
}

BatchThreads::Lease BatchThreads::tryShared() {
    int expected = SHARED_FREE;
    if (!gSharedState.compare_exchange_strong(expected, SHARED_HELD, std::memory_order_acquire,
                                              std::memory_order_relaxed))
        return {};
    if (gShared == nullptr) {
        gShared = new (std::nothrow) BatchThreads(sharedSize());
        if (gShared == nullptr) {
            gSharedState.store(SHARED_FREE, std::memory_order_release);
            return {};
        }
    }
    gSharedHolder.store(std::this_thread::get_id(), std::memory_order_relaxed);
    return Lease(gShared);
}

BatchThreads* BatchThreads::heldByThisThread() {
    if (tRunning != 0 || gSharedState.load(std::memory_order_acquire) != SHARED_HELD ||
        gSharedHolder.load(std::memory_order_relaxed) != std::this_thread::get_id())
        return nullptr;
    return gShared;
}

unsigned BatchThreads::sharedSize() {
    static const unsigned size = std::min(SHARED_THREADS, std::max(1u, std::thread::hardware_concurrency()));
    return size;
}

void BatchThreads::faultIn(void* storage, std::size_t bytes) {
    if (bytes < FAULT_IN_FROM)
        return;
    const Lease threads = tryShared();
    if (!threads || threads->size() < 2)
        return;
    threads->faultInOn(threads->size(), storage, bytes);
}

void BatchThreads::faultInOn(unsigned threads, void* storage, std::size_t bytes) {
    constexpr std::size_t PAGE = 4096;
    auto* const bytePtr = static_cast<volatile unsigned char*>(storage);
    runOn(threads, bytes / PAGE, 64, [bytePtr](std::size_t begin, std::size_t end, unsigned) {
        for (std::size_t page = begin; page < end; ++page)
            bytePtr[page * PAGE] = 0;
    });
}

BatchThreads::BatchThreads(unsigned threads) : mSize(std::max(1u, threads)) {}

BatchThreads::~BatchThreads() {
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        mStop = true;
    }
    mStart.notify_all();
    for (std::thread& t : mWorkers)
        t.join();
}

void BatchThreads::runBatch(std::size_t count, std::size_t chunk, unsigned threads, Call call, void* context) {
    if (count == 0)
        return;
    struct Running {
        Running() { ++tRunning; }
        ~Running() { --tRunning; }
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;
    } running;
    chunk = std::max<std::size_t>(1, chunk);
    threads = std::min(threads, mSize);
    if (threads <= 1 || count <= chunk) {
        for (std::size_t begin = 0; begin < count; begin += chunk)
            call(context, begin, std::min(begin + chunk, count), 0);
        return;
    }
    const Batch batch{call, context, count, chunk, threads};
    std::uint32_t generation;
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        generation = ++mGeneration;
        mBatch = batch;
        mDone.store(0, std::memory_order_relaxed);
        mFailed.store(false, std::memory_order_relaxed);
        mError = nullptr;
        mTicket.store(std::uint64_t(generation) << 32, std::memory_order_release);
    }
    if (mWorkers.empty()) {
        mWorkers.reserve(mSize - 1);
        // Fewer threads when the system has no more to give: the items still get done.
        try {
            for (unsigned slot = 1; slot < mSize; ++slot)
                mWorkers.emplace_back([this, slot] { workerLoop(slot); });
        } catch (const std::system_error&) {
        }
    } else {
        mStart.notify_all();
    }
    take(generation, batch, 0);
    std::unique_lock<std::mutex> lock(mMutex);
    mFinished.wait(lock, [this, count] { return mDone.load(std::memory_order_acquire) == count; });
    if (mError)
        std::rethrow_exception(std::exchange(mError, nullptr));
}

void BatchThreads::take(std::uint32_t generation, const Batch& batch, unsigned slot) {
    if (slot >= batch.threads)
        return;
    const std::size_t count = batch.count, chunk = batch.chunk;
    for (;;) {
        std::uint64_t ticket = mTicket.load(std::memory_order_acquire);
        std::size_t begin;
        do {
            if (std::uint32_t(ticket >> 32) != generation)
                return;
            begin = std::size_t(ticket & 0xFFFFFFFFu);
            if (begin >= count)
                return;
        } while (!mTicket.compare_exchange_weak(ticket, ticket + std::min(chunk, count - begin),
                                                std::memory_order_acq_rel, std::memory_order_acquire));
        // The batch waits for its taken items, so its context lives until this range is done.
        const std::size_t end = std::min(begin + chunk, count);
        if (!mFailed.load(std::memory_order_relaxed)) {
            try {
                batch.call(batch.context, begin, end, slot);
            } catch (...) {
                const std::lock_guard<std::mutex> lock(mMutex);
                if (!mError)
                    mError = std::current_exception();
                mFailed.store(true, std::memory_order_relaxed);
            }
        }
        if (mDone.fetch_add(end - begin, std::memory_order_acq_rel) + (end - begin) == count) {
            // Under the mutex, so that the caller cannot miss the wake-up between its test and its wait.
            const std::lock_guard<std::mutex> lock(mMutex);
            mFinished.notify_one();
        }
    }
}

void BatchThreads::workerLoop(unsigned slot) {
    std::uint32_t seen = 0;
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;) {
        mStart.wait(lock, [&] { return mStop || mGeneration != seen; });
        if (mStop)
            return;
        seen = mGeneration;
        const Batch batch = mBatch;
        lock.unlock();
        take(seen, batch, slot);
        lock.lock();
    }
}

} // namespace util

/*
 * Splits a range of items into chunks that the calling thread and lazily started workers claim
 * until none is left. runBatch publishes the batch, works on it as slot 0 and waits until the done
 * count reaches the item count; between batches the workers sleep in workerLoop. One atomic ticket
 * holds the batch generation in its high 32 bits and the next unclaimed item in its low 32. Batch,
 * counters and error are shared, so runBatch calls must not overlap.
 */
#include "util/BatchThreads.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace util {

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

void BatchThreads::runBatch(std::size_t count, std::size_t chunk, Call call, void* context) {
    if (count == 0)
        return;
    chunk = std::max<std::size_t>(1, chunk);
    // Runs on the caller without starting a thread; an exception here leaves directly and skips
    // the later chunks.
    if (mSize == 1 || count <= chunk) {
        for (std::size_t begin = 0; begin < count; begin += chunk)
            call(context, begin, std::min(begin + chunk, count), 0);
        return;
    }
    const Batch batch{call, context, count, chunk};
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
            // New workers need no notification: they start with seen at 0, find a different
            // generation and join this batch.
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
    const std::size_t count = batch.count, chunk = batch.chunk;
    for (;;) {
        std::uint64_t ticket = mTicket.load(std::memory_order_acquire);
        std::size_t begin;
        do {
            // A worker that wakes late may hold a finished batch; the mismatch sends it away
            // before it uses that batch's context.
            if (std::uint32_t(ticket >> 32) != generation)
                return;
            // With count 10 and chunk 4 the claims are 0-4, 4-8 and 8-10. The last adds only 2, so
            // the low half stops at count and does not carry into the generation.
            begin = std::size_t(ticket & 0xFFFFFFFFu);
            if (begin >= count)
                return;
        } while (!mTicket.compare_exchange_weak(ticket, ticket + std::min(chunk, count - begin),
                                                std::memory_order_acq_rel, std::memory_order_acquire));
        // The batch waits for its taken items, so its context lives until this range is done.
        const std::size_t end = std::min(begin + chunk, count);
        // After a failure the remaining chunks are claimed and counted but not run, so the
        // caller's wait still ends.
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
        // Copied under the mutex, because the next runBatch may overwrite mBatch while this worker
        // is in take.
        const Batch batch = mBatch;
        lock.unlock();
        take(seen, batch, slot);
        lock.lock();
    }
}

} // namespace util

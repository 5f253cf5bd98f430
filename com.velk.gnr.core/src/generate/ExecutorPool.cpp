/*
 * One process-wide pool sits in an atomic slot that is filled at most once and emptied by whoever
 * takes the pool out. Borrowing and returning move executors between the callers and lists keyed
 * by worker count, under the pool's mutex. An executor on loan is in no list, so destroying the
 * pool deletes just the idle ones.
 */
#include "generate/ExecutorPool.h"

#include <atomic>

namespace core {

namespace {

std::atomic<ExecutorPool*> gPool{nullptr};
std::once_flag gPoolCreated;

// A pool still alive when the library is unloaded is destroyed with it.
struct PoolAtUnload {
    ~PoolAtUnload() { ExecutorPool::destroy(ExecutorPool::takeInstance()); }
} gPoolAtUnload;

} // namespace

ExecutorPool::~ExecutorPool() {
    for (auto& [count, executors] : mIdle) {
        for (util::ThreadedExecutor* executor : executors)
            delete executor;
    }
}

ExecutorPool* ExecutorPool::instance() {
    std::call_once(gPoolCreated, [] { gPool.store(new ExecutorPool(), std::memory_order_release); });
    return gPool.load(std::memory_order_acquire);
}

ExecutorPool* ExecutorPool::takeInstance() {
    // Once taken, no later call makes another pool.
    std::call_once(gPoolCreated, [] {});
    // The exchange gives the pool to one taker; a second taker gets null, which destroy deletes
    // without effect.
    return gPool.exchange(nullptr, std::memory_order_acq_rel);
}

void ExecutorPool::destroy(ExecutorPool* pool) {
    delete pool;
}

util::ThreadedExecutor* ExecutorPool::acquire(std::size_t workerCount) {
    std::lock_guard<std::mutex> lock(mMutex);
    const auto found = mIdle.find(workerCount);
    // A list stays in the map after its last executor was borrowed, so an empty one also means
    // none is idle.
    if (found != mIdle.end() && !found->second.empty()) {
        util::ThreadedExecutor* executor = found->second.back();
        found->second.pop_back();
        return executor;
    }
    return new util::ThreadedExecutor(workerCount);
}

void ExecutorPool::release(util::ThreadedExecutor* executor) {
    if (executor == nullptr)
        return;
    std::lock_guard<std::mutex> lock(mMutex);
    mIdle[executor->getWorkerCount()].push_back(executor);
}

std::size_t ExecutorPool::idleCount(std::size_t workerCount) {
    std::lock_guard<std::mutex> lock(mMutex);
    const auto found = mIdle.find(workerCount);
    return found == mIdle.end() ? 0 : found->second.size();
}

} // namespace core

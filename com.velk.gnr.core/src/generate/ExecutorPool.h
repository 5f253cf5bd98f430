#pragma once

#include "support/ThreadedExecutor.h"

#include <cstddef>
#include <map>
#include <mutex>
#include <vector>

namespace core {

// The process-wide store of idle executors, keyed by worker count. A generate call borrows an
// executor with acquire and gives it back with release; the pool owns only the idle ones.
class ExecutorPool {
public:
    ExecutorPool() = default;
    ExecutorPool(const ExecutorPool&) = delete;
    ExecutorPool& operator=(const ExecutorPool&) = delete;
    ~ExecutorPool();

    // The process-wide pool, made on first use; null once it was taken out and destroyed
    // (runtime shut-down).
    static ExecutorPool* instance();
    // Takes the process-wide pool out of its slot (null afterwards, also when none was made yet).
    static ExecutorPool* takeInstance();
    // Destroys every idle executor of the pool (ending their threads) and the pool itself.
    static void destroy(ExecutorPool* pool);

    // An idle executor with exactly workerCount workers (the one returned last), else a new one,
    // made under the pool's lock. Construction failures pass, the pool unchanged.
    util::ThreadedExecutor* acquire(std::size_t workerCount);
    // Keeps the executor as idle under its worker count.
    void release(util::ThreadedExecutor* executor);
    // The number of idle executors with that worker count.
    std::size_t idleCount(std::size_t workerCount);

private:
    std::mutex mMutex;
    std::map<std::size_t, std::vector<util::ThreadedExecutor*>> mIdle;
};

} // namespace core

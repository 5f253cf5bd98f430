#pragma once

#include "util/base/TestSeam.h"

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

namespace util {

// Runs batches of commands on worker threads, one scratch cache per worker. A batch is spread
// over the workers' input queues (or run on the calling thread while no worker is busy); the
// caller gets back the commands that have finished, in the order in which they finished. One
// caller at a time.
class ThreadedExecutor {
public:
    // Per-worker scratch state of commands; a command uses only the cache it was given.
    class ThreadCache {
    public:
        ThreadCache() = default;
        ThreadCache(const ThreadCache&) = delete;
        ThreadCache& operator=(const ThreadCache&) = delete;
        virtual ~ThreadCache();
    };

    // One unit of work. execute answers false to end the worker that runs it.
    class Command {
    public:
        Command() = default;
        Command(const Command&) = delete;
        Command& operator=(const Command&) = delete;
        virtual ~Command();
        virtual bool execute() = 0;

        // Set by the executor right before the command runs.
        ThreadCache* threadCache = nullptr;
        // What the command threw on a worker; execute rethrows it on the calling thread.
        std::exception_ptr failure;
        // Goes to the output as soon as it has run, not with the rest of its worker's input.
        bool returnsAlone = false;
    };

    // Ends the worker that runs it.
    class ShutdownCmd : public Command {
    public:
        bool execute() override { return false; }
    };

    struct CommandQueue {
        std::mutex mutex;
        std::condition_variable condition;
        std::deque<Command*> commands;
        std::size_t capacity = 0; // 0: unbounded (every queue)
    };

    // The loop of one worker thread.
    struct Worker {
        CommandQueue* input = nullptr;
        CommandQueue* output = nullptr;
        std::atomic<std::int64_t>* pending = nullptr;
        void operator()() const;
    };

    // Native stack of a worker thread: room for the interpreter's bounded nesting of native
    // calls (about 1 KB per nesting in release, 15 KB under AddressSanitizer, plus the frames of
    // the built-ins that call back).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    static constexpr std::size_t kWorkerStackBytes = std::size_t{64} << 20;
#else
    static constexpr std::size_t kWorkerStackBytes = std::size_t{8} << 20;
#endif

    // Starts workerCount threads. Throws std::length_error / std::bad_alloc for a count that
    // cannot be allocated (before any thread starts) and std::system_error when a thread cannot
    // start (the threads started already are stopped and joined first).
    explicit ThreadedExecutor(std::size_t workerCount);
    ThreadedExecutor(const ThreadedExecutor&) = delete;
    ThreadedExecutor& operator=(const ThreadedExecutor&) = delete;
    // Stops and joins every worker; commands left in any queue are not destroyed.
    ~ThreadedExecutor();

    std::size_t getWorkerCount() const {
        return workers.size();
    }
    // Commands handed to the worker and not yet back in the output queue (a snapshot).
    std::int64_t getPendingCount(std::size_t worker) const {
        return workers.at(worker)->pending.load(std::memory_order_acquire);
    }

    // Hands the batch to the workers or runs it here, then returns with the batch holding
    // finished commands (at least one when commands are in flight). threadCaches holds one entry
    // per worker, at least one; entry 0 also serves commands run on the calling thread. A
    // command that threw is rethrown here (the batch keeps the finished commands).
    void execute(std::vector<Command*>& batch, const std::vector<ThreadCache*>& threadCaches);
    // Queues the command on the worker with the fewest pending commands and returns at once
    // (never runs it here); it comes back through collect. Needs at least one worker.
    void submit(Command* command, const std::vector<ThreadCache*>& threadCaches);
    // The same on the given worker.
    void submitTo(Command* command, std::size_t worker, const std::vector<ThreadCache*>& threadCaches);
    // Waits for finished commands and moves all of them, in finishing order, to the batch's end.
    void collect(std::vector<Command*>& batch);
    // The same without waiting: false when no finished command waits.
    bool tryCollect(std::vector<Command*>& batch);
    // True when no finished command waits; otherwise destroys those that wait and answers false.
    bool isClear();

private:
    struct WorkerSlot {
        pthread_t thread{};
        bool started = false;
        CommandQueue input;
        std::atomic<std::int64_t> pending{0};
        Worker worker;
    };

    void stopAndJoin(std::size_t count);
    static void rethrowFailure(std::vector<Command*>& batch);

    std::vector<Command*> leftovers;
    std::vector<std::int64_t> loads;
    bool lastRanInline = true;
    std::vector<std::unique_ptr<WorkerSlot>> workers;
    CommandQueue output;
};

} // namespace util

namespace testseams {
// Called before worker `index` starts; a nonzero answer is taken as the error of starting it.
GNR_TEST_SEAM int beforeWorkerStart(std::size_t index);
} // namespace testseams

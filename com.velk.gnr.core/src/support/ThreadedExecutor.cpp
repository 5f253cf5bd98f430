/*
 * Runs commands on a fixed set of threads. Each worker has its own input queue and a count of
 * pending commands, while all workers share one output queue. Commands go in through execute,
 * which spreads a batch by load, or through submit and submitTo; they come back through the output
 * queue, in the order they finish. The pointers change hands with the queues: a command belongs to
 * the executor until it is collected, and a thread cache serves one thread at a time.
 */
#include "support/ThreadedExecutor.h"

#include <cerrno>
#include <iostream>
#include <stdexcept>
#include <system_error>

namespace util {

namespace {

// Entry point with the signature pthread_create asks for. The Worker it points to sits in a
// WorkerSlot, which has to outlive the thread.
void* runWorker(void* argument) {
    const auto* worker = static_cast<const ThreadedExecutor::Worker*>(argument);
    (*worker)();
    return nullptr;
}

} // namespace

ThreadedExecutor::ThreadCache::~ThreadCache() = default;

// Stopping workers and isClear delete commands through this base class.
ThreadedExecutor::Command::~Command() = default;

// Takes everything queued, runs it in order, and returns the commands together unless one asks to
// go back alone. A command that returns false from execute ends the thread.
void ThreadedExecutor::Worker::operator()() const {
    try {
        std::vector<Command*> local;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(input->mutex);
                input->condition.wait(lock, [this] { return !input->commands.empty(); });
                // Emptying the whole queue at once keeps the lock short; commands run without it,
                // so new ones can be queued meanwhile.
                local.assign(input->commands.begin(), input->commands.end());
                input->commands.clear();
                // Wakes a producer that waits for room, as both sides use the same condition.
                input->condition.notify_one();
            }
            bool goOn = true;
            std::size_t kept = 0;
            std::size_t next = 0;
            for (; next < local.size(); ++next) {
                Command* command = local[next];
                try {
                    // If this throws, goOn keeps its value of true, so a failed command does not
                    // stop the worker.
                    goOn = command->execute();
                } catch (...) {
                    // The command comes back with its exception, so the caller is not kept
                    // waiting for it.
                    command->failure = std::current_exception();
                }
                if (!goOn)
                    break;
                if (command->returnsAlone) {
                    {
                        std::unique_lock<std::mutex> lock(output->mutex);
                        // A capacity of 0 means no limit; otherwise the worker waits until the
                        // caller has collected enough.
                        if (output->capacity != 0)
                            output->condition.wait(lock,
                                                   [&] { return output->commands.size() + 1 <= output->capacity; });
                        output->commands.push_back(command);
                        output->condition.notify_one();
                    }
                    pending->fetch_sub(1, std::memory_order_release);
                } else {
                    // Commands to be returned together are moved to the front of local. For A, B,
                    // C where B returns alone, local ends as A, C with kept at 2.
                    local[kept++] = command;
                }
            }
            if (!goOn) {
                // Those returned alone are the caller's again.
                for (std::size_t i = 0; i < local.size(); ++i) {
                    // Deletes the commands gathered at the front, the one that stopped the loop
                    // and those not yet run. Slots between kept and next are leftovers of the
                    // compaction: they point to commands already returned or also present at the
                    // front, so deleting them would free something twice or take it from the
                    // caller.
                    if (i < kept || i >= next)
                        delete local[i];
                }
                return;
            }
            local.resize(kept);
            // Everything went back alone and was already counted off, so there is nothing to
            // queue.
            if (local.empty())
                continue;
            // Remembered here because local is cleared before the count is taken off.
            const auto count = static_cast<std::int64_t>(local.size());
            {
                std::unique_lock<std::mutex> lock(output->mutex);
                if (output->capacity != 0) {
                    output->condition.wait(lock,
                                           [&] { return output->commands.size() + local.size() <= output->capacity; });
                }
                output->commands.insert(output->commands.end(), local.begin(), local.end());
                output->condition.notify_one();
            }
            local.clear();
            // Only after the commands are out: a caller that reads 0 may use thread cache 0.
            pending->fetch_sub(count, std::memory_order_release);
        }
    } catch (...) {
        // Exceptions from a command's execute are caught further in, so this is reached when the
        // loop's own work fails, for example an allocation.
        std::cerr << "Exception in worker thread, terminating." << std::endl;
    }
}

// Either all workers run when this returns, or those already started are stopped and joined before
// it throws.
ThreadedExecutor::ThreadedExecutor(std::size_t workerCount) {
    // Every container is sized before the first thread starts.
    loads.assign(workerCount, 0);
    workers.reserve(workerCount);
    for (std::size_t i = 0; i < workerCount; ++i) {
        workers.push_back(std::make_unique<WorkerSlot>());
        WorkerSlot& slot = *workers.back();
        // The worker keeps pointers into its slot and to the shared output queue, so neither may
        // move while the thread lives. Slots are allocated one by one, so their addresses stay
        // fixed.
        slot.worker = Worker{&slot.input, &output, &slot.pending};
    }
    pthread_attr_t attributes;
    if (const int code = pthread_attr_init(&attributes); code != 0)
        throw std::system_error(code, std::generic_category(), "pthread_attr_init");
    int code = pthread_attr_setstacksize(&attributes, kWorkerStackBytes);
    std::size_t started = 0;
    for (; code == 0 && started < workerCount; ++started) {
        // An optional hook that can make the start of a given worker fail by returning a code
        // other than 0.
        if (testseams::beforeWorkerStart != nullptr)
            code = testseams::beforeWorkerStart(started);
        if (code == 0)
            code = pthread_create(&workers[started]->thread, &attributes, &runWorker, &workers[started]->worker);
        // Leaves before started is raised, so it counts running threads only: a failure at index 2
        // leaves started at 2, and workers 0 and 1 are stopped below.
        if (code != 0)
            break;
        workers[started]->started = true;
    }
    pthread_attr_destroy(&attributes);
    if (code != 0) {
        // The destructor does not run for an object whose constructor throws, so the threads have
        // to be joined here, before the queues they use are destroyed.
        stopAndJoin(started);
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    }
}

// Stops the first count workers one after another. The shutdown command goes to the end of the
// queue, so commands queued earlier are taken first.
void ThreadedExecutor::stopAndJoin(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        WorkerSlot& slot = *workers[i];
        if (!slot.started)
            continue;
        {
            // Ownership passes to the worker, which deletes the command it stops at.
            auto* shutdown = new ShutdownCmd();
            std::unique_lock<std::mutex> lock(slot.input.mutex);
            if (slot.input.capacity != 0) {
                slot.input.condition.wait(lock, [&] { return slot.input.commands.size() + 1 <= slot.input.capacity; });
            }
            slot.input.commands.push_back(shutdown);
            slot.input.condition.notify_one();
        }
        // A thread that joins itself would wait forever, so this case is reported as an error
        // instead.
        if (pthread_equal(slot.thread, pthread_self()))
            throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur));
        if (const int code = pthread_join(slot.thread, nullptr); code != 0)
            throw std::system_error(code, std::generic_category(), "pthread_join");
        // Marks the slot as joined, so a later call skips it and no thread is joined twice.
        slot.started = false;
    }
}

// Threads are joined before their slots are freed. Exceptions end here, since one leaving a
// destructor would end the program.
ThreadedExecutor::~ThreadedExecutor() {
    try {
        stopAndJoin(workers.size());
        workers.clear();
    } catch (...) {
        std::cerr << "Exception in ThreadedExecutor::~ThreadedExecutor()." << std::endl;
    }
}

// Hands out the batch and refills it with finished commands. These may come from earlier calls and
// may be fewer than were handed in. An empty batch only collects, which blocks until something is
// finished.
void ThreadedExecutor::execute(std::vector<Command*>& batch, const std::vector<ThreadCache*>& threadCaches) {
    const std::size_t n = batch.size();
    const std::size_t w = workers.size();
    if (n != 0) {
        // Commands run on the calling thread stay in batch, and their exceptions reach the caller
        // directly. Cache 0 is used, so threadCaches needs an entry even without workers.
        if (w == 0 || (lastRanInline && n == 1)) {
            for (Command* command : batch) {
                command->threadCache = threadCaches.at(0);
                command->execute();
            }
            return;
        }
        std::int64_t sum = 0;
        for (std::size_t i = 0; i < w; ++i) {
            // The acquire pairs with the release when a worker lowers its count, so what it wrote
            // to its cache is visible once the lowered count is read.
            loads[i] = workers[i]->pending.load(std::memory_order_acquire);
            sum += loads[i];
        }
        if (sum == 0 && n == 1) {
            batch[0]->threadCache = threadCaches.at(0);
            lastRanInline = true;
            batch[0]->execute();
            return;
        }
        // Fills each worker up to a common level. With 5 commands and loads 0, 4, 0 the quota is 9
        // / 3 + 1 = 4: worker 0 gets 4, worker 1 none and worker 2 the last one. Rounding up past
        // the average leaves room for the whole batch.
        const auto quota =
            static_cast<std::int64_t>((static_cast<std::uint64_t>(n) + static_cast<std::uint64_t>(sum)) / w + 1);
        std::size_t c = 0;
        for (std::size_t i = 0; i < w && c < n; ++i) {
            if (loads[i] >= quota)
                continue;
            const std::size_t k = std::min(static_cast<std::size_t>(quota - loads[i]), n - c);
            ThreadCache* cache = threadCaches.at(i);
            for (std::size_t j = c; j < c + k; ++j)
                batch[j]->threadCache = cache;
            WorkerSlot& slot = *workers[i];
            {
                std::unique_lock<std::mutex> lock(slot.input.mutex);
                if (slot.input.capacity != 0) {
                    slot.input.condition.wait(lock,
                                              [&] { return slot.input.commands.size() + k <= slot.input.capacity; });
                }
                slot.input.commands.insert(slot.input.commands.end(), batch.begin() + static_cast<std::ptrdiff_t>(c),
                                           batch.begin() + static_cast<std::ptrdiff_t>(c + k));
                slot.input.condition.notify_one();
            }
            slot.pending.fetch_add(static_cast<std::int64_t>(k), std::memory_order_acq_rel);
            c += k;
        }
        // Makes the next single command look at the loads again before it may run on the calling
        // thread.
        lastRanInline = false;
        batch.clear();
    }
    if (batch.empty()) {
        collect(batch);
        // Comes after collecting, so the batch already holds the returned commands when an
        // exception leaves this method.
        rethrowFailure(batch);
    }
}

// Picks the worker with the fewest pending commands and does not wait for a result. The search
// ends early at an idle worker, and on a tie the lower index wins: loads 3, 1, 1 select worker 1.
void ThreadedExecutor::submit(Command* command, const std::vector<ThreadCache*>& threadCaches) {
    if (workers.empty())
        throw std::logic_error("ThreadedExecutor::submit without workers");
    std::size_t least = 0;
    std::int64_t leastLoad = workers[0]->pending.load(std::memory_order_acquire);
    for (std::size_t i = 1; i < workers.size() && leastLoad > 0; ++i) {
        const std::int64_t load = workers[i]->pending.load(std::memory_order_acquire);
        if (load < leastLoad) {
            least = i;
            leastLoad = load;
        }
    }
    submitTo(command, least, threadCaches);
}

void ThreadedExecutor::submitTo(Command* command, std::size_t worker, const std::vector<ThreadCache*>& threadCaches) {
    // The checked access throws for a bad index before the count or the queue is touched.
    command->threadCache = threadCaches.at(worker);
    WorkerSlot& slot = *workers.at(worker);
    // Counted before it is queued, so that a quick worker never takes the count below zero.
    slot.pending.fetch_add(1, std::memory_order_acq_rel);
    {
        std::unique_lock<std::mutex> lock(slot.input.mutex);
        if (slot.input.capacity != 0)
            slot.input.condition.wait(lock, [&] { return slot.input.commands.size() + 1 <= slot.input.capacity; });
        slot.input.commands.push_back(command);
        slot.input.condition.notify_one();
    }
}

// Rethrows the first failure in batch order and clears it on that command, so it is reported once.
// Later failed commands keep theirs.
void ThreadedExecutor::rethrowFailure(std::vector<Command*>& batch) {
    for (Command* command : batch) {
        if (command->failure) {
            std::exception_ptr failure = std::move(command->failure);
            command->failure = nullptr;
            std::rethrow_exception(failure);
        }
    }
}

// Blocks until at least one command is finished, then appends all finished ones to batch without
// clearing what it held.
void ThreadedExecutor::collect(std::vector<Command*>& batch) {
    std::unique_lock<std::mutex> lock(output.mutex);
    output.condition.wait(lock, [this] { return !output.commands.empty(); });
    batch.insert(batch.end(), output.commands.begin(), output.commands.end());
    output.commands.clear();
    output.condition.notify_one();
}

// Like collect, but returns false at once, with batch unchanged, when nothing is finished.
bool ThreadedExecutor::tryCollect(std::vector<Command*>& batch) {
    std::unique_lock<std::mutex> lock(output.mutex);
    if (output.commands.empty())
        return false;
    batch.insert(batch.end(), output.commands.begin(), output.commands.end());
    output.commands.clear();
    output.condition.notify_one();
    return true;
}

// Returns true when no finished command waits in the output queue. Otherwise it deletes those that
// do and returns false, so a caller has to ask again to see true. Commands still running are not
// considered.
bool ThreadedExecutor::isClear() {
    {
        std::lock_guard<std::mutex> lock(output.mutex);
        if (output.commands.empty())
            return true;
    }
    // The lock is released before this call because collect takes the same mutex itself.
    collect(leftovers);
    for (Command* command : leftovers)
        delete command;
    leftovers.clear();
    return false;
}

} // namespace util

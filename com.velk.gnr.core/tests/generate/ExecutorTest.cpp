#include "GenerateTestSupport.h"

#include "generate/ExecutorPool.h"
#include "support/ThreadedExecutor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

using util::ThreadedExecutor;

namespace {

std::atomic<int> gFailStartAt{-1};

struct IndexCache : ThreadedExecutor::ThreadCache {
    explicit IndexCache(int i) : index(i) {}
    int index;
};

// Notes the cache it ran with and its thread; may wait for a gate first.
struct NoteCmd : ThreadedExecutor::Command {
    bool execute() override {
        ranOn = static_cast<IndexCache*>(threadCache)->index;
        thread = std::this_thread::get_id();
        if (gate != nullptr && ranOn == blockOn)
            gate->wait();
        return true;
    }
    struct Gate {
        std::mutex m;
        std::condition_variable c;
        bool open = false;
        void wait() {
            std::unique_lock<std::mutex> lock(m);
            c.wait(lock, [this] { return open; });
        }
        void release() {
            std::lock_guard<std::mutex> lock(m);
            open = true;
            c.notify_all();
        }
    };
    int ranOn = -1;
    std::thread::id thread;
    Gate* gate = nullptr;
    int blockOn = -1;
};

struct ThrowCmd : ThreadedExecutor::Command {
    bool execute() override { throw std::runtime_error("command failed"); }
};

struct Caches {
    explicit Caches(std::size_t n) {
        for (std::size_t i = 0; i < std::max<std::size_t>(n, 1); ++i) {
            owned.push_back(std::make_unique<IndexCache>(static_cast<int>(i)));
            list.push_back(owned.back().get());
        }
    }
    std::vector<std::unique_ptr<IndexCache>> owned;
    std::vector<ThreadedExecutor::ThreadCache*> list;
};

// Runs the batch and collects until `count` commands are back.
void runAll(ThreadedExecutor& e, std::vector<ThreadedExecutor::Command*> batch, const Caches& caches,
            std::size_t count) {
    std::vector<ThreadedExecutor::Command*> back;
    e.execute(batch, caches.list);
    back.insert(back.end(), batch.begin(), batch.end());
    while (back.size() < count) {
        batch.clear();
        e.collect(batch);
        back.insert(back.end(), batch.begin(), batch.end());
    }
    EXPECT_EQ(back.size(), count);
}

std::vector<int> perWorker(const std::vector<std::unique_ptr<NoteCmd>>& commands, std::size_t workers) {
    std::vector<int> counts(workers, 0);
    for (const auto& c : commands)
        ++counts.at(static_cast<std::size_t>(c->ranOn));
    return counts;
}

} // namespace

int testseams::beforeWorkerStart(std::size_t index) {
    return static_cast<int>(index) == gFailStartAt.load() ? EAGAIN : 0;
}

TEST(ExecutorTest, Distribution) {
    {
        // Quota (10 + 0) / 4 + 1 = 3.
        ThreadedExecutor e(4);
        Caches caches(4);
        std::vector<std::unique_ptr<NoteCmd>> commands;
        std::vector<ThreadedExecutor::Command*> batch;
        for (int i = 0; i < 10; ++i) {
            commands.push_back(std::make_unique<NoteCmd>());
            batch.push_back(commands.back().get());
        }
        runAll(e, batch, caches, 10);
        EXPECT_EQ(perWorker(commands, 4), (std::vector<int>{3, 3, 3, 1}));
        EXPECT_TRUE(e.isClear());
    }
    {
        // 16 commands: quota 5, so worker 0 gets 5 and keeps them pending behind a gate; then
        // 3 commands: quota (3 + 5) / 4 + 1 = 3, worker 0 is full, worker 1 gets all 3.
        ThreadedExecutor e(4);
        Caches caches(4);
        NoteCmd::Gate gate;
        std::vector<std::unique_ptr<NoteCmd>> first;
        std::vector<ThreadedExecutor::Command*> batch;
        for (int i = 0; i < 16; ++i) {
            first.push_back(std::make_unique<NoteCmd>());
            first.back()->gate = &gate;
            first.back()->blockOn = 0;
            batch.push_back(first.back().get());
        }
        std::size_t back = 0;
        e.execute(batch, caches.list);
        back += batch.size();
        while (back < 11) {
            batch.clear();
            e.collect(batch);
            back += batch.size();
        }
        ASSERT_EQ(back, 11u);
        for (std::size_t i = 1; i < 4; ++i) {
            while (e.getPendingCount(i) != 0)
                std::this_thread::yield();
        }
        ASSERT_EQ(e.getPendingCount(0), 5);
        std::vector<std::unique_ptr<NoteCmd>> second;
        batch.clear();
        for (int i = 0; i < 3; ++i) {
            second.push_back(std::make_unique<NoteCmd>());
            batch.push_back(second.back().get());
        }
        runAll(e, batch, caches, 3);
        EXPECT_EQ(perWorker(second, 4), (std::vector<int>{0, 3, 0, 0}));
        gate.release();
        batch.clear();
        std::size_t rest = 0;
        while (rest < 5) {
            batch.clear();
            e.collect(batch);
            rest += batch.size();
        }
        EXPECT_EQ(perWorker(first, 4), (std::vector<int>{5, 5, 5, 1}));
    }
    {
        // Without workers every batch runs here with cache 0; a first single command too.
        for (const std::size_t workers : {0u, 3u}) {
            ThreadedExecutor e(workers);
            Caches caches(workers);
            std::vector<std::unique_ptr<NoteCmd>> commands;
            std::vector<ThreadedExecutor::Command*> batch;
            for (std::size_t i = 0; i < (workers == 0 ? 5u : 1u); ++i) {
                commands.push_back(std::make_unique<NoteCmd>());
                batch.push_back(commands.back().get());
            }
            const std::vector<ThreadedExecutor::Command*> given = batch;
            e.execute(batch, caches.list);
            EXPECT_EQ(batch, given);
            for (const auto& c : commands) {
                EXPECT_EQ(c->ranOn, 0);
                EXPECT_EQ(c->thread, std::this_thread::get_id());
            }
        }
    }
}

TEST(ExecutorTest, ThrowingCommands) {
    for (const std::size_t workers : {0u, 2u}) {
        ThreadedExecutor e(workers);
        Caches caches(workers);
        // The failing command comes back with its exception, which execute rethrows here once;
        // the worker goes on with the rest of its batch.
        ThrowCmd bad;
        NoteCmd a, b, c;
        std::vector<ThreadedExecutor::Command*> batch{&a, &bad, &b, &c};
        std::size_t back = 0;
        int thrown = 0;
        do {
            try {
                e.execute(batch, caches.list);
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "command failed");
                ++thrown;
            }
            back += batch.size();
            batch.clear();
        } while (back < 4);
        EXPECT_EQ(back, 4u);
        EXPECT_EQ(thrown, 1);
        EXPECT_EQ(b.ranOn, workers == 0 ? -1 : 0);
        EXPECT_EQ(c.ranOn, workers == 0 ? -1 : 1); // inline, the batch stops at the throw
        NoteCmd after;
        batch = {&after};
        e.execute(batch, caches.list);
        EXPECT_EQ(batch.size(), 1u);
        EXPECT_FALSE(bad.failure);
    }
}

TEST(ExecutorTest, IsClearDestroysLeftovers) {
    struct Counted : NoteCmd {
        explicit Counted(std::atomic<int>& d) : destroyed(d) {}
        ~Counted() override { ++destroyed; }
        std::atomic<int>& destroyed;
    };
    ThreadedExecutor e(2);
    Caches caches(2);
    EXPECT_TRUE(e.isClear());
    // Quota 3 / 2 + 1 = 2: worker 0 gets two commands held at a gate, worker 1 one, which
    // execute returns; the two others finish later and stay in the output queue.
    std::atomic<int> destroyed{0};
    NoteCmd::Gate gate;
    std::vector<ThreadedExecutor::Command*> batch;
    for (int i = 0; i < 3; ++i) {
        auto* c = new Counted(destroyed);
        c->gate = &gate;
        c->blockOn = 0;
        batch.push_back(c);
    }
    e.execute(batch, caches.list);
    ASSERT_EQ(batch.size(), 1u);
    EXPECT_EQ(static_cast<NoteCmd*>(batch[0])->ranOn, 1);
    delete batch[0];
    destroyed = 0;
    gate.release();
    while (e.getPendingCount(0) != 0)
        std::this_thread::yield();
    EXPECT_FALSE(e.isClear());
    EXPECT_EQ(destroyed.load(), 2);
    EXPECT_TRUE(e.isClear());
}

TEST(ExecutorTest, DestructionEndsEveryThread) {
    const std::size_t before = gentest::settledThreadCount(0);
    {
        ThreadedExecutor e(5);
        EXPECT_EQ(gentest::threadCount(), before + 5);
    }
    EXPECT_EQ(gentest::settledThreadCount(before), before);
}

TEST(ExecutorTest, StartFailureJoinsTheStartedWorkers) {
    const std::size_t before = gentest::settledThreadCount(0);
    gFailStartAt = 2;
    try {
        ThreadedExecutor e(4);
        ADD_FAILURE() << "no failure";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code(), std::errc::resource_unavailable_try_again);
    }
    gFailStartAt = -1;
    EXPECT_EQ(gentest::settledThreadCount(before), before);
}

TEST(ExecutorPoolTest, AcquireAndRelease) {
    core::ExecutorPool pool;
    ThreadedExecutor* a = pool.acquire(2);
    ThreadedExecutor* b = pool.acquire(2);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->getWorkerCount(), 2u);
    pool.release(a);
    pool.release(b);
    EXPECT_EQ(pool.idleCount(2), 2u);
    EXPECT_EQ(pool.acquire(2), b);
    ThreadedExecutor* c = pool.acquire(3);
    EXPECT_NE(c, a);
    EXPECT_EQ(c->getWorkerCount(), 3u);
    EXPECT_EQ(pool.idleCount(2), 1u);
    pool.release(b);
    pool.release(c);

    const std::size_t before = gentest::settledThreadCount(0);
    EXPECT_ANY_THROW(pool.acquire(std::numeric_limits<std::size_t>::max()));
    EXPECT_EQ(gentest::threadCount(), before);
    gFailStartAt = 2;
    EXPECT_THROW(pool.acquire(4), std::system_error);
    gFailStartAt = -1;
    EXPECT_EQ(gentest::settledThreadCount(before), before);
    // The mutex was released and the pool is unchanged.
    EXPECT_EQ(pool.idleCount(2), 2u);
    EXPECT_EQ(pool.idleCount(3), 1u);
    EXPECT_EQ(pool.idleCount(4), 0u);
}

namespace {

// The worker threads of the pool's idle executors (worker counts up to 1024).
std::size_t idleThreads(core::ExecutorPool& pool) {
    std::size_t threads = 0;
    for (std::size_t workers = 1; workers <= 1024; ++workers)
        threads += pool.idleCount(workers) * workers;
    return threads;
}

} // namespace

// Earlier tests of the same process may have left idle executors in the process pool: they are
// reused by the acquisitions here and end with the pool like the new ones.
TEST(ExecutorPoolTest, ProcessPoolDestroyEndsEveryThread) {
    const std::size_t before = gentest::settledThreadCount(0);
    core::ExecutorPool* pool = core::ExecutorPool::instance();
    if (pool == nullptr)
        GTEST_SKIP() << "an earlier test of this process destroyed the process-wide pool";
    EXPECT_EQ(core::ExecutorPool::instance(), pool);
    const std::size_t idleBefore = idleThreads(*pool);
    ASSERT_GE(before, idleBefore);
    ThreadedExecutor* a = pool->acquire(3);
    ThreadedExecutor* b = pool->acquire(1);
    EXPECT_EQ(a->getWorkerCount(), 3u);
    EXPECT_EQ(b->getWorkerCount(), 1u);
    pool->release(a);
    pool->release(b);
    // The idle executors now hold the two, made here or reused: their threads are new or were
    // counted before.
    const std::size_t idle = idleThreads(*pool);
    EXPECT_GE(idle, 4u);
    ASSERT_GE(idle, idleBefore);
    EXPECT_LE(idle - idleBefore, 4u);
    EXPECT_EQ(gentest::threadCount(), before + (idle - idleBefore));
    core::ExecutorPool::destroy(core::ExecutorPool::takeInstance());
    // Every pool thread has ended: those of the executors made here and those left before.
    const std::size_t others = before - idleBefore;
    EXPECT_EQ(gentest::settledThreadCount(others), others);
    EXPECT_EQ(core::ExecutorPool::instance(), nullptr);
}

// tryCollect never waits: false (the batch untouched) while nothing has finished, then the
// finished commands appended to the batch.
TEST(ExecutorTest, TryCollectReturnsAtOnceWithWhatHasFinished) {
    ThreadedExecutor executor(1);
    const Caches caches(1);
    NoteCmd::Gate gate;
    NoteCmd blocked;
    blocked.gate = &gate;
    blocked.blockOn = 0;
    blocked.returnsAlone = true;
    NoteCmd kept;
    std::vector<ThreadedExecutor::Command*> back{&kept};
    EXPECT_FALSE(executor.tryCollect(back));
    executor.submitTo(&blocked, 0, caches.list);
    EXPECT_FALSE(executor.tryCollect(back)); // held at the gate
    EXPECT_EQ(back, std::vector<ThreadedExecutor::Command*>{&kept});
    gate.release();
    while (!executor.tryCollect(back))
        std::this_thread::yield();
    EXPECT_EQ(back, (std::vector<ThreadedExecutor::Command*>{&kept, &blocked}));
    EXPECT_EQ(blocked.ranOn, 0);
    EXPECT_FALSE(executor.tryCollect(back));
    EXPECT_TRUE(executor.isClear());
}

// submit queues on the least loaded worker and returns at once; a command that returns alone
// comes back while a later one of its worker still runs.
TEST(ExecutorTest, SubmittedCommandsGoToTheLeastLoadedWorkerAndReturnAlone) {
    ThreadedExecutor executor(2);
    const Caches caches(2);
    NoteCmd::Gate gate;
    NoteCmd blocked;
    blocked.gate = &gate;
    blocked.blockOn = 0;
    NoteCmd alone;
    alone.returnsAlone = true;
    NoteCmd after;
    after.returnsAlone = true;
    executor.submit(&blocked, caches.list); // worker 0, held at the gate
    executor.submit(&alone, caches.list);   // worker 1: worker 0 has one pending
    std::vector<ThreadedExecutor::Command*> back;
    executor.collect(back);
    EXPECT_EQ(back, std::vector<ThreadedExecutor::Command*>{&alone});
    EXPECT_EQ(alone.ranOn, 1);
    back.clear();
    executor.submitTo(&after, 0, caches.list); // behind the blocked one
    gate.release();
    while (back.size() < 2)
        executor.collect(back);
    EXPECT_EQ(after.ranOn, 0);
    EXPECT_TRUE(executor.isClear());
    EXPECT_THROW(ThreadedExecutor(0).submit(&after, caches.list), std::logic_error);
}

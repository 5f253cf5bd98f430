/*
 * Stresses the threaded executor and the executor pool, then checks a real derivation against one
 * without workers. The first two tests push commands that count their runs without locks, both in
 * themselves and in a per-thread cache, so a lost, doubled or overlapping run shows up as a wrong
 * count. execute receives new commands in a vector and hands back finished ones in the same
 * vector, and a command may be submitted again or destroyed only after it has come back. The last
 * test compares the trees from eight workers and from none.
 */
#include "GenerateTestSupport.h"

#include "generate/ExecutorPool.h"
#include "gnrtest/BuiltinHandlerSeam.h"
#include "interpreter/BuiltinSignature.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

using namespace interptest;
using srbasm::VT;
using util::ThreadedExecutor;

namespace {

// Written by commands without locks: a race on it is a fault of the executor.
struct CountingCache : ThreadedExecutor::ThreadCache {
    std::uint64_t runs = 0;
    const void* last = nullptr;
};

struct CountingCmd : ThreadedExecutor::Command {
    bool execute() override {
        // The executor sets threadCache to one of the caches passed to execute. The cast is valid
        // only because the tests pass CountingCache objects and nothing else.
        auto* cache = static_cast<CountingCache*>(threadCache);
        ++cache->runs;
        cache->last = this;
        ++runs;
        return true;
    }
    std::uint64_t runs = 0;
    // Raised by the test before each submission. When a command comes back, runs must equal it,
    // which proves that each submission ran exactly once.
    std::uint64_t submitted = 0;
};

// Draws from the generator of the shape on top, not from one shared by the workers, so the value
// does not depend on which worker derives the shape or when.
double shapeRandom(srb::Processor& p) {
    return p.topShape()->random.uniform();
}

// Returns its argument because the built-in is declared (S)S; the rule drops the returned text
// with pop.
GC::RuleString printText(srb::Processor& p, const GC::RuleString& text) {
    p.out().record.print += *text + L"\n";
    return text;
}

} // namespace

TEST(ExecutorConcurrency, RandomBatches) {
    // A fixed seed makes the batch sizes drawn depend on nothing but how many commands are free
    // and in flight.
    std::mt19937 random(12345);
    for (std::size_t workers = 1; workers <= 8; ++workers) {
        SCOPED_TRACE(workers);
        ThreadedExecutor executor(workers);
        std::vector<std::unique_ptr<CountingCache>> caches;
        std::vector<ThreadedExecutor::ThreadCache*> cacheList;
        for (std::size_t i = 0; i < workers; ++i) {
            caches.push_back(std::make_unique<CountingCache>());
            cacheList.push_back(caches.back().get());
        }
        std::vector<std::unique_ptr<CountingCmd>> commands;
        std::vector<CountingCmd*> free;
        // More commands than the workers can run at once, 21 for one worker and 161 for eight, so
        // queues build up and batches vary in size.
        for (std::size_t i = 0; i < 20 * workers + 1; ++i) {
            commands.push_back(std::make_unique<CountingCmd>());
            free.push_back(commands.back().get());
        }
        std::size_t inFlight = 0;
        std::uint64_t total = 0;
        std::vector<ThreadedExecutor::Command*> batch;
        // After 1500 rounds nothing more is submitted, but the loop goes on with empty batches
        // until the last command has come back.
        for (int round = 0; round < 1500 || inFlight > 0; ++round) {
            std::size_t k = 0;
            if (round < 1500 && !free.empty()) {
                // At least one command is submitted when none is in flight, as execute would
                // otherwise have nothing to hand back and the check for a non-empty batch would
                // fail.
                k = std::uniform_int_distribution<std::size_t>(inFlight == 0 ? 1 : 0, free.size())(random);
                // Single commands often, so that the caller's own runs are exercised.
                if (random() % 3 == 0)
                    k = std::min<std::size_t>(k, 1);
                if (inFlight == 0 && k == 0)
                    k = 1;
            }
            for (std::size_t i = 0; i < k; ++i) {
                free.back()->submitted++;
                batch.push_back(free.back());
                free.pop_back();
            }
            inFlight += k;
            total += k;
            // On return batch holds finished commands, which may come from earlier rounds and may
            // be fewer than were submitted.
            executor.execute(batch, cacheList);
            ASSERT_FALSE(batch.empty());
            for (ThreadedExecutor::Command* c : batch) {
                auto* command = static_cast<CountingCmd*>(c);
                // Read without a lock: a command that has come back is no longer touched by a
                // worker.
                ASSERT_EQ(command->runs, command->submitted);
                free.push_back(command);
            }
            inFlight -= batch.size();
            batch.clear();
        }
        EXPECT_TRUE(executor.isClear());
        EXPECT_EQ(free.size(), commands.size());
        std::uint64_t runs = 0;
        // The same runs counted a second way, per cache instead of per command; a cache shared by
        // two threads at once could lose increments here.
        for (const auto& cache : caches)
            runs += cache->runs;
        EXPECT_EQ(runs, total);
    }
}

TEST(ExecutorConcurrency, PoolFromManyThreads) {
    core::ExecutorPool pool;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&pool, t] {
            std::mt19937 random(static_cast<unsigned>(t));
            for (int i = 0; i < 100; ++i) {
                // Zero to three workers, so threads often ask for the same kind of executor. The
                // three caches below suffice for the largest.
                const std::size_t workers = random() % 4;
                ThreadedExecutor* executor = pool.acquire(workers);
                CountingCache c0, c1, c2;
                std::vector<ThreadedExecutor::ThreadCache*> caches{&c0, &c1, &c2};
                CountingCmd a, b, c;
                std::vector<ThreadedExecutor::Command*> batch{&a, &b, &c};
                std::size_t back = 0;
                executor->execute(batch, caches);
                back += batch.size();
                // execute may return before the whole batch is done. The three commands and caches
                // live on this stack, so all must be back before the executor is released and the
                // iteration ends.
                while (back < 3) {
                    batch.clear();
                    executor->collect(batch);
                    back += batch.size();
                }
                pool.release(executor);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    // Each thread holds one executor at a time, so at most eight of one worker count are ever in
    // use together and the pool never needs to keep more.
    for (std::size_t workers = 0; workers < 4; ++workers)
        EXPECT_LE(pool.idleCount(workers), 8u);
}

TEST(DerivationConcurrency, RealDerivationOnEightWorkers) {
    srbasm::RuleFile rf;
    auto& a = rf.rule("A", {{"n", {VT::Float}}});
    rf.startRule("Lot").code().successor(a, [](srbasm::Code& c) { c.pushFloat(5); }).ret();
    {
        auto& c = a.code();
        auto end = c.label();
        // The reports and prints stand before the jump, so shapes with n = 0 run them too: 1 + 4 +
        // 16 + 64 + 256 + 1024 = 1365.
        c.pushString(u"r").builtin("rand", "()D").builtin("report", "(S,D)V");
        c.pushString(u"deriving").builtin("print", "(S)S").pop();
        c.load(a.param(0)).pushFloat(0).jumpUnlessFloat(srbasm::Cmp::Gt, end);
        // Four children with n - 1 each. Starting at n = 5 the recursion reaches n = 0 after five
        // levels, where 4^5 = 1024 shapes take the branch to end and report a string instead.
        for (int i = 0; i < 4; ++i)
            c.successor(a, [&a](srbasm::Code& c) { c.load(a.param(0)).pushFloat(1).sub(); });
        c.ret();
        c.bind(end).pushString(u"s").pushString(u"leaf").builtin("report", "(S,S)V").ret();
    }
    const Loaded l = load(rf);
    gnrtest::ScopedBuiltinHandler<srb::builtinId("rand", "()D")> rand(&shapeRandom);
    gnrtest::ScopedBuiltinHandler<srb::builtinId("print", "(S)S")> print(&printText);
    // An executor without workers runs the commands on the calling thread and so gives the serial
    // reference for the comparison below.
    ThreadedExecutor eight(8), none(0);
    const auto tree = core::generateShapeTree(eight, l.context, true, false);
    // 1 + 4 + ... + 4^5 rule shapes, 4^5 leaves of the last level.
    EXPECT_EQ(gentest::idsWith(*tree, &core::ShapeRecord::floatReports).size(), 1365u);
    EXPECT_EQ(gentest::idsWith(*tree, &core::ShapeRecord::print).size(), 1365u);
    EXPECT_EQ(gentest::idsWith(*tree, &core::ShapeRecord::stringReports).size(), 1024u);
    EXPECT_EQ(gentest::describe(*tree), gentest::describe(*core::generateShapeTree(none, l.context, true, false)));
    EXPECT_TRUE(eight.isClear());
}

#include "util/base/BatchThreads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

TEST(BatchThreadsConcurrencyTest, EveryItemOnceOnANamedThread) {
    struct Case {
        unsigned threads;
        std::size_t count;
        std::size_t chunk;
    };
    const Case cases[] = {{1, 1000, 7}, {4, 0, 8}, {4, 5, 8}, {4, 1000, 1}, {3, 1001, 16}, {8, 100000, 64}};
    for (const Case& c : cases) {
        util::BatchThreads threads(c.threads);
        ASSERT_EQ(threads.size(), c.threads);
        // Several batches in a row: a worker late for one must not take items of the next.
        for (int batch = 0; batch < 20; ++batch) {
            std::vector<int> seen(c.count, 0);
            std::atomic<bool> badRange{false}, badSlot{false};
            threads.run(c.count, c.chunk, [&](std::size_t begin, std::size_t end, unsigned slot) {
                if (!(begin < end && end <= c.count && end - begin <= c.chunk))
                    badRange = true;
                if (slot >= c.threads)
                    badSlot = true;
                for (std::size_t k = begin; k < end && k < c.count; ++k)
                    seen[k] += batch + 1;
            });
            EXPECT_FALSE(badRange) << c.threads << " threads, batch " << batch;
            EXPECT_FALSE(badSlot) << c.threads << " threads, batch " << batch;
            for (std::size_t k = 0; k < c.count; ++k)
                ASSERT_EQ(seen[k], batch + 1) << c.threads << " threads, batch " << batch << ", item " << k;
        }
    }
}

// A batch on fewer threads than the set has: only the first slots take items, all items get done.
TEST(BatchThreadsConcurrencyTest, ABatchOnFewerThreadsUsesOnlyTheFirstSlots) {
    util::BatchThreads threads(6);
    for (const unsigned limit : {0u, 1u, 2u, 5u, 6u, 9u}) {
        for (int batch = 0; batch < 10; ++batch) {
            std::vector<std::atomic<int>> seen(5000);
            std::atomic<unsigned> highestSlot{0};
            threads.runOn(limit, seen.size(), 3, [&](std::size_t begin, std::size_t end, unsigned slot) {
                unsigned high = highestSlot.load();
                while (slot > high && !highestSlot.compare_exchange_weak(high, slot)) {
                }
                for (std::size_t k = begin; k < end; ++k)
                    ++seen[k];
            });
            EXPECT_LT(highestSlot.load(), std::max(1u, std::min(limit, 6u))) << limit << " threads";
            for (const auto& s : seen)
                ASSERT_EQ(s.load(), 1) << limit << " threads";
        }
    }
}

TEST(BatchThreadsConcurrencyTest, AFailureStopsTheBatchAndIsRethrown) {
    util::BatchThreads threads(4);
    std::atomic<std::size_t> ran{0};
    EXPECT_THROW(threads.run(100000, 10,
                             [&](std::size_t begin, std::size_t end, unsigned) {
                                 ran += end - begin;
                                 if (begin == 500)
                                     throw std::runtime_error("item 500");
                                 // Slow enough that the other threads cannot finish the batch
                                 // while the exception unwinds (slow under the sanitizers).
                                 std::this_thread::sleep_for(std::chrono::microseconds(200));
                             }),
                 std::runtime_error);
    EXPECT_LT(ran.load(), 100000u);
    // The threads serve the next batch as before.
    std::atomic<std::size_t> sum{0};
    threads.run(1000, 10, [&](std::size_t begin, std::size_t end, unsigned) {
        for (std::size_t k = begin; k < end; ++k)
            sum += k;
    });
    EXPECT_EQ(sum.load(), 999u * 1000u / 2);
}

TEST(BatchThreadsConcurrencyTest, SharedThreadsGoToOneHolderAtATime) {
    util::BatchThreads* first = nullptr;
    {
        util::BatchThreads::Lease lease = util::BatchThreads::tryShared();
        ASSERT_TRUE(lease);
        first = &*lease;
        EXPECT_EQ(lease->size(), util::BatchThreads::sharedSize());
        EXPECT_LE(lease->size(), 8u);
        // Another caller, on this thread or any other, is refused at once while it is held.
        EXPECT_FALSE(util::BatchThreads::tryShared());
        bool elsewhere = true;
        std::thread([&elsewhere] { elsewhere = bool(util::BatchThreads::tryShared()); }).join();
        EXPECT_FALSE(elsewhere);
        // A moved lease still holds them.
        util::BatchThreads::Lease moved = std::move(lease);
        EXPECT_FALSE(lease);
        EXPECT_FALSE(util::BatchThreads::tryShared());
        std::atomic<std::size_t> sum{0};
        moved->run(1000, 10, [&](std::size_t begin, std::size_t end, unsigned) {
            for (std::size_t k = begin; k < end; ++k)
                sum += k;
        });
        EXPECT_EQ(sum.load(), 999u * 1000u / 2);
    }
    // Released: the same threads for the next caller.
    const util::BatchThreads::Lease again = util::BatchThreads::tryShared();
    ASSERT_TRUE(again);
    EXPECT_EQ(&*again, first);
}

// The shared threads are lent to callees of the thread that holds them, never to another thread
// and never inside a batch (where starting one would nest it).
TEST(BatchThreadsConcurrencyTest, HeldSharedThreadsAreLentOnlyToTheHoldersThreadOutsideBatches) {
    EXPECT_EQ(util::BatchThreads::heldByThisThread(), nullptr);
    {
        const util::BatchThreads::Lease lease = util::BatchThreads::tryShared();
        ASSERT_TRUE(lease);
        EXPECT_EQ(util::BatchThreads::heldByThisThread(), &*lease);
        util::BatchThreads* elsewhere = &*lease;
        std::thread([&elsewhere] { elsewhere = util::BatchThreads::heldByThisThread(); }).join();
        EXPECT_EQ(elsewhere, nullptr);
        std::atomic<std::size_t> lent{0};
        lease->run(64, 1, [&](std::size_t, std::size_t, unsigned) {
            if (util::BatchThreads::heldByThisThread() != nullptr)
                ++lent;
        });
        EXPECT_EQ(lent.load(), 0u);
        util::BatchThreads own(2);
        own.run(4, 1, [&](std::size_t, std::size_t, unsigned) {
            if (util::BatchThreads::heldByThisThread() != nullptr)
                ++lent;
        });
        EXPECT_EQ(lent.load(), 0u);
        EXPECT_EQ(util::BatchThreads::heldByThisThread(), &*lease);
    }
    EXPECT_EQ(util::BatchThreads::heldByThisThread(), nullptr);
}

TEST(BatchThreadsConcurrencyTest, CallersRacingForTheSharedThreadsNeverShareThem) {
    // Each caller that wins runs a batch and checks that no one else holds the threads meanwhile;
    // the others go on without waiting.
    std::atomic<int> holders{0};
    std::atomic<bool> shared{false};
    std::atomic<int> won{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t) {
        callers.emplace_back([&] {
            for (int round = 0; round < 200; ++round) {
                const util::BatchThreads::Lease lease = util::BatchThreads::tryShared();
                if (!lease)
                    continue;
                ++won;
                if (++holders != 1)
                    shared = true;
                lease->run(64, 4, [](std::size_t, std::size_t, unsigned) {});
                --holders;
            }
        });
    }
    for (std::thread& t : callers)
        t.join();
    EXPECT_FALSE(shared);
    EXPECT_GT(won.load(), 0);
}

TEST(BatchThreadsConcurrencyTest, FaultInWritesInsideALargeBlockOnlyWhenTheSharedThreadsAreFree) {
    constexpr std::size_t PAGE = 4096;
    constexpr unsigned char MARK = 0xAB;
    struct Case {
        const char* name;
        std::size_t bytes;
        bool hold;
        bool written;
    };
    const Case cases[] = {
        {"a large block", (12u << 20) + 123, false, true},
        {"a small block is left alone", 1u << 20, false, false},
        {"a large block while the threads are held is left alone", 12u << 20, true, false},
    };
    for (const Case& c : cases) {
        // A guard on either side, and the block starting off a page boundary.
        const std::size_t guard = 2 * PAGE + 17;
        std::vector<unsigned char> buffer(c.bytes + 2 * guard, MARK);
        unsigned char* const block = buffer.data() + guard;
        {
            std::optional<util::BatchThreads::Lease> held;
            if (c.hold) {
                held.emplace(util::BatchThreads::tryShared());
                ASSERT_TRUE(*held) << c.name;
            }
            util::BatchThreads::faultIn(block, c.bytes);
        }
        for (std::size_t k = 0; k < guard; ++k) {
            ASSERT_EQ(buffer[k], MARK) << c.name << ": before the block at " << k;
            ASSERT_EQ(buffer[guard + c.bytes + k], MARK) << c.name << ": after the block at " << k;
        }
        for (std::size_t k = 0; k < c.bytes; ++k) {
            ASSERT_TRUE(block[k] == MARK || (c.written && block[k] == 0)) << c.name << ": byte " << k;
        }
        // Every whole page-sized span of a written block holds a written byte.
        for (std::size_t span = 0; c.written && span + PAGE <= c.bytes; span += PAGE) {
            ASSERT_NE(std::find(block + span, block + span + PAGE, 0), block + span + PAGE)
                << c.name << ": span at " << span;
        }
        // The threads are free again afterwards.
        EXPECT_TRUE(util::BatchThreads::tryShared()) << c.name;
    }
}

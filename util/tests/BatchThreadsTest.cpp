/*
 * Checks that a batch hands out each item exactly once in valid ranges and slots, and that an
 * exception from the callback reaches the caller of run. Both tests reuse one set of threads for
 * further batches, so state left over from an earlier batch would show.
 */
#include "util/BatchThreads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

TEST(BatchThreadsConcurrencyTest, EveryItemOnceOnANamedThread) {
    struct Case {
        unsigned threads;
        std::size_t count;
        std::size_t chunk;
    };
    // The cases include an empty batch, fewer items than one chunk, and a count the chunk does not
    // divide: 1001 items in chunks of 16 leave 9 over.
    const Case cases[] = {{1, 1000, 7}, {4, 0, 8}, {4, 5, 8}, {4, 1000, 1}, {3, 1001, 16}, {8, 100000, 64}};
    for (const Case& c : cases) {
        util::BatchThreads threads(c.threads);
        ASSERT_EQ(threads.size(), c.threads);
        // Several batches in a row: a worker late for one must not take items of the next.
        for (int batch = 0; batch < 20; ++batch) {
            // Plain ints suffice because no two ranges of a batch may share an item. In batch 2 an
            // item run once reads 3, one run twice 6 and a skipped one 0.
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

TEST(BatchThreadsConcurrencyTest, AFailureStopsTheBatchAndIsRethrown) {
    util::BatchThreads threads(4);
    std::atomic<std::size_t> ran{0};
    EXPECT_THROW(threads.run(100000, 10,
                             [&](std::size_t begin, std::size_t end, unsigned) {
                                 ran += end - begin;
                                 // Matches only if some range starts at item 500, which holds when
                                 // ranges start at multiples of the chunk of 10.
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

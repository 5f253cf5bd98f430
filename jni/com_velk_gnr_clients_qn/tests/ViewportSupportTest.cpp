// The VM-free pieces of the viewport natives: the packed frame counters, queue sizes as Java
// ints, the picker's id buffer with its one retry, and the lasso raster cache.
#include "src/ViewportSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

namespace {

TEST(ViewportSupport, CountersPackEnabledLowAndSelectedHigh) {
    const jlong packed = qnbridge::packCounters(5, 2);
    EXPECT_EQ(packed & 0xFFFFFFFF, 5);
    EXPECT_EQ(static_cast<std::uint64_t>(packed) >> 32, 2u);
    // Full 32-bit counters keep every bit in their half.
    const auto full = static_cast<std::uint64_t>(qnbridge::packCounters(0xFFFFFFFFu, 0x80000001u));
    EXPECT_EQ(full, 0x80000001FFFFFFFFull);
}

TEST(ViewportSupport, QueueSizesSaturateAtTheJavaIntMaximum) {
    const std::uint64_t max = std::numeric_limits<jint>::max();
    const struct {
        std::uint64_t size;
        jint java;
    } rows[] = {{0, 0}, {7, 7}, {max, jint(max)}, {max + 1, jint(max)}, {~0ull, jint(max)}};
    for (const auto& row : rows) {
        EXPECT_EQ(qnbridge::queueSizeToJava(row.size), row.java) << row.size;
    }
}

// A picker that matches `matches` ids (1, 2, ...) and records the capacity of every call; with
// `shortfall` each retry reports one id more than it was given room for.
struct ScriptedQuery {
    std::int64_t matches;
    bool shortfall = false;
    std::vector<std::uint64_t> capacities;

    std::int64_t operator()(std::int32_t* ids, std::uint64_t capacity) {
        capacities.push_back(capacity);
        const std::int64_t wanted =
            shortfall && capacities.size() > 1 ? static_cast<std::int64_t>(capacity) + 1 : matches;
        if (static_cast<std::uint64_t>(wanted) > capacity) {
            return -wanted;
        }
        for (std::int64_t i = 0; i < wanted; ++i) {
            ids[i] = static_cast<std::int32_t>(i + 1);
        }
        return wanted;
    }
};

TEST(ViewportSupport, PickerIdsRetryOnceWithTheSizeAskedFor) {
    const struct {
        std::int64_t matches;
        std::vector<std::uint64_t> capacities;
    } rows[] = {{0, {512}}, {511, {512}}, {512, {512}}, {513, {512, 513}}, {600, {512, 600}}};
    for (const auto& row : rows) {
        ScriptedQuery query{row.matches, false, {}};
        const std::vector<std::int32_t> ids = qnbridge::collectIntersectingShapes(query);
        EXPECT_EQ(query.capacities, row.capacities) << row.matches;
        ASSERT_EQ(ids.size(), static_cast<std::size_t>(row.matches));
        for (std::size_t i = 0; i < ids.size(); ++i) {
            ASSERT_EQ(ids[i], static_cast<std::int32_t>(i + 1)) << row.matches;
        }
    }
}

TEST(ViewportSupport, ASecondShortfallIsABufsizeError) {
    ScriptedQuery query{600, true, {}};
    try {
        qnbridge::collectIntersectingShapes(query);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "bufsize error");
    }
    EXPECT_EQ(query.capacities, (std::vector<std::uint64_t>{512, 600}));
}

TEST(ViewportSupport, RasterCacheIsStaleForAnotherKeyOrSize) {
    qnbridge::RasterCache cache;
    EXPECT_FALSE(cache.stale(0, 0)) << "an empty cache holds key 0 and no ints";
    EXPECT_TRUE(cache.stale(0, 4));
    EXPECT_TRUE(cache.stale(9, 0));
    const std::int32_t pixels[] = {1, 0, 1, 1};
    cache.store(9, pixels, 4);
    EXPECT_FALSE(cache.stale(9, 4));
    EXPECT_TRUE(cache.stale(8, 4));
    EXPECT_TRUE(cache.stale(9, 6));
    EXPECT_EQ(std::vector<std::int32_t>(cache.pixels(), cache.pixels() + cache.size()),
              (std::vector<std::int32_t>{1, 0, 1, 1}));
    // Smaller content reuses the storage; the old tail is gone.
    cache.store(9, pixels + 1, 2);
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_EQ(cache.pixels()[0], 0);
    cache.clear();
    EXPECT_FALSE(cache.stale(0, 0));
    EXPECT_EQ(cache.size(), 0u);
}

} // namespace

#include "util/base/LRUCache.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(LRUCache, LeastRecentlyUsedIsEvictedIntoItsOwnSlots) {
    util::LRUCache<std::wstring, int> cache(3);
    cache.put(std::wstring(L"a"), 1);
    cache.put(std::wstring(L"b"), 2);
    cache.put(std::wstring(L"c"), 3);
    const int* slots = cache.slotData();
    ASSERT_NE(cache.get(L"a"), nullptr); // a is the most recent now, b the least
    cache.put(std::wstring(L"d"), 4);
    EXPECT_EQ(cache.size(), 3u);
    EXPECT_EQ(cache.slotCount(), 3u);
    EXPECT_EQ(cache.slotData(), slots);
    EXPECT_EQ(cache.get(L"b"), nullptr);
    ASSERT_NE(cache.get(L"a"), nullptr);
    EXPECT_EQ(*cache.get(L"a"), 1);
    EXPECT_EQ(*cache.get(L"d"), 4);
    // c is the least recent now; a present key is replaced in place.
    cache.put(std::wstring(L"a"), 10);
    EXPECT_EQ(*cache.get(L"a"), 10);
    cache.put(std::wstring(L"e"), 5);
    EXPECT_EQ(cache.get(L"c"), nullptr);
    EXPECT_EQ(cache.size(), 3u);
}

TEST(LRUCache, EvictingTheKeyNextToTheInsertionPointKeepsTheOrder) {
    util::LRUCache<int, int> cache(2);
    cache.put(2, 20);
    cache.put(5, 50);
    cache.get(5);
    cache.put(3, 30); // evicts 2, the lower bound's neighbour
    EXPECT_EQ(cache.get(2), nullptr);
    ASSERT_NE(cache.get(5), nullptr);
    ASSERT_NE(cache.get(3), nullptr);
    cache.put(4, 40); // evicts 5, the lower bound of 4
    EXPECT_EQ(cache.get(5), nullptr);
    EXPECT_EQ(*cache.get(3), 30);
    EXPECT_EQ(*cache.get(4), 40);
}

} // namespace

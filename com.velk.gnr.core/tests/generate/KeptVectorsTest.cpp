#include "support/KeptVectors.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Counts the buffers it frees, so that a test sees where kept room goes.
std::atomic<int> gFreed{0};
template <class T> struct CountingAllocator {
    using value_type = T;
    CountingAllocator() = default;
    template <class U> CountingAllocator(const CountingAllocator<U>&) {}
    T* allocate(std::size_t n) { return std::allocator<T>().allocate(n); }
    void deallocate(T* p, std::size_t n) {
        ++gFreed;
        std::allocator<T>().deallocate(p, n);
    }
    bool operator==(const CountingAllocator&) const { return true; }
};

using Handles = std::vector<std::shared_ptr<int>>;
using Kept = util::KeptVectors<Handles, 3, 16>;
using Counted = std::vector<int, CountingAllocator<int>>;
using KeptCounted = util::KeptVectors<Counted, 2, 64>;

} // namespace

// Kept room comes back empty to a vector without room; a full stock, a vector with too much room
// and a vector that has room of its own are left alone.
TEST(KeptVectors, RoomComesBackEmptyAndTheStockStaysBounded) {
    if (Kept::kCount == 0)
        GTEST_SKIP() << "nothing is kept under the sanitizers";
    std::thread([] {
        const auto value = std::make_shared<int>(7);
        Handles first(4, value);
        const std::shared_ptr<int>* room = first.data();
        Kept::keep(first);
        EXPECT_EQ(Kept::kept(), 1u);
        EXPECT_EQ(first.capacity(), 0u);
        EXPECT_EQ(value.use_count(), 1) << "a kept vector holds no elements";

        Handles own;
        own.reserve(2);
        Kept::take(own);
        EXPECT_EQ(own.capacity(), 2u) << "a vector with room takes none";
        EXPECT_EQ(Kept::kept(), 1u);

        Handles taken;
        Kept::take(taken);
        EXPECT_TRUE(taken.empty());
        EXPECT_EQ(taken.capacity(), 4u);
        EXPECT_EQ(taken.data(), room);
        EXPECT_EQ(Kept::kept(), 0u);

        Handles large;
        large.reserve(17);
        Kept::keep(large);
        EXPECT_EQ(large.capacity(), 17u) << "more room than a kept vector may have";
        EXPECT_EQ(Kept::kept(), 0u);

        std::vector<Handles> many(5, Handles(1, value));
        for (Handles& v : many)
            Kept::keep(v);
        EXPECT_EQ(Kept::kept(), 3u);
        EXPECT_EQ(many[3].size(), 1u) << "the stock is full";
        EXPECT_EQ(many[4].size(), 1u);

        Handles empty;
        Kept::take(empty);
        Kept::take(empty);
        EXPECT_EQ(Kept::kept(), 2u);
    }).join();
}

// Each thread has its own stock, and what a thread keeps is freed when it ends.
TEST(KeptVectors, EachThreadKeepsItsOwnAndFreesItWhenItEnds) {
    gFreed = 0;
    std::thread([] {
        Counted a(3, 1), b(5, 2), c(7, 3);
        KeptCounted::keep(a);
        KeptCounted::keep(b);
        KeptCounted::keep(c); // beyond the stock: c keeps its room
        EXPECT_EQ(KeptCounted::kept(), KeptCounted::kCount);
        std::thread([] { EXPECT_EQ(KeptCounted::kept(), 0u); }).join();
        EXPECT_EQ(gFreed.load(), 0) << "keeping frees nothing";
    }).join();
    // a, b and c: freed by the stock as the thread ended, or by the vectors themselves.
    EXPECT_EQ(gFreed.load(), 3);
}

/*
 * Runs CornerIndexList beside a std::vector that serves as the model: each random step changes
 * both in the same way and then compares them through expectSame. The generator has a fixed seed,
 * so a failure comes back on the next run. Further tests pin comparison, conversion and bounds
 * checks on fixed lists, and check util's in-place reversal and rotation element by element
 * against a copy taken beforehand.
 */
#include "util/CornerIndexList.h"
#include "util/IndexList.h"

#include <gtest/gtest.h>

#include <random>
#include <span>
#include <utility>
#include <vector>

namespace {

using util::CornerIndexList;
using Vector = std::vector<std::uint32_t>;

// The size check is an ASSERT, which leaves only this helper and not the calling test. It comes
// first because the comparisons after it mean little once the sizes differ.
void expectSame(const CornerIndexList& list, const Vector& expected, const char* step) {
    ASSERT_EQ(list.size(), expected.size()) << step;
    EXPECT_EQ(list.empty(), expected.empty()) << step;
    EXPECT_GE(list.capacity(), list.size()) << step;
    EXPECT_TRUE(list == expected) << step;
    EXPECT_EQ(Vector(list.begin(), list.end()), expected) << step;
}

// Every operation of the vector interface, in random order on lists that cross the inline
// capacity both ways, gives what std::vector gives.
TEST(CornerIndexListTest, BehavesAsAVectorAcrossTheInlineCapacity) {
    std::mt19937 random(7);
    for (int run = 0; run < 200; ++run) {
        CornerIndexList list;
        Vector expected;
        for (int step = 0; step < 60; ++step) {
            const auto value = static_cast<std::uint32_t>(random() % 1000);
            // Ranges over 0 to size inclusive, so that insertion at the end is covered as well.
            const std::size_t at = expected.empty() ? 0 : random() % (expected.size() + 1);
            switch (random() % 14) {
            case 0:
            case 1:
                list.push_back(value);
                expected.push_back(value);
                break;
            case 2:
                list.insert(list.begin() + at, value);
                expected.insert(expected.begin() + at, value);
                break;
            case 3: { // a range out of the list itself
                // The empty case is split off because a modulo by 0 is undefined. Otherwise from
                // is below size and to lies in from..size, so with size 5 and from 3, to is 3, 4
                // or 5; an empty range can occur.
                const std::size_t from = expected.empty() ? 0 : random() % expected.size();
                const std::size_t to = from + (expected.empty() ? 0 : random() % (expected.size() - from + 1));
                // std::vector does not allow a range of its own elements in insert, so the model
                // goes through a copy. The list gets iterators into itself and must cope when the
                // insertion moves or reallocates the source.
                const Vector source(expected.begin() + from, expected.begin() + to);
                list.insert(list.begin() + at, list.begin() + from, list.begin() + to);
                expected.insert(expected.begin() + at, source.begin(), source.end());
                break;
            }
            case 4:
                // Here at may equal size, which is end() and must not be erased.
                if (at < expected.size()) {
                    list.erase(list.begin() + at);
                    expected.erase(expected.begin() + at);
                }
                break;
            case 5: {
                const std::size_t n = random() % 12;
                list.resize(n, value);
                expected.resize(n, value);
                break;
            }
            case 6: {
                const std::size_t n = random() % 9;
                list.assign(n, value);
                expected.assign(n, value);
                break;
            }
            case 7: { // assigned from a part of itself
                const std::size_t from = expected.empty() ? 0 : random() % expected.size();
                // The model again needs a copy, while the list is assigned from its own tail,
                // whose elements the assignment overwrites.
                const Vector source(expected.begin() + from, expected.end());
                list.assign(list.begin() + from, list.end());
                expected = source;
                break;
            }
            case 8: {
                CornerIndexList copy(list);
                expectSame(copy, expected, "copy");
                CornerIndexList moved(std::move(copy));
                expectSame(moved, expected, "move");
                EXPECT_TRUE(copy.empty());
                // Copy assignment of equal contents, so expected stays as it is.
                list = moved;
                break;
            }
            case 9: {
                CornerIndexList other{1, 2, 3, 4, 5, 6};
                list.swap(other);
                expectSame(other, expected, "swapped away");
                // The second swap brings the contents back, which is why the model needs no change
                // in this case.
                list.swap(other);
                break;
            }
            case 10:
                if (!expected.empty()) {
                    list.pop_back();
                    expected.pop_back();
                }
                break;
            case 11:
                list.insert(list.begin() + at, 3, value);
                expected.insert(expected.begin() + at, 3, value);
                break;
            case 12:
                // Capacity may go up and down here, but the elements must not change, so the model
                // is left alone.
                list.reserve(random() % 20);
                list.shrink_to_fit();
                break;
            default:
                if (random() % 4 == 0) {
                    list.clear();
                    expected.clear();
                }
                break;
            }
            expectSame(list, expected, "step");
            // After a difference the positions drawn from expected could lie outside list, so the
            // test stops at the first failing step.
            if (::testing::Test::HasFailure())
                return;
        }
    }
}

TEST(CornerIndexListTest, ComparesConvertsAndChecksBounds) {
    const CornerIndexList small{3, 2, 1};
    const CornerIndexList large{1, 2, 3, 4, 5, 6, 7};
    EXPECT_TRUE(small == (Vector{3, 2, 1}));
    EXPECT_FALSE(small == (Vector{3, 2}));
    // The order is lexicographic and not by length: 1 < 3 decides at the first element, although
    // large has seven elements and small three.
    EXPECT_TRUE(large < small);
    EXPECT_TRUE(CornerIndexList{} < large);
    EXPECT_EQ(static_cast<Vector>(large), (Vector{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(CornerIndexList(Vector{9, 8}), (CornerIndexList{9, 8}));
    const std::span<const std::uint32_t> view = large;
    EXPECT_EQ(view.size(), 7u);
    // The span must look at the list's own storage and not at a temporary copy.
    EXPECT_EQ(view.data(), large.data());
    EXPECT_EQ(small.at(2), 1u);
    EXPECT_THROW((void)small.at(3), std::out_of_range);
    EXPECT_EQ(sizeof(CornerIndexList), sizeof(Vector));
}

// The in-place reversal and rotation keep their definitions on inline and heap lists.
TEST(CornerIndexListTest, IndexListReversalAndRotation) {
    for (std::uint32_t n = 0; n <= 9; ++n) {
        for (std::size_t k = 0; k <= 2; ++k) {
            CornerIndexList list;
            for (std::uint32_t i = 0; i < n; ++i)
                list.push_back(10 + i);
            const CornerIndexList before = list;
            util::reverseIndexList(list, k);
            // For n = 4 and k = 0, {10, 11, 12, 13} becomes {10, 13, 12, 11}: the first element
            // stays. With k = 1 it becomes {11, 10, 13, 12}. For n = 0 the loop does not run, so
            // there is no modulo by 0, but the call on the empty list is still made.
            for (std::size_t j = 1; j <= n; ++j)
                EXPECT_EQ(list[(k + j) % n], before[(n - j) % n]) << "n " << n << " k " << k;
            list = before;
            util::rotateIndexList(list, k);
            // Each element moves k places towards the end and wraps round: {10, 11, 12, 13} with k
            // = 1 becomes {13, 10, 11, 12}.
            for (std::size_t i = 0; i < n; ++i)
                EXPECT_EQ(list[(i + k) % n], before[i]) << "n " << n << " k " << k;
        }
    }
}

} // namespace

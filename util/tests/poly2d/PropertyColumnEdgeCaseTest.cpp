// The edge cases of both column kinds, one table each, and the columns after failed allocations.
#include "gnrtest/AddressSpaceLimit.h"
#include "util/poly2d/BitBlocks.h"
#include "util/poly2d/PropertyDataBitVector.h"
#include "util/poly2d/PropertyDataVector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace p2 = util::poly2d;
using UintColumn = p2::PropertyDataVector<unsigned int>;
using Values = std::vector<unsigned int>;

// Elements 10, 11, 12, ... (value 10 + index), capacity equal to size.
std::unique_ptr<UintColumn> counting(std::uint64_t size) {
    // The default 0xFFFFFFFF can't be mistaken for a counting value, so an element that was reset
    // or never written shows up.
    auto column = std::make_unique<UintColumn>(0xFFFFFFFFu);
    // Reserving first leaves no spare room, which is what makes the next insertion reallocate in
    // the cases that need it.
    column->reserve(size);
    for (std::uint64_t i = 0; i < size; ++i) {
        column->pushBackDefault();
        (*column)[i] = unsigned(10 + i);
    }
    return column;
}

Values contents(const UintColumn& column) {
    return Values(column.data(), column.data() + column.size());
}

Values countingValues(std::uint64_t size) {
    Values v(size);
    for (std::uint64_t i = 0; i < size; ++i)
        v[i] = unsigned(10 + i);
    return v;
}

// One case: op runs on a fresh counting(size) column, and expected is the whole contents
// afterwards, so elements that should stay untouched are checked too.
struct VectorCase {
    const char* name;
    std::uint64_t size;
    std::function<void(UintColumn&)> op;
    Values expected;
    std::uint64_t capacity = 0; // checked when not 0
};

TEST(PropertyDataVectorEdgeCases, Table) {
    constexpr unsigned D = 0xFFFFFFFFu;
    // In a mask, bit i stands for element offset + i. With offset 2 and target 3, elements 2 to 4
    // (12, 13, 14) go to places 3 to 5. Source and target overlap, and a plain copy from the front
    // would overwrite element 3 before reading it.
    const std::uint64_t threeBits[] = {0b111};
    // With offset 1 and target 2, elements 1 to 4 (11 to 14) move up one place. No bit is clear,
    // so packing and keeping the spacing give the same result.
    const std::uint64_t fourBits[] = {0b1111};
    // Bits 0, 2 and 4. From offset 3 they select 13, 15 and 17, which compact mode packs into
    // places 1 to 3. From offset 1 resetSelection writes the default to elements 1, 3 and 5.
    const std::uint64_t alternate[] = {0b10101};
    // With offset 3 on eight elements it selects 3 to 7, so erasing leaves three elements, and the
    // capacity stays 8.
    const std::uint64_t allFive[] = {0x1F};
    const std::uint64_t stray[] = {0b11111010}; // bit 1 within n = 3, the others above it
    // Bits 0, 1 and 4. From offset 1 they select 11, 12 and 15, to be inserted before element 3.
    // That place lies inside the window, so the insertion itself shifts 15, and the values must be
    // those from before it.
    const std::uint64_t window[] = {0b10011};
    const std::uint64_t lastWordOnly[] = {0, 0b101 | (~std::uint64_t(0) << 6)}; // bits 64, 66; stray from 70
    const std::uint64_t none[] = {0, 0};
    Values withoutTwo = countingValues(70);
    // The higher index goes first; erasing 64 first would move element 66 to 65.
    withoutTwo.erase(withoutTwo.begin() + 66);
    withoutTwo.erase(withoutTwo.begin() + 64);

    const std::vector<VectorCase> cases = {
        {"copySelection within, compact clear, target = offset + 1, first three bits",
         8,
         [&](UintColumn& c) { c.copySelection(2, threeBits, 5, 3, false); },
         {10, 11, 12, 12, 13, 14, 16, 17}},
        {"copySelection compact with every bit set copies like compact clear, overlapping",
         8,
         [&](UintColumn& c) { c.copySelection(c, 1, fourBits, 4, 2, true); },
         {10, 11, 11, 12, 13, 14, 16, 17}},
        {"copySelection compact packs the selected elements",
         8,
         [&](UintColumn& c) { c.copySelection(3, alternate, 5, 1, true); },
         {10, 13, 15, 17, 14, 15, 16, 17}},
        {"eraseSelection of every bit up to the end leaves offset elements",
         8,
         [&](UintColumn& c) { c.eraseSelection(3, allFive, 5); },
         {10, 11, 12},
         8},
        {"eraseSelection with bits only in the last partial word", 70,
         [&](UintColumn& c) { c.eraseSelection(0, lastWordOnly, 70); }, withoutTwo},
        {"eraseSelection ignores mask bits at and above n",
         8,
         [&](UintColumn& c) { c.eraseSelection(2, stray, 3); },
         {10, 11, 12, 14, 15, 16, 17}},
        {"selections with n = 0 or no bit set change nothing", 8,
         [&](UintColumn& c) {
             // Two ways to select nothing: a count of 0 under a mask with bits set, and a count of
             // 8 under an empty mask. The capacity of 8 also shows that the append and the insert
             // did not grow the storage.
             c.eraseSelection(0, allFive, 0);
             c.eraseSelection(0, none, 8);
             c.resetSelection(0, none, 8);
             c.copySelection(0, none, 8, 0, true);
             c.copySelection(0, allFive, 0, 1, false);
             c.appendSelection(c, 0, none, 8);
             c.insertSelection(c, 0, none, 8, 3);
         },
         countingValues(8), 8},
        {"insertSelection from itself with position inside the window",
         8,
         [&](UintColumn& c) { c.insertSelection(c, 1, window, 5, 3); },
         {10, 11, 12, 11, 12, 15, 13, 14, 15, 16, 17}},
        {"appendRange of itself doubles the contents, capacity exact",
         4,
         [&](UintColumn& c) { c.appendRange(c, 0, 4); },
         {10, 11, 12, 13, 10, 11, 12, 13},
         8},
        {"rotateRange with middle = first", 6, [&](UintColumn& c) { c.rotateRange(1, 5, 1); }, countingValues(6)},
        {"rotateRange with middle = last", 6, [&](UintColumn& c) { c.rotateRange(1, 5, 5); }, countingValues(6)},
        {"rotateRange with middle = first + 1 moves first to last - 1",
         6,
         [&](UintColumn& c) { c.rotateRange(1, 5, 2); },
         {10, 12, 13, 14, 11, 15}},
        {"resize down keeps the capacity", 6, [&](UintColumn& c) { c.resize(2); }, {10, 11}, 6},
        {"clear keeps the capacity", 6, [&](UintColumn& c) { c.clear(); }, {}, 6},
        {"shrinkToFit releases the spare capacity", 6,
         [&](UintColumn& c) {
             c.reserve(40);
             c.shrinkToFit();
         },
         countingValues(6), 6},
        {"copyRange within, target inside the range, copies the range shifted up intact",
         8,
         [&](UintColumn& c) { c.copyRange(1, 5, 3); },
         {10, 11, 12, 11, 12, 13, 14, 17}},
        {"resetSelection and resetRange write the default",
         6,
         [&](UintColumn& c) {
             c.resetSelection(1, alternate, 5);
             c.resetRange(0, 1);
         },
         {D, D, 12, D, 14, D}},
        {"insertRange of itself, position inside the range, with reallocation",
         8,
         [&](UintColumn& c) { c.insertRange(c, 2, 6, 4); },
         {10, 11, 12, 13, 12, 13, 14, 15, 14, 15, 16, 17},
         12},
        {"insertRange of itself, position inside the range, without reallocation",
         8,
         [&](UintColumn& c) {
             // Makes room for 8 + 4 = 12 elements, so the insertion happens in place. Position 4
             // splits the source [2, 6): 12 and 13 stay where they are, while 14 and 15 are
             // shifted up by four to open the gap, and their values must still be found.
             c.reserve(20);
             c.insertRange(c, 2, 6, 4);
         },
         {10, 11, 12, 13, 12, 13, 14, 15, 14, 15, 16, 17},
         20},
        {"insertRange of itself from above position",
         6,
         [&](UintColumn& c) { c.insertRange(c, 3, 5, 1); },
         {10, 13, 14, 11, 12, 13, 14, 15}},
        {"pushBackCopy and insertCopy of an element of itself at reallocation",
         3,
         [&](UintColumn& c) {
             // The column is full at three elements, so the source sits in the block being
             // replaced and must be read before that block is released.
             c.pushBackCopy(c, 0);
             // Copies element 3, the 10 just appended, to place 0. The source lies above the gap
             // and is itself shifted to index 4.
             c.insertCopy(c, 3, 0);
         },
         {10, 10, 11, 12, 10}},
    };
    for (const VectorCase& test : cases) {
        auto column = counting(test.size);
        test.op(*column);
        EXPECT_EQ(contents(*column), test.expected) << test.name;
        if (test.capacity != 0) {
            EXPECT_EQ(column->capacity(), test.capacity) << test.name;
        }
    }
}

TEST(PropertyDataVectorEdgeCases, CloneKeepsTheDefaultAndHoldsExactlyItsElements) {
    // The clone takes the default of 7 along even without elements: growing it to two yields 7, 7.
    const UintColumn empty(7);
    std::unique_ptr<p2::PropertyData> emptyClone(empty.clone());
    EXPECT_EQ(emptyClone->capacity(), 0u);
    EXPECT_EQ(static_cast<UintColumn&>(*emptyClone).data(), nullptr);
    emptyClone->resize(2);
    EXPECT_EQ(contents(static_cast<UintColumn&>(*emptyClone)), (Values{7, 7}));

    auto column = counting(5);
    // Spare room is not cloned: the source has places for 50, the copy for its five elements.
    column->reserve(50);
    std::unique_ptr<p2::PropertyData> copy(column->clone());
    EXPECT_EQ(copy->capacity(), 5u);
    EXPECT_EQ(contents(static_cast<UintColumn&>(*copy)), countingValues(5));
    EXPECT_EQ(copy->elementType(), typeid(unsigned int));
}

// Bits as text, element 0 first.
std::string bitsOf(const p2::PropertyDataBitVector& c) {
    // Element 0 is the leftmost character, the reverse of a binary literal: the mask 0b10011 would
    // read 11001.
    std::string s;
    for (std::uint64_t i = 0; i < c.size(); ++i)
        s += c.get(i) ? '1' : '0';
    return s;
}

// def has no effect on the bits taken from the text; it matters when a test later grows the
// column.
std::unique_ptr<p2::PropertyDataBitVector> bitsFrom(const std::string& s, bool def = false) {
    auto c = std::make_unique<p2::PropertyDataBitVector>(def);
    c->reserve(s.size());
    for (char ch : s)
        c->pushBit(ch == '1');
    return c;
}

// A pseudo-random pattern of the given length.
std::string pattern(std::size_t n, unsigned seed) {
    // The generator's output is fixed for a given seed, so a second call with the same arguments
    // returns the same text. The resize test uses this to get its starting bits again.
    std::mt19937 gen(seed);
    std::string s(n, '0');
    for (char& ch : s)
        ch = gen() & 1 ? '1' : '0';
    return s;
}

// Like VectorCase, but the expected text comes from a function of the starting text, so patterns
// of hundreds of bits need no literals.
struct BitCase {
    const char* name;
    std::string start;
    std::function<void(p2::PropertyDataBitVector&)> op;
    std::function<std::string(std::string)> expected; // from the starting bits, bit by bit
};

TEST(PropertyDataBitVectorEdgeCases, Table) {
    // On 1010000011, elements 2 to 4 are 1, 0, 0 and go to places 3 to 5, which gives 1011000011.
    const std::uint64_t threeBits[] = {0b111};
    const std::uint64_t window[] = {0b10011};
    // The first mask word selects nothing, the second selects elements 64 and 66. The column has
    // 70 elements, so the mask bits from 70 up must be ignored.
    const std::uint64_t lastWordOnly[] = {0, 0b101 | (~std::uint64_t(0) << 6)};
    // 300 bits take five words, the last one partly used, so ranges can lie in one word, cross a
    // border or span whole words.
    const std::string p300 = pattern(300, 1);
    // rotateRange takes first, last, middle, while std::rotate takes first, middle, last. The
    // element at middle ends up at first: with 3 and 73, bit 73 moves down by 70 places.
    const auto rotated = [](std::string s, std::size_t first, std::size_t last, std::size_t middle) {
        std::rotate(s.begin() + std::ptrdiff_t(first), s.begin() + std::ptrdiff_t(middle),
                    s.begin() + std::ptrdiff_t(last));
        return s;
    };
    const auto reversed = [](std::string s, std::size_t first, std::size_t last) {
        std::reverse(s.begin() + std::ptrdiff_t(first), s.begin() + std::ptrdiff_t(last));
        return s;
    };
    const std::vector<BitCase> cases = {
        {"eraseElement of bit 63 of 130", pattern(130, 2), [](auto& c) { c.eraseElement(63); },
         [](std::string s) { return s.erase(63, 1); }},
        {"eraseElement of the last bit", pattern(130, 3), [](auto& c) { c.eraseElement(129); },
         [](std::string s) { return s.erase(129, 1); }},
        {"rotateRange [3, 200) by 70", p300, [](auto& c) { c.rotateRange(3, 200, 73); },
         [&](std::string s) { return rotated(s, 3, 200, 73); }},
        {"rotateRange within one word", p300, [](auto& c) { c.rotateRange(70, 100, 81); },
         [&](std::string s) { return rotated(s, 70, 100, 81); }},
        {"rotateRange with middle = first + 1", p300, [](auto& c) { c.rotateRange(5, 290, 6); },
         [&](std::string s) { return rotated(s, 5, 290, 6); }},
        {"reverseRange over [5, 6)", p300, [](auto& c) { c.reverseRange(5, 6); }, [](std::string s) { return s; }},
        {"reverseRange over [0, 64)", p300, [](auto& c) { c.reverseRange(0, 64); },
         [&](std::string s) { return reversed(s, 0, 64); }},
        {"reverseRange over three words", p300, [](auto& c) { c.reverseRange(10, 180); },
         [&](std::string s) { return reversed(s, 10, 180); }},
        {"reverseRange across two words", p300, [](auto& c) { c.reverseRange(60, 70); },
         [&](std::string s) { return reversed(s, 60, 70); }},
        {"copySelection within, compact clear, target = offset + 1, first three bits", "1010000011",
         [&](auto& c) { c.copySelection(2, threeBits, 5, 3, false); },
         [](std::string) { return std::string("1011000011"); }},
        {"eraseSelection with bits only in the last partial word", pattern(70, 4),
         [&](auto& c) { c.eraseSelection(0, lastWordOnly, 70); },
         [](std::string s) { return s.erase(66, 1).erase(64, 1); }},
        {"insertSelection from itself with position inside the window", "01101001",
         [&](auto& c) { c.insertSelection(c, 1, window, 5, 3); },
         [](std::string) {
             // Elements 1, 2 and 5 of 01101001 are 1, 1 and 0. The three parts are the bits before
             // place 3, the inserted ones and the old rest.
             return std::string("011"
                                "110"
                                "01001");
         }},
        {"appendRange of itself doubles the contents", pattern(100, 5), [](auto& c) { c.appendRange(c, 0, 100); },
         [](std::string s) { return s + s; }},
        {"insertRange of itself, position inside the range, with reallocation", p300,
         [](auto& c) { c.insertRange(c, 50, 200, 130); },
         [](std::string s) { return s.insert(130, s.substr(50, 150)); }},
        {"insertRange of itself, position inside the range, without reallocation", p300,
         [](auto& c) {
             // 300 + 150 bits fit in 1000, so the words are shifted in place. Without this the
             // column has five words, or 320 bits, and must reallocate.
             c.reserve(1000);
             c.insertRange(c, 50, 200, 130);
         },
         [](std::string s) { return s.insert(130, s.substr(50, 150)); }},
        {"swapElements of two equal bits", "0110", [](auto& c) { c.swapElements(1, 2); },
         [](std::string s) { return s; }},
        {"swapElements of two different bits", "0110", [](auto& c) { c.swapElements(0, 2); },
         [](std::string) { return std::string("1100"); }},
    };
    for (const BitCase& test : cases) {
        auto column = bitsFrom(test.start);
        test.op(*column);
        EXPECT_EQ(bitsOf(*column), test.expected(test.start)) << test.name;
    }
}

TEST(PropertyDataBitVectorEdgeCases, ResizeWritesExactlyTheBitsItAdds) {
    // 128 mixed bits, cut to 60: bits 60 to 127 stay in the words as they were.
    auto column = bitsFrom(pattern(128, 8), true);
    // Bits 64 to 127 before the cut, kept to show that resize leaves alone what lies above the new
    // count.
    const std::uint64_t high = column->words()[1];
    column->resize(60);
    column->resize(70); // default true: 60 to 69 set, 70 to 127 untouched
    // Growing from 60 to 70 crosses a word border: four new bits at the top of word 0 and six at
    // the bottom of word 1.
    EXPECT_EQ(column->words()[0] >> 60, 0xFu);
    EXPECT_EQ(column->words()[1] & 0x3F, 0x3Fu);
    EXPECT_EQ(column->words()[1] >> 6, high >> 6);
    EXPECT_EQ(bitsOf(*column).substr(0, 60), pattern(128, 8).substr(0, 60));

    // The opposite default. Bits 60 to 69 are set, cut off and added again, so growth has to write
    // false over the old values instead of relying on zeroed storage.
    auto zeros = std::make_unique<p2::PropertyDataBitVector>(false);
    zeros->resize(128);
    zeros->resize(70);
    for (std::uint64_t i = 60; i < 70; ++i)
        zeros->set(i, true);
    zeros->words()[1] |= std::uint64_t(1) << 20; // a stale bit above the count
    zeros->resize(60);
    zeros->resize(70);
    EXPECT_EQ(bitsOf(*zeros), std::string(70, '0'));
    // Bits 64 to 69 were cleared, while bit 84 (64 + 20), above the new count of 70, was left
    // alone.
    EXPECT_EQ(zeros->words()[1], std::uint64_t(1) << 20);
}

TEST(PropertyDataBitVectorEdgeCases, StorageIsExactAndFreedAtZero) {
    p2::PropertyDataBitVector column(false);
    // The word count is the smallest that holds the bits: 1 up to 64 bits, 2 up to 128, 3 for 129
    // and 130. Growth takes no spare words.
    for (int i = 0; i < 130; ++i) {
        column.pushBit(i % 3 == 0);
        EXPECT_EQ(column.wordCapacity(), std::uint64_t(i / 64 + 1));
    }
    column.reserve(1000);
    // 1000 bits round up to 16 words of 64.
    EXPECT_EQ(column.capacity(), 1024u);
    column.shrinkToFit();
    EXPECT_EQ(column.wordCapacity(), 3u);
    // For bits, clear() releases the words, unlike the vector column, whose clear keeps its
    // capacity.
    column.clear();
    EXPECT_EQ(column.capacity(), 0u);
    EXPECT_EQ(column.words(), nullptr);

    // Going down to 0 bits and shrinking must reach the same state as clear(), with no empty block
    // left behind.
    column.resize(10);
    column.resize(0);
    column.shrinkToFit();
    EXPECT_EQ(column.words(), nullptr);
    EXPECT_EQ(column.capacity(), 0u);
}

TEST(PropertyDataBitVectorEdgeCases, CloneCopiesTheUsedWordsAndSubtractClearsThem) {
    auto column = bitsFrom(std::string(128, '1'));
    // Ten words are reserved but 70 bits need two, and two is what the clone gets.
    column->reserve(640);
    column->resize(70); // bits 70 to 127 are stale
    std::unique_ptr<p2::PropertyDataBitVector> copy(static_cast<p2::PropertyDataBitVector*>(column->clone()));
    EXPECT_EQ(copy->size(), 70u);
    EXPECT_EQ(copy->wordCapacity(), 2u);
    EXPECT_EQ(copy->words()[0], ~std::uint64_t(0));
    EXPECT_EQ(copy->words()[1], ~std::uint64_t(0)); // stale bits of the used word copied
    EXPECT_EQ(copy->defaultValue(), false);

    // Works on whole words: the clone has the same stale bits from 70 to 127, so these are cleared
    // along with the 70 used ones. The size does not change.
    column->subtract(*copy);
    EXPECT_EQ(column->words()[0], 0u);
    EXPECT_EQ(column->words()[1], 0u);
    EXPECT_EQ(column->size(), 70u);

    const p2::PropertyDataBitVector empty(true);
    std::unique_ptr<p2::PropertyData> emptyClone(empty.clone());
    EXPECT_EQ(static_cast<p2::PropertyDataBitVector&>(*emptyClone).words(), nullptr);
    emptyClone->resize(3);
    EXPECT_EQ(bitsOf(static_cast<p2::PropertyDataBitVector&>(*emptyClone)), "111");
}

TEST(PropertyBitBlocks, RoutinesKeepTheBitsOutsideTheirRange) {
    // Every routine against a bit-by-bit reference over ranges at all word offsets.
    std::mt19937_64 gen(9);
    for (int round = 0; round < 400; ++round) {
        std::uint64_t words[6];
        for (auto& w : words)
            w = gen();
        // first is at most 383 and last at most 384, the number of bits in six words. The
        // remainder can be 0, so empty ranges can occur as well.
        const std::uint64_t first = gen() % 384, last = first + gen() % (385 - first);
        const auto bit = [](const std::uint64_t* w, std::uint64_t i) { return bool((w[i / 64] >> (i % 64)) & 1); };
        std::vector<bool> ref(384);
        for (std::uint64_t i = 0; i < 384; ++i)
            ref[i] = bit(words, i);
        std::uint64_t copy[6];
        std::copy(words, words + 6, copy);
        switch (round % 4) {
        case 0:
            p2::reverseBits(copy, first, last);
            std::reverse(ref.begin() + std::ptrdiff_t(first), ref.begin() + std::ptrdiff_t(last));
            break;
        case 1: {
            // An empty range has length 0, and a remainder by 0 is undefined, so c is 0 there.
            // Otherwise c is below the length, and bit first + c moves to first.
            const std::uint64_t c = last == first ? 0 : gen() % (last - first);
            p2::rotateBits(copy, first, last, c);
            std::rotate(ref.begin() + std::ptrdiff_t(first), ref.begin() + std::ptrdiff_t(first + c),
                        ref.begin() + std::ptrdiff_t(last));
            break;
        }
        case 2: {
            const bool value = gen() & 1;
            p2::fillBits(copy, first, last, value);
            std::fill(ref.begin() + std::ptrdiff_t(first), ref.begin() + std::ptrdiff_t(last), value);
            break;
        }
        default: {
            // At most 384 minus the length, so the moved range ends within the six words.
            const std::uint64_t target = gen() % (385 - (last - first));
            // Saved before writing, since the target range may overlap the source in ref.
            std::vector<bool> moved(ref.begin() + std::ptrdiff_t(first), ref.begin() + std::ptrdiff_t(last));
            // Source and target lie in the same words. Moving down needs the lowest bits copied
            // first and moving up the highest, or bits are overwritten before they are read. The
            // backward routine takes the end of the target, not its start.
            if (target <= first)
                p2::copyBitsForward(copy, first, last, copy, target);
            else
                p2::copyBitsBackward(copy, first, last, copy, target + (last - first));
            std::copy(moved.begin(), moved.end(), ref.begin() + std::ptrdiff_t(target));
            break;
        }
        }
        // All 384 bits are compared, so a write outside the range is caught too.
        for (std::uint64_t i = 0; i < 384; ++i)
            ASSERT_EQ(bit(copy, i), ref[i]) << "round " << round << " bit " << i << " range " << first << ".." << last;
    }
    EXPECT_EQ(p2::reverseWordBits(1), std::uint64_t(1) << 63);
    // The low half FFFF0001 reads 8000FFFF in reverse and lands in the high half.
    EXPECT_EQ(p2::reverseWordBits(0x00000000FFFF0001ULL), 0x8000FFFF00000000ULL);
}

TEST(PropertyColumnAllocationFailure, VectorReservePastTheMaximumSizeThrowsLengthError) {
    auto column = counting(5);
    // One element past the limit is refused as a length error, not as lack of memory, and the
    // column keeps its values and capacity.
    EXPECT_THROW(column->reserve(UintColumn::maxSize() + 1), std::length_error);
    EXPECT_THROW(column->resize(UintColumn::maxSize() + 1), std::length_error);
    EXPECT_EQ(contents(*column), countingValues(5));
    EXPECT_EQ(column->capacity(), 5u);
}

TEST(PropertyColumnAllocationFailure, ExhaustedMemoryLeavesBothColumnKindsUnchanged) {
    if (gnrtest::SANITIZED)
        GTEST_SKIP() << gnrtest::SANITIZED_SKIP_REASON;
    // The limit is 1 GiB. The lambda reports through its return value, so held collects the
    // failures in place of test assertions.
    EXPECT_TRUE(gnrtest::passesWithAddressSpaceLimit(std::uint64_t(1) << 30, [&] {
        bool held = true;
        auto bits = bitsFrom(pattern(200, 6));
        const std::string before = bitsOf(*bits);
        const std::uint64_t capacity = bits->capacity();
        try {
            // 2^40 bits are 128 GiB, far above the limit, so the allocation has to throw. Reaching
            // the next line means it did not, which counts as a failure.
            bits->reserve(std::uint64_t(1) << 40);
            held = false;
        } catch (const std::bad_alloc&) {
        }
        try {
            bits->resize(std::uint64_t(1) << 40);
            held = false;
        } catch (const std::bad_alloc&) {
        }
        held = held && bitsOf(*bits) == before && bits->capacity() == capacity;
        auto values = counting(7);
        try {
            // 2^34 elements of four bytes are 64 GiB, again above the limit but below the maximum
            // size, so bad_alloc is expected and not length_error.
            values->reserve(std::uint64_t(1) << 34);
            held = false;
        } catch (const std::bad_alloc&) {
        }
        try {
            values->appendRange(*values, 0, 7); // fits: the column still works
        } catch (...) {
            held = false;
        }
        Values expected = countingValues(7);
        expected.insert(expected.end(), expected.begin(), expected.end());
        held = held && contents(*values) == expected;
        return held;
    }));
}

} // namespace

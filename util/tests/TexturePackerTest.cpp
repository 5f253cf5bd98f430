/*
 * Runs the packers on fixed, random and seeded request lists and compares the slots and atlases
 * they report. The usual path is prepareSizes, which rounds the sides up to powers of two in
 * place, followed by pack, which fills one slot per request, in request order, and the list of
 * atlases. Random runs check general properties such as bounds and overlap, while seeded runs fold
 * the results into a digest that pins exact placements. The atlas's overlap search and the sorting
 * rule are also tested directly.
 */
#include "util/TexturePacker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <random>
#include <vector>

namespace util {
// Lives in namespace util so that the test library finds it by argument-dependent lookup and
// prints readable values on a mismatch.
void PrintTo(const PackedSlot& s, std::ostream* os) {
    *os << "(" << s.atlas << ", " << s.x0 << ", " << s.x1 << ", " << s.y0 << ", " << s.y1 << ")";
}
void PrintTo(const PackedAtlas& a, std::ostream* os) {
    *os << "(" << a.width << ", " << a.height << ", " << a.group << ")";
}
} // namespace util

namespace {

using util::PackedAtlas;
using util::PackedSlot;
using util::PackSize;
using util::TexturePackerI3s;

// The slots are listed as atlas, x0, x1, y0, y1 and belong to the requests by index. An atlas of
// -1 means unplaced; such a slot still reports the prepared size, starting at 0, 0.
struct PackCase {
    const char* name;
    std::uint32_t maxWidth;
    std::uint32_t maxHeight;
    std::vector<PackSize> requests;
    std::vector<PackedSlot> slots;
    std::vector<PackedAtlas> atlases;
};

TEST(TexturePackerI3s, PacksTheDocumentedExamples) {
    // In the row skip case the sides become 512x256, 128x128 and 1024x16. Putting the second
    // beside the first would need a width of 640, rounded to 1024 and over the limit of 1000, so
    // it goes below at y 256..384, and the height 384 becomes 512. The third is wider than 1000 by
    // itself and stays unplaced. With no requests one 1x1 atlas of group 0 is still reported.
    const std::vector<PackCase> cases = {
        {"single", 2048, 2048, {{100, 50, 2}}, {{0, 0, 128, 0, 64}}, {{128, 64, 2}}},
        {"row skip and unplaced",
         1000,
         1000,
         {{300, 200, 1}, {100, 100, 1}, {600, 10, 1}},
         {{0, 0, 512, 0, 256}, {0, 0, 128, 256, 384}, {-1, 0, 1024, 0, 16}},
         {{512, 512, 1}}},
        {"no requests", 2048, 2048, {}, {}, {{1, 1, 0}}},
        {"groups apart",
         2048,
         2048,
         {{64, 64, 1}, {32, 32, 2}},
         {{0, 0, 64, 0, 64}, {1, 0, 32, 0, 32}},
         {{64, 64, 1}, {32, 32, 2}}},
        {"group 0 only joins undecided atlases",
         2048,
         2048,
         {{64, 64, 1}, {32, 32, 0}},
         {{0, 0, 64, 0, 64}, {1, 0, 32, 0, 32}},
         {{64, 64, 1}, {32, 32, 0}}},
        {"maximum 0", 0, 0, {{4, 4, 1}}, {{-1, 0, 4, 0, 4}}, {{0, 0, 0}}},
    };
    for (const PackCase& c : cases) {
        SCOPED_TRACE(c.name);
        TexturePackerI3s packer;
        std::vector<PackSize> sizes = c.requests;
        packer.prepareSizes(sizes);
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            EXPECT_EQ(sizes[i].width, std::bit_ceil(c.requests[i].width));
            EXPECT_EQ(sizes[i].group, c.requests[i].group);
        }
        // Both outputs start with leftover content: pack must replace it, not append to it.
        std::vector<PackedAtlas> atlases{{7, 7, 7}, {7, 7, 7}, {7, 7, 7}};
        std::vector<PackedSlot> slots{{5, 5, 5, 5, 5}};
        packer.pack(c.maxWidth, c.maxHeight, sizes, atlases, slots);
        EXPECT_EQ(slots, c.slots);
        EXPECT_EQ(atlases, c.atlases);
    }
}

// Above 2^31 the next power of two is 2^32, which doesn't fit 32 bits and comes out as 0.
TEST(TexturePackerI3s, NextPowerOfTwoWrapsAround) {
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> cases = {
        {0, 0},           {1, 1},          {2, 2}, {3, 4}, {300, 512}, {512, 512}, {0x80000000u, 0x80000000u},
        {0x80000001u, 0}, {0xFFFFFFFFu, 0}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(TexturePackerI3s::nextPowerOfTwo(in), out) << in;
}

// Rounding these sides would give 0, and a zero side would seem to fit anywhere, so prepareSizes
// must leave them as they are. They are below the limit of 0xFFFFFFFF, yet no power of two in 32
// bits is large enough to hold them. The 8x8 request must still be placed normally.
TEST(TexturePackerI3s, HugeSidesStayUnplacedInsteadOfWrappingToZero) {
    TexturePackerI3s packer;
    std::vector<PackSize> sizes = {{0x80000001u, 4, 1}, {4, 0xFFFFFFFFu, 1}, {8, 8, 1}};
    packer.prepareSizes(sizes);
    EXPECT_EQ(sizes[0].width, 0x80000001u);
    EXPECT_EQ(sizes[1].height, 0xFFFFFFFFu);
    std::vector<PackedAtlas> atlases;
    std::vector<PackedSlot> slots;
    packer.pack(0xFFFFFFFFu, 0xFFFFFFFFu, sizes, atlases, slots);
    EXPECT_EQ(slots[0], (PackedSlot{-1, 0, 0x80000001u, 0, 4}));
    EXPECT_EQ(slots[1], (PackedSlot{-1, 0, 4, 0, 0xFFFFFFFFu}));
    EXPECT_EQ(slots[2], (PackedSlot{0, 0, 8, 0, 8}));
    ASSERT_EQ(atlases.size(), 1u);
    EXPECT_EQ(atlases[0], (PackedAtlas{8, 8, 1}));
}

TEST(TexturePackerI3s, CompareForPackingOrdersByAreaHeightWidth) {
    using R = TexturePackerI3s::Record;
    // A record is an index, a width and a height. The larger area goes first, 64 before 32; at
    // equal area the taller one does, so 4x8 precedes 8x4.
    EXPECT_TRUE(TexturePackerI3s::compareForPacking(R{0, 8, 8}, R{1, 4, 8}));
    EXPECT_TRUE(TexturePackerI3s::compareForPacking(R{0, 4, 8}, R{1, 8, 4}));
    EXPECT_FALSE(TexturePackerI3s::compareForPacking(R{0, 8, 4}, R{1, 4, 8}));
    // Equal sizes compare false, as a strict ordering for sorting requires; the index doesn't
    // break the tie.
    EXPECT_FALSE(TexturePackerI3s::compareForPacking(R{0, 8, 8}, R{1, 8, 8}));
    // Areas beyond 32 bits are compared exactly.
    EXPECT_TRUE(TexturePackerI3s::compareForPacking(R{0, 1ull << 20, 1ull << 20}, R{1, 1ull << 11, 1ull << 11}));
}

TEST(TexturePackerI3s, RandomRequestsPackSoundly) {
    std::mt19937 rng(4711);
    for (int round = 0; round < 200; ++round) {
        // The limit is a power of two from 1 to 1024, while requests reach 1500 and round up to
        // 2048, so both placed and unplaced slots can occur.
        const std::uint32_t maxSide = 1u << std::uniform_int_distribution<int>(0, 10)(rng);
        const int count = std::uniform_int_distribution<int>(0, 40)(rng);
        std::vector<PackSize> requests;
        for (int i = 0; i < count; ++i) {
            // Group 0 is left out because it has joining rules of its own; with groups 1 to 3 the
            // atlas's group must equal the request's.
            requests.push_back({std::uniform_int_distribution<std::uint32_t>(1, 1500)(rng),
                                std::uniform_int_distribution<std::uint32_t>(1, 1500)(rng),
                                std::uniform_int_distribution<std::uint32_t>(1, 3)(rng)});
        }
        TexturePackerI3s packer;
        std::vector<PackSize> sizes = requests;
        packer.prepareSizes(sizes);
        std::vector<PackedAtlas> atlases;
        std::vector<PackedSlot> slots;
        packer.pack(maxSide, maxSide, sizes, atlases, slots);
        ASSERT_EQ(slots.size(), requests.size());
        for (const PackedAtlas& atlas : atlases) {
            EXPECT_TRUE(std::has_single_bit(atlas.width) && std::has_single_bit(atlas.height));
            EXPECT_LE(atlas.width, maxSide);
            EXPECT_LE(atlas.height, maxSide);
        }
        for (std::size_t i = 0; i < slots.size(); ++i) {
            const PackedSlot& s = slots[i];
            EXPECT_EQ(s.x1 - s.x0, sizes[i].width);
            EXPECT_EQ(s.y1 - s.y0, sizes[i].height);
            if (s.atlas < 0) {
                // Being too large for an empty atlas is the one accepted reason for staying
                // unplaced, since a new atlas can be opened for anything else.
                EXPECT_TRUE(sizes[i].width > maxSide || sizes[i].height > maxSide) << "round " << round;
                continue;
            }
            ASSERT_LT(static_cast<std::size_t>(s.atlas), atlases.size());
            const PackedAtlas& atlas = atlases[s.atlas];
            EXPECT_LE(s.x1, atlas.width);
            EXPECT_LE(s.y1, atlas.height);
            EXPECT_EQ(atlas.group, requests[i].group);
            // Comparing with earlier slots alone covers each pair once.
            for (std::size_t j = 0; j < i; ++j) {
                const PackedSlot& o = slots[j];
                if (o.atlas != s.atlas)
                    continue;
                // The ranges are half-open, so 0..4 and 4..8 share an edge without overlapping.
                const bool overlap = o.x0 < s.x1 && s.x0 < o.x1 && o.y0 < s.y1 && s.y0 < o.y1;
                EXPECT_FALSE(overlap) << "round " << round << " slots " << j << " and " << i;
            }
        }
    }
}

// FNV-1a over every atlas and slot of a run, so that a table of seeded runs pins each placement.
class PlacementDigest {
public:
    // Takes all eight bytes, lowest first, by shifting, so the result doesn't depend on the
    // machine's byte order. Zero bytes count too, because each one still multiplies the value.
    void add(std::uint64_t v) {
        for (int i = 0; i < 8; ++i) {
            value ^= (v >> (8 * i)) & 0xFF;
            value *= 0x100000001B3ull;
        }
    }
    // The atlas count goes in first to mark where the atlases end and the slots begin.
    void add(const std::vector<PackedAtlas>& atlases, const std::vector<PackedSlot>& slots) {
        add(atlases.size());
        for (const PackedAtlas& a : atlases) {
            add(a.width);
            add(a.height);
            add(a.group);
        }
        for (const PackedSlot& s : slots) {
            // An unplaced slot's -1 enters as 0xFFFFFFFF, not sign-extended to 64 bits.
            add(static_cast<std::uint32_t>(s.atlas));
            add(s.x0);
            add(s.x1);
            add(s.y0);
            add(s.y1);
        }
    }
    // Carried on from call to call, so the order of rounds, atlases and slots matters as well as
    // their content.
    std::uint64_t value = 0xCBF29CE484222325ull;
};

// The limits are given as base-2 logarithms: 4 to 7 means sides of 16 to 128.
struct SeededPackCase {
    const char* name;
    std::uint32_t seed;
    int rounds;
    int minLog2Side;
    int maxLog2Side;
    int maxCount;
    std::uint32_t maxRequestSide;
    std::uint32_t groups;
    std::uint64_t digest;
};

// Placements of seeded request sets, recorded from the scanning first-fit search: a faster search
// must place every request in the same atlas and cell.
TEST(TexturePackerI3s, SeededRequestsKeepTheirPlacements) {
    const std::vector<SeededPackCase> cases = {
        {"mixed sides, three groups", 17, 150, 0, 11, 60, 1500, 3, 0x5c6662c760da040dull},
        {"many small requests overflow", 23, 40, 4, 7, 400, 9, 1, 0xb458f80e8f7bb07aull},
        {"strips and squares", 31, 80, 5, 9, 120, 64, 2, 0xf54b972699e0ac24ull},
        {"zero sides", 43, 60, 2, 6, 30, 3, 2, 0x443de6c6d13c7e08ull},
    };
    for (const SeededPackCase& c : cases) {
        SCOPED_TRACE(c.name);
        // One generator serves all rounds of a case. Adding, dropping or reordering a draw changes
        // the later requests and with them the recorded digest.
        std::mt19937 rng(c.seed);
        PlacementDigest digest;
        for (int round = 0; round < c.rounds; ++round) {
            const std::uint32_t maxSide = 1u << std::uniform_int_distribution<int>(c.minLog2Side, c.maxLog2Side)(rng);
            const int count = std::uniform_int_distribution<int>(0, c.maxCount)(rng);
            // Only the case with a maximum of 3 is below 8 and so draws sides of 0; the others
            // start at 1.
            std::uniform_int_distribution<std::uint32_t> side(c.maxRequestSide < 8 ? 0 : 1, c.maxRequestSide);
            std::uniform_int_distribution<std::uint32_t> group(1, c.groups);
            std::vector<PackSize> sizes;
            for (int i = 0; i < count; ++i) {
                // Width and height are drawn in separate statements to fix their order.
                std::uint32_t w = side(rng);
                std::uint32_t h = side(rng);
                // Every fourth request a strip: one side of 1.
                if (i % 4 == 3)
                    (w > h ? h : w) = 1;
                sizes.push_back({w, h, group(rng)});
            }
            TexturePackerI3s packer;
            packer.prepareSizes(sizes);
            std::vector<PackedAtlas> atlases;
            std::vector<PackedSlot> slots;
            // Every third round halves the height limit to cover atlases that aren't square; a
            // side of 1 then leaves a height limit of 0.
            packer.pack(maxSide, maxSide / (round % 3 == 2 ? 2 : 1), sizes, atlases, slots);
            digest.add(atlases, slots);
        }
        // A mismatch prints the computed digest in the hexadecimal form the table uses.
        EXPECT_EQ(digest.value, c.digest) << std::hex << "0x" << digest.value;
    }
}

// Equal cells fill an atlas row by row, and what is left goes to a second atlas.
TEST(TexturePackerI3s, EqualCellsFillRowsThenTheNextAtlas) {
    // A 32x32 atlas holds 8 x 8 = 64 of these cells, leaving 6. They take a width of 24, rounded
    // to 32, in a second atlas only 4 high. Index 9, for example, lands at x 4..8, y 4..8. Sides
    // of 4 are already powers of two, so prepareSizes isn't needed.
    TexturePackerI3s packer;
    std::vector<PackSize> sizes(70, PackSize{4, 4, 1});
    std::vector<PackedAtlas> atlases;
    std::vector<PackedSlot> slots;
    packer.pack(32, 32, sizes, atlases, slots);
    ASSERT_EQ(slots.size(), 70u);
    for (std::uint32_t i = 0; i < 64; ++i)
        EXPECT_EQ(slots[i], (PackedSlot{0, 4 * (i % 8), 4 * (i % 8) + 4, 4 * (i / 8), 4 * (i / 8) + 4})) << i;
    for (std::uint32_t i = 64; i < 70; ++i)
        EXPECT_EQ(slots[i], (PackedSlot{1, 4 * (i - 64), 4 * (i - 64) + 4, 0, 4})) << i;
    EXPECT_EQ(atlases, (std::vector<PackedAtlas>{{32, 32, 1}, {32, 4, 1}}));
}

TEST(TexturePackerI3s, FindOverlapAnswersTheBlockerReachingFurthestRight) {
    using Rect = TexturePackerI3s::Rect;
    TexturePackerI3s::Atlas atlas(16, 16);
    for (const auto& [w, h] : {std::pair{4, 4}, {4, 4}, {2, 2}}) {
        TexturePackerI3s::Record record{0, static_cast<std::uint64_t>(w), static_cast<std::uint64_t>(h)};
        ASSERT_TRUE(atlas.tryPlace(record));
    }
    // Placed: (0..4, 0..4), (4..8, 0..4), (8..10, 0..2).
    const auto x1Of = [&](const Rect& candidate) {
        // No blocker is turned into -1, a value no right edge can have.
        const auto blocker = atlas.findOverlap(candidate);
        return blocker ? static_cast<std::int64_t>(blocker->x1) : -1;
    };
    // Candidates are x0, x1, y0, y1. This one meets the first two rectangles, and the second ends
    // further right, at 8. The next reaches all three and gets 10; starting at y = 2 instead
    // misses the third, which ends there.
    EXPECT_EQ(x1Of({2, 6, 1, 2}), 8);
    EXPECT_EQ(x1Of({0, 16, 1, 3}), 10);
    EXPECT_EQ(x1Of({0, 16, 2, 3}), 8);
    // Touching is no overlap; an empty candidate overlaps nothing at the edge of a rectangle.
    EXPECT_EQ(x1Of({10, 16, 0, 2}), -1);
    EXPECT_EQ(x1Of({0, 16, 4, 8}), -1);
    EXPECT_EQ(x1Of({4, 4, 0, 4}), -1);
    // An empty candidate strictly inside a rectangle overlaps it, as with the plain test.
    EXPECT_EQ(x1Of({5, 5, 0, 4}), 8);
}

// Sizes are neither rounded nor held to the limit: 300x200 gets an atlas of just that size
// although the maximum is 16.
TEST(IdentityTexturePacker, GivesEveryRequestItsOwnAtlas) {
    util::IdentityTexturePacker packer;
    std::vector<PackSize> sizes = {{300, 200, 3}, {5, 7, 1}};
    packer.prepareSizes(sizes);
    EXPECT_EQ(sizes[0].width, 300u);
    std::vector<PackedAtlas> atlases;
    std::vector<PackedSlot> slots;
    packer.pack(16, 16, sizes, atlases, slots);
    EXPECT_EQ(slots, (std::vector<PackedSlot>{{0, 0, 300, 0, 200}, {1, 0, 5, 0, 7}}));
    EXPECT_EQ(atlases, (std::vector<PackedAtlas>{{300, 200, 3}, {5, 7, 1}}));
}

} // namespace

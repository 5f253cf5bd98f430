// The generate native's pieces that need no VM.
#include "src/GenerateSupport.h"

#include "gnr/AttributeMap.h"
#include "gnr/AttributeMapBuilder.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <vector>

namespace {

using namespace qnbridge;

// Closes the hole list of one face: a list names a face, then its hole faces, then END. HOLES
// therefore reads as "face 0 has hole face 1".
constexpr std::uint32_t END = 0xFFFFFFFFu;

// A triangle (indices 0 to 2) with a triangular hole face at indices 3, 4, 5.
const std::vector<std::uint32_t> COUNTS = {3, 3};
const std::vector<std::uint32_t> HOLES = {0, 1, END};

// The last argument picks which corner keeps its place when a hole face is reversed. With 1, the
// face 13, 14, 15 becomes 14, 13, 15; with 0 its first corner stays and the others swap.
TEST(GenerateSupport, HoleFacesAreReversedAndEdgeValuesFollow) {
    const std::vector<std::uint32_t> indices = {10, 11, 12, 13, 14, 15};
    EXPECT_EQ(reverseHoleFaces(indices.data(), 6, COUNTS.data(), 2, HOLES.data(), 3, 1),
              (std::vector<std::uint32_t>{10, 11, 12, 14, 13, 15}));
    // Without holes the indices stay.
    EXPECT_EQ(reverseHoleFaces(indices.data(), 6, COUNTS.data(), 2, nullptr, 0, 1), indices);

    // Running the identity through the reversal with 0 gives the permutation for per-edge values.
    // Edges 3, 4, 5 of the hole are 13-14, 14-15 and 15-13; the reversed face 14, 13, 15 walks
    // them as 3, 5, 4, which is the result here.
    const std::vector<std::uint32_t> identity = {0, 1, 2, 3, 4, 5};
    const auto perm = reverseHoleFaces(identity.data(), 6, COUNTS.data(), 2, HOLES.data(), 3, 0);
    EXPECT_EQ(perm, (std::vector<std::uint32_t>{0, 1, 2, 3, 5, 4}));
    const std::vector<double> edges = {0, 1, 2, 3, 4, 5};
    EXPECT_EQ(permuteEdgeValues(edges.data(), edges.size(), perm), (std::vector<double>{0, 1, 2, 3, 5, 4}));
    // A shorter array is filled up to its last reachable position; a longer one keeps its tail.
    EXPECT_EQ(permuteEdgeValues(edges.data(), 5, perm), (std::vector<double>{0, 1, 2, 3, 0, 4}));
    // Position 6 lies past the six entries of the permutation, so its value is carried over in
    // place.
    const std::vector<double> longer = {0, 1, 2, 3, 4, 5, 6};
    EXPECT_EQ(permuteEdgeValues(longer.data(), longer.size(), perm), (std::vector<double>{0, 1, 2, 3, 5, 4, 6}));
}

TEST(GenerateSupport, HoleListsOutsideTheFacesThrow) {
    const std::vector<std::uint32_t> indices = {0, 1, 2, 3, 4, 5};
    // Names face 2 as a hole although the two counts describe just faces 0 and 1.
    const std::vector<std::uint32_t> beyond = {0, 2, END};
    EXPECT_THROW(reverseHoleFaces(indices.data(), 6, COUNTS.data(), 2, beyond.data(), 3, 1), std::out_of_range);
    // Face 1 would need indices 3 to 11, but the index array ends at 5.
    const std::vector<std::uint32_t> bigCounts = {3, 9};
    EXPECT_THROW(reverseHoleFaces(indices.data(), 6, bigCounts.data(), 2, HOLES.data(), 3, 1), std::out_of_range);
}

TEST(GenerateSupport, PerFaceTextureIndices) {
    std::optional<std::int32_t> illegal;
    // Each entry is the face at which the next texture index begins. Of the 7 faces, 0 and 1 get
    // index 0, 2 to 4 get index 1, and 5 and 6 get index 2.
    const std::vector<std::int32_t> starts = {0, 2, 5};
    EXPECT_EQ(perFaceTextureIndices(starts.data(), 3, 7, illegal), (std::vector<std::uint32_t>{0, 0, 1, 1, 1, 2, 2}));
    EXPECT_FALSE(illegal);
    // A start face past the face count, or a negative one, gives an empty result, and the
    // offending value is reported through the optional.
    for (const std::int32_t bad : {8, -1}) {
        const std::vector<std::int32_t> wrong = {0, 2, bad};
        EXPECT_TRUE(perFaceTextureIndices(wrong.data(), 3, 7, illegal).empty());
        EXPECT_EQ(illegal, bad);
    }
    // The first start face is not read.
    const std::vector<std::int32_t> firstIgnored = {99, 1};
    EXPECT_EQ(perFaceTextureIndices(firstIgnored.data(), 2, 2, illegal), (std::vector<std::uint32_t>{0, 1}));
}

// Keys that end in "_state" are dropped, including the bare suffix itself; the same text inside a
// key, as in a_state_b, does not count. The three other entries must keep their type and values.
TEST(GenerateSupport, RemoveStateKeys) {
    gnr::AttributeMapBuilder* b = gnr::AttributeMapBuilder::create();
    b->setBool(L"_state", true);
    b->setInt(L"x_state", 1);
    b->setFloat(L"a_state_b", 2.5);
    const std::int32_t ints[] = {1, 2};
    b->setIntArray(L"ints", ints, 2);
    const wchar_t* texts[] = {L"\U0001F600"};
    b->setStringArray(L"texts", texts, 1);
    const gnr::AttributeMap* filtered = removeStateKeys(b->createAttributeMap());
    // The builder goes before the filtered map is read, so the values checked below must not
    // depend on it.
    b->destroy();
    std::size_t count = 0;
    filtered->getKeys(&count);
    EXPECT_EQ(count, 3u);
    EXPECT_FALSE(filtered->hasKey(L"_state"));
    EXPECT_FALSE(filtered->hasKey(L"x_state"));
    EXPECT_EQ(filtered->getFloat(L"a_state_b"), 2.5);
    std::size_t n = 0;
    const std::int32_t* kept = filtered->getIntArray(L"ints", &n);
    ASSERT_EQ(n, 2u);
    EXPECT_EQ(kept[1], 2);
    EXPECT_STREQ(filtered->getStringArray(L"texts", &n)[0], L"\U0001F600");
    filtered->destroy();
}

} // namespace

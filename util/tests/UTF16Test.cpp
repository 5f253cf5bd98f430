#include "util/UTF16.h"
#include "util/HashCombine.h"

#include <gtest/gtest.h>

#include <map>

namespace {

TEST(UTF16Test, CompareByCodeUnits) {
    struct Case {
        std::wstring a, b;
        int sign;
    };
    const Case cases[] = {
        {L"", L"", 0},
        {L"a", L"b", -1},
        {L"ab", L"a", 1},
        // A character above U+FFFF starts with a high surrogate, below U+E000..U+FFFF.
        {L"\U00010000", L"\uFFFD", -1},
        {L"\uE000", L"\U0010FFFF", 1},
        {L"\U00010000", L"\U00010001", -1},
        {L"\uD7FF", L"\U00010000", -1},
    };
    for (const Case& c : cases) {
        const int r = util::compareUTF16(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a.size() << ' ' << c.b.size();
    }
    std::map<std::wstring, int, util::UTF16Less> ordered{{L"\uFFFD", 1}, {L"\U00010000", 2}};
    EXPECT_EQ(ordered.begin()->second, 2);
}

TEST(UTF16Test, HashCountsSurrogatesAsTwoUnits) {
    // U+10000 is D800 DC00 in UTF-16.
    std::uint64_t expected = 0;
    util::hashCombine(expected, 0xD800);
    util::hashCombine(expected, 0xDC00);
    EXPECT_EQ(util::hashUTF16(L"\U00010000"), expected);
    EXPECT_EQ(util::hashUTF16(L""), 0u);
}

TEST(UTF16Test, HashCombineMix) {
    // One step by hand: k = 1 * m; k ^= k >> 47; k *= m; h = (0 ^ k) * m + 0xe6546b64.
    const std::uint64_t m = 0xc6a4a7935bd1e995ULL;
    std::uint64_t k = m;
    k ^= k >> 47;
    k *= m;
    const std::uint64_t expected = k * m + 0xe6546b64ULL;
    std::uint64_t h = 0;
    util::hashCombine(h, 1);
    EXPECT_EQ(h, expected);
}

TEST(UTF16Test, HashValuesMatchAnIndependentComputation) {
    // Values computed outside this code base with arbitrary-precision integers reduced modulo 2^64.
    std::uint64_t h = 0;
    util::hashCombine(h, 0);
    EXPECT_EQ(h, 0xe6546b64ULL); // combining zero only adds the constant
    h = 0;
    util::hashCombine(h, 1);
    EXPECT_EQ(h, 0xbbddcb5b9bc10e60ULL);
    EXPECT_EQ(util::hashPair(1, 2), 0x2ec71ff6f0486f3cULL);
    EXPECT_EQ(util::hashUTF16(L"abc"), 0x591bb2c715e44a7bULL);
    EXPECT_EQ(util::hashUTF16(L"\U0001F600"), 0x8b5caee9f113048eULL);
}

} // namespace

#include "util/base/UTF16.h"
#include "util/base/HashCombine.h"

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

// Values computed apart from this code, by a separate script that applies the 64-bit
// hash-combine mix (k *= m; k ^= k >> 47; k *= m; h = (h ^ k) * m + 0xe6546b64) to UTF-16 units.
TEST(UTF16Test, HashOfUTF16Units) {
    EXPECT_EQ(util::hashUTF16(L""), 0u);
    EXPECT_EQ(util::hashUTF16(L"abc"), 0x591bb2c715e44a7bULL);
    // U+10000 is D800 DC00 in UTF-16: two units, not one.
    EXPECT_EQ(util::hashUTF16(L"\U00010000"), 0x0e66f2526ed8394dULL);
}

TEST(UTF16Test, HashCombineMix) {
    std::uint64_t h = 0;
    util::hashCombine(h, 1);
    EXPECT_EQ(h, 0xbbddcb5b9bc10e60ULL);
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

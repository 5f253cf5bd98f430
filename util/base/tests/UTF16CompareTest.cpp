#include "util/base/UTF16.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

int sign(int v) {
    return (v > 0) - (v < 0);
}

} // namespace

TEST(UTF16Compare, OrdersByUTF16Units) {
    struct Case {
        std::wstring a;
        std::wstring b;
        int expected;
    };
    const std::vector<Case> cases = {
        {L"", L"", 0},
        {L"", L"a", -1},
        {L"a", L"b", -1},
        {L"ab", L"a", 1},
        {L"abc", L"abc", 0},
        // Below U+D800 and inside the BMP the orders agree.
        {L"\u00e4", L"\u4e00", -1},
        // A surrogate pair (first unit 0xD83D) sorts before U+E000..U+FFFF ...
        {L"\U0001F600", L"\uFB01", -1},
        {L"\U0001F600", L"\uE000", -1},
        {L"x\U0001F600", L"x\uFFFF", -1},
        // ... but after everything below U+D800.
        {L"\U0001F600", L"\uD7FF", 1},
        // Two supplementary characters keep code-point order.
        {L"\U0001F600", L"\U0001F601", -1},
        {L"\U00010000", L"\U0010FFFF", -1},
        // A lone high surrogate is one unit: a prefix of the pair it starts.
        {std::wstring(1, wchar_t(0xD83D)), L"\U0001F600", -1},
        // Values above U+10FFFF have no UTF-16 form and count as U+FFFD.
        {std::wstring{L'a', wchar_t(0x110000)}, L"a\uFFFD", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sign(util::compareUTF16(c.a, c.b)), c.expected);
        EXPECT_EQ(sign(util::compareUTF16(c.b, c.a)), -c.expected);
    }
}

TEST(UTF16Compare, LessSortsLikeUTF16) {
    std::vector<std::wstring> keys = {L"\uFB01", L"b", L"\U0001F600", L"a"};
    std::sort(keys.begin(), keys.end(), util::UTF16Less());
    const std::vector<std::wstring> expected = {L"a", L"b", L"\U0001F600", L"\uFB01"};
    EXPECT_EQ(keys, expected);
}

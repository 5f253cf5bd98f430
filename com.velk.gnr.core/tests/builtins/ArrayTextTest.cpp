/*
 * Checks the text that toString gives for float, bool and string arrays. Without a row count it is
 * one line, the element count and then the values in brackets; with one it is a table headed by
 * rows x columns. Past 10000 UTF-16 units the text stops after the current element and ends with
 * the number left out. Each array builds its text once and then hands out the same string, so
 * several tests compare pointers and not just characters.
 */
#include "BuiltinTestSupport.h"

#include "constants/SharedValues.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <thread>
#include <vector>

namespace {

using namespace builtintest;

TEST(ArrayText, OneLineForms) {
    EXPECT_EQ(*floats({1, 2.5, -3})->toString(), L"(3)[1,2.5,-3]");
    EXPECT_EQ(*bools({1, 0})->toString(), L"(2)[true,false]");
    // Strings are neither quoted nor escaped, so an element with a comma reads like two; the count
    // in front still says 2.
    EXPECT_EQ(*strings({L"a", L"b,c"})->toString(), L"(2)[a,b,c]");
    EXPECT_EQ(*floats({-0.0, std::numeric_limits<double>::quiet_NaN(), 5.0})->toString(), L"(3)[-0,nan,5]");
}

TEST(ArrayText, EmptyArraysShareTheConstantTexts) {
    const constants::SharedStringValues& shared = constants::sharedStringValues();
    EXPECT_EQ(*GC::emptyFloatArray()->toString(), L"(0)[]");
    // Compares the pointers: an empty array hands out the shared constant instead of building its
    // own text.
    EXPECT_EQ(GC::emptyFloatArray()->toString(), shared.emptyFloatArrayText);
    EXPECT_EQ(GC::emptyBoolArray()->toString(), shared.emptyBoolArrayText);
    EXPECT_EQ(GC::emptyStringArray()->toString(), shared.emptyStringArrayText);
    EXPECT_EQ(*floats({}, 3)->toString(), L"(0)[]"); // an empty array has row count 0
}

// Values fill the table row by row. Each column is as wide as its widest cell plus a gap of three
// spaces: 300 makes the first column 3 + 3 = 6 wide, so 1 gets five spaces in front.
TEST(ArrayText, TableFormRightAlignsColumns) {
    EXPECT_EQ(*floats({1, 20, 300, 4}, 2)->toString(), L"(2x2)\n     1   20\n   300    4");
    EXPECT_EQ(*strings({L"a", L"bb", L"ccc", L"d"}, 2)->toString(), L"(2x2)\n     a   bb\n   ccc    d");
    EXPECT_EQ(*bools({1, 0, 0, 1, 1, 1}, 3)->toString(),
              L"(3x2)\n    true   false\n   false    true\n    true    true");
}

TEST(ArrayText, OneLineTextStopsPastTheLimit) {
    // "(2000)[" is 7 units, each further "true," 5: after element i the text holds 7 + 5 i + 4.
    const std::wstring all = *bools(std::vector<unsigned char>(2000, 1))->toString();
    const std::wstring marker = L",...(1 more)]";
    ASSERT_GE(all.size(), marker.size());
    EXPECT_EQ(all.substr(all.size() - marker.size()), marker);
    EXPECT_EQ(all.substr(0, 12), L"(2000)[true,");
    // 1999 elements shown.
    EXPECT_EQ(all.size(), 7 + 1999 * 5 - 1 + marker.size());

    // The last element takes the text to 7 + 1998 * 5 + 4 = 10001 units, past the limit, but
    // nothing is left to count, so the text closes normally.
    const std::wstring complete = *bools(std::vector<unsigned char>(1999, 1))->toString();
    EXPECT_EQ(complete.find(L"more"), std::wstring::npos);
    EXPECT_EQ(complete.size(), 7 + 1999 * 5 - 1 + 1);
    EXPECT_EQ(complete.back(), L']');

    const std::wstring many = *bools(std::vector<unsigned char>(20000, 0))->toString();
    EXPECT_NE(many.find(L",...("), std::wstring::npos);
    EXPECT_EQ(many.back(), L']');
}

// The first of six cells passes the limit alone, leaving 5. The one line feed is the one after the
// header.
TEST(ArrayText, TableTextStopsInTheFirstRowWithoutASecondLineFeed) {
    std::vector<std::wstring> cells(6, L"x");
    cells[0] = std::wstring(10000, L'a');
    const std::wstring text = *strings(cells, 2)->toString();
    const std::wstring end = L" ...(5 more)";
    ASSERT_GT(text.size(), end.size());
    EXPECT_EQ(text.substr(text.size() - end.size()), end);
    EXPECT_EQ(text.find(L'\n'), text.rfind(L'\n')); // one line feed only
}

TEST(ArrayText, TheLimitCountsUTF16Units) {
    // 4999 characters above U+FFFF are 9998 units: with the header the first cell passes 10000.
    std::vector<std::wstring> cells = {std::wstring(4999, L'\U0001F600'), L"b", L"c"};
    const std::wstring text = *strings(cells)->toString();
    EXPECT_EQ(text.substr(text.size() - 13), L",...(2 more)]");
    // Here 4990 characters make 9980 units, and 9984 with the header; the other two cells still
    // fit.
    std::vector<std::wstring> shorter = {std::wstring(4990, L'\U0001F600'), L"b", L"c"};
    EXPECT_EQ(strings(shorter)->toString()->find(L"more"), std::wstring::npos);
}

TEST(ArrayText, TheTextIsBuiltOnceAndShared) {
    const GC::FloatArrayPtr a = floats({1, 2});
    const auto first = a->toString();
    EXPECT_EQ(a->toString(), first);
    EXPECT_EQ(a->toString().get(), first.get());
}

TEST(ArrayTextConcurrency, ManyThreadsGetTheSameString) {
    for (int round = 0; round < 20; ++round) {
        std::vector<double> values(500);
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = static_cast<double>(i) / 7.0;
        // A new array each round, because only the first toString calls on an array can race to
        // build its text.
        const GC::FloatArrayPtr a = floats(values, 20);
        constexpr int kThreads = 8;
        std::vector<std::shared_ptr<const std::wstring>> seen(kThreads);
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                while (!go.load())
                    std::this_thread::yield();
                seen[static_cast<std::size_t>(t)] = a->toString();
            });
        }
        go = true;
        for (std::thread& t : threads)
            t.join();
        for (const auto& s : seen)
            EXPECT_EQ(s.get(), seen[0].get());
        // 500 values in 20 rows make 25 columns.
        EXPECT_EQ(seen[0]->substr(0, 7), L"(20x25)");
    }
}

} // namespace

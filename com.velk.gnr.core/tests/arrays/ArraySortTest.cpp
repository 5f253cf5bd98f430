/*
 * Runs the sorting and transposing built-ins by id through call<>, which pushes literal arrays and
 * pops one result, and compares that result with expected values. Arrays are stored row by row, so
 * element (r, c) sits at r * columns + c; sortIndices returns such positions, sortRowIndices
 * returns row numbers. Fixed cases pin down NaN, signed zero, ties and strings, and a seeded
 * random test compares both sorts with plain insertion sorts. Each test builds its own Env and
 * reuses its processor from call to call.
 */
#include "ArrayTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>

using namespace arraytest;
using srb::builtinId;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The string variants take SA but still return FA, because the result holds positions, not
// strings. The ids are constexpr since call<> takes them as template arguments.
constexpr auto kSortFloats = builtinId("sortIndices", "(FA)FA");
constexpr auto kSortStrings = builtinId("sortIndices", "(SA)FA");
constexpr auto kSortRowsFloats = builtinId("sortRowIndices", "(FA)FA");
constexpr auto kSortRowsStrings = builtinId("sortRowIndices", "(SA)FA");

// The reference: a plain insertion sort, stable by construction, with NaN after every number.
std::vector<double> referenceRowOrder(const std::vector<double>& e, std::uint64_t rows, std::uint64_t columns) {
    std::vector<double> out;
    for (std::uint64_t r = 0; r < rows; ++r) {
        std::vector<std::uint64_t> run;
        for (std::uint64_t c = 0; c < columns; ++c) {
            const std::uint64_t k = r * columns + c;
            auto at = run.end();
            while (at != run.begin()) {
                const double prev = e[*(at - 1)];
                // NaN needs its own branch because every < with NaN is false, so a number would
                // never move in front of one. Two NaNs, or -0.0 and 0.0, count as equal and keep
                // their order. For {2, NaN, 1, 2} the run grows [0], [0, 1], [2, 0, 1], and the
                // last 2 passes only the NaN: [2, 0, 3, 1].
                const bool greater = std::isnan(prev) ? !std::isnan(e[k]) : (!std::isnan(e[k]) && e[k] < prev);
                if (!greater)
                    break;
                --at;
            }
            run.insert(at, k);
        }
        for (const auto k : run)
            out.push_back(static_cast<double>(k));
    }
    return out;
}

} // namespace

TEST(ArraySortTest, SortIndicesWithinRows) {
    Env env;
    auto& p = *env.p;
    struct Case {
        const char* name;
        FloatArrayPtr a;
        std::vector<double> expected;
        std::uint64_t rows;
    };
    // In the 2 x 3 case the second row holds 9, 7, 8 at positions 3, 4, 5, so it yields 4, 5, 3
    // and not 1, 2, 0.
    const Case cases[] = {
        {"[3, 1, 2]", floats({3, 1, 2}), {1, 2, 0}, 1},
        {"equal keep order, NaN last", floats({2, kNaN, 1, 2}), {2, 0, 3, 1}, 1},
        {"2 x 3: positions in the whole array", floats({3, 1, 2, 9, 7, 8}, 2), {1, 2, 0, 4, 5, 3}, 2},
        {"a column is left as it is", floats({3, 1, 2}, 3), {0, 1, 2}, 3},
        {"-0 equals +0", floats({0.0, -0.0, -1}), {2, 0, 1}, 1},
        {"NaNs equal", floats({kNaN, 1, kNaN, 0}), {3, 1, 0, 2}, 1},
    };
    for (const Case& c : cases) {
        const FloatArrayPtr r = call<kSortFloats>(p, c.a);
        EXPECT_EQ(r->elements(), c.expected) << c.name;
        EXPECT_EQ(r->getRows(), c.rows) << c.name;
    }
    // Strings compare by code and not by alphabet: "B" comes before "a", and the prefix "a" before
    // "ab".
    const FloatArrayPtr s = call<kSortStrings>(p, strings({L"b", L"B", L"a", L"ab"}));
    EXPECT_EQ(s->elements(), (std::vector<double>{1, 2, 3, 0}));
    // UTF-16 order: the surrogates of U+1F600 come before U+FF01.
    EXPECT_EQ((call<kSortStrings>(p, strings({L"\uFF01", L"\U0001F600"})))->elements(), (std::vector<double>{1, 0}));

    // These four compare pointers, not contents: a single element must give the shared zero-index
    // array itself, and empty input the shared empty float array, also when the input holds
    // strings.
    EXPECT_EQ((call<kSortFloats>(p, floats({5}))), GC::zeroIndexArray());
    EXPECT_EQ((call<kSortStrings>(p, strings({L"x"}))), GC::zeroIndexArray());
    EXPECT_EQ((call<kSortFloats>(p, GC::emptyFloatArray())), GC::emptyFloatArray());
    EXPECT_EQ((call<kSortStrings>(p, GC::emptyStringArray())), GC::emptyFloatArray());
    // Storage that rows do not divide: whole rows are sorted, the rest stays, nothing is read
    // beyond the storage.
    EXPECT_EQ((call<kSortFloats>(p, floats({3, 1, 2, 0, 9}, 2)))->elements(), (std::vector<double>{1, 0, 3, 2, 4}));
    // The argument is taken as it comes: no float check replaces its NaNs.
    EXPECT_TRUE(p.out().record.srlErrors.empty());
}

TEST(ArraySortTest, SortRowIndices) {
    Env env;
    auto& p = *env.p;
    struct Case {
        const char* name;
        FloatArrayPtr a;
        std::vector<double> expected;
    };
    // Rows compare column by column. In [2, 1; 1, 5; 2, 0] row 1 leads with 1, then rows 0 and 2
    // tie on 2 and their second column puts row 2 first: {1, 2, 0}.
    const Case cases[] = {
        {"column [3; 1; 2]", floats({3, 1, 2}, 3), {1, 2, 0}},
        {"[2, 1; 1, 5; 2, 0]", floats({2, 1, 1, 5, 2, 0}, 3), {1, 2, 0}},
        {"[1, NaN; 1, 0]", floats({1, kNaN, 1, 0}, 2), {1, 0}},
        {"equal rows keep their order", floats({1, 2, 0, 0, 1, 2}, 3), {1, 0, 2}},
    };
    for (const Case& c : cases) {
        const FloatArrayPtr r = call<kSortRowsFloats>(p, c.a);
        EXPECT_EQ(r->elements(), c.expected) << c.name;
        EXPECT_EQ(r->getRows(), 1u) << c.name;
    }
    EXPECT_EQ((call<kSortRowsStrings>(p, strings({L"b", L"a", L"a", L"b", L"a", L"a"}, 3)))->elements(),
              (std::vector<double>{2, 1, 0}));
    EXPECT_EQ((call<kSortRowsFloats>(p, floats({3, 1, 2}))), GC::zeroIndexArray());
    EXPECT_EQ((call<kSortRowsFloats>(p, floats({3}))), GC::zeroIndexArray());
    EXPECT_EQ((call<kSortRowsStrings>(p, GC::emptyStringArray())), GC::emptyFloatArray());
}

TEST(ArraySortTest, StableAgainstAReferenceOnManyEqualKeys) {
    Env env;
    auto& p = *env.p;
    // The fixed seed and plain remainders, instead of a library distribution, repeat the same data
    // on each run, so a reported round can be reproduced.
    std::mt19937 random(1234);
    for (int round = 0; round < 200; ++round) {
        const std::uint64_t rows = 1 + random() % 4;
        const std::uint64_t columns = 2 + random() % 90; // runs above and below 32
        std::vector<double> e(rows * columns);
        for (double& x : e) {
            // Only NaN, -0.0 and 0 to 3 occur, so rows are full of ties and a sort that is not
            // stable shows up.
            const auto pick = random() % 10;
            x = pick == 0 ? kNaN : pick == 1 ? -0.0 : static_cast<double>(random() % 4);
        }
        p.floatCheck = 0;
        const FloatArrayPtr r = call<kSortFloats>(p, floats(e, rows));
        ASSERT_EQ(r->elements(), referenceRowOrder(e, rows, columns)) << "round " << round;

        // Rows: the reference is a stable sort of rows compared lexicographically.
        std::vector<std::uint64_t> order(rows);
        std::iota(order.begin(), order.end(), std::uint64_t{0});
        for (std::size_t i = 1; i < order.size(); ++i) {
            for (std::size_t j = i; j > 0; --j) {
                // The first column in which one value goes before the other decides. If neither
                // does, the column is a tie and the next one is tried; rows equal throughout give
                // false, which keeps them in place.
                const auto before = [&](std::uint64_t x, std::uint64_t y) {
                    for (std::uint64_t c = 0; c < columns; ++c) {
                        if (GC::floatBefore(e[x * columns + c], e[y * columns + c]))
                            return true;
                        if (GC::floatBefore(e[y * columns + c], e[x * columns + c]))
                            return false;
                    }
                    return false;
                };
                if (!before(order[j], order[j - 1]))
                    break;
                std::swap(order[j], order[j - 1]);
            }
        }
        std::vector<double> expected(order.begin(), order.end());
        // A single row gives the shared zero-index array, which SortRowIndices checks by identity.
        if (rows > 1) {
            ASSERT_EQ((call<kSortRowsFloats>(p, floats(e, rows)))->elements(), expected) << "round " << round;
        }
    }
}

TEST(ArraySortTest, Transpose) {
    Env env;
    auto& p = *env.p;
    constexpr auto kTransposeFloats = builtinId("transpose", "(FA)FA");
    // Element (r, c) of the 2 x 3 input moves to c * 2 + r: the 4 at (1, 0) lands at position 1.
    const FloatArrayPtr m = call<kTransposeFloats>(p, floats({1, 2, 3, 4, 5, 6}, 2));
    EXPECT_EQ(m->elements(), (std::vector<double>{1, 4, 2, 5, 3, 6}));
    EXPECT_EQ(m->getRows(), 3u);
    const FloatArrayPtr column = call<kTransposeFloats>(p, floats({1, 2, 3, 4}));
    EXPECT_EQ(column->elements(), (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(column->getRows(), 4u);
    const FloatArrayPtr row = call<kTransposeFloats>(p, floats({1, 2, 3, 4}, 4));
    EXPECT_EQ(row->getRows(), 1u);
    // One element or none leaves nothing to move, so the very same array object must come back.
    const FloatArrayPtr single = floats({7});
    EXPECT_EQ((call<kTransposeFloats>(p, single)), single);
    EXPECT_EQ((call<kTransposeFloats>(p, GC::emptyFloatArray())), GC::emptyFloatArray());

    const BoolArrayPtr b = call<builtinId("transpose", "(BA)BA")>(p, bools({1, 0, 0, 0, 1, 1}, 3));
    EXPECT_EQ(b->elements(), (std::vector<unsigned char>{1, 0, 1, 0, 0, 1}));
    EXPECT_EQ(b->getRows(), 2u);
    const StringArrayPtr s = strings({L"a", L"b", L"c", L"d"}, 2);
    const StringArrayPtr t = call<builtinId("transpose", "(SA)SA")>(p, s);
    EXPECT_EQ(texts(t), (std::vector<std::wstring>{L"a", L"c", L"b", L"d"}));
    EXPECT_EQ(t->elements()[1], s->elements()[2]); // handles, not copies
}

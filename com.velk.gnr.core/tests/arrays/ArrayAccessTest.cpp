/*
 * Checks how arrays are indexed, sliced, measured, searched and summed. The first group tests the
 * rules for turning numbers into positions and for ordering values; the second runs the built-in
 * functions, which are selected by name and signature, with the result type after the brackets.
 * Reads outside an array give a default element instead of failing, and the empty selections
 * tested give back one shared empty array. Matrices are stored row by row, and the second argument
 * of the array helpers is the row count, one if omitted.
 */
#include "ArrayTestSupport.h"

#include "values/ArrayIndex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace arraytest;
using srb::builtinId;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

} // namespace

// Rounding comes before the range check. So -0.5 rounds to zero and is accepted, -0.6 rounds to -1
// and is rejected, and 1.5 and 2.5 both become 2.
TEST(ArrayIndexRulesTest, ReadPositionRoundsTiesToEvenAndRejectsOutside) {
    struct Case {
        double x;
        std::uint64_t extent;
        std::optional<std::uint64_t> expected;
    };
    // An empty expected value means no such position. Huge numbers also end there, whereas the
    // write rule in the next test throws for them.
    const Case cases[] = {
        {1.5, 3, 2},  {0.5, 3, 0},   {-0.5, 3, 0},  {-0.4, 3, 0},   {2.5, 3, 2}, {-0.6, 3, {}},  {3, 3, {}},
        {2.49, 3, 2}, {kNaN, 3, {}}, {kInf, 3, {}}, {-kInf, 3, {}}, {0, 0, {}},  {1e300, 5, {}}, {GC::kTwoPow64, 5, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GC::readPosition(c.x, c.extent), c.expected) << c.x << " in " << c.extent;
}

// Two kinds of bad input are kept apart: negative, NaN and infinite values give no index, while
// finite values of 2^64 or more throw.
TEST(ArrayIndexRulesTest, WritePositionHasNoUpperBoundButMustFit64Bits) {
    EXPECT_EQ(GC::toArrayIndex(-0.4), 0u);
    EXPECT_EQ(GC::toArrayIndex(-0.5), 0u);
    EXPECT_EQ(GC::toArrayIndex(2.5), 2u);
    EXPECT_EQ(GC::toArrayIndex(1e6), 1000000u);
    EXPECT_EQ(GC::toArrayIndex(-0.6), std::nullopt);
    EXPECT_EQ(GC::toArrayIndex(kNaN), std::nullopt);
    EXPECT_EQ(GC::toArrayIndex(kInf), std::nullopt);
    EXPECT_EQ(GC::toArrayIndex(-kInf), std::nullopt);
    // Doubles just below 2^64 are 2048 apart, so this is 2^64 - 2048.
    EXPECT_EQ(GC::toArrayIndex(18446744073709549568.0), 18446744073709549568u); // the largest below 2^64
    for (const double x : {GC::kTwoPow64, 1e20, 1e300}) {
        try {
            GC::toArrayIndex(x);
            ADD_FAILURE() << x;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Array size exceeds maximum size");
        }
    }
    EXPECT_EQ(GC::maxArrayIndex(*floats({kNaN, -1})), std::nullopt);
    // Unusable entries are skipped, and 7.4 rounds to 7, the largest that remains.
    EXPECT_EQ(GC::maxArrayIndex(*floats({3, kNaN, 7.4, -2})), 7u);
    EXPECT_EQ(GC::maxArrayIndex(*GC::emptyFloatArray()), std::nullopt);
    // One oversized entry makes the whole call throw, even though the other is usable.
    EXPECT_THROW(GC::maxArrayIndex(*floats({1, 1e20})), std::runtime_error);
}

TEST(ArrayIndexRulesTest, MaskListsTruePositions) {
    const FloatArrayPtr list = GC::trueIndices(*bools({1, 0, 1, 0, 0, 1, 1}));
    EXPECT_EQ(list->elements(), (std::vector<double>{0, 2, 5, 6}));
    EXPECT_EQ(list->getRows(), 1u);
    // A matrix mask is read in storage order, so the result is a single row of linear positions
    // and loses the mask's shape.
    const FloatArrayPtr matrixMask = GC::trueIndices(*bools({0, 1, 1, 0}, 2));
    EXPECT_EQ(matrixMask->elements(), (std::vector<double>{1, 2}));
    EXPECT_EQ(matrixMask->getRows(), 1u);
    // Compares pointers: a mask with no true entry must return the shared empty array, not a new
    // one.
    EXPECT_EQ(GC::trueIndices(*bools({0, 0})), GC::emptyFloatArray());
    EXPECT_EQ(GC::trueIndices(*GC::emptyBoolArray()), GC::emptyFloatArray());
}

TEST(ArrayIndexRulesTest, OrdersOfFloatsAndStrings) {
    EXPECT_TRUE(GC::floatBefore(1, 2));
    EXPECT_FALSE(GC::floatBefore(2, 1));
    // NaN sorts after all numbers, infinity included, and not before itself. A sort needs such a
    // consistent order, which the plain `<` does not give once NaN is present.
    EXPECT_TRUE(GC::floatBefore(1e300, kNaN));
    EXPECT_TRUE(GC::floatBefore(kInf, kNaN));
    EXPECT_FALSE(GC::floatBefore(kNaN, 1));
    EXPECT_FALSE(GC::floatBefore(kNaN, kNaN));
    EXPECT_FALSE(GC::floatBefore(-0.0, 0.0));
    EXPECT_FALSE(GC::floatBefore(0.0, -0.0));
    // The order is case-sensitive by character code, so "B" (0x42) precedes "a" (0x61), and a
    // prefix precedes the longer text.
    EXPECT_TRUE(GC::stringBefore(str(L"B"), str(L"a")));
    EXPECT_TRUE(GC::stringBefore(str(L"a"), str(L"ab")));
    EXPECT_FALSE(GC::stringBefore(str(L"ab"), str(L"a")));
    // U+1F600 is the surrogates D83D DE00 in UTF-16, so it comes before U+FF01 there, while its
    // 32-bit code point is larger.
    EXPECT_TRUE(GC::stringBefore(str(L"\U0001F600"), str(L"\uFF01")));
    EXPECT_FALSE(GC::stringBefore(str(L"\uFF01"), str(L"\U0001F600")));
    EXPECT_TRUE(GC::sameText(str(L"x"), str(L"x")));
    EXPECT_FALSE(GC::sameText(str(L"x"), str(L"X")));
}

TEST(ArrayAccessTest, LinearIndexOfElements) {
    Env env;
    auto& p = *env.p;
    const FloatArrayPtr a = floats({10, 20, 30});
    struct Case {
        double index;
        double expected;
    };
    // 1.5 rounds to position 2 and reads 30, while -0.6, 3, NaN and infinity read the default 0.
    for (const Case c : {Case{1.5, 30}, {0.5, 10}, {-0.5, 10}, {-0.6, 0}, {3, 0}, {kNaN, 0}, {kInf, 0}, {2, 30}})
        EXPECT_EQ((call<builtinId("_$item", "(FA,D)D")>(p, a, c.index)), c.expected) << c.index;

    // Along the rows of a matrix.
    const FloatArrayPtr m = floats({0, 1, 2, 10, 11, 12}, 2);
    // Position 4 in rows of three is row 1, column 1, the element that the two-index form on the
    // next line reads.
    EXPECT_EQ((call<builtinId("_$item", "(FA,D)D")>(p, m, 4.0)), 11);
    EXPECT_EQ((call<builtinId("_$item", "(FA,D,D)D")>(p, m, 1.0, 1.0)), 11);
    EXPECT_EQ((call<builtinId("_$item", "(FA,D,D)D")>(p, m, 1.0, 3.0)), 0);
    EXPECT_EQ((call<builtinId("_$item", "(FA,D,D)D")>(p, m, kNaN, 0.0)), 0);
    EXPECT_EQ((call<builtinId("_$item", "(FA,D,D)D")>(p, m, 0.0, kNaN)), 0);
    EXPECT_EQ((call<builtinId("_$item", "(FA,D,D)D")>(p, m, -0.5, 2.5)), 2);
    EXPECT_EQ((call<builtinId("_$item", "(FA,D,D)D")>(p, m, 2.0, 0.0)), 0);
    EXPECT_EQ((call<builtinId("_$item", "(FA,D,D)D")>(p, GC::emptyFloatArray(), 0.0, 0.0)), 0);

    const BoolArrayPtr b = bools({0, 1, 1, 0}, 2);
    EXPECT_TRUE((call<builtinId("_$item", "(BA,D)Z")>(p, b, 1.0)));
    EXPECT_FALSE((call<builtinId("_$item", "(BA,D)Z")>(p, b, 9.0)));
    EXPECT_TRUE((call<builtinId("_$item", "(BA,D,D)Z")>(p, b, 1.0, 0.0)));
    EXPECT_FALSE((call<builtinId("_$item", "(BA,D,D)Z")>(p, b, 1.0, 2.0)));

    // Out of range a string array reads the shared empty string, never a missing value.
    const StringArrayPtr s = strings({L"a", L"b"});
    EXPECT_EQ(*call<builtinId("_$item", "(SA,D)S")>(p, s, 1.0), L"b");
    // Strings are handed out by handle, so this compares pointers and proves that the text was not
    // duplicated.
    EXPECT_EQ(call<builtinId("_$item", "(SA,D)S")>(p, s, 1.0), s->elements()[1]); // the same handle
    const RuleString outside = call<builtinId("_$item", "(SA,D)S")>(p, s, 2.0);
    ASSERT_NE(outside, nullptr);
    EXPECT_EQ(*outside, L"");
    EXPECT_EQ(outside, GC::defaultElement<RuleString>());
    const RuleString outside2 = call<builtinId("_$item", "(SA,D,D)S")>(p, s, 0.0, 5.0);
    ASSERT_NE(outside2, nullptr);
    EXPECT_EQ(*outside2, L"");
}

TEST(ArrayAccessTest, IndexListsAndMasks) {
    Env env;
    auto& p = *env.p;
    const FloatArrayPtr five = floats({1, 2, 3, 4, 5});

    // A mask beyond the array: positions 0 and 2, then two defaults.
    const FloatArrayPtr masked = call<builtinId("_$item", "(FA,BA)FA")>(p, five, bools({1, 0, 1, 0, 0, 1, 1}));
    EXPECT_EQ(masked->elements(), (std::vector<double>{1, 3, 0, 0}));
    EXPECT_EQ(masked->getRows(), 1u);

    // These results are compared as pointers, so an equal but newly allocated empty array would
    // fail.
    EXPECT_EQ((call<builtinId("_$item", "(FA,BA)FA")>(p, five, bools({0, 0, 0}))), GC::emptyFloatArray());
    EXPECT_EQ((call<builtinId("_$item", "(FA,FA)FA")>(p, five, GC::emptyFloatArray())), GC::emptyFloatArray());
    EXPECT_EQ((call<builtinId("_$item", "(SA,FA)SA")>(p, strings({L"x"}), GC::emptyFloatArray())),
              GC::emptyStringArray());
    EXPECT_EQ((call<builtinId("_$item", "(BA,BA)BA")>(p, bools({1}), GC::emptyBoolArray())), GC::emptyBoolArray());

    // A 2 x 2 index matrix gives a 2 x 2 result; unusable entries read defaults.
    const FloatArrayPtr shaped = call<builtinId("_$item", "(FA,FA)FA")>(p, five, floats({4, 0, kNaN, 1.5}, 2));
    EXPECT_EQ(shaped->elements(), (std::vector<double>{5, 1, 0, 3}));
    EXPECT_EQ(shaped->getRows(), 2u);

    // Strings share their handles with the source.
    const StringArrayPtr s = strings({L"a", L"b", L"c"});
    const StringArrayPtr picked = call<builtinId("_$item", "(SA,FA)SA")>(p, s, floats({2, 7, 0}));
    EXPECT_EQ(texts(picked), (std::vector<std::wstring>{L"c", L"", L"a"}));
    EXPECT_EQ(picked->elements()[0], s->elements()[2]);
    EXPECT_EQ(picked->elements()[2], s->elements()[0]);
}

TEST(ArrayAccessTest, RowsAndColumns) {
    Env env;
    auto& p = *env.p;
    // 2 x 3: rows (0, 1, 2) and (10, 11, 12).
    const FloatArrayPtr m = floats({0, 1, 2, 10, 11, 12}, 2);

    // Two lists select every combination of row and column, row by row. Row 0 is listed twice, so
    // columns 2 and 0 of it appear twice: 2, 0, 2, 0.
    const FloatArrayPtr twice = call<builtinId("_$item", "(FA,FA,FA)FA")>(p, m, floats({0, 0}), floats({2, 0}));
    EXPECT_EQ(twice->elements(), (std::vector<double>{2, 0, 2, 0}));
    EXPECT_EQ(twice->getRows(), 2u);

    // A list of rows with one column gives a column vector that keeps the order of the list. Row 5
    // does not exist, yet it still takes a place in the result, filled with 0.
    const FloatArrayPtr column = call<builtinId("_$item", "(FA,FA,D)FA")>(p, m, floats({1, 0, 5}), 2.0);
    EXPECT_EQ(column->elements(), (std::vector<double>{12, 2, 0}));
    EXPECT_EQ(column->getRows(), 3u);
    EXPECT_EQ(column->getColumns(), 1u);

    // One row with a list of columns gives a row vector; column -1 becomes 0 between the two real
    // elements.
    const FloatArrayPtr row = call<builtinId("_$item", "(FA,D,FA)FA")>(p, m, 1.0, floats({2, -1, 1}));
    EXPECT_EQ(row->elements(), (std::vector<double>{12, 0, 11}));
    EXPECT_EQ(row->getRows(), 1u);

    // The masks are turned into positions first: row 1 and columns 0 and 2, which hold 10 and 12.
    const FloatArrayPtr masks = call<builtinId("_$item", "(FA,BA,BA)FA")>(p, m, bools({0, 1}), bools({1, 0, 1}));
    EXPECT_EQ(masks->elements(), (std::vector<double>{10, 12}));
    EXPECT_EQ(masks->getRows(), 1u);

    const FloatArrayPtr mixed = call<builtinId("_$item", "(FA,BA,FA)FA")>(p, m, bools({1, 1}), floats({1}));
    EXPECT_EQ(mixed->elements(), (std::vector<double>{1, 11}));
    EXPECT_EQ(mixed->getRows(), 2u);

    const FloatArrayPtr mixed2 = call<builtinId("_$item", "(FA,FA,BA)FA")>(p, m, floats({1}), bools({0, 0, 1}));
    EXPECT_EQ(mixed2->elements(), (std::vector<double>{12}));

    const FloatArrayPtr maskColumn = call<builtinId("_$item", "(FA,BA,D)FA")>(p, m, bools({1, 1}), 0.0);
    EXPECT_EQ(maskColumn->elements(), (std::vector<double>{0, 10}));
    EXPECT_EQ(maskColumn->getRows(), 2u);
    const FloatArrayPtr maskRow = call<builtinId("_$item", "(FA,D,BA)FA")>(p, m, 0.0, bools({0, 1, 1}));
    EXPECT_EQ(maskRow->elements(), (std::vector<double>{1, 2}));

    // One empty selection is enough to make the whole result the shared empty array, even if the
    // other selection picks something.
    EXPECT_EQ((call<builtinId("_$item", "(FA,FA,FA)FA")>(p, m, floats({0}), GC::emptyFloatArray())),
              GC::emptyFloatArray());
    EXPECT_EQ((call<builtinId("_$item", "(FA,BA,FA)FA")>(p, m, bools({0, 0}), floats({0}))), GC::emptyFloatArray());
    EXPECT_EQ((call<builtinId("_$item", "(FA,FA,D)FA")>(p, m, GC::emptyFloatArray(), 0.0)), GC::emptyFloatArray());
    EXPECT_EQ((call<builtinId("_$item", "(FA,D,FA)FA")>(p, m, 0.0, GC::emptyFloatArray())), GC::emptyFloatArray());

    const StringArrayPtr s = strings({L"a", L"b", L"c", L"d"}, 2);
    // Column 3 of row 0 would fall on the stored element "d" if only the linear position 0 * 2 + 3
    // were checked. The empty string expected there shows that the column must be checked against
    // the row's width.
    const StringArrayPtr sm = call<builtinId("_$item", "(SA,FA,FA)SA")>(p, s, floats({1, 0}), floats({1, 3}));
    EXPECT_EQ(texts(sm), (std::vector<std::wstring>{L"d", L"", L"b", L""}));
    const BoolArrayPtr b = bools({1, 0, 0, 1}, 2);
    const BoolArrayPtr bm = call<builtinId("_$item", "(BA,FA,D)BA")>(p, b, floats({0, 1}), 1.0);
    EXPECT_EQ(bm->elements(), (std::vector<unsigned char>{0, 1}));
}

TEST(ArrayAccessTest, SizesAndColumnCounts) {
    Env env;
    auto& p = *env.p;
    // Columns are elements per row: six elements in two rows give 3. The empty array has to give
    // 0.
    EXPECT_EQ((call<builtinId("nColumns", "(FA)D")>(p, GC::emptyFloatArray())), 0);
    EXPECT_EQ((call<builtinId("nColumns", "(FA)D")>(p, floats({1, 2, 3, 4}))), 4);
    EXPECT_EQ((call<builtinId("nColumns", "(FA)D")>(p, floats({1, 2, 3, 4}, 4))), 1);
    EXPECT_EQ((call<builtinId("nColumns", "(BA)D")>(p, bools({1, 0, 1, 0, 1, 0}, 2))), 3);
    EXPECT_EQ((call<builtinId("nColumns", "(SA)D")>(p, strings({L"a", L"b"}, 2))), 1);
    // Counts elements across all rows, so the 2 x 2 matrix gives 4.
    EXPECT_EQ((call<builtinId("size", "(FA)D")>(p, floats({1, 2, 3, 4}, 2))), 4);
    EXPECT_EQ((call<builtinId("size", "(BA)D")>(p, GC::emptyBoolArray())), 0);
    EXPECT_EQ((call<builtinId("size", "(SA)D")>(p, strings({L"a", L"b", L"c"}))), 3);
}

TEST(ArrayAccessTest, Searches) {
    Env env;
    auto& p = *env.p;
    const FloatArrayPtr a = floats({0.1, 0.3});
    // In doubles this sum is slightly above 0.3, so the exact search misses it, while a tolerance
    // of 1e-9 finds position 1.
    const double sum = 0.1 + 0.2;
    EXPECT_EQ((call<builtinId("index", "(FA,D)D")>(p, a, sum)), -1);
    EXPECT_EQ((call<builtinId("index", "(FA,D,D)D")>(p, a, sum, 1e-9)), 1);
    // No distance can be less than or equal to a negative tolerance, so nothing matches. A
    // tolerance of zero, on the next line, still accepts an exact match.
    EXPECT_EQ((call<builtinId("index", "(FA,D,D)D")>(p, a, sum, -1.0)), -1);
    EXPECT_EQ((call<builtinId("index", "(FA,D,D)D")>(p, a, 0.3, 0.0)), 1);
    EXPECT_EQ((call<builtinId("findFirst", "(FA,D,D)D")>(p, a, sum, 1e-9)), 1);
    // The bound is inclusive: 0.5 away with tolerance 0.5.
    EXPECT_EQ((call<builtinId("findFirst", "(FA,D,D)D")>(p, floats({1, 2}), 2.5, 0.5)), 1);
    // The first match in storage order, across rows.
    EXPECT_EQ((call<builtinId("index", "(FA,D)D")>(p, floats({5, 7, 7, 5}, 2), 7.0)), 1);

    // A NaN element never matches: with the float check off, NaNs reach the handler.
    p.floatCheck = 0;
    // The distance to NaN is NaN, which fails the comparison, so the search goes on to the 2 at
    // position 1.
    EXPECT_EQ((call<builtinId("index", "(FA,D,D)D")>(p, floats({kNaN, 2}), 2.0, 1.0)), 1);
    EXPECT_EQ((call<builtinId("index", "(FA,D)D")>(p, floats({kNaN, 2}), kNaN)), -1);
    EXPECT_EQ((call<builtinId("index", "(FA,D,D)D")>(p, floats({kNaN, 2}), kNaN, 1.0)), -1);
    // With an infinite tolerance the first ordinary number matches, here at a distance of 4.
    EXPECT_EQ((call<builtinId("index", "(FA,D,D)D")>(p, floats({1, 2}), 5.0, kInf)), 0);
    // With the default check a NaN element has become 0 before the search.
    p.floatCheck = 2;
    EXPECT_EQ((call<builtinId("index", "(FA,D)D")>(p, floats({kNaN, 2}), 0.0)), 0);

    const BoolArrayPtr b = bools({0, 0, 1});
    EXPECT_EQ((call<builtinId("index", "(BA,Z)D")>(p, b, true)), 2);
    EXPECT_EQ((call<builtinId("findFirst", "(BA,Z)D")>(p, b, false)), 0);
    EXPECT_EQ((call<builtinId("index", "(BA,Z)D")>(p, bools({0}), true)), -1);

    const StringArrayPtr s = strings({L"a", L"B", L"b", L"\U0001F600"});
    EXPECT_EQ((call<builtinId("index", "(SA,S)D")>(p, s, str(L"b"))), 2);
    EXPECT_EQ((call<builtinId("findFirst", "(SA,S)D")>(p, s, str(L"\U0001F600"))), 3);
    // Matching is by whole text and case, so neither "A" nor "ab" is found although "a" is
    // present.
    EXPECT_EQ((call<builtinId("index", "(SA,S)D")>(p, s, str(L"A"))), -1);
    EXPECT_EQ((call<builtinId("index", "(SA,S)D")>(p, s, str(L"ab"))), -1);
    EXPECT_EQ((call<builtinId("index", "(SA,S)D")>(p, GC::emptyStringArray(), str(L""))), -1);
}

TEST(ArrayAccessTest, Sums) {
    Env env;
    auto& p = *env.p;
    EXPECT_EQ((call<builtinId("sum", "(FA)D")>(p, GC::emptyFloatArray())), 0);
    // True counts as one, so the sum is the number of true entries.
    EXPECT_EQ((call<builtinId("sum", "(BA)D")>(p, bools({1, 1, 0}))), 2);
    // Plain addition in storage order: (1e16 + 1) + 1 loses both ones.
    EXPECT_EQ((call<builtinId("sum", "(FA)D")>(p, floats({1e16, 1, 1}))), 1e16);
    // At 1e16 doubles are 2 apart, so a single 1 added there is lost. Here the ones first add up
    // to 2, which survives. Reordering the additions would therefore change results.
    EXPECT_EQ((call<builtinId("sum", "(FA)D")>(p, floats({1, 1, 1e16}))), 1e16 + 2);
    const RuleString empty = call<builtinId("sum", "(SA)S")>(p, GC::emptyStringArray());
    // An empty sum must be a real empty string, because the next line dereferences the handle.
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(*empty, L"");
    // Strings are joined in storage order across rows, with no separator.
    EXPECT_EQ(*call<builtinId("sum", "(SA)S")>(p, strings({L"ab", L"", L"c"}, 3)), L"abc");
}

/*
 * Exercises the setElems overloads, which write one or more elements and hand back an array,
 * growing it with zeros, false or empty strings where the target lies outside. Each test builds an
 * Env, runs built-ins on its processor through call, and reads failures as message text through
 * errorOf. Arrays are row-major, so a result is pinned down by its element list plus its row
 * count. Where nothing can be written the source handle itself must come back, which the tests
 * check by comparing pointers; otherwise the source stays unchanged and a new array is returned.
 */
#include "ArrayTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace arraytest;
using srb::builtinId;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The descriptor picks the overload: the array comes first, the value or values last, and the
// positions lie between. One position argument counts through the elements row by row, two are a
// row and a column. An FA position is a list of indices, a BA position is a mask whose true
// entries select.
constexpr auto kSetLinear = builtinId("setElems", "(FA,D,D)FA");
constexpr auto kSetRowColumn = builtinId("setElems", "(FA,D,D,D)FA");
constexpr auto kSetList = builtinId("setElems", "(FA,FA,D)FA");
constexpr auto kSetListValues = builtinId("setElems", "(FA,FA,FA)FA");
constexpr auto kSetMaskValues = builtinId("setElems", "(FA,BA,FA)FA");
constexpr auto kSetRowsColumnsValues = builtinId("setElems", "(FA,FA,FA,FA)FA");

} // namespace

TEST(ArrayAssignmentTest, GrowthByLinearPosition) {
    Env env;
    auto& p = *env.p;
    // One write of 5.0 at index; elements and rows describe the expected result in row-major
    // order.
    struct Case {
        const char* name;
        FloatArrayPtr a;
        double index;
        std::vector<double> elements;
        std::uint64_t rows;
    };
    // Growth keeps the shape where it can. A single row or an empty array gets longer, a single
    // column gets more rows, and a grid gets whole new rows: in the 2 x 3 case position 7 is row 7
    // / 3 = 2, column 7 % 3 = 1, so a third row {0, 5, 0} is added. The fractional indices show
    // rounding to the nearest position, with 2.5 going to 2 and not 3.
    const Case cases[] = {
        {"empty, position 2", GC::emptyFloatArray(), 2, {0, 0, 5}, 1},
        {"one row, position 5", floats({1, 2, 3}), 5, {1, 2, 3, 0, 0, 5}, 1},
        {"3 x 1 column, position 5", floats({1, 2, 3}, 3), 5, {1, 2, 3, 0, 0, 5}, 6},
        {"2 x 3, position 7", floats({1, 2, 3, 4, 5, 6}, 2), 7, {1, 2, 3, 4, 5, 6, 0, 5, 0}, 3},
        {"inside, position 1", floats({1, 2, 3}), 1, {1, 5, 3}, 1},
        {"-0.4 writes position 0", floats({1, 2, 3}), -0.4, {5, 2, 3}, 1},
        {"2.5 writes position 2", floats({1, 2, 3}), 2.5, {1, 2, 5}, 1},
    };
    for (const Case& c : cases) {
        const FloatArrayPtr r = call<kSetLinear>(p, c.a, c.index, 5.0);
        EXPECT_EQ(r->elements(), c.elements) << c.name;
        EXPECT_EQ(r->getRows(), c.rows) << c.name;
        // Compares handles, not contents: even a write inside the existing bounds must produce a
        // new array.
        EXPECT_NE(r, c.a) << c.name;
    }
    // The source is never written.
    const FloatArrayPtr a = floats({1, 2, 3});
    // The result is dropped on purpose; only the effect on the argument matters here.
    call<kSetLinear>(p, a, 0.0, 9.0);
    EXPECT_EQ(a->elements(), (std::vector<double>{1, 2, 3}));

    // Unusable positions return the array itself.
    for (const double index : {kNaN, -1.0, -0.6, kInf, -kInf})
        EXPECT_EQ((call<kSetLinear>(p, a, index, 9.0)), a) << index;
}

TEST(ArrayAssignmentTest, GrowthByRowAndColumn) {
    Env env;
    auto& p = *env.p;
    // Writing at row 1, column 1 of an empty array needs 2 x 2 elements, three of them filler.
    const FloatArrayPtr grid = call<kSetRowColumn>(p, GC::emptyFloatArray(), 1.0, 1.0, 7.0);
    EXPECT_EQ(grid->elements(), (std::vector<double>{0, 0, 0, 7}));
    EXPECT_EQ(grid->getRows(), 2u);

    // More rows leave the old elements at their offsets: row 3, column 1 of a two-column grid is
    // offset 3 * 2 + 1 = 7.
    const FloatArrayPtr taller = call<kSetRowColumn>(p, floats({1, 2, 3, 4}, 2), 3.0, 1.0, 7.0);
    EXPECT_EQ(taller->elements(), (std::vector<double>{1, 2, 3, 4, 0, 0, 0, 7}));
    EXPECT_EQ(taller->getRows(), 4u);

    // More columns move the old elements. The width goes from 2 to 4, so the old second row {3, 4}
    // starts at offset 4 instead of 2, and each row is padded at its own end.
    const FloatArrayPtr wider = call<kSetRowColumn>(p, floats({1, 2, 3, 4}, 2), 0.0, 3.0, 7.0);
    EXPECT_EQ(wider->elements(), (std::vector<double>{1, 2, 0, 7, 3, 4, 0, 0}));
    EXPECT_EQ(wider->getRows(), 2u);

    // One unusable coordinate is enough to drop the write, even when the other one is valid.
    const FloatArrayPtr a = floats({1, 2});
    EXPECT_EQ((call<kSetRowColumn>(p, a, kNaN, 0.0, 7.0)), a);
    EXPECT_EQ((call<kSetRowColumn>(p, a, 0.0, -1.0, 7.0)), a);

    // NaN is stored as given.
    const FloatArrayPtr nan = call<kSetRowColumn>(p, a, 0.0, 1.0, kNaN);
    // NaN never compares equal to itself, so comparing element vectors would fail here; isnan is
    // needed. NaN is rejected only as a position, not as a value.
    EXPECT_TRUE(std::isnan(nan->elements()[1]));
    EXPECT_TRUE(std::isnan((call<kSetLinear>(p, a, 0.0, kNaN))->elements()[0]));
}

TEST(ArrayAssignmentTest, IndexListsWriteInOrderAndSkipUnusableEntries) {
    Env env;
    auto& p = *env.p;
    const FloatArrayPtr a = floats({1, 2, 3});
    // When no entry is usable, or the list is empty, nothing is written and the source handle
    // comes back.
    EXPECT_EQ((call<kSetList>(p, a, floats({kNaN, -1}), 9.0)), a);
    EXPECT_EQ((call<kSetListValues>(p, a, floats({kNaN, -1}), floats({8, 9}))), a);
    EXPECT_EQ((call<kSetList>(p, a, GC::emptyFloatArray(), 9.0)), a);

    // Position 0 is listed twice: 1 is written first and 2 replaces it, so the last entry wins.
    EXPECT_EQ((call<kSetListValues>(p, a, floats({0, 0}), floats({1, 2})))->elements(), (std::vector<double>{2, 2, 3}));
    // The value at an unusable entry is skipped with it.
    EXPECT_EQ((call<kSetListValues>(p, a, floats({kNaN, 4, 0}), floats({7, 8, 9})))->elements(),
              (std::vector<double>{9, 2, 3, 0, 8}));
    // The index list is a 2 x 1 column here; only the order of its elements counts, not its shape.
    EXPECT_EQ((call<kSetList>(p, a, floats({2, 0}, 2), 9.0))->elements(), (std::vector<double>{9, 2, 9}));

    // A mask may be longer than the array. Its true entry at position 4 grows the three elements
    // to five, and position 3 is filled with 0.
    const FloatArrayPtr masked = call<builtinId("setElems", "(FA,BA,D)FA")>(p, a, bools({0, 1, 0, 0, 1}), 9.0);
    EXPECT_EQ(masked->elements(), (std::vector<double>{1, 9, 3, 0, 9}));
    EXPECT_EQ((call<builtinId("setElems", "(FA,BA,D)FA")>(p, a, bools({0, 0}), 9.0)), a);

    // Rows of a column, columns of a row.
    const FloatArrayPtr m = floats({1, 2, 3, 4}, 2);
    // Values pair with the row list in order: 7 goes to (2, 1) and 8 to (0, 1). Row 2 is new, so
    // the 2 x 2 grid becomes 3 x 2.
    const FloatArrayPtr rows = call<builtinId("setElems", "(FA,FA,D,FA)FA")>(p, m, floats({2, 0}), 1.0, floats({7, 8}));
    EXPECT_EQ(rows->elements(), (std::vector<double>{1, 8, 3, 4, 0, 7}));
    EXPECT_EQ(rows->getRows(), 3u);
    // The mask selects columns 0 and 2 of row 1. Column 2 widens both rows to three, which leaves
    // a 0 at the end of row 0.
    const FloatArrayPtr columns = call<builtinId("setElems", "(FA,D,BA,D)FA")>(p, m, 1.0, bools({1, 0, 1}), 9.0);
    EXPECT_EQ(columns->elements(), (std::vector<double>{1, 2, 0, 9, 4, 9}));
    EXPECT_EQ(columns->getRows(), 2u);
    // An unusable fixed row or column spoils each pair built with it, so the valid entry in the
    // list changes nothing.
    EXPECT_EQ((call<builtinId("setElems", "(FA,FA,D,D)FA")>(p, m, floats({0}), kNaN, 9.0)), m);
    EXPECT_EQ((call<builtinId("setElems", "(FA,D,FA,D)FA")>(p, m, -2.0, floats({0}), 9.0)), m);

    // Two lists: every (row, column) pair.
    const FloatArrayPtr block =
        call<kSetRowsColumnsValues>(p, m, floats({0, 2}), floats({1, 2}), floats({5, 6, 7, 8}, 2));
    // The values are laid out as rows by columns: 5 and 6 go to row 0, 7 and 8 to row 2, each at
    // columns 1 and 2. The grid grows to 3 x 3 and the unselected row 1 only gains a 0.
    EXPECT_EQ(block->elements(), (std::vector<double>{1, 5, 6, 3, 4, 0, 0, 7, 8}));
    EXPECT_EQ(block->getRows(), 3u);
    const FloatArrayPtr scalarBlock =
        call<builtinId("setElems", "(FA,BA,FA,D)FA")>(p, m, bools({1, 1}), floats({0, kNaN}), 0.0);
    // The NaN column is skipped for both rows, so just column 0 is overwritten.
    EXPECT_EQ(scalarBlock->elements(), (std::vector<double>{0, 2, 0, 4}));
    // A mask without a true entry gives no pairs at all, hence the source handle.
    EXPECT_EQ((call<builtinId("setElems", "(FA,FA,BA,D)FA")>(p, m, floats({0}), bools({0}), 9.0)), m);
}

TEST(ArrayAssignmentTest, OtherElementKinds) {
    Env env;
    auto& p = *env.p;
    const BoolArrayPtr b = call<builtinId("setElems", "(BA,D,Z)BA")>(p, GC::emptyBoolArray(), 2.0, true);
    EXPECT_EQ(b->elements(), (std::vector<unsigned char>{0, 0, 1}));
    // The value written at (1, 0) equals the filler, so the growth from 1 x 2 to 2 x 2 is what
    // shows in the result.
    const BoolArrayPtr b2 =
        call<builtinId("setElems", "(BA,FA,FA,BA)BA")>(p, bools({1, 1}), floats({1}), floats({0}), bools({0}));
    EXPECT_EQ(b2->elements(), (std::vector<unsigned char>{1, 1, 0, 0}));
    EXPECT_EQ(b2->getRows(), 2u);

    const RuleString value = str(L"v");
    const StringArrayPtr s = call<builtinId("setElems", "(SA,D,D,S)SA")>(p, strings({L"a"}), 1.0, 1.0, value);
    // Gaps in a string array read as empty strings.
    EXPECT_EQ(texts(s), (std::vector<std::wstring>{L"a", L"", L"", L"v"}));
    EXPECT_EQ(s->elements()[3], value); // handles, not copies
    const StringArrayPtr source = strings({L"a", L"b"});
    const StringArrayPtr s2 = call<builtinId("setElems", "(SA,BA,SA)SA")>(p, source, bools({0, 1}), strings({L"c"}));
    EXPECT_EQ(texts(s2), (std::vector<std::wstring>{L"a", L"c"}));
    // Elements that are not overwritten keep their string handle in the new array.
    EXPECT_EQ(s2->elements()[0], source->elements()[0]);
}

TEST(ArrayAssignmentTest, ValueCountsAreCheckedFirst) {
    Env env;
    auto& p = *env.p;
    const FloatArrayPtr a = floats({1, 2, 3});
    // Three true entries, two values; the check comes before any index is looked at.
    EXPECT_EQ((errorOf<kSetMaskValues>(p, a, bools({1, 1, 1}), floats({1, 2}))), "Array sizes do not match: 3 vs. 2");
    // The list counts with its full length of 3, although two entries are unusable and 1e30 would
    // be far over the size limit. That the count message appears shows which check runs first.
    EXPECT_EQ((errorOf<kSetListValues>(p, a, floats({kNaN, -1, 1e30}), floats({1}))),
              "Array sizes do not match: 3 vs. 1");
    EXPECT_EQ((errorOf<builtinId("setElems", "(FA,FA,D,FA)FA")>(p, a, floats({0, 1}), 0.0, floats({1, 2, 3}, 3))),
              "Array sizes do not match: 2 vs. 3");
    // An empty selection does not excuse a surplus value: this fails instead of returning the
    // source.
    EXPECT_EQ(
        (errorOf<builtinId("setElems", "(SA,D,BA,SA)SA")>(p, strings({L"x"}), 0.0, bools({0, 0}), strings({L"y"}))),
        "Array sizes do not match: 0 vs. 1");

    const FloatArrayPtr m = floats({1, 2, 3, 4, 5, 6}, 2);
    // With two lists the shape must agree, not just the total: both sides hold 6 elements and
    // still do not match.
    EXPECT_EQ((errorOf<kSetRowsColumnsValues>(p, m, floats({0, 1}), floats({0, 1, 2}), floats({1, 2, 3, 4, 5, 6}, 3))),
              "Array dimensions do not match: (2x3) vs. (3x2)");
    EXPECT_EQ((errorOf<kSetRowsColumnsValues>(p, m, floats({0, 1}), floats({0, 1, 2}), floats({1, 2, 3, 4, 5, 6}))),
              "Array dimensions do not match: (2x3) vs. (1x6)");
    // A mask contributes its number of true entries, not its length, so {0} by {1} asks for a 0 x
    // 1 block.
    EXPECT_EQ((errorOf<builtinId("setElems", "(FA,BA,BA,FA)FA")>(p, m, bools({0}), bools({1}), floats({1}))),
              "Array dimensions do not match: (0x1) vs. (1x1)");
    // The source is untouched.
    EXPECT_EQ(m->elements(), (std::vector<double>{1, 2, 3, 4, 5, 6}));
}

TEST(ArrayAssignmentTest, TheSizeLimitIsReadAtEachCall) {
    {
        Env env; // the default limit 100000
        auto& p = *env.p;
        const FloatArrayPtr a = floats({1});
        // The limit is inclusive: position 99999 needs exactly 100000 elements.
        EXPECT_EQ((call<kSetLinear>(p, a, 99999.0, 1.0))->size(), 100000u);
        EXPECT_EQ((errorOf<kSetLinear>(p, a, 100000.0, 1.0)), "Array size 100001 exceeds maximum size 100000");
        // The limit applies to the whole grown grid: row 1000 and column 99 need 1001 * 100 =
        // 100100 elements for a single write.
        EXPECT_EQ((errorOf<kSetRowColumn>(p, a, 1000.0, 99.0, 1.0)), "Array size 100100 exceeds maximum size 100000");
        EXPECT_EQ((errorOf<kSetList>(p, a, floats({0, 2e5}), 1.0)), "Array size 200001 exceeds maximum size 100000");
        // Positions that no 64-bit size holds, and grown sizes that overflow 64 bits.
        EXPECT_EQ((errorOf<kSetLinear>(p, a, 1e20, 1.0)), "Array size exceeds maximum size");
        EXPECT_EQ((errorOf<kSetList>(p, a, floats({0, 1e20}), 1.0)), "Array size exceeds maximum size");
        // Each coordinate fits 64 bits, but the product of about 1e20 is above 2^64, roughly
        // 1.8e19, so the message carries no numbers.
        EXPECT_EQ((errorOf<kSetRowColumn>(p, a, 1e10, 1e10, 1.0)), "Array size exceeds maximum size");
    }
    // A negative limit acts as 0, also in the message. Writes that do not grow the array still
    // succeed, even though its 3 elements are already above the limit.
    for (const std::int32_t limit : {0, -5}) {
        Env env(limit);
        auto& p = *env.p;
        const FloatArrayPtr a = floats({1, 2, 3});
        EXPECT_EQ((call<kSetLinear>(p, a, 2.0, 9.0))->elements(), (std::vector<double>{1, 2, 9}));
        EXPECT_EQ((call<kSetList>(p, a, floats({0, 1}), 9.0))->elements(), (std::vector<double>{9, 9, 3}));
        EXPECT_EQ((errorOf<kSetLinear>(p, a, 3.0, 9.0)), "Array size 4 exceeds maximum size 0");
        EXPECT_EQ((errorOf<kSetRowColumn>(p, GC::emptyFloatArray(), 0.0, 0.0, 9.0)),
                  "Array size 1 exceeds maximum size 0");
    }
}

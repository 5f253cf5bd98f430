/*
 * Exercises the built-ins that create arrays: number ranges, flat literals made from a vector and
 * a row count, and nested literals that join scalars and arrays into one grid. The small helpers
 * build the plain vectors these built-ins take, and call and errorOf run them on the processor of
 * an Env. The tests check element values exactly, the row count, and by handle comparison that
 * empty results are the shared empty array. Size limits and malformed input are checked through
 * the error text.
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

// Both range forms take the start first and the end last; the three-argument form has the step in
// the middle, the other one steps by 1.
constexpr auto kRange2 = builtinId("_$createSequenceFloatArray", "(D,D)FA");
constexpr auto kRange3 = builtinId("_$createSequenceFloatArray", "(D,D,D)FA");
constexpr auto kFlatFloats = builtinId("_$createArray", "([D,I)FA");
constexpr auto kFlatStrings = builtinId("_$createArray", "([S,I)SA");
// The four arguments are the scalars, the nested arrays, a kind for each item (true takes the next
// scalar, false the next nested array) and the item index at which each group of rows starts.
constexpr auto kNestedFloats = builtinId("_$createArray", "([D,[FA,[Z,[I)FA");
constexpr auto kNestedStrings = builtinId("_$createArray", "([S,[SA,[Z,[I)SA");

template <class T> std::shared_ptr<std::vector<T>> vec(std::vector<T> v) {
    return std::make_shared<std::vector<T>>(std::move(v));
}

// Wraps array handles in the reference vector a nested literal reads. A null handle is tagged
// RefKind::Null while the vector keeps its own element kind, which is how a missing nested array
// is expressed.
template <class A> std::shared_ptr<srb::RefVector> arrays(srb::RefKind kind, const std::vector<A>& items) {
    auto v = std::make_shared<srb::RefVector>();
    v->elementKind = kind;
    for (const auto& a : items)
        v->elements.emplace_back(a ? kind : srb::RefKind::Null, a);
    return v;
}

// Fixes the item type, because a braced list, possibly with nullptr in it, gives the template
// above nothing to deduce A from.
std::shared_ptr<srb::RefVector> floatArrays(const std::vector<FloatArrayPtr>& items) {
    return arrays(srb::RefKind::FloatArray, items);
}

} // namespace

TEST(ArrayConstructionTest, RangesSnapToTheirEnd) {
    Env env;
    auto& p = *env.p;
    struct Case {
        double start, step, end;
        std::vector<double> expected;
    };
    // The step count decides the length, and a last element that lands next to the end becomes the
    // end: 3 * 0.1 is 0.30000000000000004 but 0.3 is expected. With step 0.3 the last value
    // 0.8999999999999999 is not close to 1 and stays. A zero step, or one that points away from
    // the end, gives no elements.
    const Case cases[] = {
        {0, 0.1, 0.3, {0, 0.1, 0.2, 0.3}},
        {0, 1, 1, {0, 1}},
        {1, -1, -1, {1, 0, -1}},
        {0, 0.3, 1, {0, 0.3, 0.6, 0.8999999999999999}},
        {2, 1, 2, {2}},
        {0, 0, 5, {}},
        {5, 1, 0, {}},
        {0, -1, 5, {}},
    };
    for (const Case& c : cases) {
        const FloatArrayPtr r = call<kRange3>(p, c.start, c.step, c.end);
        EXPECT_EQ(r->elements(), c.expected) << c.start << " " << c.step << " " << c.end;
        // An empty range must be the shared empty array itself, not just an array of size 0.
        if (c.expected.empty())
            EXPECT_EQ(r, GC::emptyFloatArray());
        else
            EXPECT_EQ(r->getRows(), 1u);
    }
    // Each element from its number: the fourth is 3 * 0.1, the last exactly the end.
    const FloatArrayPtr r = call<kRange3>(p, 0.0, 0.1, 0.7);
    // Stops the test on a wrong size, since the lines below index up to element 7.
    ASSERT_EQ(r->size(), 8u);
    EXPECT_EQ(r->elements()[3], 0.30000000000000004);
    // Only the last element snaps: 7 * 0.1 would be 0.7000000000000001. In the next check element
    // 3 is the last one and therefore is exactly 0.3.
    EXPECT_EQ(r->elements()[7], 0.7);
    EXPECT_EQ((call<kRange3>(p, 0.0, 0.1, 0.3))->elements()[3], 0.3);

    // Without a step argument the range only counts upwards, so 5 to 1 is empty.
    EXPECT_EQ((call<kRange2>(p, 5.0, 1.0)), GC::emptyFloatArray());
    EXPECT_EQ((call<kRange2>(p, 1.0, 3.0))->elements(), (std::vector<double>{1, 2, 3}));

    // NaN arguments: with the float check off they reach the range and give the empty array.
    p.floatCheck = 0;
    EXPECT_EQ((call<kRange3>(p, 0.0, kNaN, 5.0)), GC::emptyFloatArray());
    EXPECT_EQ((call<kRange2>(p, kNaN, 5.0)), GC::emptyFloatArray());
}

TEST(ArrayConstructionTest, RangesAreHeldToTheLimit) {
    Env env;
    auto& p = *env.p;
    EXPECT_EQ((call<kRange2>(p, 1.0, 100000.0))->size(), 100000u);
    EXPECT_EQ((errorOf<kRange2>(p, 1.0, 100001.0)), "Array size 100001 exceeds maximum size 100000");
    // A count of 2^64 or more names the limit only.
    EXPECT_EQ((errorOf<kRange2>(p, 0.0, 1e30)), "Array size exceeds maximum size 100000");
    // The end is small, but 1 / 1e-300 steps make a count no 64-bit size can hold.
    EXPECT_EQ((errorOf<kRange3>(p, 0.0, 1e-300, 1.0)), "Array size exceeds maximum size 100000");
    p.floatCheck = 0;
    EXPECT_EQ((errorOf<kRange2>(p, 0.0, kInf)), "Array size exceeds maximum size 100000");
    // Equal infinite ends are too large as well, unlike equal finite ends such as 2 to 2, which
    // give one element.
    EXPECT_EQ((errorOf<kRange2>(p, kInf, kInf)), "Array size exceeds maximum size 100000");

    // With limit 0 a single element is already too many, while an empty range still passes.
    Env none(0);
    EXPECT_EQ((errorOf<kRange2>(*none.p, 1.0, 1.0)), "Array size 1 exceeds maximum size 0");
    EXPECT_EQ((call<kRange2>(*none.p, 2.0, 1.0)), GC::emptyFloatArray());
}

TEST(ArrayConstructionTest, FlatLiterals) {
    Env env;
    auto& p = *env.p;
    const auto elements = vec<double>({1, 2, 3, 4, 5, 6});
    // The integer is the number of rows; the columns follow from it, here 6 / 2 = 3.
    const FloatArrayPtr m = call<kFlatFloats>(p, elements, std::int32_t{2});
    EXPECT_EQ(m->elements(), *elements);
    EXPECT_EQ(m->getRows(), 2u);
    // The value has storage of its own: later stores into the vector do not reach it.
    (*elements)[0] = 99;
    EXPECT_EQ(m->elements()[0], 1);

    EXPECT_EQ((call<kFlatFloats>(p, vec<double>({}), std::int32_t{1})), GC::emptyFloatArray());
    // A missing vector reads like an empty one, and both give the shared empty array even though
    // one row was asked for.
    EXPECT_EQ((call<kFlatFloats>(p, Null{}, std::int32_t{1})), GC::emptyFloatArray());
    EXPECT_EQ(
        (call<builtinId("_$createArray", "([Z,I)BA")>(p, vec<unsigned char>({1, 0, 1}), std::int32_t{3}))->getRows(),
        3u);

    // Missing strings read as the shared empty string, whatever the row count.
    const RuleString a = str(L"a");
    // Runs with one and two rows so that null entries are replaced in either shape.
    for (const std::int32_t rows : {1, 2}) {
        const auto strs = vec<RuleString>({a, nullptr});
        const StringArrayPtr s = call<kFlatStrings>(p, strs, rows);
        EXPECT_EQ(texts(s), (std::vector<std::wstring>{L"a", L""})) << rows;
        EXPECT_EQ(s->elements()[0], a); // the handle itself
        // The replacement is the one shared default handle, not a new empty string.
        EXPECT_EQ(s->elements()[1], GC::defaultElement<RuleString>());
        EXPECT_EQ((*strs)[1], nullptr); // the vector is left as it was
    }

    // Sizes: the limit, and row counts that do not fit the elements.
    EXPECT_EQ((errorOf<kFlatFloats>(p, vec<double>(std::vector<double>(100001)), std::int32_t{1})),
              "Array size 100001 exceeds maximum size 100000");
    Env none(0);
    EXPECT_EQ((errorOf<kFlatFloats>(*none.p, vec<double>({1}), std::int32_t{1})),
              "Array size 1 exceeds maximum size 0");
    EXPECT_EQ((call<kFlatFloats>(*none.p, vec<double>({}), std::int32_t{1})), GC::emptyFloatArray());
    // The row count must be positive and divide the number of elements; 6 elements in 4 rows would
    // leave 2 over.
    for (const std::int32_t rows : {0, -1, 4})
        EXPECT_EQ((errorOf<kFlatFloats>(p, vec<double>({1, 2, 3, 4, 5, 6}), rows)),
                  "Malformed array literal: 6 elements in " + std::to_string(rows) + " rows")
            << rows;
}

TEST(ArrayConstructionTest, NestedLiterals) {
    Env env;
    auto& p = *env.p;
    // The first four pointers are the built-in's arguments, any of which may be null; elements and
    // rows are the expected grid.
    struct Case {
        const char* name;
        std::shared_ptr<std::vector<double>> scalars;
        std::shared_ptr<srb::RefVector> nested;
        std::shared_ptr<std::vector<unsigned char>> kinds;
        std::shared_ptr<std::vector<std::int32_t>> starts;
        std::vector<double> elements;
        std::uint64_t rows;
    };
    const FloatArrayPtr column23 = floats({2, 3}, 2);
    // Items of a group stand side by side, and groups are stacked. A group is as high as its
    // highest item, the grid as wide as its widest group, and the rest is filled with 0. In the
    // first case the scalar 1 is one row high beside a 2 x 1 column, so the rows are {1, 2} and
    // {0, 3}. Without kinds, all items are scalars or all are nested arrays.
    const Case cases[] = {
        {"[1, [2; 3]]",
         vec<double>({1}),
         floatArrays({column23}),
         vec<unsigned char>({1, 0}),
         vec<std::int32_t>({0}),
         {1, 2, 0, 3},
         2},
        {"[1, 2, 3; 4]", vec<double>({1, 2, 3, 4}), nullptr, nullptr, vec<std::int32_t>({0, 3}), {1, 2, 3, 4, 0, 0}, 2},
        {"no row starts: one group", vec<double>({1, 2}), nullptr, nullptr, nullptr, {1, 2}, 1},
        {"nested only",
         nullptr,
         floatArrays({floats({1, 2}), floats({3, 4, 5, 6}, 2)}),
         nullptr,
         vec<std::int32_t>({0, 1}),
         {1, 2, 3, 4, 5, 6},
         3},
        {"empty nested arrays add no row",
         vec<double>({1}),
         floatArrays({GC::emptyFloatArray(), GC::emptyFloatArray()}),
         vec<unsigned char>({0, 1, 0}),
         vec<std::int32_t>({0, 1, 2}),
         {1},
         1},
        {"an empty group", vec<double>({1, 2}), nullptr, nullptr, vec<std::int32_t>({0, 0, 1}), {1, 2}, 2},
        {"a missing nested array reads as empty",
         vec<double>({1}),
         floatArrays({nullptr, floats({2})}),
         vec<unsigned char>({0, 1, 0}),
         nullptr,
         {1, 2},
         1},
    };
    for (const Case& c : cases) {
        const FloatArrayPtr r = call<kNestedFloats>(p, c.scalars, c.nested, c.kinds, c.starts);
        EXPECT_EQ(r->elements(), c.elements) << c.name;
        EXPECT_EQ(r->getRows(), c.rows) << c.name;
    }
    // Only empty groups, and no group at all, give the empty array.
    EXPECT_EQ((call<kNestedFloats>(p, Null{}, floatArrays({GC::emptyFloatArray()}), Null{}, vec<std::int32_t>({0}))),
              GC::emptyFloatArray());
    // An empty list of starts means no groups, so the scalar is not used; a null list means one
    // group holding all items.
    EXPECT_EQ((call<kNestedFloats>(p, vec<double>({1}), Null{}, Null{}, vec<std::int32_t>({}))), GC::emptyFloatArray());

    // Strings: missing scalars are the empty string; nested strings are shared handles.
    const StringArrayPtr inner = strings({L"x", L"y"});
    // The kinds {1, 0} put the missing scalar first, then the 1 x 2 array, giving one row of three
    // strings.
    const StringArrayPtr s =
        call<kNestedStrings>(p, vec<RuleString>({nullptr}), arrays(srb::RefKind::StringArray, std::vector{inner}),
                             vec<unsigned char>({1, 0}), vec<std::int32_t>({0}));
    EXPECT_EQ(texts(s), (std::vector<std::wstring>{L"", L"x", L"y"}));
    EXPECT_EQ(s->elements()[1], inner->elements()[0]);

    // Here the array comes first: the 2 x 1 column fills column 0, and the scalar sits at the top
    // of column 1 with false below it.
    const BoolArrayPtr b = call<builtinId("_$createArray", "([Z,[BA,[Z,[I)BA")>(
        p, vec<unsigned char>({1}), arrays(srb::RefKind::BoolArray, std::vector{bools({1, 1}, 2)}),
        vec<unsigned char>({0, 1}), vec<std::int32_t>({0}));
    EXPECT_EQ(b->elements(), (std::vector<unsigned char>{1, 1, 1, 0}));
    EXPECT_EQ(b->getRows(), 2u);
}

TEST(ArrayConstructionTest, NestedLiteralsThatDoNotFitTheirListsFail) {
    Env env;
    auto& p = *env.p;
    // Shared by the kind cases: with one scalar beside it, the literal has 3 items.
    const auto two = floatArrays({floats({1}), floats({2})});
    struct Case {
        const char* name;
        std::shared_ptr<std::vector<double>> scalars;
        std::shared_ptr<srb::RefVector> nested;
        std::shared_ptr<std::vector<unsigned char>> kinds;
        std::shared_ptr<std::vector<std::int32_t>> starts;
        std::string error;
    };
    // Items are numbered from 0 and draw from their list in order, so the error names the first
    // item that finds its list used up. Without kinds the presence of nested arrays makes each
    // item an array, and item 2 is one too many. Starts must not be negative, decrease or pass the
    // item count; in {0, 2, 1} the start 2 equals the count and is accepted, and only group 2
    // fails.
    const Case cases[] = {
        {"more scalars asked for", vec<double>({1}), two, vec<unsigned char>({1, 1, 0}), nullptr,
         "Malformed array literal: item 1 asks for more than 1 scalars"},
        {"more arrays asked for", vec<double>({1}), two, vec<unsigned char>({0, 0, 0}), nullptr,
         "Malformed array literal: item 2 asks for more than 2 nested arrays"},
        {"no kinds: scalars beside arrays", vec<double>({1}), two, nullptr, nullptr,
         "Malformed array literal: item 2 asks for more than 2 nested arrays"},
        {"too few kinds", vec<double>({1}), two, vec<unsigned char>({1}), nullptr,
         "Malformed array literal: no kind for item 1"},
        {"negative start", vec<double>({1, 2}), nullptr, nullptr, vec<std::int32_t>({-1}),
         "Malformed array literal: row start -1 of group 0 for 2 items"},
        {"decreasing starts", vec<double>({1, 2}), nullptr, nullptr, vec<std::int32_t>({0, 2, 1}),
         "Malformed array literal: row start 1 of group 2 for 2 items"},
        {"start beyond the items", vec<double>({1, 2}), nullptr, nullptr, vec<std::int32_t>({0, 3}),
         "Malformed array literal: row start 3 of group 1 for 2 items"},
    };
    for (const Case& c : cases)
        EXPECT_EQ((errorOf<kNestedFloats>(p, c.scalars, c.nested, c.kinds, c.starts)), c.error) << c.name;

    // The size limit: 2 x 3 = 6 elements.
    Env small(5);
    // The limit counts the padded grid, not the given scalars: 4 scalars in rows of 3 and 1 need 6
    // elements.
    EXPECT_EQ((errorOf<kNestedFloats>(*small.p, vec<double>({1, 2, 3, 4}), Null{}, Null{}, vec<std::int32_t>({0, 3}))),
              "Array size 6 exceeds maximum size 5");
}

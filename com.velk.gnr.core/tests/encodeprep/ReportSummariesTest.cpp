// The summaries behind the sum and summarizing accumulators: the exact entries, values and order
// they give per group.
#include "ReportsTestSupport.h"

#include "reports/ReportSummaries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace reportstest;

// The layout the summarizing accumulator finishes with.
Texts summarizing(const std::shared_ptr<gnrx::Reports>& reports) {
    // All three summaries add to the same group of one output map, so the order of the runs is the
    // order of the blocks: counts, then sums with averages, then minima with maxima. The key 7 is
    // arbitrary and must reappear in the output.
    gnrx::ReportsMap in{{7, reports}};
    gnrx::ReportsMap out;
    core::Cardinality().run(in, out);
    core::AvgSum().run(in, out);
    core::MinMax().run(in, out);
    EXPECT_EQ(out.size(), 1u);
    return texts(*out.at(7));
}

// The sum on its own keeps the text of each key, without the "_sum" suffix that the summarizing
// layout uses.
Texts summed(const std::shared_ptr<gnrx::Reports>& reports) {
    return texts(*core::Sum().summarize(reports));
}

// What a minimum reports when no value could be compared; the maximum then reports the negative of
// it.
constexpr double MAX = std::numeric_limits<double>::max();

TEST(ReportSummariesTest, WorkedExampleInTheOrderOfTheBlocks) {
    const auto group = make({{L"flat", true}, {L"flat", false}}, {{L"area", 10}, {L"height", 5}, {L"area", 20}});
    // Counts are floats whatever the type of the key, so the bool "flat" has its count between
    // "area" and "height". The two areas give 10 + 20 = 30 and 30 / 2 = 15. Within a block the
    // results of one key stay together, and the keys ascend.
    EXPECT_EQ(summarizing(group),
              (Texts{{{L"flat_sum", true}, {L"flat_avg", true}, {L"flat_min", false}, {L"flat_max", true}},
                     {{L"area_n", 2},
                      {L"flat_n", 2},
                      {L"height_n", 1},
                      {L"area_sum", 30},
                      {L"area_avg", 15},
                      {L"height_sum", 5},
                      {L"height_avg", 5},
                      {L"area_min", 10},
                      {L"area_max", 20},
                      {L"height_min", 5},
                      {L"height_max", 5}},
                     {}}));
    EXPECT_EQ(summed(group), (Texts{{{L"flat", true}}, {{L"area", 30}, {L"height", 5}}, {}}));
    EXPECT_EQ(group->floats.size(), 3u); // the input is not changed
}

TEST(ReportSummariesTest, NaNSumsToNaNAndNeverBecomesMinimumOrMaximum) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        Floats values;
        double min;
        double max;
    };
    // A comparison with NaN is false, so a NaN replaces neither extreme: 3, NaN, -2 still gives -2
    // and 3, while the sum of the same values is NaN.
    for (const Case& c : std::vector<Case>{{"only NaN", {{L"h", nan}, {L"h", nan}}, MAX, -MAX},
                                           {"NaN among numbers", {{L"h", 3}, {L"h", nan}, {L"h", -2}}, -2, 3}}) {
        SCOPED_TRACE(c.name);
        const Texts t = summarizing(make({}, c.values));
        // The size is asserted because the entries are read by position below: count, sum,
        // average, minimum, maximum. NaN is unequal to itself, so the lists cannot be compared as
        // a whole.
        ASSERT_EQ(t.floats.size(), 5u);
        EXPECT_EQ(t.floats[1].first, L"h_sum");
        EXPECT_TRUE(std::isnan(t.floats[1].second));
        EXPECT_EQ(t.floats[2].first, L"h_avg");
        EXPECT_TRUE(std::isnan(t.floats[2].second));
        EXPECT_EQ(t.floats[3], (std::pair<std::wstring, double>{L"h_min", c.min}));
        EXPECT_EQ(t.floats[4], (std::pair<std::wstring, double>{L"h_max", c.max}));
    }
}

TEST(ReportSummariesTest, BoolSumIsAnyTrueAndAverageAtLeastHalf) {
    struct Case {
        std::vector<bool> values;
        bool sum;
        bool average;
        bool min;
        bool max;
    };
    // One true of two reaches half and averages to true; one of three does not. The minimum is
    // true only if all values are, and the maximum, like the sum, if at least one is.
    for (const Case& c : std::vector<Case>{{{true, false}, true, true, false, true},
                                           {{true, false, false}, true, false, false, true},
                                           {{true}, true, true, true, true},
                                           {{false, false}, false, false, false, false}}) {
        Bools values;
        for (const bool v : c.values)
            values.emplace_back(L"b", v);
        SCOPED_TRACE(testing::PrintToString(c.values));
        EXPECT_EQ(summarizing(make(values)).bools,
                  (Bools{{L"b_sum", c.sum}, {L"b_avg", c.average}, {L"b_min", c.min}, {L"b_max", c.max}}));
        // The sum accumulator's own summary follows the same rule, under the unchanged key.
        EXPECT_EQ(summed(make(values)).bools, (Bools{{L"b", c.sum}}));
    }
}

TEST(ReportSummariesTest, StringMinimumAndMaximumSkipEmptyValues) {
    struct Case {
        std::vector<std::wstring> values;
        std::wstring min;
        std::wstring max;
    };
    // Order goes by UTF-16 code units, so "B" comes before "a". In the last case U+10000 counts as
    // a surrogate pair starting with 0xD800, which is below 0xE000, and U+E000 is the maximum; by
    // code point it would be the other way round. With nothing but empty values, both extremes are
    // empty.
    for (const Case& c : std::vector<Case>{{{L"b", L"a"}, L"a", L"b"},
                                           {{L"", L"b"}, L"b", L"b"},
                                           {{L"b", L"", L"c"}, L"b", L"c"}, // wherever the empty value stands
                                           {{L"", L""}, L"", L""},
                                           {{L"B", L"a", L"\U00010000", L"\uE000"}, L"B", L"\uE000"}}) {
        Strings values;
        for (const auto& v : c.values)
            values.emplace_back(L"s", v);
        const Texts t = summarizing(make({}, {}, values));
        // Strings have no separate rule for sum and average, but both entries are written, so the
        // minimum and maximum stand at positions 2 and 3.
        ASSERT_EQ(t.strings.size(), 4u);
        EXPECT_EQ(t.strings[2], (std::pair<std::wstring, std::wstring>{L"s_min", c.min}));
        EXPECT_EQ(t.strings[3], (std::pair<std::wstring, std::wstring>{L"s_max", c.max}));
    }
}

TEST(ReportSummariesTest, StringTallyGivesTheMostFrequentValueTiesToTheFirst) {
    struct Case {
        std::vector<std::wstring> values;
        std::wstring tally;
    };
    // A tie goes to the value seen first, not to the one that reaches the count first: in x, y, y,
    // x the value y gets to two before x does, yet x wins.
    for (const Case& c : std::vector<Case>{{{L"x", L"y", L"y"}, L"y"},
                                           {{L"y", L"x"}, L"y"},
                                           {{L"x", L"y", L"y", L"x"}, L"x"},
                                           {{L"v", L"v", L"v"}, L"v"}}) {
        Strings values;
        for (const auto& v : c.values)
            values.emplace_back(L"s", v);
        EXPECT_EQ(summed(make({}, {}, values)).strings, (Strings{{L"s", c.tally}}));
        const Texts t = summarizing(make({}, {}, values));
        // Sum and average of strings are both the tally, so the first two entries differ only in
        // their keys.
        EXPECT_EQ(Strings(t.strings.begin(), t.strings.begin() + 2),
                  (Strings{{L"s_sum", c.tally}, {L"s_avg", c.tally}}));
        EXPECT_EQ(t.floats, (Floats{{L"s_n", static_cast<double>(c.values.size())}}));
    }
}

TEST(ReportSummariesTest, FirstTypeOfAKeyMakesItsHandlerButEveryTypeCounts) {
    // Floats are walked before strings and bools, whatever order the lists were filled in.
    const Texts t = summarizing(make({{L"k", true}}, {{L"k", 4}, {L"k", 2}}, {{L"k", L"text"}}));
    // All four entries under "k" are counted, but the average divides by the floats alone: (4 + 2)
    // / 2 = 3, not 6 / 4. The bool and the string leave no entries of their own.
    EXPECT_EQ(t, (Texts{{}, {{L"k_n", 4}, {L"k_sum", 6}, {L"k_avg", 3}, {L"k_min", 2}, {L"k_max", 4}}, {}}));
    // Without a float, the bool decides the type of the result and the string is dropped.
    EXPECT_EQ(summed(make({{L"k", true}}, {}, {{L"k", L"text"}})), (Texts{{{L"k", true}}, {}, {}}));
}

TEST(ReportSummariesTest, KeysAscendByUTF16CodeUnits) {
    const Texts t = summarizing(make({}, {{L"area", 1}, {L"Area", 2}}));
    // The input has "area" first, but "A" is the smaller code unit. The order holds within each
    // block, not across the whole list.
    EXPECT_EQ(t.floats, (Floats{{L"Area_n", 1},
                                {L"area_n", 1},
                                {L"Area_sum", 2},
                                {L"Area_avg", 2},
                                {L"area_sum", 1},
                                {L"area_avg", 1},
                                {L"Area_min", 2},
                                {L"Area_max", 2},
                                {L"area_min", 1},
                                {L"area_max", 1}}));
    // A character beyond U+FFFF is a surrogate pair, which sorts before U+E000.
    EXPECT_EQ(summed(make({}, {{L"\uE000", 1}, {L"\U00010000", 2}})).floats,
              (Floats{{L"\U00010000", 2}, {L"\uE000", 1}}));
}

TEST(ReportSummariesTest, EmptyGroupsStayAndEmptyCollectionsStayEmpty) {
    // One group has empty reports and the other a null pointer; both have to come out as an empty
    // object, so that later code can read each group without a null check.
    gnrx::ReportsMap in{{1, make({})}, {2, nullptr}};
    gnrx::ReportsMap out;
    const core::Cardinality cardinality;
    const core::Sum sum;
    const core::AvgSum avgSum;
    const core::MinMax minMax;
    for (const core::Summary* summary : std::vector<const core::Summary*>{&cardinality, &sum, &avgSum, &minMax})
        summary->run(in, out);
    ASSERT_EQ(out.size(), 2u);
    for (const auto& [key, reports] : out) {
        ASSERT_NE(reports, nullptr) << key;
        EXPECT_EQ(texts(*reports), Texts{});
    }
    gnrx::ReportsMap none;
    // With no groups going in, none may be made up.
    core::Cardinality().run({}, none);
    EXPECT_TRUE(none.empty());
}

TEST(ReportSummariesTest, DerivedKeysAndResultStringsAreNewObjects) {
    const auto group = make({}, {{L"f", 1}}, {{L"s", L"v"}});
    const auto result = core::Sum().summarize(group);
    ASSERT_EQ(result->floats.size(), 1u);
    ASSERT_EQ(result->strings.size(), 1u);
    // These comparisons are of the handles, not of the texts. Even where the sum keeps a key's
    // text, as it does here, the result must not share the object with its input.
    EXPECT_NE(result->floats[0].first, group->floats[0].first);
    EXPECT_NE(result->strings[0].first, group->strings[0].first);
    EXPECT_NE(result->strings[0].second, group->strings[0].second);
    EXPECT_EQ(*result->strings[0].second, L"v");
}

} // namespace

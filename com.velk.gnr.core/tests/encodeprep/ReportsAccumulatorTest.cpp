// The report accumulators as a strategy drives them: add per (group, shape), then finish.
#include "ReportsTestSupport.h"

#include "reports/ReportsAccumulators.h"

#include <gtest/gtest.h>

namespace {

using namespace reportstest;
using gnrx::ReportsMap;

// Reports with floats only, in the order given and with repeated keys kept.
std::shared_ptr<gnrx::Reports> floats(std::initializer_list<std::pair<const wchar_t*, double>> values) {
    Floats list;
    for (const auto& [k, v] : values)
        list.emplace_back(k, v);
    return make({}, list);
}

TEST(ReportsAccumulatorTest, FactoriesMakeAppendingAccumulatorsWithTheirOwnFinish) {
    const auto sum = gnrx::SumReportsAccumulator::create();
    const auto summarizing = gnrx::SummarizingReportsAccumulator::create();
    // The cast holds for the appending base class but not for the public class whose create() was
    // called: what comes back is an implementation class beside it, so code must not cast the
    // result to that public class.
    EXPECT_NE(dynamic_cast<gnrx::AppendingReportsAccumulator*>(sum.get()), nullptr);
    EXPECT_EQ(dynamic_cast<gnrx::SumReportsAccumulator*>(sum.get()), nullptr);
    EXPECT_NE(dynamic_cast<core::SumReportsAccumulatorImpl*>(sum.get()), nullptr);
    EXPECT_EQ(dynamic_cast<gnrx::SummarizingReportsAccumulator*>(summarizing.get()), nullptr);
    EXPECT_NE(dynamic_cast<core::SummarizingReportsAccumulatorImpl*>(summarizing.get()), nullptr);
    // The temporary pointer lives until the end of the full expression, so the object still exists
    // while the cast is checked.
    EXPECT_NE(dynamic_cast<core::WriteFirstReportsAccumulatorImpl*>(gnrx::WriteFirstReportsAccumulator::create().get()),
              nullptr);
}

TEST(ReportsAccumulatorTest, AppendingConcatenatesAndNeverChangesItsInputs) {
    const auto acc = gnrx::AppendingReportsAccumulator::create();
    ReportsMap collection;
    const auto first = make({{L"flat", true}}, {{L"a", 1}});
    const auto second = make({}, {{L"a", 2}}, {{L"s", L"v"}});
    // The first add to a group has to copy the lists. Storing the object itself would make the
    // third call append to the caller's report.
    acc->add(collection, 3, first);
    acc->add(collection, 3, nullptr); // adds nothing
    acc->add(collection, 3, second);
    acc->add(collection, 4, nullptr);
    acc->finish(collection);
    // Group 4 received nothing but null, which does not create an entry.
    ASSERT_EQ(collection.size(), 1u);
    EXPECT_EQ(texts(*collection.at(3)), (Texts{{{L"flat", true}}, {{L"a", 1}, {L"a", 2}}, {{L"s", L"v"}}}));
    EXPECT_EQ(texts(*first), (Texts{{{L"flat", true}}, {{L"a", 1}}, {}}));
    EXPECT_EQ(texts(*second), (Texts{{}, {{L"a", 2}}, {{L"s", L"v"}}}));
    EXPECT_NE(collection.at(3), first); // a copy of the first shape's lists, sharing its keys
    // Only the lists are copied; the key handles in them still point to the same objects, which
    // accumulators that compare keys by object rely on.
    EXPECT_EQ(collection.at(3)->floats[0].first, first->floats[0].first);
}

TEST(ReportsAccumulatorTest, OneAncestorAddedToTwoGroupsStaysIndependent) {
    const auto acc = gnrx::AppendingReportsAccumulator::create();
    ReportsMap collection;
    // Shapes in different groups can pass on the same report object. If both groups held it
    // directly, the "b" added to group 1 would also show up in group 2 and in the ancestor.
    const auto ancestor = floats({{L"a", 1}});
    acc->add(collection, 1, ancestor);
    acc->add(collection, 2, ancestor);
    acc->add(collection, 1, floats({{L"b", 2}}));
    EXPECT_EQ(texts(*collection.at(1)).floats, (Floats{{L"a", 1}, {L"b", 2}}));
    EXPECT_EQ(texts(*collection.at(2)).floats, (Floats{{L"a", 1}}));
    EXPECT_EQ(texts(*ancestor).floats, (Floats{{L"a", 1}}));
}

TEST(ReportsAccumulatorTest, WriteFirstKeepsTheFirstValuePerKeyObjectGroupAndType) {
    const auto acc = gnrx::WriteFirstReportsAccumulator::create();
    ReportsMap collection;
    // One handle is used for several reports on purpose, since a key is recognized by its object
    // and not by its text.
    const auto flat = text(L"flat");
    // Takes the handle by value and moves it into the report, so the identity of the key object is
    // kept.
    const auto report = [](gnrx::Reports::Key key, bool value) {
        auto r = std::make_shared<gnrx::Reports>();
        r->bools.emplace_back(std::move(key), value);
        return r;
    };
    acc->add(collection, 1, report(flat, true));
    acc->add(collection, 1, report(flat, false));
    acc->add(collection, 2, report(flat, false)); // another group keeps its own first value
    acc->add(collection, 2, report(flat, true));
    acc->add(collection, 1, report(text(L"flat"), false)); // equal text, another object: a new key

    // A bool and a float under one key object are two reports; one list of the same key keeps its first.
    const auto x = text(L"x");
    // The first float under x is kept although a bool under x came before it, and the second float
    // is dropped although it arrives in the same call.
    auto mixed = std::make_shared<gnrx::Reports>();
    mixed->bools.emplace_back(x, true);
    mixed->floats.emplace_back(x, 1.0);
    mixed->floats.emplace_back(x, 2.0);
    acc->add(collection, 3, mixed);
    acc->add(collection, 3, nullptr);
    acc->finish(collection);

    ASSERT_EQ(collection.size(), 3u);
    // The second "flat" comes from the key with equal text in another object. The false reported
    // under the first handle was dropped.
    EXPECT_EQ(texts(*collection.at(1)).bools, (Bools{{L"flat", true}, {L"flat", false}}));
    EXPECT_EQ(collection.at(1)->bools[0].first, flat); // the handles are shared
    EXPECT_EQ(texts(*collection.at(2)).bools, (Bools{{L"flat", false}}));
    EXPECT_EQ(texts(*collection.at(3)), (Texts{{{L"x", true}}, {{L"x", 1}}, {}}));

    // The group's own object fed back changes nothing.
    acc->add(collection, 3, collection.at(3));
    // This add comes after finish, so values kept before finishing still block later ones.
    EXPECT_EQ(texts(*collection.at(3)), (Texts{{{L"x", true}}, {{L"x", 1}}, {}}));
}

TEST(ReportsAccumulatorTest, SumFinishesWithTheSumPerKey) {
    const auto acc = gnrx::SumReportsAccumulator::create();
    ReportsMap collection;
    // Adding only appends: before finish the group holds 10, 20 and 5 as separate entries, and
    // finish folds the two areas into 30.
    acc->add(collection, 0, floats({{L"area", 10}}));
    acc->add(collection, 0, floats({{L"area", 20}, {L"height", 5}}));
    acc->finish(collection);
    ASSERT_EQ(collection.size(), 1u);
    EXPECT_EQ(texts(*collection.at(0)), (Texts{{}, {{L"area", 30}, {L"height", 5}}, {}}));

    // Finishing without a single add is allowed and leaves the collection empty.
    ReportsMap empty;
    acc->finish(empty);
    EXPECT_TRUE(empty.empty());
}

TEST(ReportsAccumulatorTest, SummarizingFinishesWithCountsSumsAveragesAndExtremes) {
    const auto acc = gnrx::SummarizingReportsAccumulator::create();
    ReportsMap collection;
    acc->add(collection, 5, floats({{L"a", 1}}));
    acc->add(collection, 5, floats({{L"a", 3}}));
    // Reports without entries still create their group, unlike a null report, and the group
    // survives finishing with empty lists.
    acc->add(collection, 6, make({}));
    acc->finish(collection);
    ASSERT_EQ(collection.size(), 2u);
    EXPECT_EQ(texts(*collection.at(5)).floats,
              (Floats{{L"a_n", 2}, {L"a_sum", 4}, {L"a_avg", 2}, {L"a_min", 1}, {L"a_max", 3}}));
    EXPECT_EQ(texts(*collection.at(6)), Texts{});
}

// Accumulators of other libraries may leave null keys and null entries; they count as empty.
TEST(ReportsAccumulatorTest, NullKeysAndEntriesCountAsEmpty) {
    const auto acc = gnrx::SumReportsAccumulator::create();
    ReportsMap collection;
    acc->add(collection, 0, floats({{L"a", 1}}));
    // Holding the handle keeps the old object alive, so that it can be compared after finish has
    // put another in its place.
    const auto before = collection.at(0);
    auto nullKey = std::make_shared<gnrx::Reports>();
    nullKey->floats.emplace_back(nullptr, 1.0);
    nullKey->strings.emplace_back(text(L"s"), nullptr);
    // These entries go straight into the map, past the accumulator's add, which is how a null
    // entry can get there.
    collection.emplace(1, nullKey);
    collection.emplace(2, nullptr);
    // The group exists but its entry is null, so add has to treat it as missing and create the
    // reports rather than append through the pointer.
    acc->add(collection, 2, floats({{L"b", 2}}));
    acc->finish(collection);
    ASSERT_EQ(collection.size(), 3u);
    EXPECT_NE(collection.at(0), before); // replaced by a new object; the old one is unchanged
    EXPECT_EQ(texts(*before).floats, (Floats{{L"a", 1}}));
    // A null key reads as the empty text and still carries its value, 1; a null string value
    // becomes an empty string under its key.
    EXPECT_EQ(texts(*collection.at(1)), (Texts{{}, {{L"", 1}}, {{L"s", L""}}}));
    EXPECT_EQ(texts(*collection.at(2)).floats, (Floats{{L"b", 2}}));
}

} // namespace

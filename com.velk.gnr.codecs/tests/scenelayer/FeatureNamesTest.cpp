/*
 * Checks how a feature's name gets into its reports and that the strategy without reports answers
 * null. makeUniqueKey finds a free key by counting on in a shared map, and withNameReport appends
 * the name to a copy unless one of the rule's strings already holds the key.
 */
#include "scenelayer/FeatureNames.h"
#include "common/NotReportingStrategy.h"

#include <gtest/gtest.h>

namespace {

using gnrx::Reports;

Reports::Key key(const wchar_t* text) {
    return std::make_shared<const std::wstring>(text);
}

TEST(FeatureNamesTest, UniqueKeysCountOnFromTheBasesCounter) {
    std::unordered_map<std::wstring, std::uint32_t> used;
    EXPECT_EQ(i3s::makeUniqueKey(L"name", used), L"name");
    EXPECT_EQ(i3s::makeUniqueKey(L"name", used), L"name_1");
    EXPECT_EQ(i3s::makeUniqueKey(L"name", used), L"name_2");
    // The value under a key is the next suffix to try. Here wall holds 1, but wall_1 is taken, so
    // wall_2 is handed out and the counter ends at 3. The new key is entered too, with a counter
    // of its own at 1.
    used.emplace(L"wall_1", 1);
    used.emplace(L"wall", 1);
    EXPECT_EQ(i3s::makeUniqueKey(L"wall", used), L"wall_2") << "wall_1 is taken";
    EXPECT_EQ(used.at(L"wall"), 3u);
    EXPECT_EQ(used.at(L"wall_2"), 1u);
}

TEST(FeatureNamesTest, NameReportsOfFeatures) {
    {
        SCOPED_TRACE("no reports: new empty reports, no name");
        const auto named = i3s::withNameReport(nullptr, L"Lot1");
        ASSERT_NE(named, nullptr);
        EXPECT_TRUE(named->strings.empty());
    }
    {
        SCOPED_TRACE("appended after the strings, the given reports unchanged");
        auto given = std::make_shared<Reports>();
        given->strings.emplace_back(key(L"use"), key(L"office"));
        const auto named = i3s::withNameReport(given, L"Lot1.Roof");
        ASSERT_NE(named, given);
        ASSERT_EQ(named->strings.size(), 2u);
        EXPECT_EQ(*named->strings[1].first, L"name");
        EXPECT_EQ(*named->strings[1].second, L"Lot1.Roof");
        EXPECT_EQ(given->strings.size(), 1u);
    }
    {
        SCOPED_TRACE("the rule's own string name wins");
        auto given = std::make_shared<Reports>();
        given->strings.emplace_back(key(L"name"), key(L"mine"));
        // Comparing pointers shows that nothing is copied when nothing is added.
        EXPECT_EQ(i3s::withNameReport(given, L"Lot1"), given);
    }
    {
        SCOPED_TRACE("a float name moves the key to name_1, then name_2");
        auto given = std::make_shared<Reports>();
        given->floats.emplace_back(key(L"name"), 1.0);
        const auto named = i3s::withNameReport(given, L"Lot1");
        EXPECT_EQ(*named->strings.back().first, L"name_1");
        // The first call left the given reports as they were, so name_1 stayed free until this
        // bool takes it.
        given->bools.emplace_back(key(L"name_1"), true);
        EXPECT_EQ(*i3s::withNameReport(given, L"Lot1")->strings.back().first, L"name_2");
        given->strings.emplace_back(key(L"name_2"), key(L"rule"));
        EXPECT_EQ(i3s::withNameReport(given, L"Lot1"), given) << "a rule's string under the free key wins";
    }
}

TEST(FeatureNamesTest, NotReportingStrategyAnswersNothing) {
    const common::NotReportingStrategy none;
    EXPECT_EQ(none.getReports(), nullptr);
    EXPECT_EQ(none.getReports(7), nullptr);
}

} // namespace

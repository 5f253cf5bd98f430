/*
 * Checks how a Reports object appends, copies and moves its three lists, and how it reads as text
 * in a stream and in the log. Keys are shared strings, so the tests compare pointers where sharing
 * matters and dereference them where the wording matters. The text test swaps the global locale
 * for its log half and puts it back before the next case.
 */
#include "gnrx/Reports.h"
#include "gnrx/DebugUtils.h"
#include "gnrx/LogFormatter.h"

#include "gnrtest/LogRecorder.h"

#include <gtest/gtest.h>

#include <locale>
#include <sstream>

namespace {

using gnrx::Reports;

// Makes a new string object on each call, so two keys with equal text still differ when compared
// as shared_ptr.
Reports::Key key(const wchar_t* text) {
    return std::make_shared<const std::wstring>(text);
}

template <class List> std::vector<std::wstring> keys(const List& list) {
    std::vector<std::wstring> out;
    for (const auto& element : list)
        out.push_back(*element.first);
    return out;
}

TEST(ReportsTest, AppendCopiesListByList) {
    const auto area = key(L"area");
    const auto label = key(L"label");
    auto a = std::make_shared<Reports>(std::vector<Reports::BoolReport>{{key(L"x"), true}},
                                       std::vector<Reports::FloatReport>{{area, 1.0}, {area, 2.0}},
                                       std::vector<Reports::StringReport>{});
    auto b =
        std::make_shared<Reports>(std::vector<Reports::BoolReport>{}, std::vector<Reports::FloatReport>{{area, 3.0}},
                                  std::vector<Reports::StringReport>{{label, key(L"red")}});
    a->append(b);
    EXPECT_EQ(keys(a->floats), (std::vector<std::wstring>{L"area", L"area", L"area"})); // duplicates kept
    EXPECT_EQ(a->floats[2].second, 3.0);
    EXPECT_EQ(a->strings.size(), 1u);
    EXPECT_EQ(a->floats[2].first, area); // the key string is shared, not copied
    EXPECT_EQ(a->strings[0].second, b->strings[0].second);

    b->floats.clear(); // the elements were copied
    EXPECT_EQ(a->floats.size(), 3u);

    // The copy holds the same key pointers, so the comparisons below pass just when the elements
    // still refer to the same strings in the same order.
    const Reports before = *a;
    a->append(nullptr);
    a->append(std::make_shared<Reports>());
    EXPECT_EQ(a->bools, before.bools);
    EXPECT_EQ(a->floats, before.floats);
    EXPECT_EQ(a->strings, before.strings);
}

TEST(ReportsTest, SelfAppendDoublesAndMoveEmpties) {
    auto a = std::make_shared<Reports>(std::vector<Reports::BoolReport>{{key(L"x"), true}},
                                       std::vector<Reports::FloatReport>{}, std::vector<Reports::StringReport>{});
    // Source and target are the same vector here, and growing it can invalidate iterators into it;
    // one element has to become two.
    a->append(a);
    ASSERT_EQ(a->bools.size(), 2u);
    EXPECT_EQ(*a->bools[1].first, L"x");
    EXPECT_TRUE(a->bools[1].second);

    Reports moved(std::move(*a));
    EXPECT_EQ(moved.bools.size(), 2u);
    EXPECT_TRUE(a->bools.empty());
    Reports target;
    target = std::move(moved);
    EXPECT_TRUE(moved.bools.empty());
    target = target; // self-assignment changes nothing
    // A plain vector gives no promise about its content after a self-move, so keeping the two
    // elements is a rule of Reports itself.
    target = std::move(target);
    EXPECT_EQ(target.bools.size(), 2u);
}

std::shared_ptr<Reports> aAndH() {
    return std::make_shared<Reports>(std::vector<Reports::BoolReport>{{key(L"a"), true}},
                                     std::vector<Reports::FloatReport>{{key(L"h"), 2.5}},
                                     std::vector<Reports::StringReport>{});
}

// The locale built from a new CommaPoint owns the facet and deletes it with its last copy. A
// stream using it would write 2.5 as 2,5.
template <typename Char> struct CommaPoint : std::numpunct<Char> {
    Char do_decimal_point() const override { return Char(','); }
};

TEST(ReportsTest, TextForms) {
    struct Case {
        const char* name;
        std::shared_ptr<Reports> reports;
        std::wstring text;
    };
    const Case cases[] = {
        {"bool and float", aAndH(), L"reports {\n   bools  : [ (a = 1) ]\n   floats : [ (h = 2.5) ]\n}"},
        {"strings",
         std::make_shared<Reports>(
             std::vector<Reports::BoolReport>{}, std::vector<Reports::FloatReport>{},
             std::vector<Reports::StringReport>{{key(L"c"), key(L"red")}, {key(L"c"), key(L"blue")}}),
         L"reports {\n   strings: [ (c = red)  (c = blue) ]\n}"},
        {"empty pointer", nullptr, L"reports {\n}"},
        {"empty lists", std::make_shared<Reports>(), L"reports {\n}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::wostringstream out;
        // Needs the qualified call: out << c.reports would find the standard shared_ptr operator,
        // which prints the address.
        gnrx::DebugUtils::operator<<(out, c.reports);
        EXPECT_EQ(out.str(), c.text);

        // The log form is the same, also under a decimal-comma global locale.
        const std::locale saved = std::locale::global(
            std::locale(std::locale(std::locale::classic(), new CommaPoint<char>), new CommaPoint<wchar_t>));
        {
            gnrtest::ScopedLogRecorder recorder;
            gnrx::LogFormatter(gnr::LOG_WARNING) % c.reports;
            EXPECT_EQ(recorder.lines(gnr::LOG_WARNING), std::vector<std::wstring>{c.text});
        }
        // Reached even when a check above fails, since EXPECT_EQ does not return from the test; a
        // locale left in place would affect later tests.
        std::locale::global(saved);
    }
}

} // namespace

// comp and its array forms through the dispatch, in assembled rules.
#include "BuiltinTestSupport.h"

#include "localedits/SRTracker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace builtintest;
using srbasm::Code;
using srbasm::Method;
using srbasm::VT;

// Splits a unit cube into its faces inside an assembled rule and checks which shapes come out, in
// what order and with what index and total. runCube writes the frame of the rule, lets the test's
// lambda add the split, runs it and gathers reports, printed text, snapshots and tracker state
// into a CompRun. The void sequences make each resulting shape report about itself, while the
// float sequences return a constant that ends up in an array.
struct CompRun {
    std::int32_t error = 0;
    std::wstring errorText;
    std::wstring printed;
    std::map<std::wstring, std::vector<double>> reports;
    std::size_t snapshots = 0;
    bool trackerRestored = false;
};

// Reports comp$index under the key and comp$total under key + "t".
void reportComp(Code& c, const std::u16string& key) {
    // Each shape that runs this adds one value under either key, so the length of a list is also
    // the number of shapes.
    c.pushString(key).builtin("comp$index", "()D").builtin("report", "(S,D)V");
    c.pushString(key + u"t").builtin("comp$total", "()D").builtin("report", "(S,D)V");
}

// Runs Lot on the unit cube (primitiveCube); `lot` writes the rest with two void sequences and
// two float sequences (1 and 2).
CompRun runCube(const std::function<void(Code&, const Method&, const Method&, const Method&, const Method&)>& lot,
                bool withTracker = false) {
    srbasm::RuleFile rf;
    Method& start = rf.startRule("Lot");
    Method& a = rf.opSeq(start);
    reportComp(a.code(), u"a");
    a.code().ret();
    Method& b = rf.opSeq(start);
    reportComp(b.code(), u"b");
    b.code().ret();
    // The float sequences leave 1 or 2 as their result, which tells in the array which case a face
    // matched.
    Method& one = rf.opSeq(start, {VT::Float});
    one.code().pushFloat(1).ret();
    Method& two = rf.opSeq(start, {VT::Float});
    two.code().pushFloat(2).ret();
    start.code().builtin("primitiveCube", "()V");
    lot(start.code(), a, b, one, two);
    start.code().ret();
    const interptest::Loaded l = interptest::load(rf);
    srb::Processor p(l.context, false, withTracker);
    const srb::RunOutput out = p.run(l.shape(), l.method("Default$Lot", "()V"), nullptr, 1);
    CompRun r{out.error, interptest::errorText(out), out.record.print, {}, 0, false};
    // Values reported under the same key are appended in the order of the record, which lets the
    // tests compare whole sequences.
    for (const auto& [key, value] : out.record.floatReports)
        r.reports[*key].push_back(value);
    for (const auto& [label, shapes] : out.occluders)
        r.snapshots += label && label->empty() ? shapes.size() : 0;
    // Without a tracker this stays false, so the tests compare it with the flag they passed in.
    // With one, the current position has to be back at the root after the run.
    r.trackerRestored = p.tracker() != nullptr && p.tracker()->current == p.tracker()->root.get();
    return r;
}

TEST(ComponentBuiltinsTest, TopThenAllAndMergedSides) {
    for (const bool tracker : {false, true}) {
        SCOPED_TRACE(tracker);
        const CompRun r = runCube(
            [](Code& c, const Method& a, const Method& b, const Method&, const Method&) {
                c.selector("CompSelector", "f").splitRoot();
                // The first matching case takes a face: top takes one of the six, and all gets the
                // five that remain, hence indices 0 to 4 with a total of 5.
                c.splitCase("Comp", "top", 0.0, true, a).splitCase("Comp", "all", 0.0, true, b);
                c.builtin("comp", "(CompSelector,SN)V");
                // The false flag merges the matching faces: the four sides become one shape, which
                // reports index 0 and total 1 like the top face before it.
                c.selector("CompSelector", "f").splitRoot().splitCase("Comp", "side", 0.0, false, a);
                c.builtin("comp", "(CompSelector,SN)V");
            },
            tracker);
        ASSERT_EQ(r.error, 0) << narrow(r.errorText);
        EXPECT_EQ(r.reports.at(L"a"), (std::vector<double>{0, 0}));
        EXPECT_EQ(r.reports.at(L"at"), (std::vector<double>{1, 1}));
        EXPECT_EQ(r.reports.at(L"b"), (std::vector<double>{0, 1, 2, 3, 4}));
        EXPECT_EQ(r.reports.at(L"bt"), (std::vector<double>{5, 5, 5, 5, 5}));
        // One snapshot for each of the two comp calls, however many shapes they create.
        EXPECT_EQ(r.snapshots, 2u);
        EXPECT_EQ(r.trackerRestored, tracker);
    }
}

TEST(ComponentBuiltinsTest, FloatArrayOfTopAndSides) {
    const CompRun r = runCube([](Code& c, const Method&, const Method&, const Method& one, const Method& two) {
        c.selector("CompSelector", "f").splitRoot();
        c.splitCase("Comp", "top", 0.0, true, one).splitCase("Comp", "side", 0.0, true, two);
        c.builtin("_$compFloat", "(CompSelector,SN)FA").builtin("print", "(FA)FA").pop();
    });
    ASSERT_EQ(r.error, 0) << narrow(r.errorText);
    // The cube's faces: bottom first, then the others.
    std::wstring values = r.printed;
    // Digits are counted in the printed text, so the order of the faces stays open. The bottom
    // matches neither case and adds no 1 or 2.
    EXPECT_EQ(std::count(values.begin(), values.end(), L'1'), 1) << narrow(values);
    EXPECT_EQ(std::count(values.begin(), values.end(), L'2'), 4) << narrow(values);
    // The array form only computes values and leaves no snapshot, unlike comp.
    EXPECT_EQ(r.snapshots, 0u);
}

} // namespace

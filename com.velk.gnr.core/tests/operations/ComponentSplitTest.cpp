/*
 * Runs component splits on a unit cube and checks which cases fire, in what order, and what state
 * is left behind. Each test fills a case list, calls a split or one of its array forms with a
 * numeric component kind, then reads back what the fake context and the recording sequences saw.
 * The void form runs a sequence per child shape, while the array forms return one value per
 * component and make no children. Cases are tried in the order they were added, so an earlier case
 * takes components away from a later one.
 */
#include "operations/component/ComponentSplit.h"
#include "derivation/SRLEnvironment.h"
#include "localedits/SRTracker.h"

#include "gnrtest/FakeOperationContext.h"
#include "gnrtest/LogRecorder.h"

#include "util/Geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using core::Shape;
using util::Mesh;
using util::Vector3f;
namespace ops = core::ops;

// What a case sequence saw of its shape.
struct Seen {
    std::int32_t seq;
    std::int32_t sel, index, total;
    std::size_t faces;
    Vector3f size;
    std::uint32_t seed;
};

// Cases and recordings pile up within a test, so a test that splits twice with different
// expectations must clear `cases.children` and `seen` itself.
struct ComponentSplitTest : ::testing::Test {
    Shape shape; // the unit cube
    gnrtest::FakeOperationContext context{shape};
    GC::SplitNodeParent cases;
    std::vector<Seen> seen;

    ComponentSplitTest() {
        for (std::int32_t i = 0; i < 4; ++i) {
            // The closure keeps `this`, so all four sequences write to the same `seen` list in the
            // order they run.
            context.opSeqs.push_back([this, i](gnrtest::FakeOperationContext& c) {
                const Shape& s = *c.topShape();
                std::size_t faces = 0;
                // The geometry test comes first in the condition, so a shape without geometry
                // counts as zero faces instead of being dereferenced.
                for (std::size_t m = 0; s.geometry && m < s.geometry->getMeshCount(); ++m)
                    faces += s.geometry->getMesh(m).faces.size();
                seen.push_back({i, s.compSelector, s.compIndex, s.compTotal, faces, s.scopeSize, s.random.seed});
                // The result encodes who ran: sequence 1 on the child with index 3 returns 10 * 2
                // + 3 = 23.
                return static_cast<double>(10 * (i + 1) + s.compIndex);
            });
        }
    }
    // Selector 0 makes an index case, and `value` is then the wanted position; cases with another
    // selector leave it at 0. With `repeat` set, each picked component gets its own run, otherwise
    // all picks are merged into one.
    void addCase(std::int32_t selector, bool repeat, std::int32_t seq, double value = 0.0) {
        auto node = std::make_shared<GC::SplitNode>();
        node->constraint = selector;
        node->repeat = repeat;
        node->opSeq = seq;
        node->value = value;
        cases.addChild(node);
    }
    std::vector<std::int32_t> seqsRun() const {
        std::vector<std::int32_t> out;
        for (const Seen& s : seen)
            out.push_back(s.seq);
        return out;
    }
};

TEST_F(ComponentSplitTest, TopThenAllTakesEachFaceOnce) {
    addCase(5, true, 0);
    addCase(12, true, 1);
    ops::compSplit(context, 3, cases);
    // The top face goes to sequence 0, which leaves five of the six faces for the catch-all case.
    // Index and total count within one case, so the last of the five has index 4 of 5.
    EXPECT_EQ(seqsRun(), (std::vector<std::int32_t>{0, 1, 1, 1, 1, 1}));
    EXPECT_EQ(seen[0].sel, 5);
    EXPECT_EQ(seen[0].total, 1);
    EXPECT_EQ(seen[5].index, 4);
    EXPECT_EQ(seen[5].total, 5);
    EXPECT_EQ(context.snapshots, (std::vector<std::wstring>{L""}));
    EXPECT_EQ(context.stack.size(), 1u);
    EXPECT_TRUE(context.warnings.empty());
}

TEST_F(ComponentSplitTest, RepeatedAndMergedSides) {
    addCase(11, true, 0);
    ops::compSplit(context, 3, cases);
    ASSERT_EQ(seen.size(), 4u);
    for (std::int32_t n = 0; n < 4; ++n) {
        EXPECT_EQ(seen[n].index, n);
        EXPECT_EQ(seen[n].total, 4);
        EXPECT_EQ(seen[n].sel, 11);
        EXPECT_EQ(seen[n].faces, 1u);
    }
    seen.clear();
    cases.children.clear();
    addCase(11, false, 0);
    ops::compSplit(context, 3, cases);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].index, 0);
    EXPECT_EQ(seen[0].total, 1);
    EXPECT_EQ(seen[0].faces, 4u);
    // The product is used because it doesn't depend on how the merged scope is turned: four sides
    // of a unit cube still span a volume of 1.
    EXPECT_NEAR(seen[0].size.x * seen[0].size.y * seen[0].size.z, 1.0f, 1e-5f);
}

TEST_F(ComponentSplitTest, IndexCaseAtATakenPositionMakesNothing) {
    // A position taken by an earlier case makes no child.
    addCase(0, true, 0, 1.0);
    addCase(0, true, 1, 7.0); // 7 of 6 is position 1
    ops::compSplit(context, 3, cases);
    EXPECT_EQ(seqsRun(), (std::vector<std::int32_t>{0}));
}

TEST_F(ComponentSplitTest, IndexPositionsAgainstAFloatArray) {
    // The float form tells which position an idx case took.
    struct Case {
        double value;
        std::size_t position;
    };
    // Fractions are cut off and positions wrap around the six faces in both directions: 8 becomes
    // 2, and -7 leaves -1, which becomes 5. Position 4 for NaN and 1e300 matches wrapping the
    // smallest 32-bit integer, as -2147483648 leaves -2 and -2 + 6 = 4.
    const std::vector<Case> table{{-1.0, 5}, {2.5, 2}, {8.0, 2}, {-7.0, 5}, {std::nan(""), 4}, {1e300, 4}};
    for (const Case& c : table) {
        SCOPED_TRACE(c.value);
        cases.children.clear();
        addCase(0, true, 0, c.value);
        const std::vector<double> values = ops::compFloatValues(context, 3, cases);
        ASSERT_EQ(values.size(), 6u);
        for (std::size_t i = 0; i < values.size(); ++i)
            EXPECT_EQ(values[i], i == c.position ? 10.0 : 0.0) << i;
    }
}

TEST_F(ComponentSplitTest, WarningsOnceAndTheirSelectorsSelectNothing) {
    // Selectors 15 and 16 are both roof edge selectors, so they must share one warning rather than
    // give one each.
    addCase(15, true, 0);
    addCase(16, true, 0);
    addCase(13, true, 0);
    ops::compSplit(context, 3, cases);
    EXPECT_EQ(context.warnings,
              (std::vector<std::wstring>{L"comp(f) does not support roof edge selectors; ignoring selector."}));
    EXPECT_TRUE(seen.empty()); // the closed cube has no border face either
    context.warnings.clear();
    // Kind 6 supports neither group of selectors, so 13 now adds a second message, after the roof
    // edge one.
    ops::compSplit(context, 6, cases);
    EXPECT_EQ(context.warnings,
              (std::vector<std::wstring>{L"comp(h) does not support roof edge selectors; ignoring selector.",
                                         L"comp(h) does not support border and inside selectors; ignoring selector."}));
    context.warnings.clear();
    cases.children.clear();
    addCase(15, true, 0);
    // Kind 1 is edges, where roof edge selectors are legal and give no warning even if nothing
    // matches.
    ops::compSplit(context, 1, cases);
    EXPECT_TRUE(context.warnings.empty());
}

TEST_F(ComponentSplitTest, EmptyGeometryMakesNothingAndNoComponentsLogs) {
    // The case is merged on purpose: with no components at all, not even a merged case runs.
    addCase(12, false, 0);
    gnrtest::ScopedLogRecorder log;
    // A mesh without faces ends the split early, before the snapshot and before the log record
    // that the holeless cube below does produce.
    shape.setGeometry(util::GeometryPtr(new util::Geometry("none", std::make_unique<Mesh>("empty"))));
    ops::compSplit(context, 3, cases);
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(context.snapshots.empty());
    EXPECT_TRUE(log.lines(gnr::LOG_WARNING).empty());
    EXPECT_TRUE(ops::compFloatValues(context, 3, cases).empty());

    // Holes of a holeless cube: no component, the record, and still the snapshot.
    shape.setGeometry(Shape().geometry);
    ops::compSplit(context, 6, cases);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(log.lines(gnr::LOG_WARNING),
              (std::vector<std::wstring>{L"Rule 'Lot()V' : comp split: no components selected."}));
    EXPECT_EQ(context.snapshots.size(), 1u);
    EXPECT_THROW(ops::compSplit(context, 7, cases), std::runtime_error);
    context.rule = "R";
    cases.children.clear();
    // 48 is one past the last known selector, 47. The message carries the rule name set on the
    // context.
    addCase(48, true, 0);
    try {
        ops::compSplit(context, 3, cases);
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Rule 'R' : unknown component selector 48.");
    }
}

// Settled: a merged case that picks nothing still runs, on an empty geometry with the parent's
// scope.
TEST_F(ComponentSplitTest, MergedCaseThatPicksNothingRunsOnAnEmptyGeometry) {
    shape.scopeSize = {2, 3, 4};
    // This case uses up all six faces, so the merged top case after it finds none left; six runs
    // plus one empty run make seven.
    addCase(12, true, 0);
    addCase(5, false, 1);
    ops::compSplit(context, 3, cases);
    ASSERT_EQ(seen.size(), 7u);
    EXPECT_EQ(seen[6].seq, 1);
    EXPECT_EQ(seen[6].faces, 0u);
    EXPECT_EQ(seen[6].size, (Vector3f{2, 3, 4}));
}

TEST_F(ComponentSplitTest, GeneratorAdvancesOncePerShapeMadeAndChildSeedsDiffer) {
    addCase(11, true, 0);
    addCase(5, false, 1);
    const std::uint32_t before = shape.random.state;
    ops::compSplit(context, 3, cases);
    // A second generator started from the saved state replays the expected number of draws, so one
    // draw too many or too few shows up as a different state.
    core::ShapeRandom expected;
    expected.state = before;
    for (int i = 0; i < 4; ++i)
        expected.next(); // four single component shapes; the merged child draws nothing
    EXPECT_EQ(shape.random.state, expected.state);
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_NE(seen[0].seed, seen[1].seed);
    EXPECT_EQ(seen[4].seed, shape.random.seed); // the merged child keeps the parent's seed
}

TEST_F(ComponentSplitTest, StackAndTrackerComeBackAfterAThrowingSequence) {
    context.withTracker();
    core::SRTracker::Node* const node = context.trackerPtr->current;
    // The fixture already holds sequences 0 to 3, so this one gets index 4, which the case below
    // refers to.
    context.opSeqs.push_back([](gnrtest::FakeOperationContext&) -> double { throw std::runtime_error("boom"); });
    addCase(12, true, 4);
    EXPECT_THROW(ops::compSplit(context, 3, cases), std::runtime_error);
    EXPECT_EQ(context.stack.size(), 1u);
    EXPECT_EQ(context.trackerPtr->current, node);
    cases.children.clear();
    addCase(5, false, 0);
    // A second, normal split on the same context shows that it is still usable after the
    // exception.
    ops::compSplit(context, 3, cases);
    EXPECT_EQ(context.trackerPtr->current, node);
}

TEST_F(ComponentSplitTest, ArrayFormsFillPositionsAndEvaluateMergedCasesOnce) {
    addCase(5, true, 0);   // top -> 10
    addCase(11, false, 1); // sides, merged -> 20
    const std::vector<double> values = ops::compFloatValues(context, 3, cases);
    ASSERT_EQ(values.size(), 6u);
    // One evaluation is for the single top face and one for the merged sides, whose result is
    // copied to four positions. The bottom matches no case and keeps the default, which is the one
    // zero, false or empty string counted below.
    EXPECT_EQ(context.evaluatedSequences, 2u);
    EXPECT_EQ(context.childSequences, 0u);
    EXPECT_TRUE(context.snapshots.empty());
    std::size_t tens = 0, twenties = 0, zeros = 0;
    for (double v : values) {
        tens += v == 10.0;
        twenties += v == 20.0;
        zeros += v == 0.0;
    }
    EXPECT_EQ(tens, 1u);
    EXPECT_EQ(twenties, 4u);
    EXPECT_EQ(zeros, 1u);
    const auto bools = ops::compBoolValues(context, 3, cases);
    EXPECT_EQ(std::count(bools.begin(), bools.end(), 1), 5);
    const auto strings = ops::compStrValues(context, 3, cases);
    ASSERT_EQ(strings.size(), 6u);
    EXPECT_EQ(std::count_if(strings.begin(), strings.end(), [](const auto& s) { return s->empty(); }), 1);
}

TEST_F(ComponentSplitTest, ArraySizeLimit) {
    core::SRLEnvironment environment;
    environment.buildKeyTypeMap();
    // The limit is changed on a copy of the defaults, and the context only holds a raw pointer to
    // it, so `settings` has to stay alive during the calls.
    auto settings = std::make_unique<core::SRLSettings>(*environment.createDefaults());
    settings->maxArraySize = 5;
    context.settingsPtr = settings.get();
    addCase(12, true, 0);
    try {
        ops::compFloatValues(context, 3, cases);
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Array size 6 exceeds maximum size 5");
    }
    // The limit is inclusive: six components fit a maximum of 6.
    settings->maxArraySize = 6;
    EXPECT_EQ(ops::compFloatValues(context, 3, cases).size(), 6u);
    // A negative maximum doesn't mean unlimited; it makes the call throw.
    settings->maxArraySize = -1;
    EXPECT_THROW(ops::compBoolValues(context, 3, cases), std::runtime_error);
}

TEST_F(ComponentSplitTest, EdgesAndVerticesOfTheCube) {
    addCase(12, true, 0);
    ops::compSplit(context, 1, cases);
    EXPECT_EQ(seen.size(), 12u);
    seen.clear();
    ops::compSplit(context, 0, cases);
    EXPECT_EQ(seen.size(), 8u);
    seen.clear();
    // Kind 4 works on whole meshes, so the cube's single mesh gives one child that keeps all six
    // faces.
    ops::compSplit(context, 4, cases);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].faces, 6u);
}

} // namespace

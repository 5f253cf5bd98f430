// setbackToArea: the area search on face records (bounds, convergence, maxima) and the operation
// on a fake interpreter, its children measured as exact sets.

#include "operations/setback/SetbackToArea.h"
#include "operations/setback/SetbackFace.h"

#include "SetbackFamilySupport.h"

#include "rulefile/SelectorTable.h"

#include "util/Triangulator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string_view>
#include <vector>

namespace {

using core::ops::SetbackFace;
using core::ops::SetbackParameters;
using namespace familytest;
namespace ops = core::ops;
namespace rules = core::ops::setbackrules;

// Checks the search for the setback distance that leaves a wanted remainder area, first on its own
// and then through the operation. The search tests build one SetbackFace record, let
// solveDistanceForArea change its bands and read back distances and area, so no interpreter is
// involved. The operation tests run setbackToArea on the fake context and compare the regions its
// children received. Expected distances come from solving the area equation by hand, with the
// search's own bracket width as tolerance.
consteval std::int32_t sel(std::string_view name) {
    return srb::sel::value("Setback", name);
}

// One record of a flat face with the given edges in one group, its bands built at extra 0.
struct Record {
    std::unique_ptr<util::Mesh> mesh;
    util::Triangulator triangulator;
    // Declared last so that the records are destroyed before the mesh and the triangulator they
    // were built with.
    std::vector<std::unique_ptr<SetbackFace>> records;

    Record(const setbacktest::Loop& loop, const std::vector<std::uint32_t>& edges, const SetbackParameters& p)
        : mesh(setbacktest::flatFace(loop)) {
        records.push_back(
            std::make_unique<SetbackFace>(*mesh, util::Mesh::HoleMap(mesh->holes), 0, 0, 1, triangulator));
        // The order counts: distances are set for the edges already in the group, and the bands
        // are built from those distances.
        records[0]->selectorEdges(0) = edges;
        records[0]->resetDistances(p, 0.0);
        records[0]->buildBands(false);
    }
    double distance(std::uint32_t e) const { return records[0]->bands().at(e).distance; }
};

// The area is that of the remainder, not of the bands. Base distances and maxima stay empty, so
// edges start at 0 and have no cap.
SetbackParameters target(double area) {
    SetbackParameters p;
    p.targetArea = area;
    p.byArea = true;
    return p;
}

TEST(SetbackToAreaSearchTest, AllEdgesOfTheRectangleConvergeToTheClosedForm) {
    const SetbackParameters p = target(24.0);
    Record r(setbacktest::rectangle(0, 0, 10, 6), {0, 1, 2, 3}, p);
    const std::size_t evaluations = p.solveDistanceForArea(r.records);
    // (10 - 2x)(6 - 2x) = 24.
    const double x = 4.0 - std::sqrt(7.0);
    for (std::uint32_t e = 0; e < 4; ++e)
        EXPECT_NEAR(r.distance(e), x, rules::AREA_SEARCH_WIDTH) << e;
    EXPECT_NEAR(r.records[0]->remainderArea(), 24.0, 0.01);
    // The upper bound is evaluated first and at least one narrowing step follows, since this
    // target can be reached.
    EXPECT_GE(evaluations, 2u);
    EXPECT_LE(evaluations, static_cast<std::size_t>(rules::AREA_SEARCH_STEPS) + 2);
}

TEST(SetbackToAreaSearchTest, ATargetAboveTheBaseAreaChangesNothing) {
    SetbackParameters p = target(80.0);
    p.distances = {1.0, 0.0, 0.0, 0.0};
    Record r(setbacktest::rectangle(0, 0, 10, 6), {0, 1, 2, 3}, p);
    // Zero evaluations: the base already leaves 60 - 10 = 50, less than the 80 asked for, and more
    // setback could only shrink it. The bands built by Record stay as they were, one for the
    // single edge with a distance.
    EXPECT_EQ(p.solveDistanceForArea(r.records), 0u);
    EXPECT_EQ(r.records[0]->bands().size(), 1u);
    EXPECT_EQ(r.distance(0), 1.0);
    EXPECT_NEAR(r.records[0]->remainderArea(), 50.0, 1e-6);
}

// The stem's bottom edge of a T: its band never reaches the bar's wings, so no distance gets the
// remainder down to 0.01 and the search stays at the upper bound, the face's diagonal.
TEST(SetbackToAreaSearchTest, AnUnreachableTargetStaysAtTheUpperBound) {
    const setbacktest::Loop t{{4, 0}, {6, 0}, {6, 6}, {10, 6}, {10, 8}, {0, 8}, {0, 6}, {4, 6}};
    const SetbackParameters p = target(0.01);
    Record r(t, {0}, p);
    // One look at the upper bound settles it. The band is at most 2 wide and 8 high, so 16 of the
    // T's 32 remain however far it goes.
    EXPECT_EQ(p.solveDistanceForArea(r.records), 1u);
    EXPECT_NEAR(r.distance(0), std::hypot(10.0, 8.0), 1e-9);
    EXPECT_GT(r.records[0]->remainderArea(), 0.01);
}

// Edge 0 has a maximum below its base (it keeps the base 1), edge 1 a maximum of 0.2, edges 2 and
// 3 none: (10 - 0.2 - x)(6 - 1 - x) = 24.
TEST(SetbackToAreaSearchTest, MaximaCapTheirEdgesAndTheOthersCarryTheRest) {
    SetbackParameters p = target(24.0);
    // Shorter than the edge list: edges 1 to 3 have base 0, and edges 2 and 3 have no maximum.
    p.distances = {1.0};
    p.maximumDistances = {0.5, 0.2};
    Record r(setbacktest::rectangle(0, 0, 10, 6), {0, 1, 2, 3}, p);
    p.solveDistanceForArea(r.records);
    // Multiplied out, x * x - 14.8x + 25 = 0, whose smaller root is about 1.945.
    const double x = (14.8 - std::sqrt(14.8 * 14.8 - 100.0)) / 2.0;
    // Compared exactly, because a maximum of 0.5 neither lowers the base of 1 nor lets the search
    // raise it.
    EXPECT_EQ(r.distance(0), 1.0);
    EXPECT_NEAR(r.distance(1), 0.2, 1e-12);
    EXPECT_NEAR(r.distance(2), x, rules::AREA_SEARCH_WIDTH);
    EXPECT_NEAR(r.distance(3), x, rules::AREA_SEARCH_WIDTH);
    EXPECT_NEAR(r.records[0]->remainderArea(), 24.0, 0.01);
}

struct SetbackToAreaTest : FamilyFixture {};

TEST_F(SetbackToAreaTest, ChildrenOfTheSearchedDistanceTileTheLot) {
    setGeometry(setbacktest::lotMesh({{0, 0, 10, 6}}));
    addChild(sel("all"), 0);
    addChild(sel("remainder"), 1);
    ops::setbackToArea(context, 24.0, node);
    ASSERT_EQ(seen.size(), 2u);
    const Child& bands = seen[0];
    const Child& rest = seen[1];
    EXPECT_EQ(bands.name, "from Setback");
    EXPECT_NEAR(rest.area(), 24.0, 0.01);
    const double x = 4.0 - std::sqrt(7.0);
    // Within the final bracket along the whole boundary, and float rounding.
    EXPECT_LT(setbacktest::differenceArea(rest.region, rect(x, x, 10 - x, 6 - x)),
              32 * rules::AREA_SEARCH_WIDTH + 1e-3);
    EXPECT_LT(setbacktest::overlapArea(bands.region, rest.region), 1e-6);
    // A copy, because join changes the set it is called on. No overlap and a union equal to the
    // lot together show that the children tile it.
    cgaltest::ExactPolygonSet both(bands.region);
    both.join(rest.region);
    EXPECT_LT(setbacktest::differenceArea(both, rect(0, 0, 10, 6)), 1e-3);
    EXPECT_TRUE(context.errors.empty());
    EXPECT_TRUE(context.warnings.empty());
}

TEST_F(SetbackToAreaTest, ATargetAboveTheLotGivesTheBaseChildren) {
    setGeometry(setbacktest::lotMesh({{0, 0, 10, 6}}));
    addChild(sel("all"), 0);
    addChild(sel("remainder"), 1);
    // The base alone decides here: 100 exceeds the lot's 60, so the front band stays 2 deep and
    // gives 20 and 40.
    const auto distances = GC::makeArray<double>(std::vector<double>{2, 0, 0, 0}, 1);
    ops::setbackToArea(context, 100.0, *distances, node);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_NEAR(seen[0].area(), 20.0, 1e-3);
    EXPECT_NEAR(seen[1].area(), 40.0, 1e-3);
}

TEST_F(SetbackToAreaTest, AreasBelowTheMinimumAreRefused) {
    setGeometry(setbacktest::lotMesh({{0, 0, 10, 6}}));
    addChild(sel("all"), 0);
    addChild(sel("remainder"), 1);
    // Too short for the lot's four edges on purpose: if the array were looked at before the area
    // is refused, it would leave a warning.
    const auto array = GC::makeArray<double>(std::vector<double>{1}, 1);
    struct Case {
        double area;
        const wchar_t* error;
    };
    for (const Case& c : {Case{0.005, L"Provided area 0.005 too small (<0.008). Keeping original geometry."},
                          Case{0.001, L"Provided area 0.001 too small (<0.008). Keeping original geometry."},
                          Case{-3.0, L"Provided area -3 too small (<0.008). Keeping original geometry."},
                          Case{std::numeric_limits<double>::quiet_NaN(),
                               L"Provided area nan too small (<0.008). Keeping original geometry."}}) {
        SCOPED_TRACE(c.area);
        context.errors.clear();
        // Both entries must refuse the area in the same way, hence the same message twice. NaN is
        // refused too, which a plain less-than test would let through.
        ops::setbackToArea(context, c.area, node);
        ops::setbackToArea(context, c.area, *array, *array, 2.0, node);
        EXPECT_EQ(context.errors, (std::vector<std::wstring>{c.error, c.error}));
        // No array warnings either: the entry does nothing else.
        EXPECT_TRUE(context.warnings.empty());
    }
    EXPECT_TRUE(seen.empty());
    // The limit itself is accepted; only areas below it are refused.
    EXPECT_TRUE(ops::checkSetbackArea(context, 0.008));
}

} // namespace

// shapeL, shapeU and shapeO on a fake interpreter: the union of the sides' bands and the
// remainder as exact sets, the child slots, small distances and exceptions.

#include "operations/setback/ShapeLUO.h"

#include "SetbackFamilySupport.h"

#include "rulefile/SelectorTable.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

thread_local bool failLUOFaces = false;

} // namespace

bool testseams::shapeLUOFaceFails() {
    return failLUOFaces;
}

namespace {

using namespace familytest;
namespace ops = core::ops;

consteval std::int32_t luo(std::string_view name) {
    return srb::sel::value("ShapeLUO", name);
}

struct ShapeLUOTest : FamilyFixture {
    // The shape and remainder children must tile the lot without overlap.
    void expectTiling(const Child& a, const Child& b, const cgaltest::ExactPolygonSet& lot) {
        EXPECT_LT(setbacktest::overlapArea(a.region, b.region), 1e-4);
        cgaltest::ExactPolygonSet both(a.region);
        both.join(b.region);
        EXPECT_LT(setbacktest::differenceArea(both, lot), 1e-4);
    }
};

// The x-z square (edge 0 the front at z = 10, edge 3 the left side at x = 0).
TEST_F(ShapeLUOTest, ShapeLIsTheFrontAndLeftStrips) {
    setGeometry(setbacktest::lotMesh({{0, 0, 10, 10}}));
    addChild(luo("shape"), 0);
    addChild(luo("remainder"), 1);
    ops::shapeL(context, 2.0, 3.0, node);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].name, "from Setback");
    EXPECT_NEAR(seen[0].area(), 44.0, 1e-4);
    EXPECT_LT(setbacktest::differenceArea(seen[1].region, rect(3, 0, 10, 8)), 1e-4);
    expectTiling(seen[0], seen[1], rect(0, 0, 10, 10));
    EXPECT_TRUE(context.errors.empty());
}

TEST_F(ShapeLUOTest, ShapeOIsAFrameAndLosesTheRemainderPastHalfTheWidth) {
    const double a = 10, b = 6;
    setGeometry(setbacktest::lotMesh({{0, 0, 10, 6}}));
    addChild(luo("shape"), 0);
    addChild(luo("remainder"), 1);
    for (const double d : {0.5, 1.0, 2.5}) {
        SCOPED_TRACE(d);
        seen.clear();
        ops::shapeO(context, d, d, d, d, node);
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_NEAR(seen[0].area(), a * b - (a - 2 * d) * (b - 2 * d), 1e-3);
        EXPECT_LT(setbacktest::differenceArea(seen[1].region, rect(d, d, a - d, b - d)), 1e-3);
        expectTiling(seen[0], seen[1], rect(0, 0, a, b));
    }
    seen.clear();
    ops::shapeO(context, 3.5, 3.5, 3.5, 3.5, node);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].seq, 0);
    EXPECT_NEAR(seen[0].area(), a * b, 1e-3);
}

// A face in the x-y plane: its edges face along x and y, never along the scope's z, so the front
// selector picks nothing and only the right (+x) and left (-x) edges get bands.
TEST_F(ShapeLUOTest, ShapeUOnAnXYFaceSetsBackOnlyTheSideEdges) {
    plane = Plane::XY;
    setGeometry(setbacktest::flatFace(setbacktest::rectangle(0, 0, 10, 6)));
    addChild(luo("shape"), 0);
    addChild(luo("remainder"), 1);
    ops::shapeU(context, 1.0, 2.0, 3.0, node);
    ASSERT_EQ(seen.size(), 2u);
    // Left (3) along x = 0, right (2) along x = 10; nothing along y = 0 or y = 6.
    cgaltest::ExactPolygonSet sides = rect(0, 0, 3, 6);
    sides.join(rect(8, 0, 10, 6));
    EXPECT_LT(setbacktest::differenceArea(seen[0].region, sides), 1e-3);
    EXPECT_LT(setbacktest::differenceArea(seen[1].region, rect(3, 0, 8, 6)), 1e-3);
    expectTiling(seen[0], seen[1], rect(0, 0, 10, 6));
}

TEST_F(ShapeLUOTest, OnlyTheFirstShapeAndRemainderChildrenAreServed) {
    setGeometry(setbacktest::lotMesh({{0, 0, 10, 10}}));
    addChild(luo("remainder"), 1);
    ops::shapeL(context, 2.0, 3.0, node);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].seq, 1);
    EXPECT_NEAR(seen[0].area(), 56.0, 1e-4);

    seen.clear();
    node.children.clear();
    addChild(luo("remainder"), 1);
    addChild(luo("shape"), 0);
    addChild(luo("shape"), 2);
    addChild(luo("remainder"), 3);
    ops::shapeL(context, 2.0, 3.0, node);
    ASSERT_EQ(seen.size(), 2u);
    // The shape slot is served first, whatever the children's order.
    EXPECT_EQ(seen[0].seq, 0);
    EXPECT_EQ(seen[1].seq, 1);

    seen.clear();
    node.children.clear();
    ops::shapeL(context, 2.0, 3.0, node);
    EXPECT_TRUE(seen.empty());
}

TEST_F(ShapeLUOTest, DistancesBelowTheToleranceLeaveTheFaceToTheRemainder) {
    setGeometry(setbacktest::lotMesh({{0, 0, 10, 10}}));
    addChild(luo("shape"), 0);
    addChild(luo("remainder"), 1);
    ops::shapeO(context, 0.0007, -1.0, 0.0, 0.0005, node);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].seq, 1);
    EXPECT_LT(setbacktest::differenceArea(seen[0].region, rect(0, 0, 10, 10)), 1e-6);
}

TEST_F(ShapeLUOTest, ChildrenRunInTheirOwnTrackerNodes) {
    core::SRTracker& tracker = context.withTracker();
    core::SRTracker::Node* start = tracker.current;
    setGeometry(setbacktest::lotMesh({{0, 0, 10, 10}}));
    addChild(luo("shape"), 0);
    addChild(luo("remainder"), 1);
    ops::shapeL(context, 2.0, 3.0, node);
    ASSERT_EQ(seen.size(), 2u);
    ASSERT_NE(seen[0].node, nullptr);
    // sequence node < child node < operation node < start
    EXPECT_EQ(seen[0].node->parent->parent, seen[1].node->parent->parent);
    EXPECT_NE(seen[0].node->parent, seen[1].node->parent);
    EXPECT_EQ(seen[0].node->parent->parent->parent, start);
    EXPECT_EQ(tracker.current, start);
}

// Unlike setback, the failure is not reported as "Setback failed.": the exception alone ends the
// run.
TEST_F(ShapeLUOTest, AParallelLinesFailurePassesWithoutARuleError) {
    setGeometry(setbacktest::lotMesh({{0, 0, 10, 10}}));
    addChild(luo("shape"), 0);
    addChild(luo("remainder"), 1);
    failLUOFaces = true;
    try {
        ops::shapeU(context, 1.0, 1.0, 1.0, node);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Setback failed, parallel lines!");
    }
    failLUOFaces = false;
    EXPECT_TRUE(context.errors.empty());
    EXPECT_TRUE(seen.empty());
}

} // namespace

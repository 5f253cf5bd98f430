// Which edges the setback selectors pick: scope, object, world and street frames, edge indices,
// texture space, exclusive selection and the filling of short gaps.

#include "operations/setback/SetbackSelectors.h"
#include "operations/component/StreetSelectors.h"

#include "gnrtest/FakeOperationContext.h"

#include "rulefile/SelectorTable.h"

#include "util/Geometry.h"
#include "util/mesh/FaceNormals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string_view>
#include <vector>

namespace {

using core::Shape;
using util::Mesh;
using util::Vector3f;
namespace ops = core::ops;
using Edges = std::vector<std::uint32_t>;

// Runs selectSetbackEdges on small single-face meshes and compares the edge numbers it picks, in
// order, with lists worked out by hand. The fixture's shape supplies the scope and pivot frames,
// while the fake context supplies the world rotation, the optional street classification and the
// list of warnings. A test first sets up those frames, then asks for one selector at a time
// through pick. The last test calls fillSelectionGaps directly, with groups chosen by hand.
consteval std::int32_t sel(std::string_view name) {
    return srb::sel::value("Setback", name);
}

// The ring takes the points in the order given, so edge i runs from point i to the next one and
// the last edge closes the loop. The expected edge numbers rest on this. The winding also decides
// the normal: listing the points backwards would flip the face and renumber its edges.
std::unique_ptr<Mesh> faceOf(const std::vector<Vector3f>& points) {
    std::vector<std::uint32_t> ring;
    for (std::uint32_t i = 0; i < points.size(); ++i)
        ring.push_back(i);
    auto m = std::make_unique<Mesh>("face", points, std::vector<Mesh::Polygon>{Mesh::Polygon(ring)});
    util::mesh::updateFaceNormals(*m);
    return m;
}

// The square in the scope's x-z plane, normal +y: edges face +z, +x, -z, -x.
std::unique_ptr<Mesh> xzSquare() {
    return faceOf({{0, 0, 0}, {10, 0, 0}, {10, 0, -10}, {0, 0, -10}});
}
// The face in the x-y plane, normal +z: edges face -y, +x, +y, -x.
std::unique_ptr<Mesh> xyFace() {
    return faceOf({{0, 0, 0}, {10, 0, 0}, {10, 5, 0}, {0, 5, 0}});
}

struct SetbackSelectorsTest : ::testing::Test {
    Shape shape;
    gnrtest::FakeOperationContext context{shape};

    // Starts with an empty taken set on each call, so one pick can't hide edges from the next.
    // Tests of exclusive selection have to call selectSetbackEdges themselves with a shared set.
    Edges pick(const Mesh& mesh, std::int32_t selector, double index = 0.0, std::size_t uvSet = 0) {
        std::set<std::uint32_t> taken;
        Edges out;
        ops::selectSetbackEdges(context, mesh, 0, uvSet, selector, index, taken, out);
        return out;
    }
};

TEST_F(SetbackSelectorsTest, ScopeFrameSelectors) {
    struct Row {
        bool xz;
        // Only the sign matters here: a scope of negative depth swaps front and back, so front
        // moves from edge 0 to edge 2.
        float sizeZ;
        std::int32_t selector;
        Edges expected;
    };
    // The flat square has no edge facing up or down, so top, bottom and world$up pick nothing. The
    // remainder is not an edge selector, and the unknown number 99 also yields an empty list
    // rather than a failure. On the upright face side means only the edges facing +x and -x, and
    // no edge faces along z for front or back.
    const Row rows[] = {
        {true, 1, sel("front"), {0}},
        {true, 1, sel("right"), {1}},
        {true, 1, sel("back"), {2}},
        {true, 1, sel("left"), {3}},
        {true, 1, sel("side"), {0, 1, 2, 3}},
        {true, 1, sel("all"), {0, 1, 2, 3}},
        {true, 1, sel("top"), {}},
        {true, 1, sel("bottom"), {}},
        {true, 1, sel("remainder"), {}},
        {true, 1, sel("world$up"), {}},
        {true, 1, 99, {}},
        {true, -1, sel("front"), {2}},
        {true, -1, sel("back"), {0}},
        {false, 1, sel("side"), {1, 3}},
        {false, 1, sel("front"), {}},
        {false, 1, sel("back"), {}},
    };
    for (const Row& r : rows) {
        shape.scopeSize = {1, 1, r.sizeZ};
        const auto mesh = r.xz ? xzSquare() : xyFace();
        EXPECT_EQ(pick(*mesh, r.selector), r.expected) << "selector " << r.selector << " xz " << r.xz;
    }
}

TEST_F(SetbackSelectorsTest, EdgeIndices) {
    const auto mesh = xzSquare();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Halves round to the even neighbour: 2.5 becomes 2, but 3.5 becomes 4, which wraps to edge 0
    // of the four. Indices past the end wrap (5 gives 1), whereas negative ones count back from
    // the end once only: -4 is still edge 0 and -5 is nothing. NaN and values far outside the
    // integer range pick nothing.
    const std::pair<double, Edges> rows[] = {{2.5, {2}}, {3.5, {0}}, {-1, {3}},   {5, {1}},    {-4, {0}},
                                             {-5, {}},   {nan, {}},  {1e300, {}}, {-1e300, {}}};
    for (const auto& [index, expected] : rows)
        EXPECT_EQ(pick(*mesh, sel("idx"), index), expected) << index;
}

TEST_F(SetbackSelectorsTest, FirstSelectorKeepsASharedEdge) {
    const auto mesh = xzSquare();
    // Shared by both calls on purpose: front enters edge 0 here, so side, which alone would return
    // all four edges, is left with 1, 2 and 3.
    std::set<std::uint32_t> taken;
    Edges front, side;
    ops::selectSetbackEdges(context, *mesh, 0, 0, sel("front"), 0, taken, front);
    ops::selectSetbackEdges(context, *mesh, 0, 0, sel("side"), 0, taken, side);
    EXPECT_EQ(front, Edges{0});
    EXPECT_EQ(side, (Edges{1, 2, 3}));
}

// Pivot and scope each turned 90 degrees about y: the object frame is turned 180 degrees; a
// mirroring world matrix turns the world normals round once more.
TEST_F(SetbackSelectorsTest, ObjectAndWorldFrames) {
    const auto mesh = xzSquare();
    shape.pivotRotation = {0, 90, 0};
    shape.scopeRotation = {0, 90, 0};
    // Offsets must not matter, since the selectors compare directions only. Edge 0 faces +z in the
    // scope and -z after the half turn, hence object$back; edge 3 goes from -x to +x, hence
    // world$east.
    shape.pivotPosition = {5, 1, 2};
    shape.scopeTranslation = {1, 0, 3};
    EXPECT_EQ(pick(*mesh, sel("object$back")), Edges{0});
    EXPECT_EQ(pick(*mesh, sel("object$front")), Edges{2});
    EXPECT_EQ(pick(*mesh, sel("object$left")), Edges{1});
    EXPECT_EQ(pick(*mesh, sel("object$right")), Edges{3});
    EXPECT_EQ(pick(*mesh, sel("object$side")), (Edges{0, 1, 2, 3}));
    EXPECT_EQ(pick(*mesh, sel("world$north")), Edges{0});
    EXPECT_EQ(pick(*mesh, sel("world$east")), Edges{3});
    context.rotation = util::Matrixf::identity();
    // Negating the x axis makes the matrix a mirror. Edge 3 faces +x in the object, is mirrored to
    // -x and then turned round to +x, so it stays east. Edge 0 faces -z, which the mirror leaves
    // alone, and the extra turn makes it south. North and south therefore swap while east and west
    // hold.
    context.rotation.m[0] = -1.0f;
    EXPECT_EQ(pick(*mesh, sel("world$south")), Edges{0});
    EXPECT_EQ(pick(*mesh, sel("world$north")), Edges{2});
    EXPECT_EQ(pick(*mesh, sel("world$east")), Edges{3});
    EXPECT_EQ(pick(*mesh, sel("world$west")), Edges{1});
}

TEST_F(SetbackSelectorsTest, StreetSelectorsWithAndWithoutStreets) {
    const auto mesh = xzSquare();
    // Without a classification the object rules apply and streetSide picks nothing.
    EXPECT_EQ(pick(*mesh, sel("street$front")), Edges{0});
    EXPECT_EQ(pick(*mesh, sel("street$back")), Edges{2});
    EXPECT_EQ(pick(*mesh, sel("street$left")), Edges{3});
    EXPECT_EQ(pick(*mesh, sel("street$right")), Edges{1});
    EXPECT_EQ(pick(*mesh, sel("street$side")), (Edges{0, 1, 2, 3}));
    EXPECT_EQ(pick(*mesh, sel("streetSide")), Edges{});
    EXPECT_EQ(pick(*mesh, sel("noStreetSide")), Edges{});

    // The initial lot: the same square, its +z edge on the street.
    Shape lot;
    lot.setGeometry(util::GeometryPtr(new util::Geometry("lot", xzSquare())));
    lot.fitScopeToGeometry();
    // The callback gives a value per edge of the lot; only edge 0 has a positive one and so counts
    // as lying on a street.
    const ops::InitialShapeSelectors streets(lot, [](std::uint32_t k) { return k == 0 ? 5.0 : 0.0; });
    context.streetSelectors = &streets;
    EXPECT_EQ(pick(*mesh, sel("streetSide")), Edges{0});
    EXPECT_EQ(pick(*mesh, sel("noStreetSide")), (Edges{1, 2, 3}));
    EXPECT_EQ(pick(*mesh, sel("street$front")), Edges{0});
    EXPECT_EQ(pick(*mesh, sel("street$back")), Edges{2});
    // The context is a fixture member and outlives the local classification, so the pointer must
    // not stay behind.
    context.streetSelectors = nullptr;
}

TEST_F(SetbackSelectorsTest, TextureSpaceSelectors) {
    auto mesh = xzSquare();
    // Without coordinates in the set: one warning per edge examined, nothing picked.
    EXPECT_EQ(pick(*mesh, sel("uv$left")), Edges{});
    EXPECT_EQ(context.warnings.size(), 4u);
    for (const auto& w : context.warnings)
        EXPECT_EQ(w, L"UV selector used but no uvs available. Ignoring selector.");
    // Emptied so that the later check for no warnings speaks only of the picks from set 1.
    context.warnings.clear();

    // Set 1 maps the square onto [0, 2] x [0, 1], counter-clockwise.
    mesh->uvSets[1] = {{0, 0}, {2, 0}, {2, 1}, {0, 1}};
    // Corner i of the face uses coordinate i, so edge 0 lies on v = 0 (bottom, vMin) and edge 1 on
    // u = 2 (right, uMax).
    mesh->faces[0].uvIndices[1] = {0, 1, 2, 3};
    EXPECT_EQ(pick(*mesh, sel("uv$bottom"), 0, 1), Edges{0});
    EXPECT_EQ(pick(*mesh, sel("uv$right"), 0, 1), Edges{1});
    EXPECT_EQ(pick(*mesh, sel("uv$top"), 0, 1), Edges{2});
    EXPECT_EQ(pick(*mesh, sel("uv$left"), 0, 1), Edges{3});
    EXPECT_EQ(pick(*mesh, sel("uv$uMin"), 0, 1), Edges{3});
    EXPECT_EQ(pick(*mesh, sel("uv$uMax"), 0, 1), Edges{1});
    EXPECT_EQ(pick(*mesh, sel("uv$vMin"), 0, 1), Edges{0});
    EXPECT_EQ(pick(*mesh, sel("uv$vMax"), 0, 1), Edges{2});
    EXPECT_TRUE(context.warnings.empty());
    // Set 0 is still missing, and the coordinates in set 1 are not used in its place.
    EXPECT_EQ(pick(*mesh, sel("uv$vMax"), 0, 0), Edges{});
    EXPECT_EQ(context.warnings.size(), 4u);
}

TEST(SetbackGapFillingTest, ShortGapsJoinTheGroup) {
    // Edges 0 and 2 selected; edge 1 between them 0.01 long (joins), or edges 1 and 2 each 0.015
    // between 0 and 3 (do not).
    const auto one = faceOf({{0, 0, 0}, {10, 0, 0}, {10.01f, 0, 0}, {10.01f, 5, 0}, {0, 5, 0}});
    std::set<std::uint32_t> taken{0, 2};
    // Group and taken set must agree, as they would after a selection.
    Edges group{0, 2};
    ops::fillSelectionGaps(*one, 0, taken, group, 0.02f);
    // The filled edge is appended, not sorted in. The other way round, from edge 2 back to edge 0,
    // the gap is about 15 long and stays open.
    EXPECT_EQ(group, (Edges{0, 2, 1}));

    const auto two = faceOf({{0, 0, 0}, {10, 0, 0}, {10.015f, 0, 0}, {10.03f, 0, 0}, {10.03f, 5, 0}, {0, 5, 0}});
    std::set<std::uint32_t> taken2{0, 3};
    Edges group2{0, 3};
    // Each of the two edges is shorter than 0.02 but together they measure 0.03, so testing them
    // one by one would wrongly fill the gap.
    ops::fillSelectionGaps(*two, 0, taken2, group2, 0.02f);
    EXPECT_EQ(group2, (Edges{0, 3}));
    // A negative tolerance disables the filling.
    std::set<std::uint32_t> taken3{0, 2};
    Edges group3{0, 2};
    ops::fillSelectionGaps(*one, 0, taken3, group3, -1.0f);
    EXPECT_EQ(group3, (Edges{0, 2}));
}

} // namespace

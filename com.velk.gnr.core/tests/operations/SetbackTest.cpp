// The setback operation and its entries on a fake interpreter: children per split-node child,
// merged or repeated, the remainder served once, edge indices, holes, global edge numbering,
// tracker nodes, failures, array checks and UV sets.

#include "operations/setback/Setback.h"
#include "operations/setback/SetbackSelectors.h"

#include "PolygonBooleanSeam.h"
#include "SetbackTestSupport.h"

#include "gnrtest/FakeOperationContext.h"

#include "localedits/SRTracker.h"
#include "rulefile/SelectorTable.h"

#include "util/Geometry.h"
#include "util/mesh/FaceNormals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Drives the setback operation from a lot mesh and a split node to the sequences run for its
// children. The fixture registers four sequences that measure the shape on top of the fake context
// and append a record to seen, so the order of records is the order in which the children ran.
// Each test sets the geometry, adds children, calls setback and compares areas with sums worked
// out on paper. Tests that run the operation more than once must clear the records, and the node's
// children if these change. The flag below makes the face step fail on demand; being thread-local,
// it acts only on code running in the test's own thread.
thread_local bool failFaces = false;

} // namespace

// Needs external linkage so that the operation's code can call it, which is why the unnamed
// namespace is closed around it while the flag itself stays private.
bool testseams::setbackFaceFails() {
    return failFaces;
}

namespace {

using core::Shape;
using util::Mesh;
using util::Vector3f;
namespace ops = core::ops;

// Selector numbers are looked up in the rule table at compile time, so the tests name selectors
// instead of repeating their numbers.
consteval std::int32_t sel(std::string_view name) {
    return srb::sel::value("Setback", name);
}

using setbacktest::appendLot;
using setbacktest::lotMesh;

// What a child's sequence saw.
struct Seen {
    // Index of the sequence that ran, equal to the opSeq given to addChild. It tells which child a
    // record belongs to.
    std::int32_t seq;
    std::size_t meshes;
    // Outer faces only; holes are not counted.
    std::size_t faces;
    double area;
    std::string name;
    // The tracker's current node while the sequence ran, or null when the context has no tracker.
    // Not owned.
    core::SRTracker::Node* node;
};

struct SetbackTest : ::testing::Test {
    Shape shape;
    // Built from the shape, so it must be declared after it.
    gnrtest::FakeOperationContext context{shape};
    GC::SplitNodeParent node;
    std::vector<Seen> seen;

    SetbackTest() {
        for (std::int32_t i = 0; i < 4; ++i) {
            // The index is captured by value because each sequence has to keep its own number
            // after the loop has moved on.
            context.opSeqs.push_back([this, i](gnrtest::FakeOperationContext& c) {
                const Shape& s = *c.topShape();
                // A shape without geometry is recorded with zero counts and an empty name instead
                // of being dereferenced.
                Seen r{i, 0, 0, 0.0, s.geometry ? s.geometry->getName() : "", nullptr};
                for (std::size_t m = 0; s.geometry && m < s.geometry->getMeshCount(); ++m) {
                    ++r.meshes;
                    const Mesh& mesh = s.geometry->getMesh(m);
                    r.area += mesh.getArea();
                    // The map has one entry per hole face, so the difference is the number of
                    // outer faces.
                    r.faces += mesh.faces.size() - util::Mesh::HoleMap(mesh.holes).outerByHole.size();
                }
                r.node = c.tracker() != nullptr ? c.tracker()->current : nullptr;
                seen.push_back(r);
                return 0.0;
            });
        }
    }
    void setGeometry(std::vector<std::unique_ptr<Mesh>> meshes) {
        shape.setGeometry(util::GeometryPtr(new util::Geometry("lot", std::move(meshes))));
        // Must follow the new geometry: the scope selectors work in the scope's frame, which would
        // otherwise still belong to the previous lot.
        shape.fitScopeToGeometry();
    }
    void setGeometry(std::unique_ptr<Mesh> mesh) {
        std::vector<std::unique_ptr<Mesh>> list;
        list.push_back(std::move(mesh));
        setGeometry(std::move(list));
    }
    // The value is the edge index and matters only for the idx selector. The child is returned so
    // that a test can read its tracker node after the run; the node shares ownership of it.
    std::shared_ptr<GC::SplitNode> addChild(std::int32_t selector, std::int32_t seq, bool repeat = false,
                                            double value = 0.0) {
        auto child = std::make_shared<GC::SplitNode>();
        child->constraint = selector;
        child->opSeq = seq;
        child->repeat = repeat;
        child->value = value;
        node.addChild(child);
        return child;
    }
};

TEST_F(SetbackTest, TwoMeshesMergeIntoOneChildOrRepeatPerBandFace) {
    std::vector<std::unique_ptr<Mesh>> meshes;
    meshes.push_back(lotMesh({{0, 0, 10, 6}}));
    meshes.push_back(lotMesh({{20, 0, 30, 6}}));
    setGeometry(std::move(meshes));
    addChild(sel("front"), 0);
    ops::setback(context, 2.0, node);
    ASSERT_EQ(seen.size(), 1u);
    // Merging joins the bands into one shape but keeps a mesh per source mesh: two bands of 10 by
    // 2 give 40.
    EXPECT_EQ(seen[0].meshes, 2u);
    EXPECT_EQ(seen[0].name, "from Setback");
    EXPECT_NEAR(seen[0].area, 40.0, 1e-2);

    seen.clear();
    // The split node persists between the runs, so the earlier merged child would be served again.
    node.children.clear();
    addChild(sel("front"), 1, true);
    ops::setback(context, 2.0, node);
    ASSERT_EQ(seen.size(), 2u);
    for (const Seen& s : seen) {
        EXPECT_EQ(s.seq, 1);
        EXPECT_EQ(s.meshes, 1u);
        EXPECT_NEAR(s.area, 20.0, 1e-2);
    }
    EXPECT_TRUE(context.errors.empty());
}

TEST_F(SetbackTest, OnlyTheFirstRemainderChildIsServed) {
    setGeometry(lotMesh({{0, 0, 10, 6}}));
    addChild(sel("remainder"), 0);
    addChild(sel("front"), 1);
    addChild(sel("remainder"), 2);
    ops::setback(context, 2.0, node);
    ASSERT_EQ(seen.size(), 2u);
    // Children run in the node's order, yet the remainder served first already lacks the front
    // band that is listed after it: 60 - 20 = 40. All bands are thus known before any child runs.
    EXPECT_EQ(seen[0].seq, 0);
    EXPECT_NEAR(seen[0].area, 40.0, 1e-2);
    EXPECT_EQ(seen[1].seq, 1);
    EXPECT_NEAR(seen[1].area, 20.0, 1e-2);
}

TEST_F(SetbackTest, LastEdgeByIndexThenAllTheOthers) {
    setGeometry(lotMesh({{0, 0, 10, 6}}));
    addChild(sel("idx"), 0, false, -1.0);
    addChild(sel("all"), 1);
    addChild(sel("remainder"), 2);
    ops::setback(context, 1.0, node);
    ASSERT_EQ(seen.size(), 3u);
    // Edge 3 (the left side, 6 long) is served first and keeps both corners.
    EXPECT_NEAR(seen[0].area, 6.0, 1e-2);
    // The other three bands: front and back are 9 long once the left band has its corners, and the
    // right one has 4 left between them, so 18 + 4 = 22.
    EXPECT_NEAR(seen[1].area, 60.0 - 6.0 - 8.0 * 4.0, 1e-2);
    EXPECT_NEAR(seen[2].area, 8.0 * 4.0, 1e-2);
}

TEST_F(SetbackTest, HolesAreCutOutOfBandsAndRemainder) {
    setGeometry(lotMesh({{0, 0, 10, 6}}, {{4, 2, 6, 4}}));
    addChild(sel("front"), 0);
    addChild(sel("remainder"), 1);
    ops::setback(context, 3.0, node);
    ASSERT_EQ(seen.size(), 2u);
    // The band covers z from 3 to 6 and the hole z from 2 to 4, so the cut at z = 3 halves the
    // hole: each side loses 2 by 1 from its 30.
    EXPECT_NEAR(seen[0].area, 30.0 - 2.0, 1e-2);
    EXPECT_NEAR(seen[1].area, 30.0 - 2.0, 1e-2);
}

// A per-edge array indexes the edges of all faces, holes included: the second face's edge 0 is
// number 8 behind the first face and its hole.
TEST_F(SetbackTest, EdgeNumbersRunOverFacesAndHoles) {
    std::vector<Vector3f> v;
    std::vector<Mesh::Polygon> faces;
    appendLot(v, faces, 0, 0, 10, 6);
    appendLot(v, faces, 4, 2, 6, 4, true);
    appendLot(v, faces, 20, 0, 30, 6);
    // A hole group lists the outer face, then its holes, then the end mark. Face 2 is in no group
    // and so is a plain outer face.
    auto mesh = std::make_unique<Mesh>("lot", v, faces, std::vector<std::uint32_t>{0, 1, util::HOLE_GROUP_END});
    util::mesh::updateFaceNormals(*mesh);
    setGeometry(std::move(mesh));
    // One value for each of the 4 + 4 + 4 edges, so the length check stays silent.
    std::vector<double> distances(12, 0.0);
    distances[8] = 2.0;
    const auto array = GC::makeArray<double>(distances, 1);
    addChild(sel("all"), 0, true);
    ops::setback(context, *array, node);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NEAR(seen[0].area, 20.0, 1e-2);
    EXPECT_TRUE(context.warnings.empty());
}

// A face of two corners gets nothing but its edges are numbered.
TEST_F(SetbackTest, DegenerateFacesAreSkippedButNumbered) {
    std::vector<Vector3f> v{{0, 0, 0}, {1, 0, 0}};
    std::vector<Mesh::Polygon> faces{Mesh::Polygon(std::vector<std::uint32_t>{0, 1})};
    appendLot(v, faces, 0, 0, 10, 6);
    auto mesh = std::make_unique<Mesh>("lot", v, faces);
    util::mesh::updateFaceNormals(*mesh);
    setGeometry(std::move(mesh));
    addChild(sel("all"), 0);
    // The two-corner face uses up numbers 0 and 1, so the value 2 at index 2 belongs to the lot's
    // front edge: 10 by 2 gives 20.
    const auto array = GC::makeArray<double>(std::vector<double>{0, 0, 2, 0, 0, 0}, 1);
    ops::setback(context, *array, node);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NEAR(seen[0].area, 20.0, 1e-2);
    EXPECT_TRUE(context.warnings.empty());
}

TEST_F(SetbackTest, ChildrenRunInTheirTrackerNodes) {
    // Has to be in place before the run, since the nodes are opened during it.
    core::SRTracker& tracker = context.withTracker();
    core::SRTracker::Node* start = tracker.current;
    setGeometry(lotMesh({{0, 0, 10, 6}}));
    auto front = addChild(sel("front"), 0);
    auto rest = addChild(sel("remainder"), 1);
    ops::setback(context, 2.0, node);
    ASSERT_EQ(seen.size(), 2u);
    ASSERT_NE(front->trackerNode, nullptr);
    ASSERT_NE(rest->trackerNode, nullptr);
    EXPECT_NE(front->trackerNode, rest->trackerNode);
    EXPECT_EQ(front->trackerNode->parent, rest->trackerNode->parent);
    // The operation opens one node under the current one and beneath it a node per child slot,
    // hence the two steps up to the start.
    EXPECT_EQ(front->trackerNode->parent->parent, start);
    // Each child's sequence runs in a node opened under its slot's node.
    EXPECT_EQ(seen[0].node->parent, front->trackerNode);
    EXPECT_EQ(seen[1].node->parent, rest->trackerNode);
    // The nodes opened on the way are closed again, so later operations continue where this one
    // began.
    EXPECT_EQ(tracker.current, start);
}

TEST_F(SetbackTest, AFailureInTheWorkerIsReportedOnceAndEndsTheRun) {
    setGeometry(lotMesh({{0, 0, 10, 6}}));
    addChild(sel("front"), 0);
    failFaces = true;
    EXPECT_THROW(ops::setback(context, 2.0, node), std::runtime_error);
    // The flag is no fixture member and would otherwise make later tests in this thread fail.
    // EXPECT_THROW swallows the exception, so this line is reached.
    failFaces = false;
    EXPECT_EQ(context.errors, std::vector<std::wstring>{L"Setback failed."});
    EXPECT_TRUE(seen.empty());
    // Nothing was served even in part: the failure comes before the first child.
    EXPECT_EQ(context.childSequences, 0u);
}

TEST_F(SetbackTest, ArraysLongerOrShorterThanTheEdgesWarn) {
    // Two faces of four edges: values 8 and 9 are never read.
    setGeometry(lotMesh({{0, 0, 10, 6}, {20, 0, 30, 6}}));
    addChild(sel("all"), 0);
    const auto ten = GC::makeArray<double>(std::vector<double>{1, 0, 0, 0, 1, 0, 0, 0, 50, 50}, 1);
    ops::setback(context, *ten, node);
    EXPECT_EQ(context.warnings,
              std::vector<std::wstring>{L"Provided array size larger than face edge count, ignoring some values."});
    ASSERT_EQ(seen.size(), 1u);
    // Both faces have 1 on their first edge, so the bands add up to 10 + 10. Reading the surplus
    // values of 50 would show up here.
    EXPECT_NEAR(seen[0].area, 20.0, 1e-2);

    // Three values on one face: the default 0 for edge 3, which gets no band.
    seen.clear();
    context.warnings.clear();
    setGeometry(lotMesh({{0, 0, 10, 6}}));
    node.children.clear();
    addChild(sel("idx"), 0, false, 3);
    addChild(sel("all"), 1);
    const auto three = GC::makeArray<double>(std::vector<double>{1, 1, 1}, 1);
    ops::setback(context, *three, node);
    EXPECT_EQ(context.warnings,
              std::vector<std::wstring>{L"Provided array size smaller than face edge count, using default value (0)."});
    ASSERT_EQ(seen.size(), 1u);
    // The idx child gets edge 3, whose distance is 0, and a child without area is not run at all.
    EXPECT_EQ(seen[0].seq, 1);
    // Front, right and back bands of depth 1; the two corners where they meet are counted once.
    EXPECT_NEAR(seen[0].area, 10.0 + 6.0 + 10.0 - 2.0, 1e-2);
}

TEST_F(SetbackTest, UVSetsRoundAndRefuseValuesOutsideTheTen) {
    auto mesh = lotMesh({{0, 0, 10, 6}});
    mesh->uvSets[1] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    mesh->faces[0].uvIndices[1] = {0, 1, 2, 3};
    setGeometry(std::move(mesh));
    addChild(sel("uv$bottom"), 0);
    // 1.4 rounds to set 1. Set 0 has no coordinates, so using it would leave a warning and no
    // band.
    ops::setback(context, 2.0, 1.4, node);
    EXPECT_TRUE(context.warnings.empty());
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NEAR(seen[0].area, 20.0, 1e-2);

    seen.clear();
    // Valid sets are 0 to 9 after rounding, so 9.5 is refused as 10. A value too large for an int
    // is reported as the smallest int, which is why the text for 1e20 looks unrelated to it.
    for (const auto& [value, text] : std::vector<std::pair<double, std::wstring>>{
             {10.0, L"10"}, {-1.0, L"-1"}, {1e20, L"-2147483648"}, {9.5, L"10"}}) {
        context.errors.clear();
        ops::setback(context, 2.0, value, node);
        EXPECT_EQ(context.errors, std::vector<std::wstring>{L"Illegal uvset " + text + L"! Keeping original geometry."})
            << value;
    }
    EXPECT_TRUE(seen.empty());
}

// Distances far beyond the lot give the whole lot as band and no remainder.
TEST_F(SetbackTest, HugeDistancesCoverTheFace) {
    setGeometry(lotMesh({{0, 0, 10, 6}}));
    addChild(sel("front"), 0);
    addChild(sel("remainder"), 1);
    // Infinity must pass through the geometry as well as merely large numbers do.
    for (const double d : {1e6, 1e300, std::numeric_limits<double>::infinity()}) {
        seen.clear();
        const auto array = GC::makeArray<double>(std::vector<double>{d, 0, 0, 0}, 1);
        ops::setback(context, *array, node);
        // The remainder is empty, so its child is not run.
        ASSERT_EQ(seen.size(), 1u) << d;
        EXPECT_EQ(seen[0].seq, 0);
        EXPECT_NEAR(seen[0].area, 60.0, 1e-2);
    }
    EXPECT_TRUE(context.errors.empty());
}

// Three failed booleans leave their result empty: here the band's, so the front child gets
// nothing and the remainder child the whole lot.
TEST_F(SetbackTest, FailedBooleansLeaveTheBandEmpty) {
    setGeometry(lotMesh({{0, 0, 10, 6}}));
    addChild(sel("front"), 0);
    addChild(sel("remainder"), 1);
    polygonseam::failNextBooleans(3);
    ops::setback(context, 2.0, node);
    // Clears what may be left of the count, which would otherwise spill into later tests.
    polygonseam::failNextBooleans(0);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].seq, 1);
    EXPECT_NEAR(seen[0].area, 60.0, 1e-2);
    // Unlike the failing face step, this neither throws nor reports an error; the run goes on with
    // the empty band.
    EXPECT_TRUE(context.errors.empty());
}

} // namespace

// A runtime test: it uses the runtime's shapes and the public mesh helpers (gnrx/MeshUtils.h).
#include "util/tests/mesh/MeshTestSupport.h"

#include "gnrx/BoundingBox.h"
#include "gnrx/MeshUtils.h"
#include "shape/Shape.h"
#include "util/BasicCubeMesh.h"
#include "util/IndexMap.h"
#include "util/MeshEdges.h"
#include "util/TrimPlane.h"

#include <limits>

namespace {

using namespace meshtest;
using util::Matrixf;

TEST(MeshEdgesTest, TwoTriangles) {
    const std::vector<Vector3f> v = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    const Mesh m("m", v, {Polygon({0, 1, 2}), Polygon({2, 1, 3})});
    const util::MeshEdges edges(m);
    // The two triangles have 3 + 3 sides, and the side between 1 and 2 is stored once for both: 5
    // edges.
    ASSERT_EQ(edges.getEdges().size(), 5u);
    // The ends can be given in either order; the entry itself keeps the smaller index in low.
    const auto* shared = edges.find(2, 1);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->low, 1u);
    EXPECT_EQ(shared->high, 2u);
    // The direction follows face 0, which walks 1 -> 2 from low to high, although face 1 walks the
    // same edge 2 -> 1.
    EXPECT_FALSE(shared->reversed);
    EXPECT_EQ(shared->faces, (std::vector<std::uint32_t>{0, 1}));
    EXPECT_TRUE(edges.find(2, 0)->reversed); // face 0 walks 2 -> 0
    EXPECT_EQ(edges.find(0, 3), nullptr);
    // With one index in the upper and one in the lower 32 bits, different pairs cannot share a
    // key.
    EXPECT_EQ(util::MeshEdges::key(2, 1), (std::uint64_t{2} << 32) | 1u);

    const std::vector<bool> mask = {false, false, false, true};
    // Only vertex 3 is marked. Edges 1-3 and 2-3 touch it, so mode 0 keeps two; no edge joins two
    // marked vertices, so mode 1 keeps none.
    EXPECT_EQ(util::MeshEdges(m, &mask, 0).getEdges().size(), 2u); // either end marked
    EXPECT_EQ(util::MeshEdges(m, &mask, 1).getEdges().size(), 0u); // both ends marked
}

TEST(HoleMapTest, GroupsOfTheFlatTable) {
    // Each group names the outer face, then its holes, then the end mark: 4 has holes 5 and 6, and
    // 7 has none. For 7 the answer is null, not an empty list.
    const Mesh::HoleMap map({4, 5, 6, util::HOLE_GROUP_END, 7, util::HOLE_GROUP_END});
    ASSERT_NE(map.getHoles(4), nullptr);
    EXPECT_EQ(*map.getHoles(4), (std::vector<std::uint32_t>{5, 6}));
    EXPECT_EQ(map.getHoles(7), nullptr);
    EXPECT_EQ(map.getOuter(6), 4);
    // An outer face is not a hole of anything, so the answer is -1.
    EXPECT_EQ(map.getOuter(4), -1);
    // A table cut short still reads safely.
    const Mesh::HoleMap cut({1, 2});
    EXPECT_EQ(cut.getOuter(2), 1);
}

TEST(IndexMapTest, AbsentKeyIsMinusOne) {
    util::IndexMap map;
    map.map[3] = 7;
    EXPECT_EQ(map.lookup(3), 7);
    // With -1 for an absent key, 0 stays usable as a stored index.
    EXPECT_EQ(map.lookup(4), -1);
}

TEST(FaceQueryTest, RectangularFaces) {
    // The second face is a parallelogram with 80 degree corners, 10 degrees off a right angle. It
    // fails at 0.05 and passes at 10.5, so the tolerance is in degrees.
    const float c80 = std::cos(80.0f * util::DEG_TO_RAD_F), s80 = std::sin(80.0f * util::DEG_TO_RAD_F);
    const std::vector<Vector3f> v = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0},         {0, 1, 0},
                                     {0, 0, 0}, {1, 0, 0}, {1 + c80, s80, 0}, {c80, s80, 0}};
    Mesh m("m", v, {face(v, {0, 1, 2, 3}), face(v, {4, 5, 6, 7}), face(v, {0, 1, 2})});
    EXPECT_TRUE(m.isFaceRectangular(0, 0.05));
    EXPECT_FALSE(m.isFaceRectangular(1, 0.05));
    EXPECT_TRUE(m.isFaceRectangular(1, 10.5));
    // The triangle has a right angle at vertex 1, but three corners do not make a rectangle.
    EXPECT_FALSE(m.isFaceRectangular(2, 0.05));
    // Makes face 2 a hole of face 0. The geometry stays the same, yet the answer for face 0
    // changes.
    m.holes = {0, 2, util::HOLE_GROUP_END};
    EXPECT_FALSE(m.isFaceRectangular(0, 0.05)); // a face with a hole is not a rectangle
}

TEST(FaceQueryTest, ConcaveCorner) {
    // An L-shaped hexagon has one reflex corner; a square has none; triangles never.
    const std::vector<Vector3f> v = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}};
    // The mesh only supplies vertices; the polygon to test is passed in and need not be one of its
    // faces.
    const Mesh m("m", v, std::vector<Polygon>{});
    // The reflex corner is vertex 3 at (1, 1): the outline arrives along -x and leaves along +y, a
    // right turn where the other corners turn left.
    EXPECT_TRUE(m.hasConcaveCorner(face(v, {0, 1, 2, 3, 4, 5})));
    const Mesh sq = square();
    EXPECT_FALSE(sq.hasConcaveCorner(sq.faces[0]));
    EXPECT_FALSE(m.hasConcaveCorner(face(v, {0, 1, 3})));
    // Collinear corners count as convex.
    const std::vector<Vector3f> line = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}};
    const Mesh l("l", line, std::vector<Polygon>{});
    EXPECT_FALSE(l.hasConcaveCorner(face(line, {0, 1, 2, 3, 4})));
}

TEST(FaceQueryTest, FaceMaterialRanges) {
    util::Shader a, b;
    // The names make the shaders differ, so the comparisons below can tell the two entries apart.
    a.setName(L"A");
    b.setName(L"B");
    Mesh m = square();
    // Without face materials the mesh's own material is the answer.
    EXPECT_TRUE(m.getFaceMaterial(0) == m.material);
    m.faceMaterials = {util::Material(a), util::Material(b)};
    // Entry 0 covers faces 2 to 4 and entry 1 starts at 5. The square has just one face, so for
    // indices 4 and 5 only this table decides.
    m.faceMaterialStarts = {2, 5};
    EXPECT_TRUE(m.getFaceMaterial(0) == util::Material(a)); // before the first start: entry 0
    EXPECT_TRUE(m.getFaceMaterial(4) == util::Material(a));
    EXPECT_TRUE(m.getFaceMaterial(5) == util::Material(b));
}

TEST(PolygonTest, ConstructorsAndAppendCorner) {
    std::array<std::vector<std::uint32_t>, util::UV_SET_COUNT> uvs;
    // Only set 1 is filled, so the appended corners must carry its indices along and leave set 0
    // empty.
    uvs[1] = {4, 5, 6};
    const Polygon src({7, 8, 9}, Vector3f{0, 0, 1}, uvs);
    EXPECT_TRUE(src.normalIndices.empty());
    EXPECT_EQ(src.uvIndices[1], (std::vector<std::uint32_t>{4, 5, 6}));
    const Polygon edge(3, 4, Vector3f{1, 0, 0});
    EXPECT_EQ(edge.indices, (std::vector<std::uint32_t>{3, 4}));
    const Polygon point(3, Vector3f{1, 0, 0});
    EXPECT_EQ(point.indices, (std::vector<std::uint32_t>{3}));

    Polygon target;
    Polygon::appendCorner(target, src, 0, true);
    Polygon::appendCorner(target, src, 1, true);
    Polygon::appendCorner(target, src, 1, true); // repeats the last vertex: skipped
    Polygon::appendCorner(target, src, 0, true); // repeats the first vertex: skipped
    // With the check off, the repeat of the first vertex goes in. The UV indices take the same
    // steps, so 4, 5, 4 stays in line with 7, 8, 7.
    Polygon::appendCorner(target, src, 0, false);
    EXPECT_EQ(target.indices, (std::vector<std::uint32_t>{7, 8, 7}));
    EXPECT_EQ(target.uvIndices[1], (std::vector<std::uint32_t>{4, 5, 4}));
    EXPECT_TRUE(target.uvIndices[0].empty());
    // The normal was taken over from the source polygon along with the corners.
    EXPECT_EQ(target.normal, (Vector3f{0, 0, 1}));
}

TEST(TrimPlaneTest, ClassificationByEdgeSlope) {
    struct Case {
        // The edge starts at the origin, so its second point is also its direction.
        Vector3f b;
        bool horizontal, vertical;
    };
    // The switch from vertical to horizontal lies somewhere between 45 and 63 degrees. Each case
    // sets exactly one of the flags, even for an edge of no length.
    const Case cases[] = {
        {{1, 0, 0}, true, false}, // level
        {{0, 1, 0}, false, true}, // upright
        {{1, 1, 0}, false, true}, // 45 degrees from the vertical
        {{2, 1, 0}, true, false}, // about 63 degrees from the vertical
        {{0, 0, 0}, true, false}, // both points equal
    };
    const std::vector<Vector3f> v = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}};
    for (const Case& c : cases) {
        const util::TrimPlane plane("t", Vector3f{0, 0, 0}, c.b, v, Polygon({0, 1, 2}));
        EXPECT_EQ(plane.isHorizontal, c.horizontal) << c.b.x << ',' << c.b.y;
        EXPECT_EQ(plane.isVertical, c.vertical) << c.b.x << ',' << c.b.y;
        EXPECT_FALSE(plane.isLimited);

        Matrixf up = Matrixf::identity();
        Matrixf::translateXYZ(up, 0, 5, 0);
        const auto moved = plane.clone(up);
        // The cast shows that clone() keeps the derived type behind the pointer it returns.
        const auto* clone = dynamic_cast<const util::TrimPlane*>(moved.get());
        ASSERT_NE(clone, nullptr);
        // Both points move with the matrix, while a pure shift leaves the slope and so the flags
        // alone.
        EXPECT_EQ(clone->pointA, (Vector3f{0, 5, 0}));
        EXPECT_EQ(clone->pointB.y, c.b.y + 5);
        EXPECT_EQ(clone->isHorizontal, c.horizontal);
        EXPECT_EQ(clone->isVertical, c.vertical);
    }
    util::TrimPlane level("t", Vector3f{0, 0, 0}, Vector3f{1, 0, 0}, v, Polygon({0, 1, 2}));
    // The polygon was passed without a normal; its winding gives (1, 0, 0) x (0, 0, 1) = (0, -1,
    // 0).
    EXPECT_EQ(level.faces[0].normal, (Vector3f{0, -1, 0}));
    level.isLimited = true;
    Matrixf turn;
    // The turn about z takes the edge direction (1, 0, 0) to (0, 1, 0). The clone's slope flags
    // must therefore follow the moved points, while isLimited, set by hand, is carried over.
    Matrixf::fromEulerAngles(turn, 0, 0, 90);
    const auto turned = level.clone(turn);
    const auto& t = dynamic_cast<const util::TrimPlane&>(*turned);
    EXPECT_TRUE(t.isVertical);
    EXPECT_FALSE(t.isHorizontal);
    EXPECT_TRUE(t.isLimited);
    // The geometry-only copy is a plain mesh.
    EXPECT_EQ(dynamic_cast<const util::TrimPlane*>(level.cloneGeometry(turn).get()), nullptr);
}

TEST(ScopeTest, WorldScopeBox) {
    core::Shape shape;
    shape.scopeSize = {2, 3, 4};
    shape.pivotPosition = {10, 0, 0};
    util::BasicCubeMesh cube;
    EXPECT_EQ(cube.name, "basicCubeMesh");
    std::array<float, 6> box;
    shape.getWorldScopeBox(box, cube);
    EXPECT_EQ(box, (std::array<float, 6>{10, 0, 0, 12, 3, 4}));
    // The cube passed in serves as a work mesh and is left in world position: its largest x is 10
    // + 2 = 12.
    EXPECT_EQ(cube.getBoundingBox()[3], 12.0f);

    shape.pivotRotation = {0, 90, 0};
    // The cube still holds the previous result, so the call must start from fresh unit corners or
    // the two transforms would add up.
    shape.getWorldScopeBox(box, cube);
    // Ry(90) sends x to -z: the scope's x extent now runs along -z.
    EXPECT_NEAR(box[0], 10.0f, 1e-5f);
    // The same turn sends z to x, so the depth of 4 reaches from 10 to 14.
    EXPECT_NEAR(box[3], 14.0f, 1e-5f);
    EXPECT_NEAR(box[2], -2.0f, 1e-5f);
    EXPECT_NEAR(box[5], 0.0f, 1e-5f);
}

TEST(ScopeTest, ScopeMatrices) {
    core::Shape shape;
    shape.scopeSize = {2, 3, 4};
    Matrixf m;
    shape.getScopeSizeTrafo(m);
    Vector3f p;
    Matrixf::transformPoint(m, Vector3f{1, 1, 1}, p);
    EXPECT_EQ(p, (Vector3f{2, 3, 4}));

    shape.scopeTranslation = {1, 0, 0};
    shape.scopeRotation = {0, 0, 90};
    shape.getScopeTrafo(m);
    Matrixf::transformPoint(m, Vector3f{1, 0, 0}, p);
    expectNear(p, Vector3f{1, 2, 0}); // scaled by 2, turned onto y, then moved

    shape.pivotPosition = {0, 0, 5};
    // The pivot is applied after the scope's own transform: (1, 2, 0) becomes (1, 2, 5).
    shape.getScopeToWorldTrafo(m);
    Matrixf::transformPoint(m, Vector3f{1, 0, 0}, p);
    expectNear(p, Vector3f{1, 2, 5});

    // A zero size stays invertible.
    shape.scopeSize = {0, -0.0f, -1e-7f};
    shape.scopeRotation = {0, 0, 0};
    shape.getScopeSizeTrafo(m);
    // Sizes too close to zero are widened to 1e-5 with their sign kept. Negative zero counts as
    // positive, while -1e-7 becomes -1e-5.
    EXPECT_EQ(m[0], 1e-5f);
    EXPECT_EQ(m[5], 1e-5f);
    EXPECT_EQ(m[10], -1e-5f);
}

TEST(BoundingBoxTest, EmptyAndModified) {
    gnrx::BoundingBox box;
    EXPECT_FALSE(box.isModified());
    // A single point at the origin makes the box non-empty, although its limits and diameter are
    // all zero.
    box.add(0, 0, 0);
    EXPECT_TRUE(box.isModified());
    EXPECT_EQ(box.getMin(), (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(box.getMax(), (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(box.getDiameter(), 0.0);
    // Adding an empty box must change nothing, so its unset limits may not reach this one.
    box.add(gnrx::BoundingBox());
    EXPECT_EQ(box.getMinMax(), (std::vector<double>{0, 0, 0, 0, 0, 0}));
    box.reset();
    EXPECT_FALSE(box.isModified());

    const gnrx::BoundingBox b(std::vector<double>{0, 2, 0}, std::vector<double>{4, 6, 2});
    // The bottom is the smallest y: x is (0 + 4) / 2 = 2, y stays 2, z is (0 + 2) / 2 = 1. The
    // true centre has y = (2 + 6) / 2 = 4.
    EXPECT_EQ(b.getCenterBottom(), (std::vector<double>{2, 2, 1}));
    EXPECT_EQ(b.getCenter(), (std::vector<double>{2, 4, 1}));
    // Four old entries show that getSize replaces the whole vector and does not just overwrite the
    // first three.
    std::vector<double> size = {9, 9, 9, 9};
    b.getSize(size);
    EXPECT_EQ(size, (std::vector<double>{4, 4, 2}));
    // The diameter is the box diagonal: sqrt(16 + 16 + 4) = 6.
    EXPECT_DOUBLE_EQ(b.getDiameter(), 6.0);

    gnrx::BoundingBox moved = b;
    moved.translate({1, 1, 1});
    EXPECT_EQ(moved.getMin(), (std::vector<double>{1, 3, 1}));
    // Comparisons with NaN are false, yet a box with a NaN limit must still count as modified.
    const double nanMin[3] = {std::numeric_limits<double>::quiet_NaN(), 0, 0};
    const double nanMax[3] = {0, 0, 0};
    EXPECT_TRUE(gnrx::BoundingBox(nanMin, nanMax).isModified());
}

TEST(BoundingBoxTest, TransformCoords) {
    std::vector<double> coords = {1, 2, 3, -4, 5, 6};
    std::vector<double> identity(16, 0.0);
    identity[0] = identity[5] = identity[10] = identity[15] = 1;
    gnrx::MeshUtils::transformCoords(coords, identity);
    EXPECT_EQ(coords, (std::vector<double>{1, 2, 3, -4, 5, 6}));
    std::vector<double> shift = identity;
    // The matrix is stored by columns, so entry 12 is the shift in x: 1 becomes 6 and -4 becomes
    // 1.
    shift[12] = 5;
    shift[3] = 99; // the fourth row is never read
    gnrx::MeshUtils::transformCoords(coords, shift);
    EXPECT_EQ(coords, (std::vector<double>{6, 2, 3, 1, 5, 6}));
    // Twelve values would cover the three rows that are read, but the size must still be that of a
    // full 4 by 4 matrix.
    EXPECT_THROW(gnrx::MeshUtils::transformCoords(coords, std::vector<double>(12, 0.0)), std::invalid_argument);
}

} // namespace

/*
 * Small meshes are put into shapes, aligned, and checked for the pivot, axes and scope size that
 * result. The main check is that alignment changes only the description of a shape and not its
 * position: the tests copy the vertices first, align, and then carry the new vertices back through
 * the fit and scope matrices to compare them with the copy. That copy has to be taken before the
 * call, because alignment rewrites or replaces the geometry. Degenerate input is checked through
 * the return value, the unchanged shape and the recorded warnings.
 */
#include "util/mesh/FaceNormals.h"
#include "util/tests/mesh/MeshTestSupport.h"

#include "operations/scope/AlignToGeometry.h"
#include "shape/Shape.h"

#include "gnrtest/LogRecorder.h"

#include "util/Geometry.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

using core::Shape;
using util::Geometry;
using util::GeometryPtr;
using util::Matrixf;
using util::Mesh;
using util::Vector3f;

namespace {

std::unique_ptr<Mesh> mesh(std::vector<Vector3f> v, std::vector<std::vector<std::uint32_t>> faces,
                           std::vector<std::uint32_t> holes = {}) {
    std::vector<Mesh::Polygon> f;
    for (auto& c : faces)
        f.emplace_back(c);
    auto m = std::make_unique<Mesh>("m", v, f, holes);
    // The index lists carry no normals, so they are computed from the corners here, and the order
    // of the corners decides which side a face looks to.
    util::mesh::updateFaceNormals(*m);
    return m;
}

GeometryPtr geometryOf(std::vector<std::unique_ptr<Mesh>> meshes) {
    return GeometryPtr(new Geometry("g", std::move(meshes)));
}

GeometryPtr geometryOf(std::unique_ptr<Mesh> m) {
    std::vector<std::unique_ptr<Mesh>> list;
    // An initializer list would have to copy the unique_ptr, so the single mesh is moved into the
    // list by hand.
    list.push_back(std::move(m));
    return geometryOf(std::move(list));
}

std::vector<std::vector<Vector3f>> verticesOf(const Geometry& g) {
    std::vector<std::vector<Vector3f>> out;
    for (std::size_t i = 0; i < g.getMeshCount(); ++i)
        out.push_back(g.getMesh(i).vertices);
    // These are copies, not references, so they stay as they were when the geometry is changed
    // later.
    return out;
}

// pivot . scope . fit carries every vertex back to its original coordinates.
void expectInPlace(const Shape& s, const std::vector<std::vector<Vector3f>>& original) {
    Matrixf m;
    s.getScopeToWorldTrafo(m);
    // The fit matrix goes on the right and so acts first: stored vertex to scope, then scope to
    // world. The other order would give wrong positions as soon as the pivot is turned.
    Matrixf::multiplyInPlace(m, s.geometry->getFitTrafo());
    float extent = 0, magnitude = 0;
    for (const auto& list : original) {
        for (const Vector3f& v : list) {
            magnitude = std::max({magnitude, std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
            for (const Vector3f& w : list)
                extent = std::max({extent, std::fabs(v.x - w.x), std::fabs(v.y - w.y), std::fabs(v.z - w.z)});
        }
    }
    // The tolerance follows the larger of two error sources, the size of the mesh and the float
    // spacing at its coordinates. For the case near 5000, 1e-4 * 12 = 0.0012 but 4 * 5012 *
    // FLT_EPSILON is about 0.0024, so the second one counts.
    const float tolerance = std::max(1e-4f * extent, 4 * magnitude * FLT_EPSILON);
    // A failed ASSERT leaves only this helper, and keeps the loops below from indexing lists of
    // different lengths.
    ASSERT_EQ(s.geometry->getMeshCount(), original.size());
    for (std::size_t k = 0; k < original.size(); ++k) {
        const auto& now = s.geometry->getMesh(k).vertices;
        ASSERT_EQ(now.size(), original[k].size());
        for (std::size_t i = 0; i < now.size(); ++i) {
            Vector3f back;
            Matrixf::transformPoint(m, now[i], back);
            EXPECT_NEAR(back.x, original[k][i].x, tolerance) << k << "/" << i;
            EXPECT_NEAR(back.y, original[k][i].y, tolerance) << k << "/" << i;
            EXPECT_NEAR(back.z, original[k][i].z, tolerance) << k << "/" << i;
        }
    }
}

void expectVector(const Vector3f& a, const Vector3f& b) {
    EXPECT_NEAR(a.x, b.x, 1e-5);
    EXPECT_NEAR(a.y, b.y, 1e-5);
    EXPECT_NEAR(a.z, b.z, 1e-5);
}

Vector3f axis(const Shape& s, int column) {
    Matrixf r;
    Matrixf::fromEulerAngles(r, s.pivotRotation.x, s.pivotRotation.y, s.pivotRotation.z);
    // The matrix is column-major, so column 0 is the pivot's x axis in world coordinates, column 1
    // its y axis and column 2 its z axis.
    return Vector3f{r.m[4 * column], r.m[4 * column + 1], r.m[4 * column + 2]};
}

// Taken in the order 0, 3, 2, 1 the square faces up: its first edges (0, 0, 10) and (10, 0, 0)
// have the cross product (0, 100, 0).
const std::vector<Vector3f> SQUARE{{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}};

} // namespace

TEST(ShapeAlignTest, SquareLot) {
    Shape s;
    s.setGeometry(geometryOf(mesh(SQUARE, {{0, 3, 2, 1}})));
    const auto original = verticesOf(*s.geometry);
    core::ops::initFromLot(s);
    // The pivot lands on the face's first corner, vertex 0, and the face normal becomes the y
    // axis.
    expectVector(s.pivotPosition, Vector3f{0, 0, 0});
    expectVector(axis(s, 1), Vector3f{0, 1, 0});
    expectVector(axis(s, 0), Vector3f{0, 0, 1}); // along the first edge, (0,0,0) to (0,0,10)
    EXPECT_EQ(s.geometry->getName(), "initFromLot");
    expectInPlace(s, original);
}

TEST(ShapeAlignTest, LotUVsSurvivePerCorner) {
    std::vector<Mesh::Polygon> faces{Mesh::Polygon({0, 3, 2, 1})};
    // The UV indices run differently from the vertex indices, so code that used one list for the
    // other would be caught: the corner at vertex 0 has UV 3, which is (0, 1).
    faces[0].uvIndices[0] = {3, 2, 1, 0};
    std::vector<std::vector<util::Vector2f>> uvs{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
    auto m = std::make_unique<Mesh>("lot", SQUARE, std::vector<Vector3f>{}, uvs, faces, util::Material());
    util::mesh::updateFaceNormals(*m);
    Shape s;
    s.setGeometry(geometryOf(std::move(m)));
    const auto original = verticesOf(*s.geometry);
    core::ops::initFromLot(s);
    const Mesh& out = s.geometry->getMesh(0);
    ASSERT_EQ(out.uvSets[0].size(), 4u);
    // Each side is looked up through its own indices. The UV list may therefore be reordered, as
    // long as every corner keeps its value.
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(out.uvSets[0][out.faces[0].uvIndices[0][i]], uvs[0][faces[0].uvIndices[0][i]]);
    EXPECT_TRUE(out.uvSets[1].empty());
    expectInPlace(s, original);

    // A lot without UV sets stays without.
    Shape plain;
    plain.setGeometry(geometryOf(mesh(SQUARE, {{0, 3, 2, 1}})));
    core::ops::initFromLot(plain);
    for (const auto& set : plain.geometry->getMesh(0).uvSets)
        EXPECT_TRUE(set.empty());
}

TEST(ShapeAlignTest, LotWithUnusedVerticesIsRebuiltPerCorner) {
    // Vertex 1 is not used by the face; its UV list has one entry per corner only.
    std::vector<Vector3f> v{{0, 0, 0}, {50, 50, 50}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}};
    // The corners in face order are the vertices 0, 4, 3 and 2. Vertex 1, at (50, 50, 50), would
    // stretch the bounds if it were kept.
    std::vector<Mesh::Polygon> faces{Mesh::Polygon({0, 4, 3, 2})};
    faces[0].uvIndices[0] = {0, 1, 2, 3};
    std::vector<std::vector<util::Vector2f>> uvs{{{0, 0}, {0, 1}, {1, 1}, {1, 0}}};
    auto m = std::make_unique<Mesh>("lot", v, std::vector<Vector3f>{}, uvs, faces, util::Material());
    util::mesh::updateFaceNormals(*m);
    Shape s;
    s.setGeometry(geometryOf(std::move(m)));
    core::ops::initFromLot(s);
    const Mesh& out = s.geometry->getMesh(0);
    ASSERT_EQ(out.vertices.size(), 4u);
    // The rebuilt vertices are numbered by corner, so the indices become 0 to 3. The UV list was
    // in corner order already and comes out unchanged.
    EXPECT_EQ(out.faces[0].indices, (std::vector<std::uint32_t>{0, 1, 2, 3}));
    EXPECT_EQ(out.uvSets[0], uvs[0]);
    expectInPlace(s, {{v[0], v[4], v[3], v[2]}});
}

TEST(ShapeAlignTest, ZeroAreaLotIsReported) {
    gnrtest::ScopedLogRecorder log;
    Shape s;
    s.setGeometry(geometryOf(mesh({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {{0, 1, 2}})));
    // The three points lie on one line, so there is no normal to align to. An unchanged pointer
    // shows that the geometry was not replaced.
    const util::Geometry* before = s.geometry.get();
    core::ops::initFromLot(s);
    EXPECT_EQ(s.geometry.get(), before);
    expectVector(s.pivotPosition, Vector3f{0, 0, 0});
    EXPECT_EQ(log.lines(gnr::LOG_WARNING), std::vector<std::wstring>{L"Initial Shape [Lot] has zero area!"});
}

namespace {

struct GeometryCase {
    const char* name;
    // A function instead of a finished geometry gives each shape a new one, since alignment
    // changes what it is given.
    std::function<GeometryPtr()> make;
};

// Geometries of every kind the alignment places: faces, meshes, holes, edges and points.
std::vector<GeometryCase> placementCases() {
    return {
        {"multi-face",
         [] {
             // Two faces at right angles share the edge from 0 to 1. The second one rises to y =
             // 2, so the scope gets a height although face 0 is flat.
             return geometryOf(mesh({{0, 0, 0}, {4, 0, 0}, {4, 0, 3}, {0, 0, 3}, {0, 2, 0}, {4, 2, 0}},
                                    {{0, 3, 2, 1}, {0, 1, 5, 4}}));
         }},
        {"two meshes",
         [] {
             std::vector<std::unique_ptr<Mesh>> list;
             list.push_back(mesh(SQUARE, {{0, 3, 2, 1}}));
             list.push_back(mesh({{20, 1, 0}, {22, 1, 0}, {22, 1, 2}}, {{0, 2, 1}}));
             return geometryOf(std::move(list));
         }},
        {"hole",
         [] {
             // The hole list names the outer face 0, then its hole, face 1, and ends with
             // HOLE_GROUP_END. Vertex 8 belongs to no face but must come back to its place like
             // the others.
             return geometryOf(mesh(
                 {{0, 0, 0}, {4, 0, 0}, {4, 0, 4}, {0, 0, 4}, {1, 0, 1}, {1, 0, 3}, {3, 0, 3}, {3, 0, 1}, {9, 9, 9}},
                 {{0, 3, 2, 1}, {4, 7, 6, 5}}, {0, 1, util::HOLE_GROUP_END}));
         }},
        {"tilted",
         [] {
             // The first face lies in the plane y = x/3 + z/4, for example 1 + 1 = 2 at (3, 2, 4),
             // so its normal is along no world axis. The second face brings in a vertex outside
             // that plane.
             return geometryOf(
                 mesh({{0, 0, 0}, {3, 1, 0}, {3, 2, 4}, {0, 1, 4}, {5, 5, 5}}, {{0, 3, 2, 1}, {4, 0, 1}}));
         }},
        {"far away",
         [] {
             // Near 5000 neighbouring floats are about 0.0005 apart, so this case shows rounding
             // that the small meshes hide.
             return geometryOf(
                 mesh({{5000, 10, 5000}, {5012, 10, 5000}, {5012, 10, 5008}, {5000, 10, 5008}, {5000, 14, 5000}},
                      {{0, 3, 2, 1}, {0, 1, 4}}));
         }},
        {"edges",
         [] {
             // An edge has no plane of its own, so each one carries a stored normal. The two edges
             // share vertex 1.
             std::vector<Mesh::Polygon> edges{Mesh::Polygon(0, 1, Vector3f{0, 1, 0}),
                                              Mesh::Polygon(1, 2, Vector3f{0, 1, 0})};
             return geometryOf(std::make_unique<Mesh>("e", std::vector<Vector3f>{{1, 2, 3}, {4, 2, 7}, {4, 5, 7}},
                                                      edges, std::vector<Mesh::Polygon>{}, util::Material()));
         }},
        {"points",
         [] {
             // Each point carries its own normal, and the two differ, so the frame depends on
             // which point is taken.
             std::vector<Mesh::Polygon> points{Mesh::Polygon(0, Vector3f{0, 1, 0}),
                                               Mesh::Polygon(1, Vector3f{1, 0, 0})};
             return geometryOf(std::make_unique<Mesh>("p", std::vector<Vector3f>{{1, 2, 3}, {4, 2, 7}},
                                                      std::vector<Mesh::Polygon>{}, points, util::Material()));
         }},
    };
}

} // namespace

TEST(ShapeAlignTest, GeometryStaysInPlace) {
    const std::vector<GeometryCase> cases = placementCases();
    for (const GeometryCase& c : cases) {
        SCOPED_TRACE(c.name);
        Shape s;
        s.setGeometry(c.make());
        // The copy is made after setGeometry() and before the alignment, so it holds the
        // coordinates that the result must map back to.
        const auto original = verticesOf(*s.geometry);
        ASSERT_TRUE(core::ops::alignScopeToGeometry(s, core::ops::UpAxis::Y, 0, 0, 0, Matrixf::identity(), false));
        expectInPlace(s, original);
    }
}

TEST(ShapeAlignTest, AGeometryOfItsOwnIsPlacedInPlaceAsTheCopyWouldBe) {
    using core::ops::UpAxis;
    struct Alignment {
        const char* name;
        UpAxis up;
        std::int32_t mode, face, edge;
        bool applyReference;
    };
    const Alignment alignments[] = {
        {"first face", UpAxis::Y, 0, 0, 0, false},
        {"z up through the scope", UpAxis::Z, 0, 0, 1, true},
        {"largest face, longest edge", UpAxis::Y, 3, -3, -2, false},
        {"bottom edge of face 1", UpAxis::Y, 2, 1, -1, true},
        {"hole frame", UpAxis::HOLE_Y, 0, 0, 2, false},
    };
    // Seven geometries with five alignments give 35 pairs. Each starts from two new shapes, so no
    // result depends on an earlier pair.
    for (const GeometryCase& c : placementCases()) {
        for (const Alignment& a : alignments) {
            SCOPED_TRACE(std::string(c.name) + ", " + a.name);
            Shape own, copied;
            for (Shape* s : {&own, &copied}) {
                // Pivot and scope start away from their defaults and equal on both shapes. A value
                // that one path forgot to set or to take into account would then show as a
                // difference.
                s->pivotPosition = Vector3f{1, -2, 3};
                s->pivotRotation = Vector3f{10, 35, -5};
                s->scopeTranslation = Vector3f{0.5f, 0, -1};
                s->scopeSize = Vector3f{2, 3, 4};
                s->setGeometry(c.make());
            }
            // After the claim, own has a geometry that can be changed in place, while copied
            // shares its geometry with a second holder and must leave it alone. The pointer to
            // compare is read only after this call.
            util::Geometry::claim(own.geometry);
            const GeometryPtr other = copied.geometry; // another holder of shared content
            // The second copy records the shared content before the alignment, to be compared with
            // it afterwards.
            const GeometryPtr seen(new Geometry(*other));
            const Geometry* ownBefore = own.geometry.get();
            const bool aligned = core::ops::alignScopeToGeometry(own, a.up, a.mode, a.face, a.edge, Matrixf::identity(),
                                                                 a.applyReference);
            // Success is not required for every pair, only the same result on both shapes.
            EXPECT_EQ(core::ops::alignScopeToGeometry(copied, a.up, a.mode, a.face, a.edge, Matrixf::identity(),
                                                      a.applyReference),
                      aligned);
            EXPECT_EQ(own.geometry.get(), ownBefore);
            // The shared geometry is replaced exactly when the alignment succeeded; after a
            // failure the shape still points to the old one. The claimed geometry keeps its
            // address in both cases.
            EXPECT_EQ(copied.geometry.get() == other.get(), !aligned);
            // The comparisons from here on are exact, without a tolerance, because changing in
            // place and changing a copy must give the same numbers.
            EXPECT_EQ(own.pivotPosition, copied.pivotPosition);
            EXPECT_EQ(own.pivotRotation, copied.pivotRotation);
            EXPECT_EQ(own.scopeTranslation, copied.scopeTranslation);
            EXPECT_EQ(own.scopeRotation, copied.scopeRotation);
            EXPECT_EQ(own.scopeSize, copied.scopeSize);
            EXPECT_EQ(own.geometry->getFitSize(), copied.geometry->getFitSize());
            EXPECT_EQ(own.geometry->getFitOffset(), copied.geometry->getFitOffset());
            EXPECT_EQ(own.geometry->getBoundingBox(), copied.geometry->getBoundingBox());
            ASSERT_EQ(own.geometry->getMeshCount(), copied.geometry->getMeshCount());
            for (std::size_t i = 0; i < own.geometry->getMeshCount(); ++i) {
                meshtest::expectSameMesh(own.geometry->getMesh(i), copied.geometry->getMesh(i));
                // The other holder must not notice anything: its meshes still equal the copy made
                // before.
                meshtest::expectSameMesh(other->getMesh(i), seen->getMesh(i));
            }
        }
    }
}

TEST(ShapeAlignTest, TwoMeshesCountFacesTogether) {
    std::vector<std::unique_ptr<Mesh>> list;
    list.push_back(mesh(SQUARE, {{0, 3, 2, 1}}));
    list.push_back(mesh({{20, 1, 0}, {22, 1, 0}, {22, 1, 2}}, {{0, 2, 1}}));
    Shape s;
    s.setGeometry(geometryOf(std::move(list)));
    // The first mesh has one face, number 0, so face number 1 continues into the second mesh.
    ASSERT_TRUE(core::ops::alignScopeToGeometry(s, core::ops::UpAxis::Y, 0, 1, 0, Matrixf::identity(), false));
    expectVector(s.pivotPosition, Vector3f{20, 1, 0}); // face 1 is the second mesh's face
    EXPECT_EQ(s.geometry->getMeshCount(), 2u);
}

TEST(ShapeAlignTest, PrimitiveIndexOfEdgesAndPoints) {
    const auto points = [] {
        std::vector<Mesh::Polygon> p{Mesh::Polygon(0, Vector3f{0, 1, 0}), Mesh::Polygon(1, Vector3f{0, 1, 0})};
        return geometryOf(std::make_unique<Mesh>("p", std::vector<Vector3f>{{1, 2, 3}, {4, 5, 6}},
                                                 std::vector<Mesh::Polygon>{}, p, util::Material()));
    };
    struct Case {
        std::int32_t mode, edge;
        Vector3f pivot;
    };
    // For points the edge number selects the point in mode 0, and numbers out of range still give
    // one: 3 leads to the second point and -2 to the first. In modes 3 and 2, edge 1 gives the
    // first point.
    for (const Case c : {Case{0, 3, {4, 5, 6}}, Case{0, -2, {1, 2, 3}}, Case{3, 1, {1, 2, 3}}, Case{2, 1, {1, 2, 3}}}) {
        Shape s;
        s.setGeometry(points());
        ASSERT_TRUE(
            core::ops::alignScopeToGeometry(s, core::ops::UpAxis::Y, c.mode, 0, c.edge, Matrixf::identity(), false));
        expectVector(s.pivotPosition, c.pivot);
    }

    // An edge: x along it, the stored normal's side up.
    std::vector<Mesh::Polygon> edges{Mesh::Polygon(0, 1, Vector3f{0, 1, 0})};
    Shape e;
    // The direction is (0, 0, 5) / 5 = (0, 0, 1), and the length 5 becomes the scope's x size. An
    // edge has no extent in y and z, so both stay 0.
    ASSERT_TRUE(core::ops::alignToEdge(e, {{1, 0, 0}, {1, 0, 5}}, Matrixf::identity(), edges[0], core::ops::UpAxis::Y));
    expectVector(axis(e, 0), Vector3f{0, 0, 1});
    expectVector(axis(e, 1), Vector3f{0, 1, 0});
    expectVector(e.scopeSize, Vector3f{5, 0, 0});
    // The value 3 is not accepted as an up axis for an edge, and the call reports this by
    // returning false.
    EXPECT_FALSE(core::ops::alignToEdge(e, {{1, 0, 0}, {1, 0, 5}}, Matrixf::identity(), edges[0],
                                        static_cast<core::ops::UpAxis>(3)));
}

TEST(ShapeAlignTest, LargestFaceNearTies) {
    // Both faces are one unit deep, so their areas are 1 and 1.0005 or 1.002. A lead of 0.05
    // percent still counts as a tie, which the earlier face wins, while 0.2 percent is enough for
    // the second. The pivot's x, 0 or 10, tells which face was taken.
    for (const auto& [second, want] : std::vector<std::pair<float, float>>{{1.0005f, 0.0f}, {1.002f, 10.0f}}) {
        Shape s;
        s.setGeometry(geometryOf(mesh({{0, 0, 0},
                                       {1, 0, 0},
                                       {1, 0, 1},
                                       {0, 0, 1},
                                       {10, 0, 0},
                                       {10 + second, 0, 0},
                                       {10 + second, 0, 1},
                                       {10, 0, 1}},
                                      {{0, 3, 2, 1}, {4, 7, 6, 5}})));
        ASSERT_TRUE(core::ops::alignScopeToGeometry(s, core::ops::UpAxis::Y, 1, -3, 0, Matrixf::identity(), false));
        EXPECT_NEAR(s.pivotPosition.x, want, 1e-4) << second;
    }
}

TEST(ShapeAlignTest, ZUpOnSquare) {
    Shape s;
    // Seen from +z the corners run counter-clockwise, so the normal is (0, 0, 1). With z as the up
    // axis the flat direction of the scope is z, which gives the size (1, 1, 0).
    s.setGeometry(geometryOf(mesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}})));
    ASSERT_TRUE(core::ops::alignScopeToGeometry(s, core::ops::UpAxis::Z, 0, 0, 0, Matrixf::identity(), true));
    expectVector(s.pivotPosition, Vector3f{0, 0, 0});
    expectVector(axis(s, 2), Vector3f{0, 0, 1});
    expectVector(s.scopeTranslation, Vector3f{0, 0, 0});
    expectVector(s.scopeSize, Vector3f{1, 1, 0});
}

TEST(ShapeAlignTest, FailuresLeaveTheShapeUnchanged) {
    gnrtest::ScopedLogRecorder log;
    Shape s;
    // A pivot other than zero is needed here: with the default, a failed call that reset it would
    // go unnoticed.
    s.pivotPosition = Vector3f{1, 2, 3};
    s.setGeometry(geometryOf(mesh({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {{0, 1, 2}})));
    const util::Geometry* before = s.geometry.get();
    EXPECT_FALSE(core::ops::alignScopeToGeometry(s, core::ops::UpAxis::Y, 0, 0, 0, Matrixf::identity(), false));
    EXPECT_EQ(s.geometry.get(), before);
    expectVector(s.pivotPosition, Vector3f{1, 2, 3});
    expectVector(s.scopeSize, Vector3f{1, 1, 1});

    std::vector<Mesh::Polygon> edges{Mesh::Polygon(0, 1, Vector3f{0, 1, 0})};
    // Both ends of the edge are at (1, 1, 1), so it has no direction. This takes the edge path,
    // after the face path above.
    s.setGeometry(geometryOf(std::make_unique<Mesh>("e", std::vector<Vector3f>{{1, 1, 1}, {1, 1, 1}}, edges,
                                                    std::vector<Mesh::Polygon>{}, util::Material())));
    EXPECT_FALSE(core::ops::alignScopeToGeometry(s, core::ops::UpAxis::Y, 0, 0, 0, Matrixf::identity(), false));
    expectVector(s.pivotPosition, Vector3f{1, 2, 3});
    // The recorder has been running since the start of the test, so the face's warning comes first
    // and the edge's second, with nothing in between.
    EXPECT_EQ(log.lines(gnr::LOG_WARNING),
              (std::vector<std::wstring>{L"alignScopeToGeometry failed (0-area face?)",
                                         L"alignScopeToGeometry failed (0-length edge?)"}));
}

TEST(ShapeAlignTest, Frames) {
    Shape s;
    Vector3f angles;
    Matrixf m;
    core::ops::getFaceAlignedTrafo(s, Vector3f{0, 1, 0}, angles, &m);
    expectVector(angles, Vector3f{0, 0, 0});
    core::ops::getFaceAlignedTrafo(s, Vector3f{1, 0, 0}, angles, &m);
    // The x axis is (0, 1, 0) and the z axis (0, 0, -1). In a right-handed frame y is z cross x =
    // (1, 0, 0), which is the normal that was passed in.
    expectVector(Vector3f{m.m[0], m.m[1], m.m[2]}, Vector3f{0, 1, 0});
    expectVector(Vector3f{m.m[8], m.m[9], m.m[10]}, Vector3f{0, 0, -1});

    // A unit square in the x-y plane with z up.
    const auto square = mesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}});
    ASSERT_TRUE(core::ops::alignToFace(s, *square, Matrixf::identity(), 0, 0, core::ops::UpAxis::Z, 0.0f));
    expectVector(axis(s, 0), Vector3f{1, 0, 0});
    expectVector(axis(s, 1), Vector3f{0, 1, 0});
    expectVector(axis(s, 2), Vector3f{0, 0, 1});
    expectVector(s.scopeSize, Vector3f{1, 1, 0});
    // Thickness adds to the depth from 4e-4 on.
    const auto thick = mesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0.001f}, {0, 1, 0}}, {{0, 1, 2, 3}});
    ASSERT_TRUE(core::ops::alignToFace(s, *thick, Matrixf::identity(), 0, 0, core::ops::UpAxis::Z, 0.5f));
    EXPECT_NEAR(s.scopeSize.z, 0.5f + 0.001f, 2e-5);

    // A point without the pivot-axis flag and normal (1, 0, 0) uses the y reference.
    const std::vector<Vector3f> v{{0, 0, 0}};
    ASSERT_TRUE(core::ops::alignToPoint(s, v, Matrixf::identity(), Mesh::Polygon(0, Vector3f{1, 0, 0}), false,
                                        core::ops::UpAxis::Z));
    // With z up the normal becomes the z axis. The x axis is the normal cross the y reference: (1,
    // 0, 0) x (0, 1, 0) = (0, 0, 1).
    expectVector(axis(s, 2), Vector3f{1, 0, 0});
    expectVector(axis(s, 0), Vector3f{0, 0, 1});
    // The same point and normal with y as the up axis are refused, so a caller has to check the
    // result.
    EXPECT_FALSE(core::ops::alignToPoint(s, v, Matrixf::identity(), Mesh::Polygon(0, Vector3f{1, 0, 0}), false,
                                         core::ops::UpAxis::Y));

    // A negative depth turns the frame about x and zeroes the scope's z offset.
    std::vector<Vector3f> points{{0, 0, 0}};
    // A new shape is used because s still carries the pivot and scope of the earlier alignments.
    Shape t;
    ASSERT_TRUE(core::ops::setScopeFromFaceAndMapPoints(t, *square, Matrixf::identity(), 0, points, -1.0f));
    EXPECT_EQ(t.scopeTranslation.z, 0.0f);
}

/*
 * Extrudes small hand-made surfaces and checks the resulting solids: counts of faces and vertices,
 * closedness, volume, area, scope, holes, materials and UVs, and the behaviour on bad input. A
 * Source is turned into a Shape, which the extrusion changes in place; positions are then compared
 * in object coordinates, so whatever is needed of the original placement is taken before
 * extruding. The last test runs each mode over several surfaces and compares volume and area with
 * solids built by CGAL, using top offsets worked out here independently of the extrusion.
 */
#include "util/mesh/FaceNormals.h"
#include "util/tests/mesh/MeshTestSupport.h"

#include "operations/extrude/Extrude.h"
#include "shape/Shape.h"

#include "cgaltest/MeshOracles.h"

#include "util/Geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using core::Shape;
using meshtest::expectNear;
using util::Geometry;
using util::GeometryPtr;
using util::Matrixf;
using util::Mesh;
using util::Vector3f;
using List = std::vector<std::uint32_t>;

constexpr auto EXTRUDE_FLAT_TOP = core::ops::ExtrusionMode::WORLD_Y_FLAT_TOP;
constexpr auto EXTRUDE_FACE_NORMAL = core::ops::ExtrusionMode::FACE_NORMAL;
constexpr auto EXTRUDE_VERTEX_NORMAL = core::ops::ExtrusionMode::VERTEX_NORMAL;

// Transforms a point, translation included. A direction may be passed only with a matrix that has
// no translation.
Vector3f apply(const Matrixf& m, const Vector3f& v) {
    Vector3f r;
    Matrixf::transformPoint(m, v, r);
    return r;
}

Vector3f sub(const Vector3f& a, const Vector3f& b) {
    return Vector3f{a.x - b.x, a.y - b.y, a.z - b.z};
}

Vector3f crossOf(const Vector3f& a, const Vector3f& b) {
    Vector3f r;
    Vector3f::cross(r, a, b);
    return r;
}

float length(const Vector3f& v) {
    return std::sqrt(Vector3f::dot(v, v));
}

// A source surface: vertices, faces and hole table, with the CGAL form of the same surface
// (holes cut into plain faces).
struct Source {
    std::string name;
    std::vector<Vector3f> vertices;
    std::vector<List> faces;
    // Groups of face indices: the outer face first, then its holes, closed by HOLE_GROUP_END.
    // Empty when no face has a hole.
    List holes;
    // Uses the same vertex indices as faces. Only the comparison with CGAL reads it, so other
    // tests may leave it empty.
    std::vector<List> cgalFaces;
};

// Because of this slope, extruding along x, y or z gives a solid with volume; a level square
// pushed along x would only slide within its own plane.
Vector3f tilted(float x, float z) {
    // The plane y = -0.4 x - 0.3 z: its up normal (0.4, 1, 0.3) is positive on every axis.
    return Vector3f{x, -0.4f * x - 0.3f * z, z};
}

// Faces wound counter-clockwise seen from +y (normal up), on the tilted plane when asked.
Source squareSource(bool tilt) {
    auto p = [&](float x, float z) { return tilt ? tilted(x, z) : Vector3f{x, 0, z}; };
    return {"square", {p(0, 0), p(0, 1), p(1, 1), p(1, 0)}, {{0, 1, 2, 3}}, {}, {{0, 1, 2, 3}}};
}

// The squares share the edge between vertices 2 and 3: the first runs it from 2 to 3, the second
// from 3 to 2. Faces wound alike always pass a common edge in opposite directions.
Source twoSquaresSource(bool tilt) {
    auto p = [&](float x, float z) { return tilt ? tilted(x, z) : Vector3f{x, 0, z}; };
    return {"two squares",
            {p(0, 0), p(0, 1), p(1, 1), p(1, 0), p(2, 1), p(2, 0)},
            {{0, 1, 2, 3}, {3, 2, 4, 5}},
            {},
            {{0, 1, 2, 3}, {3, 2, 4, 5}}};
}

// Vertex 2 at (1, 1) is the inner corner of the L, where all three quads meet, so it lies on the
// outline and on two shared edges at once.
Source lSource(bool tilt) {
    auto p = [&](float x, float z) { return tilt ? tilted(x, z) : Vector3f{x, 0, z}; };
    return {"L of three quads",
            {p(0, 0), p(0, 1), p(1, 1), p(1, 0), p(2, 1), p(2, 0), p(0, 2), p(1, 2)},
            {{0, 1, 2, 3}, {3, 2, 4, 5}, {1, 6, 7, 2}},
            {},
            {{0, 1, 2, 3}, {3, 2, 4, 5}, {1, 6, 7, 2}}};
}

// A 3 x 3 square with a 1 x 1 hole, area 8. The hole face 4, 5, 6, 7 is wound against the outer
// one. For CGAL the ring is cut into four trapezoids of area 2 each, running from an outer edge to
// the hole.
Source holedSource(bool tilt) {
    auto p = [&](float x, float z) { return tilt ? tilted(x, z) : Vector3f{x, 0, z}; };
    return {"holed face",
            {p(0, 0), p(0, 3), p(3, 3), p(3, 0), p(1, 1), p(2, 1), p(2, 2), p(1, 2)},
            {{0, 1, 2, 3}, {4, 5, 6, 7}},
            {0, 1, util::HOLE_GROUP_END},
            {{0, 1, 7, 4}, {1, 2, 6, 7}, {2, 3, 5, 6}, {3, 0, 4, 5}}};
}

// The normals are computed while the mesh is still held here, before it moves into the geometry,
// and the scope is fitted last because it is measured from the geometry.
Shape shapeOf(const Source& s) {
    std::vector<Mesh::Polygon> faces;
    for (const List& f : s.faces)
        faces.emplace_back(f);
    auto mesh = std::make_unique<Mesh>("m", s.vertices, faces, s.holes);
    util::mesh::updateFaceNormals(*mesh);
    Shape shape;
    shape.setGeometry(GeometryPtr(new Geometry("g", std::move(mesh))));
    shape.fitScopeToGeometry();
    return shape;
}

// Joins the geometry's fit matrix with the scope's placement. An extrusion replaces the geometry
// and changes the scope, so a matrix taken before it doesn't fit the vertices after it.
Matrixf meshToObject(const Shape& s) {
    Matrixf m;
    s.getScopeToWorldTrafo(m);
    Matrixf::multiplyInPlace(m, s.geometry->getFitTrafo());
    return m;
}

// Volume (divergence theorem, holes subtract by their opposite winding) and area of a mesh in
// object coordinates.
void measure(const Shape& s, double& volume, double& area) {
    // Needs faces with at least one corner, since the first corner is read without a check, and a
    // closed surface for the volume to mean anything.
    const Matrixf m = meshToObject(s);
    volume = 0;
    area = 0;
    for (std::size_t k = 0; k < s.geometry->getMeshCount(); ++k) {
        const Mesh& mesh = s.geometry->getMesh(k);
        const Mesh::HoleMap holes(mesh.holes);
        for (std::uint32_t f = 0; f < mesh.faces.size(); ++f) {
            const auto& c = mesh.faces[f].indices;
            Vector3f areaVector{0, 0, 0};
            const Vector3f p0 = apply(m, mesh.vertices[c[0]]);
            // Splits the face into a fan of triangles around its first corner: a quad gives (0, 1,
            // 2) and (0, 2, 3).
            for (std::size_t i = 1; i + 1 < c.size(); ++i) {
                const Vector3f p1 = apply(m, mesh.vertices[c[i]]);
                const Vector3f p2 = apply(m, mesh.vertices[c[i + 1]]);
                // The signed volume of the tetrahedron between the triangle and the origin. For
                // the unit square extruded by 2, the top and the walls at x = 1 and z = 1 give 2/3
                // each, and the faces through the origin give 0: 2 in all. Faces pointing inwards
                // would make the sum negative.
                volume += Vector3f::dot(p0, crossOf(p1, p2)) / 6.0;
                const Vector3f a = crossOf(sub(p1, p0), sub(p2, p0));
                // The vectors are summed before the length is taken, so in a concave face the fan
                // triangles that turn the other way subtract instead of adding.
                areaVector = Vector3f{areaVector.x + a.x, areaVector.y + a.y, areaVector.z + a.z};
            }
            // A face with an outer face is a hole and its area is taken away: a 3 x 3 face with a
            // unit hole counts 9 - 1 = 8.
            area += (holes.getOuter(f) >= 0 ? -0.5 : 0.5) * length(areaVector);
        }
    }
}

// The scope's y axis in pivot coordinates.
Vector3f scopeY(const Shape& s) {
    // Elements 4 to 6 of the rotation are the image of the y axis; without rotation they are (0,
    // 1, 0).
    Matrixf r;
    Matrixf::fromEulerAngles(r, s.scopeRotation.x, s.scopeRotation.y, s.scopeRotation.z);
    return Vector3f{r.m[4], r.m[5], r.m[6]};
}

// The simplest solid: two caps and four walls make 6 faces over 8 vertices, and the scope grows to
// 1 x 2 x 1 with its y axis along the extrusion.
TEST(Extrude, UnitSquareAlongItsNormal) {
    Shape s = shapeOf(squareSource(false));
    ASSERT_TRUE(core::ops::extrude(s, 2.0, Matrixf::identity(), nullptr, EXTRUDE_FACE_NORMAL));
    ASSERT_EQ(s.geometry->getMeshCount(), 1u);
    const Mesh& m = s.geometry->getMesh(0);
    EXPECT_EQ(m.faces.size(), 6u);
    EXPECT_EQ(m.vertices.size(), 8u);
    EXPECT_EQ(s.geometry->getName(), "from extrude");
    expectNear(s.scopeSize, Vector3f{1, 2, 1}, 1e-5f);
    expectNear(scopeY(s), Vector3f{0, 1, 0}, 1e-6f);
    EXPECT_TRUE(m.isClosedSurface());
    double volume, area;
    measure(s, volume, area);
    EXPECT_NEAR(volume, 2.0, 1e-5);

    // Downwards: the box lies below, its faces point outwards, the scope is mirrored in y.
    Shape down = shapeOf(squareSource(false));
    ASSERT_TRUE(core::ops::extrude(down, -2.0, Matrixf::identity(), nullptr, EXTRUDE_FACE_NORMAL));
    measure(down, volume, area);
    EXPECT_NEAR(volume, 2.0, 1e-5);
    EXPECT_NEAR(down.scopeSize.y, -2.0f, 1e-5f);
    // The box holds the three minima and then the three maxima, so entries 1 and 4 are the lowest
    // and highest y.
    const std::array<float, 6> box = down.geometry->getMesh(0).getBoundingBox(meshToObject(down));
    EXPECT_NEAR(box[1], -2.0f, 1e-5f);
    EXPECT_NEAR(box[4], 0.0f, 1e-5f);
}

// The two squares have 8 edges, 2 of them the common one seen from both sides. No wall is left
// there, so 6 walls and 4 caps make 10 faces, and the 6 source vertices at two levels make 12.
TEST(Extrude, SharedWallsCancel) {
    Shape s = shapeOf(twoSquaresSource(false));
    ASSERT_TRUE(core::ops::extrude(s, 1.0, Matrixf::identity(), nullptr, core::ops::ExtrusionMode::WORLD_Y));
    const Mesh& m = s.geometry->getMesh(0);
    EXPECT_EQ(m.faces.size(), 10u);
    EXPECT_EQ(m.vertices.size(), 12u);
    EXPECT_TRUE(m.isClosedSurface());
}

TEST(Extrude, FlatTopOnASlope) {
    // A face rising by 3 along x: the top plane lies at its highest vertex for any distance up
    // to the range, and the wall of zero height there is merged away.
    for (const double d : {1.0, 0.001}) {
        // Both distances are below the height range of 3 and must therefore give the same solid.
        SCOPED_TRACE(d);
        Source slope{"slope", {{0, 0, 0}, {0, 0, 1}, {3, 3, 1}, {3, 3, 0}}, {{0, 1, 2, 3}}, {}, {}};
        Shape s = shapeOf(slope);
        ASSERT_TRUE(core::ops::extrude(s, d, Matrixf::identity(), nullptr, EXTRUDE_FLAT_TOP));
        const Mesh& m = s.geometry->getMesh(0);
        // The top corners at x = 3 fall onto the source corners there, so 8 vertices become 6.
        // Left are the two caps, the wall at x = 0 and two triangular sides, which makes 5 faces.
        EXPECT_EQ(m.vertices.size(), 6u);
        EXPECT_EQ(m.faces.size(), 5u);
        EXPECT_TRUE(m.isClosedSurface());
        const std::array<float, 6> box = m.getBoundingBox(meshToObject(s));
        EXPECT_NEAR(box[4], 3.0f, 1e-5f);
        double volume, area;
        measure(s, volume, area);
        // A wedge with a right triangle of 3 by 3 as its side and a depth of 1: 3 * 3 / 2 = 4.5.
        EXPECT_NEAR(volume, 4.5, 1e-4);
    }
}

TEST(Extrude, HoledFaceKeepsItsHoleAtBothEnds) {
    Shape s = shapeOf(holedSource(false));
    ASSERT_TRUE(core::ops::extrude(s, 1.0, Matrixf::identity(), nullptr, EXTRUDE_FACE_NORMAL));
    const Mesh& m = s.geometry->getMesh(0);
    // The outer square and the hole each give two caps and four walls.
    ASSERT_EQ(m.faces.size(), 12u);
    // Each source face becomes six faces in a row, caps first: the outer square gives 0 to 5, the
    // hole 6 to 11. Cap 0 thus has the hole 6 and cap 1 the hole 7.
    EXPECT_EQ(m.holes, (List{0, 6, util::HOLE_GROUP_END, 1, 7, util::HOLE_GROUP_END}));
    EXPECT_TRUE(m.isClosedSurface());
    double volume, area;
    measure(s, volume, area);
    EXPECT_NEAR(volume, 8.0, 1e-4);
    // Two caps of 8, outer walls of 12 x 1 and hole walls of 4 x 1, together 32.
    EXPECT_NEAR(area, 2 * 8 + 12 + 4, 1e-4);
}

// A distance that is too small counts as success: the call returns true and the shape keeps the
// very same geometry object. The flat top row differs from the slope test, where 0.001 does give a
// solid, because a level square has no height range to raise the distance to.
TEST(Extrude, TooSmallDistancesChangeNothing) {
    struct Row {
        core::ops::ExtrusionMode mode;
        double d;
    };
    for (const Row& r : {Row{core::ops::ExtrusionMode::WORLD_X, 0.001}, Row{EXTRUDE_FACE_NORMAL, -0.0017},
                         Row{EXTRUDE_FLAT_TOP, 0.001}}) {
        Shape s = shapeOf(squareSource(false));
        const Geometry* before = s.geometry.get();
        const Vector3f size = s.scopeSize;
        EXPECT_TRUE(core::ops::extrude(s, r.d, Matrixf::identity(), nullptr, r.mode)) << static_cast<int>(r.mode);
        EXPECT_EQ(s.geometry.get(), before);
        EXPECT_EQ(s.scopeSize, size);
    }
}

// Bad distances and shapes without faces return false with a message, while an invalid mode or a
// singular world frame throws. The same shape goes through all the calls on it, so the checks
// after them cover every one of these failures.
TEST(Extrude, Failures) {
    Shape s = shapeOf(squareSource(false));
    const Geometry* before = s.geometry.get();
    std::wstring error;
    EXPECT_FALSE(core::ops::extrude(s, std::numeric_limits<double>::quiet_NaN(), Matrixf::identity(), &error,
                                    core::ops::ExtrusionMode::WORLD_Y));
    EXPECT_EQ(error, L"Extrude failed (distance is not a finite number).");
    EXPECT_FALSE(core::ops::extrude(s, std::numeric_limits<double>::infinity(), Matrixf::identity(), &error,
                                    core::ops::ExtrusionMode::FACE_NORMAL));
    // The valid modes are 0 to 5, so 6 and -1 are the values just outside.
    EXPECT_THROW(core::ops::extrude(s, 1.0, Matrixf::identity(), &error, static_cast<core::ops::ExtrusionMode>(6)),
                 std::invalid_argument);
    EXPECT_THROW(core::ops::extrude(s, 1.0, Matrixf::identity(), &error, static_cast<core::ops::ExtrusionMode>(-1)),
                 std::invalid_argument);
    // A singular world frame throws and leaves the shape as it was.
    EXPECT_THROW(core::ops::extrude(s, 1.0, Matrixf{}, &error, core::ops::ExtrusionMode::WORLD_Y),
                 Matrixf::SingularMatrixException);
    EXPECT_EQ(s.geometry.get(), before);
    EXPECT_EQ(s.scopeRotation, (Vector3f{0, 0, 0}));

    Shape edgesOnly;
    edgesOnly.setGeometry(GeometryPtr(
        new Geometry("edges", std::make_unique<Mesh>("m", std::vector<Vector3f>{{0, 0, 0}, {1, 0, 0}},
                                                     std::vector<Mesh::Polygon>{Mesh::Polygon(0, 1, Vector3f{0, 1, 0})},
                                                     std::vector<Mesh::Polygon>{}, util::Material()))));
    // Clears the message left by the earlier failures, so that the next check can only pass on a
    // newly written one.
    error.clear();
    EXPECT_FALSE(
        core::ops::extrude(edgesOnly, 1.0, Matrixf::identity(), &error, core::ops::ExtrusionMode::FACE_NORMAL));
    EXPECT_EQ(error, L"Extrude failed (no faces).");
    // The error pointer may be null; the call then still reports the failure through its return
    // value.
    EXPECT_FALSE(
        core::ops::extrude(edgesOnly, 1.0, Matrixf::identity(), nullptr, core::ops::ExtrusionMode::FACE_NORMAL));
}

TEST(Extrude, FacelessMeshesAreDropped) {
    std::vector<std::unique_ptr<Mesh>> meshes;
    // The edge lies far away, around 50 to 60. If the mesh were kept, or still counted for the new
    // scope, the size of 1 x 2 x 1 checked at the end would be far off.
    meshes.push_back(std::make_unique<Mesh>("edges", std::vector<Vector3f>{{50, 50, 50}, {60, 50, 50}},
                                            std::vector<Mesh::Polygon>{Mesh::Polygon(0, 1, Vector3f{0, 1, 0})},
                                            std::vector<Mesh::Polygon>{}, util::Material()));
    auto square = std::make_unique<Mesh>("square", squareSource(false).vertices,
                                         std::vector<Mesh::Polygon>{Mesh::Polygon({0, 1, 2, 3})});
    util::mesh::updateFaceNormals(*square);
    meshes.push_back(std::move(square));
    Shape s;
    s.setGeometry(GeometryPtr(new Geometry("g", std::move(meshes))));
    s.fitScopeToGeometry();
    ASSERT_TRUE(core::ops::extrude(s, 2.0, Matrixf::identity(), nullptr, EXTRUDE_FACE_NORMAL));
    ASSERT_EQ(s.geometry->getMeshCount(), 1u);
    EXPECT_EQ(s.geometry->getMesh(0).name, "square");
    expectNear(s.scopeSize, Vector3f{1, 2, 1}, 1e-5f);
}

TEST(Extrude, MaterialRangesAndWallUVs) {
    util::Shader a, b;
    a.setName(L"A");
    b.setName(L"B");
    const std::vector<Vector3f> v{{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0},
                                  {5, 0, 0}, {5, 0, 1}, {6, 0, 1}, {6, 0, 0}};
    auto mesh = std::make_unique<Mesh>(
        "m", v, std::vector<Mesh::Polygon>{Mesh::Polygon({0, 1, 2, 3}), Mesh::Polygon({4, 5, 6, 7})});
    util::mesh::updateFaceNormals(*mesh);
    mesh->faceMaterials = {util::Material(a), util::Material(b)};
    mesh->faceMaterialStarts = {0, 1};
    mesh->uvSets[0] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    mesh->faces[0].uvIndices[0] = {0, 1, 2, 3};
    // Both faces use the same four UVs, but the second reads them backwards, so its walls show
    // whether UVs are taken by the face's corner or by vertex number.
    mesh->faces[1].uvIndices[0] = {3, 2, 1, 0};
    Shape s;
    s.setGeometry(GeometryPtr(new Geometry("g", std::move(mesh))));
    s.fitScopeToGeometry();
    ASSERT_TRUE(core::ops::extrude(s, 1.0, Matrixf::identity(), nullptr, core::ops::ExtrusionMode::WORLD_Y));
    const Mesh& m = s.geometry->getMesh(0);
    ASSERT_EQ(m.faces.size(), 12u);
    // Each quad becomes six faces in a row, so the ranges starting at 0 and 1 now start at 0 and
    // 6: face 5 is the last one with A and face 6 the first with B.
    EXPECT_EQ(m.faceMaterialStarts, (List{0, 6}));
    EXPECT_TRUE(m.getFaceMaterial(5) == util::Material(a));
    EXPECT_TRUE(m.getFaceMaterial(6) == util::Material(b));
    // This cap faces the other way from the source face, so its corners and their UVs run
    // backwards; the other cap keeps the source order.
    EXPECT_EQ(m.faces[0].uvIndices[0], (List{1, 0, 3, 2}));
    EXPECT_EQ(m.faces[1].uvIndices[0], (List{0, 1, 2, 3}));
    // The wall on edge i takes the UVs of the edge's two corners at both its lower and upper end:
    // i = 0 gives 0, 1, 1, 0 and i = 3 wraps around to 3, 0, 0, 3.
    for (std::size_t i = 0; i < 4; ++i) {
        const std::uint32_t first = static_cast<std::uint32_t>(i), next = static_cast<std::uint32_t>((i + 1) % 4);
        EXPECT_EQ(m.faces[2 + i].uvIndices[0], (List{first, next, next, first})) << i;
    }
    // Face 8 is the first wall of the second quad, after its caps 6 and 7. Its edge runs from UV 3
    // to UV 2.
    EXPECT_EQ(m.faces[8].uvIndices[0], (List{3, 2, 2, 3}));
}

TEST(Extrude, WorldAxesThroughPivotAndWorldFrame) {
    // The pivot is turned and the world frame too; mode 1 still extrudes along the world's y.
    Matrixf w;
    Matrixf::fromEulerAngles(w, 0.0f, 90.0f, 0.0f);
    // Only the modes that move all vertices by the same amount along a world axis. Mode 2 is left
    // out because its flat top moves each vertex by its own distance.
    for (const int mode : {0, 1, 3}) {
        SCOPED_TRACE(mode);
        Shape s = shapeOf(squareSource(true));
        s.pivotRotation = {0, 0, 20};
        s.pivotPosition = {1, 2, 3};
        // The source points have to be recorded in object coordinates now, as the extrusion
        // replaces both the mesh and the scope.
        const Matrixf before = meshToObject(s);
        std::vector<Vector3f> source;
        for (const Vector3f& p : s.geometry->getMesh(0).vertices)
            source.push_back(apply(before, p));
        ASSERT_TRUE(core::ops::extrude(s, 1.5, w, nullptr, static_cast<core::ops::ExtrusionMode>(mode)));
        Vector3f axis{0, 0, 0};
        (mode == 0 ? axis.x : mode == 1 ? axis.y : axis.z) = 1;
        // The world axis seen from the object. The world frame is a pure rotation, so the axis can
        // go through the point transform.
        const Vector3f objectAxis = apply(Matrixf::invertOrThrow(w), axis);
        const Matrixf after = meshToObject(s);
        for (const Vector3f& p : s.geometry->getMesh(0).vertices) {
            const Vector3f q = apply(after, p);
            // Each vertex of the solid has to lie on a source point or on one moved by 1.5 along
            // the axis; best is the distance to the nearest of these.
            float best = 1e30f;
            for (const Vector3f& o : source) {
                const Vector3f top{o.x + 1.5f * objectAxis.x, o.y + 1.5f * objectAxis.y, o.z + 1.5f * objectAxis.z};
                best = std::min({best, length(sub(q, o)), length(sub(q, top))});
            }
            EXPECT_LT(best, 1e-4f);
        }
    }
}

// The direction a vertex's top copy moves, in object coordinates (identity pivot).
std::vector<Vector3f> topOffsets(const Source& source, int mode, float d) {
    // Works out the expected offsets without calling the extrusion: modes 0 to 3 go along an axis,
    // the others along the normal.
    std::vector<Vector3f> out(source.vertices.size());
    if (mode <= 3) {
        // A negative distance turns the axis around, so the amounts below are measured along the
        // direction of travel and stay positive or zero.
        Vector3f axis{0, 0, 0};
        (mode == 0 ? axis.x : mode == 3 ? axis.z : axis.y) = d < 0 ? -1.0f : 1.0f;
        float low = 1e30f, high = -1e30f;
        for (const Vector3f& v : source.vertices) {
            low = std::min(low, Vector3f::dot(v, axis));
            high = std::max(high, Vector3f::dot(v, axis));
        }
        // Only the flat top uses this height. It is raised to the surface's own range when it
        // would end below it or barely above it: the tilted two squares span 1.1 in y, so a
        // distance of -0.75 becomes 1.1.
        float b = std::fabs(d);
        if (b - (high - low) < 8e-4f)
            b = high - low;
        for (std::size_t i = 0; i < out.size(); ++i) {
            // For a flat top each vertex moves up to the common plane. The tilted square has
            // heights from -0.7 to 0, so with d = 1.25 the plane lies at 0.55: the lowest corner
            // moves by 1.25 and the highest by 0.55.
            const float g = mode == 2 ? low + b - Vector3f::dot(source.vertices[i], axis) : std::fabs(d);
            out[i] = Vector3f{axis.x * g, axis.y * g, axis.z * g};
        }
        return out;
    }
    // Every source is planar: each face's (and each vertex's averaged) normal is the plane's.
    Mesh probe("p", source.vertices, {Mesh::Polygon(source.faces[0])});
    util::mesh::updateFaceNormals(probe);
    const Vector3f n = probe.faces[0].normal;
    // The sign of d stays in the product, so a negative distance gives offsets against the normal.
    for (Vector3f& o : out)
        o = Vector3f{n.x * d, n.y * d, n.z * d};
    return out;
}

TEST(Extrude, EveryModeGivesClosedSolidsMatchingCgal) {
    // Four surfaces, six modes and both directions make 48 solids; the trace names the combination
    // that failed.
    for (const auto& make : {squareSource, twoSquaresSource, holedSource, lSource}) {
        for (int mode = 0; mode <= 5; ++mode) {
            for (const float d : {1.25f, -0.75f}) {
                // The axis modes need the tilted form to sweep a volume. The normal modes work on
                // the level one, where the normal is y.
                const Source source = make(mode <= 3);
                SCOPED_TRACE(source.name + " mode " + std::to_string(mode) + " d " + std::to_string(d));
                Shape s = shapeOf(source);
                const Matrixf before = meshToObject(s);
                ASSERT_TRUE(core::ops::extrude(s, d, Matrixf::identity(), nullptr,
                                               static_cast<core::ops::ExtrusionMode>(mode)));
                ASSERT_EQ(s.geometry->getMeshCount(), 1u);
                const Mesh& m = s.geometry->getMesh(0);
                EXPECT_TRUE(m.isClosedSurface());
                double volume, area;
                measure(s, volume, area);
                // Must hold for negative distances too, as it shows that the faces point outwards
                // on both sides of the source.
                EXPECT_GT(volume, 0.0);

                // Every source vertex is still a vertex of the solid, in object coordinates.
                const Matrixf after = meshToObject(s);
                for (const Vector3f& v : source.vertices) {
                    const Vector3f o = apply(before, v);
                    float best = 1e30f;
                    for (const Vector3f& p : m.vertices)
                        best = std::min(best, length(sub(apply(after, p), o)));
                    EXPECT_LT(best, 1e-4f);
                }

                // The scope's y axis runs along the extrusion.
                const std::vector<Vector3f> offsets = topOffsets(source, mode, d);
                // Takes the longest offset as the direction, since under a flat top the vertex
                // that already lies in the plane has offset zero and gives none.
                Vector3f direction = offsets[0];
                for (const Vector3f& o : offsets) {
                    if (length(o) > length(direction))
                        direction = o;
                }
                float len;
                Vector3f::normalizeGetLength(direction, len);
                expectNear(scopeY(s), direction, 1e-5f);

                std::vector<cgaltest::Point3> points;
                std::vector<cgaltest::Point3> cgalOffsets;
                for (std::size_t i = 0; i < source.vertices.size(); ++i) {
                    // CGAL gets the source in object coordinates as placed before the extrusion,
                    // the same space in which measure works.
                    const Vector3f o = apply(before, source.vertices[i]);
                    points.push_back({o.x, o.y, o.z});
                    cgalOffsets.push_back({offsets[i].x, offsets[i].y, offsets[i].z});
                }
                std::vector<cgaltest::Cycle> faces;
                for (const List& f : source.cgalFaces)
                    faces.emplace_back(f.begin(), f.end());
                const cgaltest::SolidMeasures expected = cgaltest::extrudeMesh(points, faces, cgalOffsets);
                // Guards the reference itself: if the CGAL solid were open, its volume would be no
                // measure to compare with.
                ASSERT_TRUE(expected.closed);
                // Compares magnitudes with a relative tolerance; the sign of the extrusion's own
                // volume has been checked above.
                EXPECT_NEAR(volume, std::fabs(expected.volume), 1e-5 * std::fabs(expected.volume));
                EXPECT_NEAR(area, expected.area, 1e-5 * expected.area);
            }
        }
    }
}

} // namespace

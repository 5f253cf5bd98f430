// The geometry clean-up, reduction, rectification, hole and normal entries against the fake
// context: what they change, what they keep, and that shared geometry is copied first.

#include "operations/geometry/GeometryOperations.h"
#include "operations/extrude/ExtrudeOperations.h"
#include "operations/scope/ScopeOperations.h"

#include "gnrtest/FakeOperationContext.h"
#include "shape/Shape.h"
#include "util/Geometry.h"
#include "util/Mesh.h"
#include "util/mesh/FaceNormals.h"
#include "util/mesh/VertexNormals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using core::Shape;
using util::Geometry;
using util::GeometryPtr;
using util::Mesh;
using util::Vector3f;
using ComponentSel = srb::sel::Selector<"ComponentSelector">;
using NormalsSel = srb::sel::Selector<"NormalsMode">;
using List = std::vector<std::uint32_t>;

// The hole list is flat: face indices with the outer face first, each group closed by
// HOLE_GROUP_END, as in {0, 1, HOLE_GROUP_END} for face 1 cut out of face 0.
std::unique_ptr<Mesh> meshOf(const std::vector<Vector3f>& v, const std::vector<List>& faces, const List& holes = {}) {
    std::vector<Mesh::Polygon> f;
    for (const List& c : faces)
        f.emplace_back(c);
    auto m = std::make_unique<Mesh>("m", v, f, holes);
    // The polygons are built from indices alone, so their normals have to be computed here; the
    // "auto" check later compares vertex normals with f.normal.
    util::mesh::updateFaceNormals(*m);
    return m;
}

void give(Shape& s, std::unique_ptr<Mesh> mesh) {
    // The geometry takes over the mesh and must be installed before the fit, which measures it.
    // After this the scope has the mesh's own extents, so the tests can compare scope sizes with
    // plain coordinates.
    s.setGeometry(GeometryPtr(new Geometry("g", std::move(mesh))));
    s.fitScopeToGeometry();
}

// A quad at height 0 from (x, z) to (x + w, z + d), its normal up.
void addQuad(std::vector<Vector3f>& v, std::vector<List>& faces, float x, float z, float w, float d) {
    // The first new index has to be read before the insertion; a second quad in the same list then
    // gets corners 4 to 7.
    const auto b = static_cast<std::uint32_t>(v.size());
    // Going along z first and then along x is what turns the normal up: for a unit quad at the
    // origin the Newell sum in y is 2, twice the area and positive.
    v.insert(v.end(), {{x, 0, z}, {x, 0, z + d}, {x + w, 0, z + d}, {x + w, 0, z}});
    faces.push_back({b, b + 1, b + 2, b + 3});
}

// The unit cube's faces wound outward (or all inward).
std::unique_ptr<Mesh> cube(bool inward) {
    // Vertices 0 to 3 lie at z = 0 and 4 to 7 at z = 1. The first face runs 0, 3, 2, 1 rather than
    // 0, 1, 2, 3, so that it looks towards -z, away from the cube.
    std::vector<Vector3f> v{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    std::vector<List> f{{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {3, 7, 6, 2}, {0, 4, 7, 3}, {1, 2, 6, 5}};
    // Reversing an index list flips the face's winding and with it the normal, while the positions
    // stay the same.
    if (inward)
        for (List& face : f)
            std::reverse(face.begin(), face.end());
    return meshOf(v, f);
}

// The sides of a closed 24-sided prism of radius 1 and height 1 with its two caps.
std::unique_ptr<Mesh> cylinder() {
    // Vertex 2i is on the bottom ring and 2i + 1 right above it, which gives 48 vertices. The 24
    // sides are added first and the caps last, an order that the "auto" check relies on when it
    // reads faces 0 to 23.
    constexpr int sides = 24;
    std::vector<Vector3f> v;
    std::vector<List> f;
    for (int i = 0; i < sides; ++i) {
        const float a = static_cast<float>(i) * 6.2831853f / sides;
        // The minus sign makes growing angles run counter-clockwise seen from above, which the
        // winding of the sides and of the top cap needs to face outward.
        v.push_back({std::cos(a), 0, -std::sin(a)});
        v.push_back({std::cos(a), 1, -std::sin(a)});
    }
    List bottom, top;
    for (std::uint32_t i = 0; i < sides; ++i) {
        // The last side wraps round to the first vertices: i = 23 gives j = 0 and the face 46, 0,
        // 1, 47.
        const std::uint32_t j = (i + 1) % sides;
        f.push_back({2 * i, 2 * j, 2 * j + 1, 2 * i + 1});
        // Inserting at the front reverses the ring, so the bottom cap faces down while the top
        // cap, appended in order, faces up.
        bottom.insert(bottom.begin(), 2 * i);
        top.push_back(2 * i + 1);
    }
    f.push_back(bottom);
    f.push_back(top);
    return meshOf(v, f);
}

// Works the normal out from the corner order alone and ignores the stored face normal, so a test
// can see the real winding. The face must have a nonzero area, as the sum is divided by its
// length.
Vector3f newell(const Mesh& m, const Mesh::Polygon& face) {
    Vector3f n{0, 0, 0};
    for (std::size_t i = 0; i < face.indices.size(); ++i) {
        const Vector3f& a = m.vertices[face.indices[i]];
        const Vector3f& b = m.vertices[face.indices[(i + 1) % face.indices.size()]];
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    // The summed vector is twice the face's area long, so it has to be scaled to unit length.
    const float l = std::sqrt(Vector3f::dot(n, n));
    return Vector3f{n.x / l, n.y / l, n.z / l};
}

// Sums over the meshes, since an operation may spread its result over more than one; hole faces
// count like other faces.
std::size_t faceCount(const Shape& s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.geometry->getMeshCount(); ++i)
        n += s.geometry->getMesh(i).faces.size();
    return n;
}

// Counts the entries of the vertex arrays, whether or not a face uses them, so vertices left
// behind by a clean-up would show.
std::size_t vertexCount(const Shape& s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.geometry->getMeshCount(); ++i)
        n += s.geometry->getMesh(i).vertices.size();
    return n;
}

} // namespace

// Welding below 0.0008 even at tolerance 0, tolerances above 1 acting as 1, NaN as 0.
TEST(GeometryOperations, CleanupGeometryTolerances) {
    // Two quads whose shared side is doubled: welded 0.0005 apart (then merged into one quad of
    // four corners), kept 0.002 apart.
    struct Weld {
        float gap;
        double tolerance;
        std::size_t vertices;
    };
    // The first three rows expect the same weld, which shows that -3 and NaN act like 0. The last
    // row has the same tolerance 0 but a gap of 0.002, above the fixed limit, and so keeps all 8
    // vertices.
    for (const Weld c :
         {Weld{0.0005f, 0.0, 4}, Weld{0.0005f, -3.0, 4}, Weld{0.0005f, std::nan(""), 4}, Weld{0.002f, 0.0, 8}}) {
        SCOPED_TRACE(c.tolerance);
        const float x = 1.0f + c.gap;
        // Vertices 2 and 3 at x = 1 face 5 and 4 at x = 1 + gap. Welding these pairs takes 8
        // vertices to 6, and merging the two coplanar quads then drops the two on the former seam,
        // leaving 4.
        std::vector<Vector3f> v{{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}, {x, 0, 0}, {x, 0, 1}, {2, 0, 1}, {2, 0, 0}};
        Shape s;
        give(s, meshOf(v, {{0, 1, 2, 3}, {4, 5, 6, 7}}));
        gnrtest::FakeOperationContext context(s);
        core::ops::cleanupGeometry(context, ComponentSel::of("all"), c.tolerance);
        EXPECT_EQ(vertexCount(s), c.vertices);
        EXPECT_EQ(faceCount(s), c.vertices == 4 ? 1u : 2u);
        // The outer sides at x = 0 and x = 2 are never part of the seam, so the width is 2 in each
        // row.
        EXPECT_NEAR(s.scopeSize.x, 2.0f, 1e-5f);
        EXPECT_TRUE(context.errors.empty());
    }

    // A 10 m quad and, apart from it, a 0.9 m one: area 0.81 goes at tolerance 1, stays at 0.5.
    std::vector<Vector3f> w;
    std::vector<List> faces;
    addQuad(w, faces, 0, 0, 10, 10);
    // The small quad spans x from 20 to 20.9, so the scope width alone tells whether it survived.
    addQuad(w, faces, 20, 0, 0.9f, 0.9f);
    struct Case {
        double tolerance;
        std::size_t faces;
    };
    for (const Case c : {Case{0.5, 2}, Case{1.0, 1}, Case{2.0, 1}}) {
        Shape s;
        give(s, meshOf(w, faces));
        gnrtest::FakeOperationContext context(s);
        core::ops::cleanupGeometry(context, ComponentSel::of("faces"), c.tolerance);
        EXPECT_EQ(faceCount(s), c.faces) << c.tolerance;
        // The scope is refitted after the removal: 10 wide with the large quad alone, 20.9 with
        // both.
        EXPECT_NEAR(s.scopeSize.x, c.faces == 1 ? 10.0f : 20.9f, 1e-4f);
    }
}

// A clean-up that would remove everything is a rule error; the shape keeps its geometry object.
TEST(GeometryOperations, CleanupGeometryThatDeletesEverythingKeepsTheGeometry) {
    std::vector<Vector3f> v;
    std::vector<List> faces;
    // The only face has area 0.25, under the 0.81 that tolerance 1 removes in the test above, so
    // nothing would be left.
    addQuad(v, faces, 0, 0, 0.5f, 0.5f);
    Shape s;
    give(s, meshOf(v, faces));
    // The address is kept in order to test identity: a copy with the same content would fail the
    // comparison below.
    const Geometry* before = s.geometry.get();
    gnrtest::FakeOperationContext context(s);
    core::ops::cleanupGeometry(context, ComponentSel::of("faces"), 1.0);
    // The check has to stop the test on a wrong count, as the next line reads the first entry.
    ASSERT_EQ(context.errors.size(), 1u);
    EXPECT_EQ(context.errors[0], L"Whole geometry deleted, ignoring operation (keeping original geometry).");
    EXPECT_EQ(s.geometry.get(), before);
    EXPECT_EQ(faceCount(s), 1u);
}

// Reduction to 3 vertices a mesh at 1, nothing at 0 or NaN.
TEST(GeometryOperations, ReduceGeometry) {
    Shape s;
    give(s, cylinder());
    gnrtest::FakeOperationContext context(s);
    const Geometry* before = s.geometry.get();
    core::ops::reduceGeometry(context, 0.0);
    // NaN must act like 0; both calls have to leave the very same geometry object in place.
    core::ops::reduceGeometry(context, std::nan(""));
    EXPECT_EQ(s.geometry.get(), before);
    core::ops::reduceGeometry(context, 1.0);
    ASSERT_EQ(s.geometry->getMeshCount(), 1u);
    // The cylinder starts with 48 vertices and full reduction stops at 3, the fewest that can
    // still form a face.
    EXPECT_EQ(s.geometry->getMesh(0).vertices.size(), 3u);
}

// The entry snaps in scope coordinates and refits; angle 0 leaves the geometry object.
TEST(GeometryOperations, RectifyInstallsTheSnappedCopy) {
    Shape s;
    // The sides are off the x and z axes by about 3.8, 3.1, 3.2 and 5 degrees, so the 10 degrees
    // used below take in all four.
    give(s, meshOf({{0, 0, 0}, {0.5f, 0, 7.5f}, {9.6f, 0, 8}, {10, 0, 0.87f}}, {{0, 1, 2, 3}}));
    // Set after the fit and away from zero, so a mix-up between scope and outer coordinates would
    // show in the height checked at the end.
    s.scopeTranslation = {5, 2, 1};
    gnrtest::FakeOperationContext context(s);
    const Geometry* before = s.geometry.get();
    core::ops::rectify(context, 0.0);
    core::ops::rectify(context, -1.0);
    EXPECT_EQ(s.geometry.get(), before);
    core::ops::rectify(context, 10.0);
    const Mesh& m = s.geometry->getMesh(0);
    for (std::size_t i = 0; i < 4; ++i) {
        const Vector3f& a = m.vertices[m.faces[0].indices[i]];
        const Vector3f& b = m.vertices[m.faces[0].indices[(i + 1) % 4]];
        // A snapped side runs along x or z, so its two ends agree in the other coordinate.
        EXPECT_TRUE(std::fabs(a.x - b.x) < 1e-5f || std::fabs(a.z - b.z) < 1e-5f) << i;
    }
    // The quad is flat and must stay flat at height 2. The x and z position are not compared,
    // since snapping may move the outline.
    EXPECT_NEAR(s.scopeSize.y, 0.0f, 1e-5f);
    EXPECT_NEAR(s.scopeTranslation.y, 2.0f, 1e-5f);
}

// A 10 x 10 lot with a 4 x 4 courtyard: area 84 becomes 100; without holes nothing changes.
TEST(GeometryOperations, DeleteHoles) {
    std::vector<Vector3f> v;
    std::vector<List> faces;
    addQuad(v, faces, 0, 0, 10, 10);
    addQuad(v, faces, 3, 3, 4, 4);
    // A hole runs against its outer face, so the courtyard's corner order is reversed.
    std::reverse(faces[1].begin(), faces[1].end());
    Shape s;
    give(s, meshOf(v, faces, {0, 1, util::HOLE_GROUP_END}));
    // The area is taken with the hole cut out, 100 - 16 = 84, which confirms that the hole list
    // was understood before the operation runs.
    EXPECT_NEAR(s.geometry->getMesh(0).getArea(), 84.0, 1e-4);
    gnrtest::FakeOperationContext context(s);
    core::ops::deleteHoles(context);
    EXPECT_NEAR(s.geometry->getMesh(0).getArea(), 100.0, 1e-4);
    EXPECT_TRUE(s.geometry->getMesh(0).holes.empty());
    // The four courtyard corners have to go as well, not just the hole entry: 8 vertices become 4.
    EXPECT_EQ(s.geometry->getMesh(0).vertices.size(), 4u);
    // With no holes left the second call must not even replace the geometry object.
    const Geometry* after = s.geometry.get();
    core::ops::deleteHoles(context);
    EXPECT_EQ(s.geometry.get(), after);
}

// After extrude and t the shape takes back the initial geometry (shared), scope and pivot and
// loses its trim planes; without a derivation nothing happens.
TEST(GeometryOperations, ResetGeometryAfterExtrudeAndTranslate) {
    using Scale = srb::sel::Selector<"Scale">;
    Shape initial;
    give(initial, meshOf({{0, 0, 0}, {0, 0, 10}, {10, 0, 10}, {10, 0, 0}}, {{0, 1, 2, 3}}));
    // Distinct nonzero values make a pivot that was not restored, or had its axes swapped,
    // visible.
    initial.pivotPosition = {1, 2, 3};
    Shape s(initial);
    gnrtest::FakeOperationContext context(s);
    core::ops::extrude(context, 5.0);
    core::ops::t(context, Scale::of("ABS"), 3, Scale::of("ABS"), 0, Scale::of("ABS"), 1);
    s.pivotRotation = {0, 30, 0};
    // A null entry is enough here because only the number of trim planes is looked at.
    s.trimPlanes.push_back(nullptr);
    // Without this the final face count of 1 would prove nothing, as the shape might never have
    // changed.
    ASSERT_GT(faceCount(s), 1u);

    // The overload that takes the context finds no derivation here and has to leave the shape
    // alone, trim plane included.
    core::ops::resetGeometry(context);
    EXPECT_EQ(s.trimPlanes.size(), 1u);

    // This overload takes the shape to restore first and the source second.
    core::ops::resetGeometry(s, initial);
    EXPECT_EQ(s.geometry.get(), initial.geometry.get());
    EXPECT_TRUE(s.trimPlanes.empty());
    // The values are compared exactly, because a reset copies them and computes nothing. Pairs of
    // addresses let one loop cover the five vectors.
    for (const auto& [a, b] :
         {std::pair{&s.scopeSize, &initial.scopeSize}, std::pair{&s.scopeTranslation, &initial.scopeTranslation},
          std::pair{&s.scopeRotation, &initial.scopeRotation}, std::pair{&s.pivotPosition, &initial.pivotPosition},
          std::pair{&s.pivotRotation, &initial.pivotRotation}}) {
        EXPECT_EQ(a->x, b->x);
        EXPECT_EQ(a->y, b->y);
        EXPECT_EQ(a->z, b->z);
    }
    EXPECT_EQ(faceCount(s), 1u);
}

// auto keeps a cube's edges sharp and smooths a 24-sided cylinder's sides; hard removes the
// normals; conform turns an inward box outward.
TEST(GeometryOperations, SetNormalsModes) {
    Shape box;
    give(box, cube(false));
    gnrtest::FakeOperationContext boxContext(box);
    core::ops::setNormals(boxContext, NormalsSel::of("auto"));
    {
        // The reference lives in its own block, since the next setNormals may replace the geometry
        // it points into.
        const Mesh& m = box.geometry->getMesh(0);
        ASSERT_FALSE(m.normals.empty());
        for (const auto& f : m.faces) {
            ASSERT_EQ(f.normalIndices.size(), f.indices.size());
            // 0.9999 allows less than one degree. A normal smoothed over the three faces at a cube
            // corner would give about 0.577.
            for (const std::uint32_t k : f.normalIndices)
                EXPECT_GT(Vector3f::dot(m.normals[k], f.normal), 0.9999f);
        }
    }
    // Runs on the box that "auto" has just given normals, so there is something to remove.
    core::ops::setNormals(boxContext, NormalsSel::of("hard"));
    {
        const Mesh& m = box.geometry->getMesh(0);
        EXPECT_TRUE(m.normals.empty());
        for (const auto& f : m.faces)
            EXPECT_TRUE(f.normalIndices.empty());
    }

    Shape tube;
    give(tube, cylinder());
    gnrtest::FakeOperationContext tubeContext(tube);
    core::ops::setNormals(tubeContext, NormalsSel::of("auto"));
    {
        const Mesh& m = tube.geometry->getMesh(0);
        // Faces 0 to 23 are the sides, which meet at 15 degrees; the caps, at 90 degrees to them,
        // are left out.
        for (std::size_t i = 0; i < 24; ++i) {
            const auto& f = m.faces[i];
            ASSERT_EQ(f.normalIndices.size(), 4u);
            for (std::size_t k = 0; k < 4; ++k) {
                const Vector3f& n = m.normals[f.normalIndices[k]];
                // With radius 1 about the y axis, x and z of a vertex are also its outward unit
                // normal. The face's own normal is 7.5 degrees off, about 0.13 in length and far
                // beyond the tolerance.
                const Vector3f& p = m.vertices[f.indices[k]];
                // Radial at the vertex: the average of the two sides, not the face's own normal.
                EXPECT_NEAR(n.x, p.x, 1e-3f);
                EXPECT_NEAR(n.y, 0.0f, 1e-3f);
                EXPECT_NEAR(n.z, p.z, 1e-3f);
            }
        }
    }

    Shape inward;
    give(inward, cube(true));
    // Unequal scope sizes make "conform" run on a stretched box, which must not change which side
    // is outside.
    inward.scopeSize = {2, 3, 4};
    gnrtest::FakeOperationContext inwardContext(inward);
    core::ops::setNormals(inwardContext, NormalsSel::of("conform"));
    const Mesh& m = inward.geometry->getMesh(0);
    for (const auto& f : m.faces) {
        Vector3f c{0, 0, 0};
        for (const std::uint32_t k : f.indices) {
            // Four times 0.125 is 0.5, so the sum is the face's centre minus the cube's centre:
            // (0.5, 0, 0) for the face at x = 1. An outward normal has a positive dot product with
            // it.
            c.x += m.vertices[k].x / 4 - 0.125f;
            c.y += m.vertices[k].y / 4 - 0.125f;
            c.z += m.vertices[k].z / 4 - 0.125f;
        }
        EXPECT_GT(Vector3f::dot(newell(m, f), c), 0.0f);
    }
}

// Every in-place edit gives the shape a private copy: the other holder's meshes stay.
TEST(GeometryOperations, SharedGeometryIsNeverChangedInPlace) {
    // Each entry is run on its own pair of shapes, so a new operation that edits meshes can be
    // covered by adding a row.
    const std::vector<std::pair<std::string, std::function<void(core::ops::OperationContext&)>>> edits{
        {"hard", [](auto& c) { core::ops::setNormals(c, NormalsSel::of("hard")); }},
        {"soft", [](auto& c) { core::ops::setNormals(c, NormalsSel::of("soft")); }},
        {"auto", [](auto& c) { core::ops::setNormals(c, NormalsSel::of("auto")); }},
        {"conform", [](auto& c) { core::ops::setNormals(c, NormalsSel::of("conform")); }},
        {"softenNormals", [](auto& c) { core::ops::softenNormals(c, 45.0); }},
        {"reverseNormals", [](auto& c) { core::ops::reverseNormals(c); }},
        {"rectify", [](auto& c) { core::ops::rectify(c, 10.0); }},
        {"reduceGeometry", [](auto& c) { core::ops::reduceGeometry(c, 0.5); }},
        {"cleanupGeometry", [](auto& c) { core::ops::cleanupGeometry(c, ComponentSel::of("all"), 0.5); }},
    };
    for (const auto& [name, edit] : edits) {
        SCOPED_TRACE(name);
        Shape owner;
        give(owner, cube(true));
        // Gives the mesh vertex normals, so that an edit such as "hard" has some to remove. It
        // changes the owner's mesh directly and therefore has to come before the geometry is
        // shared.
        util::mesh::softenNormals(owner.geometry->getMesh(0), 180.0);
        // Copied by value before the edit, since a reference would follow the change it is meant
        // to reveal.
        const Mesh copy = owner.geometry->getMesh(0);
        // Copying the shape shares the geometry object, so the edit starts from a mesh with two
        // holders.
        Shape other(owner);
        gnrtest::FakeOperationContext context(other);
        edit(context);
        // Read through the owner, not through the edited shape: what the edit did to its own copy
        // does not matter here.
        const Mesh& kept = owner.geometry->getMesh(0);
        EXPECT_EQ(kept.normals.size(), copy.normals.size());
        ASSERT_EQ(kept.faces.size(), copy.faces.size());
        for (std::size_t i = 0; i < kept.faces.size(); ++i)
            EXPECT_EQ(kept.faces[i].indices, copy.faces[i].indices);
        ASSERT_EQ(kept.vertices.size(), copy.vertices.size());
        for (std::size_t i = 0; i < kept.vertices.size(); ++i)
            EXPECT_EQ(kept.vertices[i].x, copy.vertices[i].x);
    }
}

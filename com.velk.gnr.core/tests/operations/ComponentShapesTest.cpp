/*
 * Checks how a face, edge or point of a mesh becomes a shape of its own, with a pivot on the
 * component and trim planes along the edges it shares with neighbouring faces, and how those
 * planes later cut inserted geometry. Small meshes are built from vertex and index lists, and one
 * face is handed to polyToShape together with an edge cache that can serve several calls on the
 * same source. Results lie in each new shape's pivot frame, so tests that compare shapes or source
 * corners first map them back to object coordinates. The last test runs the whole chain: split,
 * replace the geometry, trim.
 */
#include "TrimTestSupport.h"

#include "util/MeshEdges.h"
#include "util/base/RuntimeErrorST.h"
#include "util/mesh/FaceNormals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

using core::Shape;
using util::Geometry;
using util::GeometryPtr;
using util::Matrixf;
using util::Mesh;
using util::Vector3f;
using List = std::vector<std::uint32_t>;

Vector3f sub(const Vector3f& a, const Vector3f& b) {
    return Vector3f{a.x - b.x, a.y - b.y, a.z - b.z};
}
float length(const Vector3f& v) {
    return std::sqrt(Vector3f::dot(v, v));
}

// The polygons are made from indices alone, so the normals have to be computed before the mesh is
// used. They follow from the winding, which means the order of indices in a face decides which way
// it looks.
Mesh meshOf(const std::string& name, const std::vector<Vector3f>& v, const std::vector<List>& faces) {
    std::vector<Mesh::Polygon> polygons;
    for (const List& f : faces)
        polygons.emplace_back(f);
    Mesh m(name, v, polygons);
    util::mesh::updateFaceNormals(m);
    return m;
}

// The box [0, sx] x [0, sy] x [0, sz] with outward faces over shared vertices.
Mesh box(float sx, float sy, float sz) {
    return meshOf("box",
                  {{0, 0, 0}, {sx, 0, 0}, {sx, sy, 0}, {0, sy, 0}, {0, 0, sz}, {sx, 0, sz}, {sx, sy, sz}, {0, sy, sz}},
                  {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {5, 1, 2, 6}, {0, 4, 7, 3}});
}

// Expects a unit vector; 0.999 accepts faces within about 2.5 degrees of it. Without a match the
// test is marked as failed but goes on with face 0, so later failures in the same test may just
// follow from this one.
std::uint32_t faceWithNormal(const Mesh& m, const Vector3f& n) {
    for (std::uint32_t f = 0; f < m.faces.size(); ++f) {
        if (Vector3f::dot(m.faces[f].normal, n) > 0.999f)
            return f;
    }
    ADD_FAILURE() << "no face with that normal";
    return 0;
}

std::unique_ptr<Shape> component(Shape& parent, const Mesh& source, std::uint32_t face, double b,
                                 util::MeshEdgesCache& cache) {
    return core::ops::polyToShape(parent, source, source.faces.at(face), face, b, cache);
}

// The value of the trim plane's plane at p (both in the plane's frame), positive on the kept side.
float valueAt(const util::TrimPlane& t, const Vector3f& p) {
    // The plane is given by the first face's normal and that face's first vertex. With a unit
    // normal the result is a distance: for normal (0, 0, 1) through z = 2, a point at z = 5 gives
    // 3.
    return Vector3f::dot(t.faces.front().normal, sub(p, t.vertices.at(t.faces.front().indices.front())));
}

// Each component has its own pivot, so points of two shapes, or of a shape and its source mesh,
// are comparable only after this step.
Vector3f toObject(const Shape& s, const Vector3f& p) {
    Matrixf m;
    s.getPivotTrafo(m);
    Vector3f r;
    Matrixf::transformPoint(m, p, r);
    return r;
}

TEST(ShapeComponentsTest, CubeFaceGetsFourBisectorPlanes) {
    const Mesh cube = box(1, 1, 1);
    Shape parent;
    util::MeshEdgesCache cache;
    const double b = 0.1;
    for (std::uint32_t f = 0; f < cube.faces.size(); ++f) {
        SCOPED_TRACE(f);
        auto shape = component(parent, cube, f, b, cache);
        ASSERT_TRUE(shape);
        EXPECT_EQ(shape->geometry->getName(), "from component split");
        ASSERT_EQ(shape->geometry->getMeshCount(), 1u);
        const Mesh& geometry = shape->geometry->getMesh(0);
        ASSERT_EQ(geometry.faces.size(), 1u);
        ASSERT_EQ(shape->trimPlanes.size(), 4u);
        // The face lies in the new pivot's xy plane, facing z.
        Vector3f centre{0, 0, 0};
        for (const Vector3f& v : geometry.vertices) {
            EXPECT_NEAR(v.z, 0.0f, 1e-5f);
            // The mean of the four corners, a point well inside the face that serves below to find
            // the kept side.
            centre = Vector3f{centre.x + v.x / 4, centre.y + v.y / 4, centre.z + v.z / 4};
        }
        for (const auto& t : shape->trimPlanes) {
            EXPECT_FALSE(t->isLimited);
            ASSERT_EQ(t->vertices.size(), 4u);
            const auto& c = t->vertices;
            // Half-width b across the edge, b beyond both ends of the unit edge, at 45 degrees.
            EXPECT_NEAR(length(sub(c[3], c[0])), 2 * b, 1e-5);
            // Vertices 0 to 1 run along the edge and 1 to 2 across it, so with b = 0.1 the plane
            // measures 1.2 by 0.2.
            EXPECT_NEAR(length(sub(c[2], c[1])), 2 * b, 1e-5);
            EXPECT_NEAR(length(sub(c[1], c[0])), 1 + 2 * b, 1e-5);
            // The plane halves the right angle between two cube faces, so its normal is 45 degrees
            // off the face's z axis and |z| is cos 45.
            EXPECT_NEAR(std::fabs(t->faces.front().normal.z), 0.70710678f, 1e-5f);
            // The two points are the ends of the shared edge: both lie on the plane, one cube side
            // apart.
            EXPECT_NEAR(valueAt(*t, t->pointA), 0.0f, 1e-5f);
            EXPECT_NEAR(valueAt(*t, t->pointB), 0.0f, 1e-5f);
            EXPECT_NEAR(length(sub(t->pointA, t->pointB)), 1.0f, 1e-5f);
            // The centre is 0.5 from the edge, which makes 0.5 * 0.707 = 0.35 from the tilted
            // plane.
            EXPECT_GT(valueAt(*t, centre), 0.1f); // the face's own side is kept
        }
    }
    EXPECT_EQ(cache.size(), 1u); // one edge table for the source mesh
}

TEST(ShapeComponentsTest, NeighboursDecideWhichEdgesGetPlanes) {
    struct Case {
        std::string name;
        Mesh source;
        double b;
        std::size_t planes;
        float normalZ; // |z| of the plane normals in the new pivot frame
    };
    // Edges are shared through equal indices, so in the two-face meshes just the edge 1 - 2 has a
    // neighbour. For a flat pair the bisector stands upright on the face and its normal has no z
    // part. The folded pair repeats two positions under new indices to lay the second square over
    // the first. With b = 0 even a cube face, which has four neighbours, gets no plane.
    const std::vector<Case> cases{
        {"coplanar neighbour: a plane across the face",
         meshOf("flat", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}},
                {{0, 1, 2, 3}, {1, 4, 5, 2}}),
         0.1, 1, 0.0f},
        {"neighbour folded back onto the face",
         meshOf("folded", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}, {0, 1, 0}},
                {{0, 1, 2, 3}, {1, 4, 5, 2}}),
         0.1, 0, 0.0f},
        {"edges with one face", meshOf("single", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}}), 0.1, 0,
         0.0f},
        {"b = 0", box(1, 1, 1), 0.0, 0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shape parent;
        util::MeshEdgesCache cache;
        auto shape = component(parent, c.source, 0, c.b, cache);
        ASSERT_TRUE(shape);
        ASSERT_EQ(shape->trimPlanes.size(), c.planes);
        // Does nothing for the cases without planes, so their normalZ is never compared.
        for (const auto& t : shape->trimPlanes)
            EXPECT_NEAR(std::fabs(t->faces.front().normal.z), c.normalZ, 1e-5f);
    }
}

TEST(ShapeComponentsTest, PlanesAtAReflexCornerAreLimitedAndClippedAgainstEachOther) {
    // The top of an L-shaped prism; its reflex corner is (1, 1).
    const std::vector<Vector3f> floor{{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}};
    std::vector<Vector3f> v;
    for (const Vector3f& p : floor)
        v.push_back(Vector3f{p.x, p.y, 0});
    for (const Vector3f& p : floor)
        v.push_back(Vector3f{p.x, p.y, 1});
    // Vertices 0 to 5 are the floor and 6 to 11 the same outline at z = 1. Face 0 is the top and
    // the bottom lists its corners backwards, so that both look outwards.
    std::vector<List> faces{{6, 7, 8, 9, 10, 11}, {5, 4, 3, 2, 1, 0}};
    // Side i joins floor edge i to the one above it; the modulo closes the ring, so side 5 is {5,
    // 0, 6, 11}.
    for (std::uint32_t i = 0; i < 6; ++i)
        faces.push_back({i, (i + 1) % 6, 6 + (i + 1) % 6, 6 + i});
    const Mesh prism = meshOf("L", v, faces);

    Shape parent;
    util::MeshEdgesCache cache;
    auto shape = component(parent, prism, 0, 0.25, cache);
    ASSERT_TRUE(shape);
    ASSERT_EQ(shape->trimPlanes.size(), 6u);
    std::vector<const util::TrimPlane*> limited;
    for (const auto& t : shape->trimPlanes) {
        if (t->isLimited)
            limited.push_back(t.get());
    }
    // Just the two edges that meet in the reflex corner are limited; the other four planes stay
    // whole.
    ASSERT_EQ(limited.size(), 2u);
    for (const util::TrimPlane* t : limited) {
        // Clipping against the other plane must leave a real polygon, at least a triangle.
        ASSERT_GE(t->faces.front().indices.size(), 3u);
        const Vector3f a = toObject(*shape, t->pointA);
        const Vector3f b = toObject(*shape, t->pointB);
        const bool alongX = std::fabs(a.y - b.y) < 1e-5f; // the edge (2, 1) - (1, 1)
        // Each plane keeps only its mitred part outside the face: beyond the other plane, which
        // runs through the corner's vertical line at 45 degrees.
        for (std::uint32_t i : t->faces.front().indices) {
            // In object coordinates the top lies at z = 1, so the corner (1, 1, 1) gives a
            // difference of 0, exactly on the limit; further up, a point must lie further along
            // its own edge to be kept.
            const Vector3f p = toObject(*shape, t->vertices[i]);
            if (alongX)
                EXPECT_GE(p.x - p.z, -1e-4f);
            else
                EXPECT_GE(p.y - p.z, -1e-4f);
        }
    }
}

TEST(ShapeComponentsTest, EdgesAndPoints) {
    // Edge 0 runs from (0, 0, 0) to (3, 0, 4) and is 5 long. Vertices 1 and 2 coincide, so edge 1
    // has no length.
    const Mesh source(
        "lines", {{0, 0, 0}, {3, 0, 4}, {3, 0, 4}},
        std::vector<Mesh::Polygon>{Mesh::Polygon(0, 1, Vector3f{0, 1, 0}), Mesh::Polygon(1, 2, Vector3f{0, 1, 0})},
        std::vector<Mesh::Polygon>{Mesh::Polygon(1, Vector3f{0, 1, 0})}, util::Material());
    Shape parent;
    parent.pivotPosition = Vector3f{1, 2, 3};
    util::MeshEdgesCache cache;

    auto edge = core::ops::polyToShape(parent, source, source.edges[0], 0, 0.5, cache);
    ASSERT_TRUE(edge);
    EXPECT_EQ(edge->geometry->getName(), "from component split");
    const Mesh& segment = edge->geometry->getMesh(0);
    ASSERT_EQ(segment.vertices.size(), 2u);
    EXPECT_EQ(segment.vertices[0], (Vector3f{0, 0, 0}));
    // The geometry is a unit segment along the new x axis; the real length of 5 is held by the
    // scope size.
    EXPECT_EQ(segment.vertices[1], (Vector3f{1, 0, 0}));
    ASSERT_EQ(segment.edges.size(), 1u);
    EXPECT_EQ(segment.edges[0].normal, (Vector3f{0, 0, 1}));
    EXPECT_NEAR(edge->scopeSize.x, 5.0f, 1e-5f);
    // An edge gets no trim planes, although b is 0.5 here.
    EXPECT_TRUE(edge->trimPlanes.empty());

    auto point = core::ops::polyToShape(parent, source, source.points[0], 0, 0.5, cache);
    ASSERT_TRUE(point);
    const Mesh& dot = point->geometry->getMesh(0);
    ASSERT_EQ(dot.vertices.size(), 1u);
    EXPECT_EQ(dot.vertices[0], (Vector3f{0, 0, 0}));
    ASSERT_EQ(dot.points.size(), 1u);
    EXPECT_EQ(dot.points[0].normal, (Vector3f{0, 0, 1}));
    // The pivot moves to the point itself: the parent's (1, 2, 3) plus (3, 0, 4) is (4, 2, 7).
    EXPECT_NEAR(point->pivotPosition.x, 4.0f, 1e-5f);
    EXPECT_NEAR(point->pivotPosition.z, 7.0f, 1e-5f);

    EXPECT_EQ(core::ops::polyToShape(parent, source, source.edges[1], 0, 0.5, cache), nullptr); // zero length
    try {
        // A polygon without vertices is an error with a fixed message, unlike the edge of zero
        // length, which quietly yields no shape.
        core::ops::polyToShape(parent, source, Mesh::Polygon(), 0, 0.5, cache);
        FAIL() << "no exception";
    } catch (const util::RuntimeErrorST& e) {
        EXPECT_STREQ(e.what(), "Shape::polyToShape() : polygon with 0 vertices!");
    }
}

TEST(ShapeComponentsTest, ComponentKeepsFaceHolesAndUVsInItsFrame) {
    // A square with a square hole, UVs in set 0, seen from a moved parent.
    Mesh source =
        meshOf("holed", {{0, 0, 0}, {4, 0, 0}, {4, 0, -4}, {0, 0, -4}, {1, 0, -1}, {1, 0, -3}, {3, 0, -3}, {3, 0, -1}},
               {{0, 1, 2, 3}, {4, 5, 6, 7}});
    source.holes = {0, 1, util::HOLE_GROUP_END};
    // Just the outer ring gets UVs, so the test also shows that a hole without them stays without.
    source.uvSets[0] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    source.faces[0].uvIndices[0] = {0, 1, 2, 3};
    Shape parent;
    parent.pivotPosition = Vector3f{5, 0, 0};
    util::MeshEdgesCache cache;
    auto shape = component(parent, source, 0, 0.0, cache);
    ASSERT_TRUE(shape);
    const Mesh& m = shape->geometry->getMesh(0);
    ASSERT_EQ(m.faces.size(), 2u);
    EXPECT_EQ(m.holes, (List{0, 1, util::HOLE_GROUP_END}));
    EXPECT_EQ(m.faces[0].uvIndices[0].size(), 4u);
    EXPECT_TRUE(m.faces[1].uvIndices[0].empty());
    EXPECT_EQ(m.uvSets[0].size(), 4u);
    // The outer square of 16 minus the hole of 4; a lost hole would give 16.
    EXPECT_NEAR(m.getArea(), 12.0, 1e-4);
    // Placed by the new pivot, the corners are where they were.
    for (std::size_t k = 0; k < 2; ++k) {
        for (std::size_t i = 0; i < 4; ++i) {
            const Vector3f expected = source.vertices[source.faces[k].indices[i]];
            const Vector3f got = toObject(*shape, m.vertices[m.faces[k].indices[i]]);
            // The source's coordinates are relative to the parent's pivot, so in object space each
            // corner is shifted by that pivot's x of 5.
            EXPECT_NEAR(got.x, expected.x + 5, 1e-5f);
            EXPECT_NEAR(got.y, expected.y, 1e-5f);
            EXPECT_NEAR(got.z, expected.z, 1e-5f);
        }
    }
}

// --- end to end: two side faces of a box, boxes inserted over them, trimmed at the shared edge ---

// A box over the component's scope, depth deep outwards and reaching over beyond both side
// edges (along the scope axis that is level in object coordinates), placed like an insert.
void insertSlab(Shape& s, float depth, float over) {
    // Works on the scope in the pivot frame but has to find out which of its axes is horizontal in
    // object space, since that depends on how the component's pivot was laid.
    Matrixf pivot;
    s.getPivotTrafo(pivot);
    const bool xLevel = std::fabs(pivot.m[1]) < 1e-5f; // object y of the pivot's x axis
    Vector3f lo = s.scopeTranslation;
    Vector3f size{s.scopeSize.x, s.scopeSize.y, depth};
    if (xLevel) {
        // Moving the origin back by over and adding twice that to the size extends both ends
        // alike: a width of 2 with over = 0.2 runs from -0.2 to 2.2.
        lo.x -= over;
        size.x += 2 * over;
    } else {
        lo.y -= over;
        size.y += 2 * over;
    }
    // The mesh keeps its unit measures; position and size come from the scope set below.
    const Mesh unit = box(1, 1, 1);
    s.setGeometry(GeometryPtr(new Geometry("slab", std::make_unique<Mesh>(unit))));
    s.scopeTranslation = lo;
    s.scopeSize = size;
}

TEST(ShapeComponentsTest, InsertedSlabsMeetInAMitreAtTheSharedEdge) {
    // The front face is at z = 1.5 and the right one at x = 2, so they share the vertical edge x =
    // 2, z = 1.5.
    const Mesh source = box(2, 1, 1.5f); // y is up; the side faces are vertical
    const std::uint32_t front = faceWithNormal(source, Vector3f{0, 0, 1});
    const std::uint32_t right = faceWithNormal(source, Vector3f{1, 0, 0});
    Shape parent;
    util::MeshEdgesCache cache;
    std::unique_ptr<Shape> pieces[2] = {component(parent, source, front, 0.3, cache),
                                        component(parent, source, right, 0.3, cache)};
    std::vector<Vector3f> outlines[2];
    std::vector<Vector3f> vertices[2];
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        Shape& s = *pieces[k];
        ASSERT_EQ(s.trimPlanes.size(), 4u);
        // The slab's outer corner is 0.2 out and 0.2 over, about 0.283 from the shared edge and so
        // within the planes' half-width of 0.3.
        insertSlab(s, 0.2f, 0.2f);
        // Has to be taken before the trim, which changes the shape's geometry; the expected area
        // is computed from it.
        const cgaltest::TriangleMesh untrimmed = trimtest::objectTriangles(s);
        std::vector<std::array<double, 4>> applied;
        std::array<double, 4> mitre{};
        bool haveMitre = false;
        for (const auto& t : s.trimPlanes) {
            // Of the four planes just the two at the vertical edges count here, one per side of
            // the face. The planes at the top and bottom edges are left out of the expected
            // result.
            if (!t->isVertical)
                continue;
            applied.push_back(trimtest::objectPlane(s, *t));
            const Vector3f a = toObject(s, t->pointA);
            // Picks the plane at the shared edge. The piece's other vertical plane sits at x = 0
            // for the front and at z = 0 for the right face.
            if (std::fabs(a.x - 2) < 1e-5f && std::fabs(a.z - 1.5f) < 1e-5f) {
                mitre = applied.back();
                haveMitre = true;
            }
        }
        ASSERT_EQ(applied.size(), 2u);
        ASSERT_TRUE(haveMitre);
        // The mitre halves the right angle between the faces, so its normal has equal x and z
        // parts in size.
        EXPECT_NEAR(std::fabs(mitre[0]), 0.70710678, 1e-5);
        EXPECT_NEAR(std::fabs(mitre[2]), 0.70710678, 1e-5);

        core::ops::trim(s);
        vertices[k] = trimtest::objectVertices(s);
        for (const Vector3f& v : vertices[k]) {
            // Plane values are positive on the kept side, so no vertex may remain beyond either
            // plane, apart from rounding.
            for (const auto& p : applied)
                EXPECT_GE(p[0] * v.x + p[1] * v.y + p[2] * v.z + p[3], -1e-4);
            // Vertices on the mitre plane form the outline of the cut, collected for the
            // comparison of both pieces.
            if (std::fabs(mitre[0] * v.x + mitre[1] * v.y + mitre[2] * v.z + mitre[3]) < 1e-4)
                outlines[k].push_back(v);
        }
        const double expected = trimtest::clippedArea(untrimmed, applied);
        // The tolerance is relative to the area, which is found by clipping the earlier triangles
        // and not from the trimmed mesh.
        EXPECT_NEAR(trimtest::objectArea(s), expected, 1e-5 * expected);
    }
    // The two cut outlines coincide: no gap, no overlap.
    ASSERT_GE(outlines[0].size(), 4u);
    ASSERT_GE(outlines[1].size(), 4u);
    // Compares in both directions, since a one-way check would miss extra vertices in the other
    // outline.
    for (int k = 0; k < 2; ++k) {
        for (const Vector3f& v : outlines[k]) {
            const auto& other = outlines[1 - k];
            const bool found =
                std::any_of(other.begin(), other.end(), [&](const Vector3f& w) { return length(sub(v, w)) < 1e-4f; });
            EXPECT_TRUE(found) << v.x << " " << v.y << " " << v.z;
        }
    }
}

} // namespace

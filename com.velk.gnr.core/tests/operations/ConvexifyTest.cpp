// convexify against the fake context: the parts of an L and of a holed square in order, cut
// limits, kept geometry, refused faces and the attributes of the parts.

#include "RoofTestSupport.h"

#include "operations/polygon/Convexify.h"

#include "gnrtest/FakeOperationContext.h"
#include "gnrtest/TestMeshes.h"

#include "util/Geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using core::Shape;
using gnrtest::FakeOperationContext;
using roofstest::lotShape;
using util::Mesh;
using util::Vector2f;
using util::Vector3f;
using Ring = std::vector<Vector2f>;

// Closes a hole group in a mesh's hole table: in {0, 1, SEP} face 0 is the outer face and face 1
// its hole.
constexpr std::uint32_t SEP = util::HOLE_GROUP_END;
// Passed wherever a test wants every cut to be made; the 1e300 case below must give the same parts
// as this value.
constexpr double NO_LIMIT = 3.4028234663852886e38;

// The L (0,0), (2,0), (2,1), (1,1), (1,2), (0,2) in the x-y plane, normal +z.
std::unique_ptr<Mesh> lFace(float raise = 0.0f) {
    // The raise lifts the corner (2, 1) alone, so any value but 0 makes the face non-planar while
    // its x-y outline stays the same.
    return gnrtest::meshOf({{0, 0, 0}, {2, 0, 0}, {2, 1, raise}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}},
                           {{0, 1, 2, 3, 4, 5}});
}

// The 4 x 4 square with its centred 2 x 2 hole.
std::unique_ptr<Mesh> holedSquare() {
    // The hole's ring runs clockwise, against the outer ring, and refers to vertices 4 to 7.
    return gnrtest::meshOf({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {1, 1, 0}, {1, 3, 0}, {3, 3, 0}, {3, 1, 0}},
                           {{0, 1, 2, 3}, {4, 5, 6, 7}}, {0, 1, SEP});
}

// The outer faces' rings in order as (x, y), holes as their own list.
struct Rings {
    std::vector<Ring> outer;
    std::vector<Ring> holes;
};

// Faces are visited in mesh order and keep their vertex order, so the comparison also pins the
// order in which the parts are produced.
Rings ringsOf(const Mesh& mesh) {
    Rings r;
    // getOuter yields a non-negative outer face for a hole and a negative number for any other
    // face; the sign picks the list each ring goes into.
    const Mesh::HoleMap holes(mesh.holes);
    for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
        Ring ring;
        for (std::uint32_t v : mesh.faces[f].indices)
            ring.push_back({mesh.vertices[v].x, mesh.vertices[v].y});
        (holes.getOuter(static_cast<std::uint32_t>(f)) >= 0 ? r.holes : r.outer).push_back(ring);
    }
    return r;
}

// Rings must match vertex by vertex from the same start, so a rotated ring fails. The size
// assertions come before the indexing they protect, and a failed one leaves just this helper, not
// the calling test.
void expectRings(const std::vector<Ring>& actual, const std::vector<Ring>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(actual[i].size(), expected[i].size());
        for (std::size_t k = 0; k < actual[i].size(); ++k) {
            EXPECT_FLOAT_EQ(actual[i][k].x, expected[i][k].x);
            EXPECT_FLOAT_EQ(actual[i][k].y, expected[i][k].y);
        }
    }
}

} // namespace

TEST(Convexify, PartsComeInDecompositionOrderAndLimitsHoldCutsBack) {
    // The reflex corner is (1, 1). The cut runs on from edge (2, 1)-(1, 1) to x = 0 and adds the
    // corner (0, 1) to both parts, whose areas 2 + 1 give the L's 3.
    const std::vector<Ring> lParts = {{{0, 0}, {2, 0}, {2, 1}, {0, 1}}, {{1, 1}, {1, 2}, {0, 2}, {0, 1}}};
    const std::vector<Ring> lWhole = {{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}};
    // The four parts cover 4 + 3 + 3 + 2 = 12, the square's 16 less the hole's 4. Every hole edge
    // has become part of an outer ring, so no hole is expected after the split.
    const std::vector<Ring> squareParts = {{{0, 0}, {1, 0}, {1, 4}, {0, 4}},
                                           {{1, 3}, {4, 3}, {4, 4}, {1, 4}},
                                           {{3, 3}, {3, 0}, {4, 0}, {4, 3}},
                                           {{3, 1}, {1, 1}, {1, 0}, {3, 0}}};
    const std::vector<Ring> squareWhole = {{{0, 0}, {4, 0}, {4, 4}, {0, 4}}};
    const std::vector<Ring> squareHole = {{{1, 1}, {1, 3}, {3, 3}, {3, 1}}};
    struct Case {
        const char* name;
        // A function rather than a mesh, because each case needs a fresh mesh that it can give
        // away to its shape.
        std::unique_ptr<Mesh> (*mesh)();
        double limit;
        std::vector<Ring> outer;
        std::vector<Ring> holes;
    };
    // lFace takes a parameter, and a default argument does not change its type, so it cannot be
    // stored as a function without parameters. A lambda without captures converts to one.
    const auto l = [] { return lFace(); };
    // Each cut in the expected parts is 1 long. A limit of exactly 1 must therefore still allow
    // them, while 0.5 leaves the square and its hole as they were.
    const std::vector<Case> cases = {
        {"L, no limit", l, NO_LIMIT, lParts, {}},
        {"L, limit 1e300 clamps to the largest float", l, 1e300, lParts, {}},
        {"L, limit 0 cuts nothing", l, 0.0, lWhole, {}},
        {"L, limit -1e300", l, -1e300, lWhole, {}},
        {"L, NaN limit cuts nothing", l, std::numeric_limits<double>::quiet_NaN(), lWhole, {}},
        {"holed square, no limit", holedSquare, NO_LIMIT, squareParts, {}},
        {"holed square, limit 1", holedSquare, 1.0, squareParts, {}},
        {"holed square, limit 0.5 keeps its hole", holedSquare, 0.5, squareWhole, squareHole},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto shape = lotShape(c.mesh());
        FakeOperationContext context(*shape);
        // The call succeeds and the geometry is renamed even when the limit prevents every cut, so
        // true does not mean that something was split.
        EXPECT_TRUE(core::ops::splitToConvexPolys(context, *shape, c.limit));
        EXPECT_TRUE(context.warnings.empty());
        ASSERT_EQ(shape->geometry->getName(), "SplitToConvex");
        ASSERT_EQ(shape->geometry->getMeshCount(), 1u);
        const Rings rings = ringsOf(shape->geometry->getMesh(0));
        expectRings(rings.outer, c.outer);
        expectRings(rings.holes, c.holes);
    }
}

TEST(Convexify, ConvexGeometryKeepsObjectNameAndScope) {
    auto shape = lotShape(gnrtest::meshOf({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}}));
    // The face lies in the plane z = 0, so a scope refitted to it would not keep this 5 and the
    // size check at the end would notice.
    shape->scopeSize.z = 5;
    const util::GeometryPtr before = shape->geometry;
    const Vector3f size = shape->scopeSize;
    FakeOperationContext context(*shape);
    core::ops::convexify(context);
    // Compares addresses, so even an equal copy of the geometry would fail.
    EXPECT_EQ(shape->geometry.get(), before.get());
    EXPECT_EQ(shape->geometry->getName(), "lot");
    EXPECT_EQ(shape->scopeSize, size);
}

TEST(Convexify, EdgeMeshesDropOutAndShortFacesAreReported) {
    std::vector<std::unique_ptr<Mesh>> meshes;
    // A two-index face beside the concave L.
    auto mesh = lFace();
    // The L uses indices 0 to 5, so this vertex gets index 6, which the short face refers to.
    mesh->vertices.push_back({5, 5, 0});
    mesh->faces.emplace_back(std::vector<std::uint32_t>{0, 6});
    meshes.push_back(std::move(mesh));
    // A second mesh with nothing but a two-vertex polygon. It disappears from the result without a
    // warning of its own: one warning and one mesh remain.
    meshes.push_back(std::make_unique<Mesh>("e", std::vector<Vector3f>{{0, 0, 0}, {1, 0, 0}},
                                            std::vector<Mesh::Polygon>{Mesh::Polygon(0u, 1u, Vector3f{0, 1, 0})},
                                            std::vector<Mesh::Polygon>{}, util::Material()));
    auto shape = lotShape(std::move(meshes));
    FakeOperationContext context(*shape);
    // A refused face does not fail the call. The L beside it is still cut into its two parts, and
    // those are the two faces counted at the end.
    EXPECT_TRUE(core::ops::splitToConvexPolys(context, *shape, NO_LIMIT));
    ASSERT_EQ(context.warnings.size(), 1u);
    EXPECT_EQ(context.warnings[0], L"splitToConvexPolys() failed (invalid Polygon - only 2 vertices).");
    ASSERT_EQ(shape->geometry->getMeshCount(), 1u);
    EXPECT_EQ(shape->geometry->getMesh(0).faces.size(), 2u);
}

TEST(Convexify, NoFacesWarnsAndKeepsTheShape) {
    std::vector<std::unique_ptr<Mesh>> meshes;
    auto mesh = std::make_unique<Mesh>("h");
    mesh->holes = {0, 1, SEP}; // a hole table without faces
    meshes.push_back(std::move(mesh));
    auto shape = lotShape(std::move(meshes));
    const util::GeometryPtr before = shape->geometry;
    FakeOperationContext context(*shape);
    // Here nothing is left to split, so the call returns false and the shape keeps the very same
    // geometry object.
    EXPECT_FALSE(core::ops::splitToConvexPolys(context, *shape, NO_LIMIT));
    ASSERT_EQ(context.warnings.size(), 1u);
    EXPECT_EQ(context.warnings[0], L"splitToConvexPolys() failed (no faces).");
    EXPECT_EQ(shape->geometry.get(), before.get());
}

TEST(Convexify, PartsTakeThePlanarMappingAndANonPlanarSourcesSurface) {
    // UVs: a planar mapping of the L's positions.
    const auto uvOf = [](const Vector3f& p) { return Vector2f{0.5f * p.x + 0.1f, 0.25f * p.y - 0.2f}; };
    auto mesh = lFace();
    for (const Vector3f& v : mesh->vertices)
        mesh->uvSets[0].push_back(uvOf(v));
    // One UV was added per vertex in vertex order, so the position indices serve as UV indices
    // too.
    mesh->faces[0].uvIndices[0] = mesh->faces[0].indices;
    auto shape = lotShape(std::move(mesh));
    FakeOperationContext context(*shape);
    core::ops::convexify(context);
    const Mesh& parts = shape->geometry->getMesh(0);
    ASSERT_EQ(parts.faces.size(), 2u);
    for (const Mesh::Polygon& face : parts.faces) {
        ASSERT_EQ(face.uvIndices[0].size(), face.indices.size());
        for (std::size_t k = 0; k < face.indices.size(); ++k) {
            // The expected UV comes from the part's own position, which also covers the corner
            // made by the cut: (0, 1) has no source UV and must get (0.1, 0.05).
            const Vector2f expected = uvOf(parts.vertices[face.indices[k]]);
            const Vector2f uv = parts.uvSets[0][face.uvIndices[0][k]];
            EXPECT_NEAR(uv.x, expected.x, 1e-5f);
            EXPECT_NEAR(uv.y, expected.y, 1e-5f);
        }
    }

    // One corner raised: the parts' corners at the source's corners come back onto them.
    auto raised = lFace(0.05f);
    // Copied before the mesh is moved into the shape, since raised is empty afterwards.
    const std::vector<Vector3f> corners = raised->vertices;
    auto bent = lotShape(std::move(raised));
    FakeOperationContext bentContext(*bent);
    core::ops::convexify(bentContext);
    const Mesh& bentParts = bent->geometry->getMesh(0);
    ASSERT_EQ(bentParts.faces.size(), 2u);
    std::size_t matched = 0;
    for (const Vector3f& v : bentParts.vertices) {
        for (const Vector3f& c : corners) {
            // Corners are matched by x and y alone so that z can be checked: the one near (2, 1)
            // must be back at 0.05. The cut's new corner near (0, 1) matches no source corner and
            // is passed over.
            if (std::fabs(v.x - c.x) < 1e-3f && std::fabs(v.y - c.y) < 1e-3f) {
                EXPECT_NEAR(v.z, c.z, 1e-5f);
                ++matched;
            }
        }
    }
    // Each of the six source corners belongs to one part only, so six matches mean that none was
    // lost or doubled.
    EXPECT_EQ(matched, corners.size());
}

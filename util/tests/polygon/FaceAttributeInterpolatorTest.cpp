/*
 * Checks how FaceAttributeInterpolator carries UVs, normals and heights from one source face,
 * holes included, over to a derived mesh. A test builds its source with makeMesh, constructs the
 * interpolator with a plane mode and compares getFlags with the attributes the source should
 * offer. Most then pass a derived mesh to apply and compare its corners with values worked out
 * independently. The UV maps used are affine, so the expected value at a point does not depend on
 * how the face is triangulated. apply receives the unique_ptr itself, so results are read through
 * that pointer after the call.
 */
#include "util/polygon/FaceAttributeInterpolator.h"
#include "util/Mesh.h"
#include "util/Triangulator.h"
#include "util/mesh/FaceNormals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace {

using util::FaceAttributeInterpolator;
using util::Mesh;
using util::Vector2f;
using util::Vector3f;

// Closes a hole group: the list {0, 1, END} used below says that face 0 is the outer face and face
// 1 a hole in it.
constexpr std::uint32_t END = util::HOLE_GROUP_END;

// A mesh of faces given as vertex index lists, face normals computed.
std::unique_ptr<Mesh> makeMesh(std::vector<Vector3f> vertices, const std::vector<std::vector<std::uint32_t>>& faces,
                               std::vector<std::uint32_t> holes = {}) {
    auto mesh = std::make_unique<Mesh>("source");
    mesh->vertices = std::move(vertices);
    for (const auto& f : faces)
        mesh->faces.emplace_back(f);
    mesh->holes = std::move(holes);
    // Has to follow the vertices and faces it is computed from. Several tests read faces[0].normal
    // straight from the returned mesh as their expected value.
    util::mesh::updateFaceNormals(*mesh);
    return mesh;
}

// Gives every corner the UV uv(vertex) in set 0, one entry per vertex.
template <class F> void setVertexUVs(Mesh& mesh, F uv) {
    mesh.uvSets[0].clear();
    for (const Vector3f& v : mesh.vertices)
        mesh.uvSets[0].push_back(uv(v));
    // UV entry i was pushed for vertex i, so the vertex index list serves unchanged as the UV
    // index list. A vertex shared by two faces gets the same UV in both.
    for (Mesh::Polygon& f : mesh.faces)
        f.uvIndices[0] = f.indices;
}

// A tolerance of 0 is allowed and demands equal coordinates, which is how unchanged positions are
// checked.
void expectNear(const Vector3f& a, const Vector3f& b, float tolerance) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// The UV of corner k of face f in set 0.
Vector2f cornerUV(const Mesh& mesh, std::size_t f, std::size_t k) {
    // The at() calls throw when a face has no UV index or points past the set, so missing UVs fail
    // the test instead of reading out of range.
    return mesh.uvSets[0].at(mesh.faces.at(f).uvIndices[0].at(k));
}

// Ground rectangle 10 x 6 in the x-z plane, facing +y.
std::unique_ptr<Mesh> groundRectangle() {
    // The corner order sets the facing: (0, 0, 6) x (10, 0, 6) = (0, 60, 0), hence +y. Reversing
    // the list would turn the normal to -y.
    return makeMesh({{0, 0, 0}, {0, 0, 6}, {10, 0, 6}, {10, 0, 0}}, {{0, 1, 2, 3}});
}

// Affine in x and z and independent of y, so linear interpolation in a triangle reproduces it. The
// point (5, 0, 5) gives (0.7, 0.75).
Vector2f groundUV(const Vector3f& p) {
    return {0.1f * p.x + 0.2f, -0.05f * p.z + 1.0f};
}

// A flat source without UVs and normals has nothing to hand on in mode 0, so no flag is set, no
// triangle mesh is built and apply must change nothing.
TEST(FaceAttributeInterpolatorTest, PlainPlanarSourceLeavesTheMeshObject) {
    util::Triangulator triangulator;
    const auto source = groundRectangle();
    const FaceAttributeInterpolator interpolator(triangulator, *source, 0);
    EXPECT_EQ(interpolator.getFlags(), 0);
    EXPECT_EQ(interpolator.getTriangleMesh(), nullptr);

    // The triangle floats 0.5 above the source, so a projection onto the face would show up as a
    // changed y.
    auto derived = makeMesh({{1, 0.5f, 1}, {1, 0.5f, 2}, {2, 0.5f, 2}}, {{0, 1, 2}});
    // The raw address tells an untouched mesh from an equal one that replaced it inside the
    // unique_ptr.
    const Mesh* before = derived.get();
    interpolator.apply(derived);
    EXPECT_EQ(derived.get(), before);
    EXPECT_FLOAT_EQ(derived->vertices[0].y, 0.5f);
}

TEST(FaceAttributeInterpolatorTest, AffineUVsAndFlatNormalsComeBackAtInnerAndOuterPoints) {
    // A sloped 10 x 6 face spanned by a and b from o, textured by an affine map of (s, t).
    const Vector3f o{2, 1, -3};
    // Both have length 1 but are not perpendicular (their dot product is -0.168), so the face is a
    // parallelogram with sides 10 and 6. A map affine in (s, t) is still affine in space.
    const Vector3f a{0.8f, 0.6f, 0}, b{0, -0.28f, 0.96f};
    const auto point = [&](float s, float t) { return o + a * s + b * t; };
    const auto uvOf = [](float s, float t) { return Vector2f{0.1f * s - 0.3f, 0.25f * t + 0.1f}; };
    auto source = makeMesh({point(0, 0), point(10, 0), point(10, 6), point(0, 6)}, {{0, 1, 2, 3}});
    source->uvSets[0] = {uvOf(0, 0), uvOf(10, 0), uvOf(10, 6), uvOf(0, 6)};
    source->faces[0].uvIndices[0] = {0, 1, 2, 3};
    const Vector3f n = source->faces[0].normal;
    // One normal shared by all four corners: blending equal normals with weights that sum to 1
    // gives n again, also outside the face.
    source->normals = {n};
    source->faces[0].normalIndices = {0, 0, 0, 0};

    util::Triangulator triangulator;
    const FaceAttributeInterpolator interpolator(triangulator, *source, 0);
    EXPECT_EQ(interpolator.getFlags(), FaceAttributeInterpolator::UVS | FaceAttributeInterpolator::NORMALS);

    // Seeded inner points plus two far outside (extrapolated from the nearest triangle).
    std::mt19937 random(7);
    // The ranges end 0.1 short of the face's sides, so these samples stay clear of the boundary.
    std::uniform_real_distribution<float> sd(0.1f, 9.9f), td(0.1f, 5.9f);
    std::vector<std::pair<float, float>> params;
    for (int i = 0; i < 12; ++i)
        params.emplace_back(sd(random), td(random));
    params.emplace_back(-3.0f, 8.5f);
    params.emplace_back(14.0f, -2.0f);
    std::vector<Vector3f> vertices;
    std::vector<std::uint32_t> indices;
    for (const auto& [s, t] : params) {
        // The index is taken before the push, so it equals the position of the new vertex and face
        // corner k belongs to params[k].
        indices.push_back(static_cast<std::uint32_t>(vertices.size()));
        vertices.push_back(point(s, t));
    }
    // The corners come in random order and form no sensible outline. The face only carries the 14
    // sample points through apply.
    auto derived = std::make_unique<Mesh>("derived", vertices, std::vector<Mesh::Polygon>{Mesh::Polygon(indices)});
    // Planted so that the check for empty edges after apply shows that they were really dropped.
    derived->edges.emplace_back(0u, 1u, Vector3f{0, 1, 0});
    util::mesh::updateFaceNormals(*derived);
    interpolator.apply(derived);

    EXPECT_EQ(derived->name, "derived");
    EXPECT_TRUE(derived->edges.empty());
    ASSERT_EQ(derived->faces.size(), 1u);
    const Mesh::Polygon& face = derived->faces[0];
    ASSERT_EQ(face.uvIndices[0].size(), params.size());
    ASSERT_EQ(face.normalIndices.size(), params.size());
    for (std::size_t k = 0; k < params.size(); ++k) {
        SCOPED_TRACE(k);
        const Vector2f expected = uvOf(params[k].first, params[k].second);
        const Vector2f uv = cornerUV(*derived, 0, k);
        EXPECT_NEAR(uv.x, expected.x, 1e-6f);
        EXPECT_NEAR(uv.y, expected.y, 1e-6f);
        expectNear(derived->normals.at(face.normalIndices[k]), n, 1e-6f);
        expectNear(derived->vertices[k], vertices[k], 0.0f); // no height flag: positions stay
    }
    // The source fills set 0 only, so the other sets must not gain entries.
    for (std::size_t j = 1; j < util::UV_SET_COUNT; ++j)
        EXPECT_TRUE(derived->uvSets[j].empty());
}

TEST(FaceAttributeInterpolatorTest, NonPlanarSourceGivesItsHeightsBack) {
    // One corner of the ground rectangle raised by 1.
    const auto source = makeMesh({{0, 0, 0}, {0, 0, 6}, {10, 1, 6}, {10, 0, 0}}, {{0, 1, 2, 3}});
    util::Triangulator triangulator;
    for (int mode : {0, 2}) {
        SCOPED_TRACE(mode);
        const FaceAttributeInterpolator interpolator(triangulator, *source, mode);
        EXPECT_EQ(interpolator.getFlags(), FaceAttributeInterpolator::HEIGHTS);
        // Mode 2 moves along y: the corners laid on the ground come back to the source corners.
        // Mode 0 moves along the tilted face normal: the source corners themselves stay.
        const float ground = mode == 2 ? 0.0f : 1.0f;
        // The fifth vertex sits in a face of its own, so the centre can be probed without becoming
        // a corner of the quad.
        auto derived = makeMesh({{0, 0, 0}, {0, 0, 6}, {10, ground, 6}, {10, 0, 0}, {5, 0, 3}}, {{0, 1, 2, 3}, {4}});
        interpolator.apply(derived);
        for (std::size_t k = 0; k < 4; ++k)
            expectNear(derived->vertices[k], source->vertices[k], 1e-5f);
        if (mode == 2) {
            // The centre lies on one of the two diagonals' triangulations.
            const float y = derived->vertices[4].y;
            // The corner heights are 0, 0, 1, 0. A diagonal through the raised corner gives (0 +
            // 1) / 2 = 0.5 at the centre, the other one 0. Both are accepted, so the test does not
            // fix the triangulator's choice.
            EXPECT_TRUE(std::fabs(y) < 1e-5f || std::fabs(y - 0.5f) < 1e-5f) << y;
        }
    }
}

TEST(FaceAttributeInterpolatorTest, PointsInsideAHoleTakeTheHoleFacesValues) {
    // A 10 x 10 ground square with a 2 x 2 hole whose UVs are the ring's map shifted by (5, 5).
    auto source = makeMesh({{0, 0, 0}, {0, 0, 10}, {10, 0, 10}, {10, 0, 0}, {4, 0, 4}, {6, 0, 4}, {6, 0, 6}, {4, 0, 6}},
                           {{0, 1, 2, 3}, {4, 5, 6, 7}}, {0, 1, END});
    ASSERT_LT(source->faces[1].normal.y, 0.0f); // wound against the outer face
    // The lambda sees positions only, so it knows the hole's vertices by their coordinates: 4 and
    // 6 lie between 3 and 7, the ring's 0 and 10 do not. Vertex (4, 0, 4) gets (5.6, 5.8).
    setVertexUVs(*source, [](const Vector3f& p) {
        const Vector2f uv = groundUV(p);
        return p.x > 3 && p.x < 7 && p.z > 3 && p.z < 7 ? Vector2f{uv.x + 5, uv.y + 5} : uv;
    });
    util::Triangulator triangulator;
    const FaceAttributeInterpolator interpolator(triangulator, *source, 0);
    EXPECT_EQ(interpolator.getFlags(), FaceAttributeInterpolator::UVS);

    // All three points lie inside the hole. At (5, 0, 5) the ring's map would give (0.7, 0.75) and
    // the hole's gives (5.7, 5.75), far more apart than the tolerance.
    auto derived = makeMesh({{5, 0, 5}, {4.5f, 0, 5.5f}, {5.5f, 0, 4.25f}}, {{0, 1, 2}});
    interpolator.apply(derived);
    for (std::size_t k = 0; k < 3; ++k) {
        const Vector2f uv = cornerUV(*derived, 0, k);
        const Vector2f expected = groundUV(derived->vertices[k]);
        EXPECT_NEAR(uv.x, expected.x + 5, 1e-5f);
        EXPECT_NEAR(uv.y, expected.y + 5, 1e-5f);
    }
}

TEST(FaceAttributeInterpolatorTest, OnlyATiltedHoleMakesTheSourceNonPlanar) {
    const float tilt = std::tan(0.2f * util::DEG_TO_RAD_F);
    struct Case {
        const char* name;
        std::vector<std::uint32_t> hole;
        float slope;
        std::uint16_t flags;
    };
    // The first two cases are the same flat hole in both windings: an opposite normal alone must
    // not count as a tilt.
    const std::vector<Case> cases = {
        {"wound against the face", {4, 5, 6, 7}, 0.0f, 0},
        {"wound with the face", {7, 6, 5, 4}, 0.0f, 0},
        {"tilted by 0.2 degrees", {4, 5, 6, 7}, tilt, FaceAttributeInterpolator::HEIGHTS},
    };
    util::Triangulator triangulator;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The hole turns about its middle line z = 5, so its edges lie at -slope and +slope, about
        // 0.0035 below and above the face.
        const auto y = [&](float z) { return c.slope * (z - 5); };
        const auto source = makeMesh(
            {{0, 0, 0}, {0, 0, 10}, {10, 0, 10}, {10, 0, 0}, {4, y(4), 4}, {6, y(4), 4}, {6, y(6), 6}, {4, y(6), 6}},
            {{0, 1, 2, 3}, c.hole}, {0, 1, END});
        // The tilted case passes this check too, so a HEIGHTS flag there shows that the
        // interpolator is stricter than isPlanar(0.1f).
        ASSERT_TRUE(source->isPlanar(0.1f));
        const FaceAttributeInterpolator interpolator(triangulator, *source, 0);
        EXPECT_EQ(interpolator.getFlags(), c.flags);
    }
}

TEST(FaceAttributeInterpolatorTest, VanishingNormalBecomesTheLocalUpAxis) {
    // Opposite corner normals cancel exactly at the weights (0.25, 0.5, 0.25).
    auto source = makeMesh({{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}, {{0, 1, 2}});
    // The corners carry +x, -x, +x. At (2, 1, 0) the weighted sum is 0.25 - 0.5 + 0.25 = 0, and
    // these weights are exact in binary, so no rounding residue is left to normalise.
    source->normals = {{1, 0, 0}, {-1, 0, 0}};
    source->faces[0].normalIndices = {0, 1, 0};
    util::Triangulator triangulator;
    const FaceAttributeInterpolator interpolator(triangulator, *source, 0);
    ASSERT_EQ(interpolator.getFlags(), FaceAttributeInterpolator::NORMALS);

    // The second point has the weights (0.75, 0.125, 0.125), so its blend is 0.75 along +x, which
    // normalises to (1, 0, 0).
    auto derived = makeMesh({{2, 1, 0}, {0.5f, 0.5f, 0}, {3, 0.5f, 0}}, {{0, 1, 2}});
    interpolator.apply(derived);
    const Mesh::Polygon& face = derived->faces[0];
    Vector3f up;
    util::Matrixf::transformVector(interpolator.getToWorld(), Vector3f{0, 1, 0}, up);
    expectNear(up, Vector3f{0, 0, 1}, 1e-6f); // the face normal
    expectNear(derived->normals.at(face.normalIndices[0]), up, 1e-6f);
    // Elsewhere the blend of the corner normals, normalised.
    expectNear(derived->normals.at(face.normalIndices[1]), Vector3f{1, 0, 0}, 1e-6f);
}

TEST(FaceAttributeInterpolatorTest, PlaneModesMoveVerticesAlongTheirAxisOntoTheSource) {
    struct Case {
        const char* name;
        int mode;
        std::vector<Vector3f> corners;
        Vector3f axis; // the direction the derived vertices move along
    };
    // Plane x = 0.4 y + 0.2 z + 1: steep, its normal dominated by x.
    const auto steepX = [](float y, float z) { return Vector3f{0.4f * y + 0.2f * z + 1, y, z}; };
    // All three sources are planar, yet HEIGHTS is expected for each, unlike for the flat source
    // in mode 0.
    const std::vector<Case> cases = {
        {"mode 1, sloped face: along y", 1, {{0, 0, 0}, {0, 1, 6}, {10, 2, 6}, {10, 1, 0}}, {0, 1, 0}},
        {"mode 1, vertical face: its dominant axis z", 1, {{0, 0, 2}, {4, 0, 2}, {4, 3, 2}, {0, 3, 2}}, {0, 0, 1}},
        {"mode 3, steep face: along x", 3, {steepX(0, 0), steepX(0, 5), steepX(4, 5), steepX(4, 0)}, {1, 0, 0}},
    };
    util::Triangulator triangulator;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto source = makeMesh(c.corners, {{0, 1, 2, 3}});
        const FaceAttributeInterpolator interpolator(triangulator, *source, c.mode);
        EXPECT_EQ(interpolator.getFlags(), FaceAttributeInterpolator::HEIGHTS);
        // A rotation: orthonormal with determinant 1, never a singular frame.
        const util::Matrixf& m = interpolator.getToLocal();
        // The triple product of the three vectors is the determinant. It would be 0 for a
        // collapsed frame and -1 for a mirrored one.
        const Vector3f r0{m[0], m[4], m[8]}, r1{m[1], m[5], m[9]}, r2{m[2], m[6], m[10]};
        EXPECT_NEAR(util::dot(util::cross(r0, r1), r2), 1.0f, 1e-6f);
        EXPECT_NEAR(util::dot(r0, r1), 0.0f, 1e-6f);
        EXPECT_NEAR(util::dot(r1, r2), 0.0f, 1e-6f);

        // Points of the source's interior pushed off it along the axis come back onto it.
        const Vector3f& p0 = c.corners[0];
        const Vector3f centre = (c.corners[0] + c.corners[1] + c.corners[2] + c.corners[3]) * 0.25f;
        // As a combination of corners 0, 1 and 2 with the weights 0.5, 0.2 and 0.3, the point lies
        // on the plane and inside the face.
        const Vector3f inner = p0 + (c.corners[2] - p0) * 0.3f + (c.corners[1] - p0) * 0.2f;
        // The offsets have both signs, so vertices are brought back from either side of the face.
        const std::vector<Vector3f> pushed{centre + c.axis * 0.75f, inner - c.axis * 2.0f,
                                           c.corners[1] + c.axis * 1.5f};
        auto derived = makeMesh(pushed, {{0, 1, 2}});
        interpolator.apply(derived);
        const Vector3f n = source->faces[0].normal;
        for (std::size_t k = 0; k < 3; ++k) {
            SCOPED_TRACE(k);
            const Vector3f& v = derived->vertices[k];
            EXPECT_NEAR(util::dot(v - p0, n), 0.0f, 1e-4f); // on the source plane
            // The cross product vanishes only if the vertex moved parallel to the axis. Together
            // with the plane check this fixes its position, because the axis is not parallel to
            // the plane.
            const Vector3f off = util::cross(v - pushed[k], c.axis);
            EXPECT_NEAR(util::length(off), 0.0f, 1e-6f);
        }
        expectNear(derived->vertices[0], centre, 1e-4f);
        expectNear(derived->vertices[2], c.corners[1], 1e-4f);
    }
}

} // namespace

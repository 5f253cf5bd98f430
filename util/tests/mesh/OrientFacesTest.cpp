/*
 * Checks that orientFaces winds connected faces consistently and makes them face outward. Small
 * meshes with a known answer are compared by which faces were turned, and seeded random solids go
 * to a separate orientation check from cgaltest. Direction is measured from the winding of the
 * corners before and after the call. Special cases cover holes, an edge shared by three faces, a
 * face with no outward side, and the removal of vertex normals.
 */
#include "SolidMeshes.h"

#include "cgaltest/SurfaceOracles.h"
#include "util/PolygonMath.h"
#include "util/mesh/OrientFaces.h"

#include <random>

namespace {

using namespace meshtest;
using util::Matrixf;

// Computed afresh from the corner order, so the result does not rest on the normal stored in the
// face.
Vector3f windingNormal(const Mesh& m, std::size_t f) {
    Vector3f n;
    util::computePolygonNormal(m.vertices, &m.faces[f].indices, n);
    return n;
}

// Which faces orientFaces turned (by the winding of their corners).
std::vector<bool> turnedFaces(Mesh m, const Matrixf& matrix = Matrixf::identity()) {
    // The normals have to be taken before the call, since it changes the winding in place; m is a
    // copy, so the caller's mesh keeps its order.
    std::vector<Vector3f> before;
    for (std::size_t f = 0; f < m.faces.size(); ++f)
        before.push_back(windingNormal(m, f));
    util::mesh::orientFaces(m, matrix);
    std::vector<bool> turned;
    for (std::size_t f = 0; f < m.faces.size(); ++f)
        turned.push_back(Vector3f::dot(before[f], windingNormal(m, f)) < 0);
    return turned;
}

// Works on a copy and returns it; an index listed twice would be turned back again.
Mesh reversedFaces(Mesh m, const std::vector<std::size_t>& which) {
    for (std::size_t f : which)
        m.faces[f].reverse();
    return m;
}

Mesh singleFace(const std::vector<Vector3f>& v) {
    std::vector<std::uint32_t> idx(v.size());
    for (std::uint32_t i = 0; i < v.size(); ++i)
        idx[i] = i;
    return Mesh("face", v, {face(v, idx)});
}

// An outer face wound downwards (unit square at y = 0) with a hole listed for it: a 3 x 3 square
// wound upwards, larger than its outer face so that summing it would change the outcome.
Mesh faceWithLargeHole() {
    const std::vector<Vector3f> v = {{0, 0, 0},   {1, 0, 0},  {1, 0, 1}, {0, 0, 1},
                                     {-1, 0, -1}, {2, 0, -1}, {2, 0, 2}, {-1, 0, 2}};
    // The outer face has area 1 and points down, the hole has area 9 and points up. Summed
    // together they would point up and nothing would be turned.
    Mesh m("holed", v, {face(v, {0, 1, 2, 3}), face(v, {7, 6, 5, 4})});
    m.holes = {0, 1, util::HOLE_GROUP_END};
    return m;
}

// Three faces on the edge (0, 0, 0)-(1, 0, 0): two horizontal ones wound downwards and a tilted one.
Mesh threeFacesOnOneEdge() {
    // The edge (0, 1) is used by all three faces, so it does not link them and each is oriented by
    // itself.
    const std::vector<Vector3f> v = {{0, 0, 0},  {1, 0, 0},  {1, 0, 1},    {0, 0, 1},
                                     {1, 0, -1}, {0, 0, -1}, {1, 1, 0.5f}, {0, 1, 0.5f}};
    return Mesh("fan", v, {face(v, {0, 1, 2, 3}), face(v, {1, 0, 5, 4}), face(v, {0, 1, 6, 7})});
}

TEST(OrientFacesTest, TurnsTheFacesTheCasesExpect) {
    const std::vector<bool> none(6, false), all(6, true);
    // The first two edges run along +x and then +z, and x cross z is -y, so this ring points down;
    // the next one visits the same corners in the opposite order.
    const std::vector<Vector3f> down = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
    const std::vector<Vector3f> up = {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}};
    struct Case {
        const char* name;
        Mesh mesh;
        Matrixf matrix;
        std::vector<bool> turned;
    };
    // Orientation is judged after the matrix. Mirroring x turns an outward box inside out, so its
    // six faces must be reversed in the mesh's own space. The hole is reversed with its outer face
    // although it already pointed up by itself.
    std::vector<Case> cases = {
        {"box wound outward", box(), Matrixf::identity(), none},
        {"box wound inward", reversedFaces(box(), {0, 1, 2, 3, 4, 5}), Matrixf::identity(), all},
        {"one face against its neighbours",
         reversedFaces(box(), {3}),
         Matrixf::identity(),
         {false, false, false, true, false, false}},
        {"lone face pointing down", singleFace(down), Matrixf::identity(), {true}},
        {"lone face pointing up", singleFace(up), Matrixf::identity(), {false}},
        {"mirroring matrix", box(), scaling(-1, 1, 1), all},
        {"hole follows its face, not summed", faceWithLargeHole(), Matrixf::identity(), {true, true}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(turnedFaces(c.mesh, c.matrix), c.turned);
    }
}

TEST(OrientFacesTest, ThreeFacesOnOneEdgeAreSeparateComponents) {
    Mesh m = threeFacesOnOneEdge();
    util::mesh::orientFaces(m, Matrixf::identity());
    // Each lone face faces away from the point below the mesh's centre in x and z.
    const Vector3f reference{0.5f, -1.0f, 0.0f};
    for (std::size_t f = 0; f < m.faces.size(); ++f) {
        const Vector3f n = windingNormal(m, f);
        const Vector3f& p = m.vertices[m.faces[f].indices[0]];
        // One corner is enough, because the corners of a planar face give the same product. The
        // tilted face starts with a normal of about (0, -0.45, 0.89); from corner (0, 0, 0) the
        // product is -0.45, so it has to be turned to pass.
        EXPECT_GT(n.x * (p.x - reference.x) + n.y * (p.y - reference.y) + n.z * (p.z - reference.z), 0.0f)
            << "face " << f;
    }
    EXPECT_GT(windingNormal(m, 0).y, 0.99f);
    EXPECT_GT(windingNormal(m, 1).y, 0.99f);
}

TEST(OrientFacesTest, ZeroSumReversesTheSeedEveryCall) {
    // A vertical face through the centre of its own mesh has no outward side.
    Mesh m = singleFace({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    // The face lies in z = 0 and so does the centre, so the outward measure is exactly 0. Such a
    // face is turned on each call, and two calls bring back the first winding.
    const Vector3f before = windingNormal(m, 0);
    util::mesh::orientFaces(m, Matrixf::identity());
    EXPECT_LT(Vector3f::dot(before, windingNormal(m, 0)), 0.0f);
    util::mesh::orientFaces(m, Matrixf::identity());
    EXPECT_GT(Vector3f::dot(before, windingNormal(m, 0)), 0.0f);
}

TEST(OrientFacesTest, RemovesVertexNormalsAndSkipsHoleEntriesNamingNoFace) {
    Mesh m = box();
    m.normals = {{0, 1, 0}};
    for (Polygon& f : m.faces)
        f.normalIndices.assign(f.indices.size(), 0);
    // The box has faces 0 ... 5. The first group names a missing hole and the second a missing
    // outer face, so both positions are covered.
    m.holes = {0, 99, util::HOLE_GROUP_END, 98, 1, util::HOLE_GROUP_END};
    util::mesh::orientFaces(m, Matrixf::identity());
    EXPECT_TRUE(m.normals.empty());
    for (const Polygon& f : m.faces)
        EXPECT_TRUE(f.normalIndices.empty());
}

cgaltest::Cycle cycleOf(const Polygon& f) {
    return cgaltest::Cycle(f.indices.begin(), f.indices.end());
}

TEST(OrientFacesTest, SeededSolidsComeOutConsistentAndOutward) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> offset(-0.3f, 0.3f);
        std::vector<Vector3f> v;
        std::vector<std::array<std::uint32_t, 3>> tris;
        // Gives 2 to 5 solids: seed 4 makes 2, seed 3 makes 5.
        const std::size_t solids = 2 + seed % 4;
        for (std::size_t s = 0; s < solids; ++s) {
            // Solids are placed 3 apart in x, with a jitter of at most 0.3 either way. The draws
            // sit in a braced list, which is evaluated left to right, so their order is fixed.
            const Vector3f at{3.0f * float(s) + offset(rng), offset(rng) + float(s % 2), offset(rng)};
            if ((s + seed) % 2 == 0)
                appendGridBox(v, tris, 1 + (seed + s) % 4, at, 1.5f);
            else
                appendSphere(v, tris, 4 + (seed + s) % 5, 5 + (seed * s) % 7, {at.x + 1, at.y + 1, at.z + 1}, 1.2f);
        }
        Mesh m = triangleMesh(v, tris);
        std::bernoulli_distribution flip(0.5);
        // About half of the faces are reversed at random, so the winding is mixed within a solid
        // and not merely inverted as a whole.
        for (Polygon& f : m.faces)
            if (flip(rng))
                f.reverse();
        util::mesh::orientFaces(m, Matrixf::identity());
        std::vector<cgaltest::Point3> points;
        for (const Vector3f& p : m.vertices)
            points.push_back({p.x, p.y, p.z});
        std::vector<cgaltest::Cycle> cycles;
        for (const Polygon& f : m.faces)
            cycles.push_back(cycleOf(f));
        const cgaltest::OrientationCheck check = cgaltest::checkOutwardOrientation(points, cycles);
        EXPECT_TRUE(check.loaded);
        // One component per solid is expected, which also shows that neighbouring solids have not
        // run together.
        EXPECT_EQ(check.components, solids);
        EXPECT_TRUE(check.allOutward);
    }
}

} // namespace

/*
 * Checks the repairs for degenerate corners: spikes, sharp corners, short edges and holes that
 * cross their outer face, along with the re-interpolation of a corner's UV and normal after it has
 * moved. Most cases build a small mesh in the x-y plane, run one repair, then check the returned
 * count, the remaining corners and the compaction of faces and vertices. Because compaction
 * renumbers vertices, results are mostly compared by position. A randomised case injects spikes
 * into a grid and also checks that a second pass finds nothing more.
 */
#include "MeshCleanupSupport.h"

#include "util/PolygonMath.h"
#include "util/PolygonPredicates.h"
#include "util/mesh/DegenerateCorners.h"
#include "util/mesh/FaceCleanup.h"
#include "util/mesh/FaceNormals.h"

#include <cmath>
#include <utility>

using namespace meshtest;

namespace {

using Indices = std::vector<std::uint32_t>;

// Every face gets the normal +z whatever its winding, so a test with clockwise faces has to set
// their normals itself.
Mesh planarMesh(const std::vector<Vector3f>& v, const std::vector<Indices>& faceIndices) {
    std::vector<Polygon> faces;
    for (const Indices& f : faceIndices)
        faces.push_back(Polygon(f));
    Mesh m("m", v, faces);
    for (Polygon& f : m.faces)
        f.normal = {0, 0, 1};
    return m;
}

// Reads positions through the indices, so the result does not depend on how the vertices were
// renumbered. An index out of range throws instead of reading past the end.
std::vector<Vector3f> cornerPositions(const Mesh& m, std::size_t face) {
    std::vector<Vector3f> out;
    for (std::uint32_t i : m.faces.at(face).indices)
        out.push_back(m.vertices.at(i));
    return out;
}

// An empty list stands for a missing attribute and is accepted; any other must have one entry per
// corner.
void expectParallelLists(const Polygon& p, const std::string& where) {
    const std::size_t n = p.indices.size();
    if (!p.normalIndices.empty()) {
        EXPECT_EQ(p.normalIndices.size(), n) << where;
    }
    for (const auto& list : p.uvIndices) {
        if (!list.empty()) {
            EXPECT_EQ(list.size(), n) << where;
        }
    }
}

} // namespace

TEST(TripleProduct, SignFollowsTheViewDirection) {
    const Vector3f a{0, 0, 0}, b{1, 0, 0}, c{0, 1, 0};
    // (b - a) x (c - a) is (0, 0, 1), and its dot product with the view direction gives 1 or -1.
    EXPECT_EQ(util::tripleProduct(a, b, c, {0, 0, 1}), 1.0f);
    EXPECT_EQ(util::tripleProduct(a, b, c, {0, 0, -1}), -1.0f);
}

// A unit square in the x-y plane with UVs equal to the positions and one normal per corner.
struct ReinterpolationFixture {
    std::vector<Vector3f> vertices{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    util::UVSets uvs;
    std::vector<Vector3f> normals{{0, 0, 1}};
    Polygon quad{Indices{0, 1, 2, 3}};

    // All four corners share the single normal, and the quad uses each UV entry once, so a growing
    // list shows that an entry was appended.
    ReinterpolationFixture() {
        uvs[0] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        quad.normal = {0, 0, 1};
        quad.uvIndices[0] = {0, 1, 2, 3};
        quad.normalIndices = {0, 0, 0, 0};
    }
};

TEST(ReinterpolateCorner, MovedCornerGetsTheInterpolatedUVAsANewEntry) {
    { // A triangle never changes.
        ReinterpolationFixture f;
        Polygon tri(Indices{0, 1, 2});
        tri.normal = {0, 0, 1};
        tri.uvIndices[0] = {0, 1, 2};
        // The corner does move, so the unchanged UV index comes from the polygon being a triangle,
        // not from a lack of movement.
        f.vertices[2] = {0.5f, 0.5f, 0};
        tri.reinterpolateCorner(f.vertices, f.uvs, f.normals, 2);
        EXPECT_EQ(tri.uvIndices[0], (Indices{0, 1, 2}));
        EXPECT_EQ(f.uvs[0].size(), 4u);
    }
    { // Corner 2 moved to the centre: a new UV (0.5, 0.5); the stored (1, 1) stays for other faces.
        ReinterpolationFixture f;
        f.vertices[2] = {0.5f, 0.5f, 0};
        f.quad.reinterpolateCorner(f.vertices, f.uvs, f.normals, 2);
        ASSERT_EQ(f.uvs[0].size(), 5u);
        EXPECT_EQ(f.quad.uvIndices[0], (Indices{0, 1, 4, 3}));
        EXPECT_NEAR(f.uvs[0][4].x, 0.5f, 1e-6f);
        EXPECT_NEAR(f.uvs[0][4].y, 0.5f, 1e-6f);
        EXPECT_EQ(f.uvs[0][2].x, 1.0f);
        EXPECT_EQ(f.uvs[0][2].y, 1.0f);
        EXPECT_EQ(f.normals.size(), 1u) << "the interpolated normal equals the stored one";
    }
    { // A result 0.0009 off the stored UV keeps the index.
        ReinterpolationFixture f;
        // UVs equal positions here, so the interpolated UV is (1, 0.9991) against the stored (1,
        // 1).
        f.vertices[2] = {1, 0.9991f, 0};
        f.quad.reinterpolateCorner(f.vertices, f.uvs, f.normals, 2);
        EXPECT_EQ(f.quad.uvIndices[0], (Indices{0, 1, 2, 3}));
        EXPECT_EQ(f.uvs[0].size(), 4u);
    }
}

TEST(ReinterpolateCorner, NormalsAppendOnlyBeyondTheTolerance) {
    const struct {
        float offset;
        bool edgeNormals;
        // The offset is roughly the distance between the tilted normal and +z, so the limit lies
        // between 0.0007 and 0.0009. With per-edge normals the entry belongs to an edge, and the
        // corner's move leaves it alone.
        bool appended;
    } cases[] = {{0.0007f, false, false}, {0.0009f, false, true}, {0.0009f, true, false}};
    for (const auto& c : cases) {
        ReinterpolationFixture f;
        Vector3f tilted{c.offset, 0, 1};
        float length;
        Vector3f::normalizeGetLength(tilted, length);
        f.normals.push_back(tilted);
        f.quad.normalIndices = {0, 0, 1, 0};
        f.quad.edgeNormals = c.edgeNormals;
        // The other three corners have the normal +z, and so does the interpolated result. If it
        // is too far from entry 1 it is appended as entry 2, and entry 1 itself stays as it was.
        f.quad.reinterpolateCorner(f.vertices, f.uvs, f.normals, 2);
        EXPECT_EQ(f.normals.size(), c.appended ? 3u : 2u) << c.offset << " " << c.edgeNormals;
        EXPECT_EQ(f.quad.normalIndices[2], c.appended ? 2u : 1u) << c.offset << " " << c.edgeNormals;
        if (c.appended) {
            expectNear(f.normals[2], {0, 0, 1});
        }
    }
}

TEST(RemoveInvalidHoles, EdgesCrossingTheOuterFaceEmptyTheHole) {
    // A U-shaped face; the bar hole spans the notch with every corner inside the arms.
    const std::vector<Vector3f> v = {{0, 0, 0},  {10, 0, 0}, {10, 10, 0}, {6, 10, 0}, {6, 4, 0}, {4, 4, 0},
                                     {4, 10, 0}, {0, 10, 0}, {2, 6, 0},   {2, 8, 0},  {8, 8, 0}, {8, 6, 0},
                                     {1, 1, 0},  {1, 2, 0},  {2, 2, 0},   {2, 1, 0}};
    Mesh m = planarMesh(v, {{0, 1, 2, 3, 4, 5, 6, 7}, {8, 9, 10, 11}, {12, 13, 14, 15}});
    // Both holes wind clockwise, opposite to the outer face, so their normals point to -z.
    m.faces[1].normal = m.faces[2].normal = {0, 0, -1};
    // One group: the outer face first, then its holes, closed by the end marker.
    m.holes = {0, 1, 2, util::HOLE_GROUP_END};
    // Neither polygon has a corner on the wrong side of the other, so these two tests alone would
    // accept the bar. Its long edges at y = 6 and y = 8 cross the notch between x = 4 and x = 6,
    // and that is what must reject it.
    EXPECT_FALSE(util::polygonHasVertexOutside(m.vertices, m.faces, 1, 0));
    EXPECT_FALSE(util::polygonHasVertexInside(m.vertices, m.faces, 0, 1));
    EXPECT_EQ(util::mesh::removeInvalidHoles(m.faces, m.vertices, m.holes), 1u);
    // The bad hole is emptied in place and not erased, so the other hole is still face 2.
    EXPECT_TRUE(m.faces[1].isEmpty());
    EXPECT_FALSE(m.faces[2].isEmpty());
}

TEST(RemoveSpikes, DeadEndsAndTheirRepeatedCornerGo) {
    // p = 0, q = 1 (the dead end), r = 2, s = 3.
    const std::vector<Vector3f> v = {{0, 0, 0}, {-1, -1, 0}, {2, 0, 0}, {0, 2, 0}};
    {
        // Without the tip the corners would read 0, 0, 2, 3, so one of the two equal neighbours
        // goes as well. The count is still 1.
        Mesh m = planarMesh(v, {{0, 1, 0, 2, 3}});
        EXPECT_EQ(util::mesh::removeSpikes(m, 0.002f), 1u);
        ASSERT_EQ(m.faces.size(), 1u);
        EXPECT_EQ(cornerPositions(m, 0), (std::vector<Vector3f>{v[0], v[2], v[3]}));
    }
    {
        // After the tip and the repeated corner only vertices 0 and 2 are left, too few for a
        // face, so the face and all the vertices go.
        Mesh m = planarMesh(v, {{0, 1, 0, 2}});
        EXPECT_EQ(util::mesh::removeSpikes(m, 0.002f), 1u);
        EXPECT_TRUE(m.faces.empty());
        EXPECT_TRUE(m.vertices.empty());
    }
}

TEST(RemoveSpikes, AngleIsClampedAndNegativeDoesNothing) {
    // A triangle with a 45-degree corner at (10, 0) and a 50-degree corner: taken at 59 (and 80),
    // untouched at 30 and below 0.
    const std::vector<Vector3f> v = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
    const struct {
        float angle;
        bool removed;
    } cases[] = {{-1.0f, false}, {30.0f, false}, {59.0f, true}, {80.0f, true}};
    for (const auto& c : cases) {
        Mesh m = planarMesh(v, {{0, 1, 2}});
        const std::size_t count = util::mesh::removeSpikes(m, c.angle);
        // Compares just whether something was removed, not how many corners were counted.
        EXPECT_EQ(count != 0, c.removed) << c.angle;
        if (!c.removed) {
            EXPECT_EQ(m.faces.size(), 1u) << c.angle;
        }
    }
    // 45 degrees is within 59, 60-degree corners of an equilateral triangle are not.
    Mesh equilateral = planarMesh({{0, 0, 0}, {2, 0, 0}, {1, std::sqrt(3.0f), 0}}, {{0, 1, 2}});
    // Unclamped, 80 degrees would take all three 60-degree corners; a count of 0 shows that the
    // angle is limited to less than 60.
    EXPECT_EQ(util::mesh::removeSpikes(equilateral, 80.0f), 0u);
}

TEST(RemoveSpikes, TipJustWithinTheAngleGoesJustBeyondStays) {
    // An isosceles triangle whose tip at the origin has the given angle; its other corners are
    // wider than every threshold tried.
    for (const float degrees : {0.5f, 5.0f, 20.0f, 58.0f}) {
        // Degrees to radians.
        const float radians = degrees * 0.017453292f;
        const std::vector<Vector3f> v = {{0, 0, 0}, {10, 0, 0}, {10 * std::cos(radians), 10 * std::sin(radians), 0}};
        // One percent to either side of the tip angle. For 58 degrees the upper value is 58.58,
        // still below the 61 degrees of the other two corners.
        for (const auto& [threshold, removed] : {std::pair{degrees * 1.01f, true}, std::pair{degrees * 0.99f, false}}) {
            Mesh m = planarMesh(v, {{0, 1, 2}});
            EXPECT_EQ(util::mesh::removeSpikes(m, threshold) != 0, removed) << degrees << " at " << threshold;
        }
    }
}

TEST(RemoveSpikes, NeighbourAlongTheLongerEdgeTakesTheShorterEdgesEnd) {
    // u = (A, L, T, S): the tip T folds back from L (10 long) to S (5 long, 0.01 off the edge).
    // w = (L, B, T) shares the edge T-L.
    const std::vector<Vector3f> v = {{5, 3, 0}, {0, 0, 0}, {10, 0, 0}, {5, 0.01f, 0}, {5, -3, 0}};
    const std::uint32_t A = 0, L = 1, T = 2, S = 3, B = 4;
    Mesh m = planarMesh(v, {{A, L, T, S}, {L, B, T}});
    util::mesh::updateFaceNormals(m);
    // The angle at T is about atan(0.01 / 5) = 0.11 degrees, below the limit of 1. Dropping T from
    // u leaves the edge L-S, while w still runs straight from T to L; inserting S into w between
    // them gives both faces the edge L-S again, so no gap opens.
    EXPECT_EQ(util::mesh::removeSpikes(m, 1.0f), 1u);
    ASSERT_EQ(m.faces.size(), 2u);
    EXPECT_EQ(cornerPositions(m, 0), (std::vector<Vector3f>{v[A], v[L], v[S]}));
    EXPECT_EQ(cornerPositions(m, 1), (std::vector<Vector3f>{v[L], v[B], v[T], v[S]}));
    expectValidMesh(m, "after the repair");
}

TEST(RemoveSpikes, NeighbourKeepsItsListsParallel) {
    const std::vector<Vector3f> v = {{5, 3, 0}, {0, 0, 0}, {10, 0, 0}, {5, 0.01f, 0}, {5, -3, 0}};
    for (const bool spikeHasAttributes : {true, false}) {
        Mesh m = planarMesh(v, {{0, 1, 2, 3}, {1, 4, 2}});
        util::mesh::updateFaceNormals(m);
        m.normals = {{0, 0, 1}};
        for (const Vector3f& p : v)
            m.uvSets[0].push_back({p.x / 10, p.y / 10});
        // Just one of the two faces has normals and UVs. A bare neighbour must stay bare although
        // the spike has lists, and a neighbour with lists must gain an entry although the spike
        // has none to offer.
        Polygon& carrier = m.faces[spikeHasAttributes ? 0 : 1];
        carrier.normalIndices.assign(carrier.indices.size(), 0);
        // UV entry i was made from vertex i, so the vertex indices serve as UV indices.
        carrier.uvIndices[0] = carrier.indices;
        EXPECT_EQ(util::mesh::removeSpikes(m, 1.0f), 1u);
        ASSERT_EQ(m.faces.size(), 2u);
        const Polygon& w = m.faces[1];
        ASSERT_EQ(w.indices.size(), 4u);
        expectParallelLists(w, spikeHasAttributes ? "bare neighbour" : "neighbour with attributes");
        EXPECT_EQ(w.normalIndices.empty(), spikeHasAttributes);
        if (!spikeHasAttributes) {
            // The inserted corner's UV is re-derived at its position.
            const util::Vector2f uv = m.uvSets[0].at(w.uvIndices[0][3]);
            // UVs are positions divided by 10, so the inserted corner at (5, 0.01) must get (0.5,
            // 0.001).
            EXPECT_NEAR(uv.x, 0.5f, 1e-5f);
            EXPECT_NEAR(uv.y, 0.001f, 1e-5f);
        }
        expectValidMesh(m, "parallel lists");
    }
}

TEST(RemoveSpikes, InjectedSpikesAreAllRemoved) {
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        std::mt19937 rng(seed);
        Mesh m = jitteredGrid(6, 5, 0.2f, 0.0f, rng);
        std::uniform_int_distribution<int> pick(0, 2);
        std::uniform_real_distribution<float> length(0.5f, 3.0f), along(0.2f, 0.8f);
        for (std::size_t f = 0; f < m.faces.size(); ++f) {
            Polygon& face = m.faces[f];
            const int kind = pick(rng);
            if (kind == 0)
                continue;
            const std::uint32_t a = face.indices[0], b = face.indices[1];
            // Copies, not references: the vertices appended below may reallocate the array.
            const Vector3f pa = m.vertices[a], pb = m.vertices[b];
            // Out of the face, away from the edge (0, 1) across its middle.
            const float t = along(rng);
            const Vector3f mid{pa.x + (pb.x - pa.x) * t, pa.y + (pb.y - pa.y) * t, 0};
            const Vector3f c = m.vertices[face.indices[2]];
            // Points from corner 2 through the point on edge (0, 1), which leads out of the face.
            Vector3f out{mid.x - c.x, mid.y - c.y, 0};
            float l;
            Vector3f::normalizeGetLength(out, l);
            const float h = length(rng);
            const auto tip = static_cast<std::uint32_t>(m.vertices.size());
            m.vertices.push_back({mid.x + out.x * h, mid.y + out.y * h, 0});
            const auto foot = static_cast<std::uint32_t>(m.vertices.size());
            m.vertices.push_back(mid);
            // The foot is listed twice with the same vertex index, so the outline runs to the tip
            // and back along one line.
            if (kind == 1) // a dead end: foot, tip, foot
                face.indices = {a, foot, tip, foot, b, face.indices[2], face.indices[3]};
            else { // a thin spike: foot, tip, a point just beside the foot
                const auto beside = static_cast<std::uint32_t>(m.vertices.size());
                // Shifted by a thousandth of the edge. For an edge 1 long and a spike at least 0.5
                // long, the tip angle is at most about 0.11 degrees, well within the limit of 1
                // used below.
                m.vertices.push_back({mid.x + (pb.x - pa.x) * 0.001f, mid.y + (pb.y - pa.y) * 0.001f, 0});
                face.indices = {a, foot, tip, beside, b, face.indices[2], face.indices[3]};
            }
        }
        // The corner lists were rewritten, so the face normals have to be derived again before the
        // repair uses them.
        util::mesh::updateFaceNormals(m);
        const std::string where = "seed " + std::to_string(seed);
        EXPECT_GT(util::mesh::removeSpikes(m, 1.0f), 0u) << where;
        expectValidMesh(m, where);
        // The second pass works on a copy, so the angle check below looks at the result of the
        // first pass.
        Mesh again(m);
        EXPECT_EQ(util::mesh::removeSpikes(again, 1.0f), 0u) << where;
        for (const Polygon& f : m.faces) {
            std::vector<float> angles;
            util::getCornerAngles(f, m.vertices, angles);
            for (float angle : angles)
                EXPECT_GT(angle, 1.0f) << where;
        }
    }
}

TEST(RemoveSharpCorners, ThinCornersGoAndThinTrianglesVanish) {
    { // A triangle with a 0.1-degree corner at 0.26: emptied, counting 3, and removed.
        // The height that gives the corner at the origin 0.1 degrees: about 0.0175 over a length
        // of 10.
        const float y = 10.0f * std::tan(0.1f * 0.017453292f);
        Mesh m = planarMesh({{0, 0, 0}, {10, 0, 0}, {10, y, 0}, {20, 20, 0}, {21, 20, 0}, {20, 21, 0}},
                            {{0, 1, 2}, {3, 4, 5}});
        // Removing the thin corner would leave two, so the whole triangle is emptied and its three
        // corners are counted. Its vertices go too, and the second triangle's three remain.
        EXPECT_EQ(util::mesh::removeSharpCorners(m, 0.26f), 3u);
        ASSERT_EQ(m.faces.size(), 1u);
        EXPECT_EQ(m.vertices.size(), 3u);
    }
    { // A quad with one thin corner loses it.
        // The corner at (10, 0) has atan(0.03 / 9), about 0.19 degrees, which is below 0.26.
        Mesh m = planarMesh({{0, 0, 0}, {10, 0, 0}, {1, 0.03f, 0}, {0, 5, 0}}, {{0, 1, 2, 3}});
        EXPECT_EQ(util::mesh::removeSharpCorners(m, 0.26f), 1u);
        ASSERT_EQ(m.faces.size(), 1u);
        EXPECT_EQ(cornerPositions(m, 0), (std::vector<Vector3f>{{0, 0, 0}, {1, 0.03f, 0}, {0, 5, 0}}));
    }
    { // Nothing below the angle: nothing changes.
        Mesh m = square();
        EXPECT_EQ(util::mesh::removeSharpCorners(m, 0.26f), 0u);
        EXPECT_EQ(m.faces[0].indices, (Indices{0, 1, 2, 3}));
    }
}

TEST(CollapseShortEdgesPerFace, FacesEdgesAndPoints) {
    { // Corners 1 and 2 of a quad 0.01 apart at 0.1: a triangle.
        Mesh m = planarMesh({{0, 0, 0}, {1, 0, 0}, {1, 0.01f, 0}, {0, 1, 0}}, {{0, 1, 2, 3}});
        EXPECT_EQ(util::mesh::collapseShortEdgesPerFace(m, 0.1f), 1u);
        ASSERT_EQ(m.faces.size(), 1u);
        EXPECT_EQ(m.faces[0].indices.size(), 3u);
        EXPECT_EQ(m.vertices.size(), 3u);
    }
    { // A face whose edges are all short counts its corners and goes.
        Mesh m =
            planarMesh({{0, 0, 0}, {0.01f, 0, 0}, {0.01f, 0.01f, 0}, {0, 0.01f, 0}, {5, 5, 0}, {6, 5, 0}, {5, 6, 0}},
                       {{0, 1, 2, 3}, {4, 5, 6}});
        // All four edges are 0.01 long, so nothing is left of the quad; its four vertices go with
        // it.
        EXPECT_EQ(util::mesh::collapseShortEdgesPerFace(m, 0.1f), 4u);
        EXPECT_EQ(m.faces.size(), 1u);
        EXPECT_EQ(m.vertices.size(), 3u);
    }
    { // Point primitives: untouched.
        // The two points lie closer together than 0.1 but have no edge between them to collapse.
        Mesh m("p", {{0, 0, 0}, {0.001f, 0, 0}}, {}, {Polygon(0, {0, 1, 0}), Polygon(1, {0, 1, 0})}, util::Material());
        EXPECT_EQ(util::mesh::collapseShortEdgesPerFace(m, 0.1f), 0u);
        EXPECT_EQ(m.points.size(), 2u);
        EXPECT_EQ(m.vertices.size(), 2u);
    }
    { // Edges A, A, B, B with the second A short: three edges, ranges at 0 (A) and 1 (B).
        const util::Material A = namedMaterial(L"A"), B = namedMaterial(L"B");
        // The second edge runs from x = 2 to x = 2.01 and is the one that goes, taking its two
        // vertices along: 8 become 6.
        Mesh m("e", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2.01f, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}, {6, 0, 0}},
               {Polygon(0, 1, {0, 1, 0}), Polygon(2, 3, {0, 1, 0}), Polygon(4, 5, {0, 1, 0}), Polygon(6, 7, {0, 1, 0})},
               {}, A);
        m.faceMaterials = {A, B};
        m.faceMaterialStarts = {0, 2};
        EXPECT_EQ(util::mesh::collapseShortEdgesPerFace(m, 0.1f), 1u);
        EXPECT_EQ(m.edges.size(), 3u);
        // The A range shrank from two edges to one, so B now starts at 1 instead of 2. A start
        // left at 2 would give the first B edge the material A.
        EXPECT_EQ(m.faceMaterialStarts, (Indices{0, 1}));
        ASSERT_EQ(m.faceMaterials.size(), 2u);
        EXPECT_TRUE(m.faceMaterials[0] == A);
        EXPECT_TRUE(m.faceMaterials[1] == B);
        EXPECT_EQ(m.vertices.size(), 6u);
    }
}

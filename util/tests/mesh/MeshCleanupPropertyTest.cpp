/*
 * Randomised tests that damage a jittered grid, run one clean-up operation on it and check
 * properties of the result instead of exact coordinates. Each test repeats this for seeds 1 to 6
 * and names the seed in its failure messages. One generator is passed by reference through all the
 * building steps, so adding, dropping or reordering a step changes every mesh built after it.
 * Where old and new normals are compared, the faces are copied just before the operation, once the
 * mesh is fully built.
 */
#include "MeshCleanupSupport.h"

#include "util/MeshDecimator.h"
#include "util/mesh/FaceCleanup.h"
#include "util/mesh/FaceNormals.h"
#include "util/mesh/ShortEdgeCollapse.h"
#include "util/mesh/VertexWeld.h"

#include <algorithm>

using namespace meshtest;

namespace {

// Pulls about a fifth of the grid vertices to within the distance of their +x neighbour (with
// diagonal, to the opposite corner of their quad).
void pullTogether(Mesh& m, std::uint32_t nx, std::uint32_t ny, float distance, std::mt19937& rng,
                  bool diagonal = false) {
    std::uniform_int_distribution<int> pick(0, 4);
    std::uniform_real_distribution<float> fraction(0.1f, 0.9f);
    // The last column has no +x neighbour and, with diagonal, the top row has no quad above it, so
    // both are left out to keep the index of b in range.
    for (std::uint32_t y = 0; y < ny + (diagonal ? 0 : 1); ++y)
        for (std::uint32_t x = 0; x < nx; ++x) {
            if (pick(rng) != 0)
                continue;
            Vector3f& a = m.vertices[y * (nx + 1) + x];
            // One row up is nx + 1 further on, the opposite corner nx + 2: with nx = 10, vertex 0
            // goes towards vertex 12.
            const Vector3f& b = m.vertices[y * (nx + 1) + x + (diagonal ? nx + 2 : 1)];
            // The gap stays between 0.1 and 0.9 of the distance, so 0.3 gives 0.03 to 0.27, never
            // a coincident pair. As b is visited after a, it may still move away and widen the gap
            // again.
            const float t = fraction(rng) * distance;
            Vector3f d{b.x - a.x, b.y - a.y, b.z - a.z};
            float length;
            Vector3f::normalizeGetLength(d, length);
            a = {b.x - d.x * t, b.y - d.y * t, b.z - d.z * t};
        }
    util::mesh::updateFaceNormals(m);
    m.resetCache();
}

// Surviving faces (the old faces not listed as removed, in order) face the way they did.
void expectOrientationKept(const std::vector<Polygon>& before, const Mesh& after,
                           const std::vector<std::uint32_t>& removedFaces, const std::string& where) {
    std::vector<std::uint32_t> survivors;
    for (std::uint32_t f = 0; f < before.size(); ++f) {
        // The search needs removedFaces in ascending order. With 4 old faces and {1} removed, the
        // survivors are 0, 2 and 3, so new face 1 is compared with old face 2.
        if (!std::binary_search(removedFaces.begin(), removedFaces.end(), f))
            survivors.push_back(f);
    }
    ASSERT_EQ(survivors.size(), after.faces.size()) << where;
    for (std::size_t i = 0; i < survivors.size(); ++i)
        EXPECT_GT(Vector3f::dot(after.faces[i].normal, before[survivors[i]].normal), 0.0f) << where << " face " << i;
}

} // namespace

TEST(MeshCleanupPropertyTest, WeldingSoupsRestoresTheSharedVertices) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
        std::mt19937 rng(seed);
        const Mesh triangles = triangulated(jitteredGrid(14, 9, 0.2f, 0.4f, rng));
        // Two copies of a corner differ by at most 0.0004 per axis, about 0.0007 in all, which is
        // inside the weld distance of 0.001. Different grid vertices stay at least 0.6 apart, so
        // exactly the original vertices must come back and no triangle may vanish.
        Mesh m = soup(triangles, 0.0002f, rng);
        const std::vector<Polygon> before = m.faces;
        std::vector<std::uint32_t> removedFaces;
        util::mesh::mergeVertices(m, 1e-3f, 0, 0, false, &removedFaces);
        const std::string where = "seed " + std::to_string(seed);
        expectValidMesh(m, where);
        EXPECT_EQ(m.vertices.size(), triangles.vertices.size()) << where;
        EXPECT_TRUE(removedFaces.empty()) << where;
        expectOrientationKept(before, m, removedFaces, where);
    }
}

TEST(MeshCleanupPropertyTest, WeldingGridsWithHolesAndRanges) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
        for (bool holeMode : {false, true}) {
            std::mt19937 rng(seed);
            Mesh m = jitteredGrid(10, 8, 0.05f, 0.05f, rng);
            pullTogether(m, 10, 8, 0.3f, rng);
            if (seed % 2 == 0)
                pullTogether(m, 10, 8, 0.3f, rng, true);
            // Comes after the pulling because the hole corners are computed from the current
            // corners of their quad. On an unpulled quad they lie about 0.3 apart, so they too are
            // within the weld distance of 0.35.
            addHolesAndRanges(m, rng);
            const std::vector<Polygon> before = m.faces;
            const std::size_t vertexCount = m.vertices.size();
            std::vector<std::uint32_t> removedFaces;
            const std::size_t removed = util::mesh::mergeVertices(m, 0.35f, 0, 0, false, &removedFaces, holeMode);
            const std::string where = "seed " + std::to_string(seed) + (holeMode ? " hole mode" : "");
            EXPECT_GT(removed, 0u) << where;
            EXPECT_LE(m.vertices.size(), vertexCount - removed) << where;
            expectValidMesh(m, where);
            expectOrientationKept(before, m, removedFaces, where);
        }
    }
}

TEST(MeshCleanupPropertyTest, CollapsingShortEdges) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
        std::mt19937 rng(seed);
        Mesh m = jitteredGrid(12, 10, 0.05f, 0.1f, rng);
        // Gaps of 0.001 to 0.009 are well below the collapse limit of 0.02, while untouched grid
        // edges stay near length 1.
        pullTogether(m, 12, 10, 0.01f, rng);
        // Either triangles or holes, not both: triangulated builds a new mesh from vertices and
        // faces alone and would lose the hole table.
        if (seed % 2 == 0)
            m = triangulated(m);
        else
            addHolesAndRanges(m, rng);
        const std::size_t vertexCount = m.vertices.size();
        // Read before collapsing, since the hole table may be changed by it.
        const bool withHoles = !m.holes.empty();
        const std::size_t collapsed = util::mesh::collapseShortEdges(m, 0.02f);
        const std::string where = "seed " + std::to_string(seed);
        EXPECT_GT(collapsed, 0u) << where;
        // Holes that no longer fit their changed outer face go with their vertices.
        if (withHoles) {
            EXPECT_LE(m.vertices.size(), vertexCount - collapsed) << where;
        } else {
            EXPECT_EQ(m.vertices.size(), vertexCount - collapsed) << where;
        }
        expectValidMesh(m, where);
        for (std::uint32_t f = 0; f < m.faces.size(); ++f) {
            // Grid faces face up, holes (wound the other way) down.
            if (m.isHoleFace(f)) {
                EXPECT_LT(m.faces[f].normal.z, 0.0f) << where << " face " << f;
            } else {
                EXPECT_GT(m.faces[f].normal.z, 0.0f) << where << " face " << f;
            }
        }
        // A second run must find nothing, so the first may not leave behind a short edge that
        // could still be collapsed.
        EXPECT_EQ(util::mesh::collapseShortEdges(m, 0.02f), 0u) << where;
    }
}

TEST(MeshCleanupPropertyTest, DecimatingWithTheCallersCleanUp) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
        std::mt19937 rng(seed);
        Mesh m = jitteredGrid(12, 10, 0.1f, 0.3f, rng);
        if (seed % 2 == 0)
            m = triangulated(m);
        else
            addHolesAndRanges(m, rng);
        const std::vector<Polygon> before = m.faces;
        const std::size_t vertexCount = m.vertices.size();
        const Mesh::HoleMap holeMap(m.holes);
        util::MeshDecimator decimator(m.vertices, m.faces, holeMap);
        const std::size_t removed = decimator.decimate(vertexCount / 2);
        const std::string where = "seed " + std::to_string(seed);
        EXPECT_GT(removed, 0u) << where;
        // Faces emptied by the decimator still hold their places here, so old and new faces share
        // an index. This check has to precede removeEmptyFaces, which shifts them.
        for (std::size_t f = 0; f < m.faces.size(); ++f) {
            if (!m.faces[f].isEmpty()) {
                EXPECT_GT(Vector3f::dot(m.faces[f].normal, before[f].normal), 0.0f) << where << " face " << f;
            }
        }
        util::mesh::removeEmptyFaces(m);
        // The decimator's count must match the vertices that no face uses any more.
        EXPECT_EQ(util::mesh::removeUnusedVertices(m), removed) << where;
        m.resetCache();
        expectValidMesh(m, where);
    }
}

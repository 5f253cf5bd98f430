/*
 * Checks the decimator on small meshes whose right answer can be worked out by hand, and the
 * corner angle computation on a few known shapes. The grid tests drive the decimator directly,
 * because it leaves emptied faces and orphaned vertices in place and so the vertex numbers still
 * tell a vertex's position. The star test goes through decimate(), which also cleans up after the
 * collapses. Each mesh gives its hole list to a HoleMap first, and the decimator then edits the
 * mesh's faces in place.
 */
#include "MeshCleanupSupport.h"

#include "util/MeshDecimator.h"
#include "util/mesh/FaceCleanup.h"

#include <cmath>
#include <limits>
#include <set>

using namespace meshtest;

namespace {

// Decimation as its callers run it: the decimator, then the faces it emptied and the vertices
// it orphaned go and the cache is reset.
std::size_t decimate(Mesh& m, std::size_t n) {
    const Mesh::HoleMap holeMap(m.holes);
    util::MeshDecimator decimator(m.vertices, m.faces, holeMap);
    const std::size_t removed = decimator.decimate(n);
    // With nothing removed the mesh is left exactly as given, which the star test relies on when
    // it compares faces by index.
    if (removed > 0) {
        util::mesh::removeEmptyFaces(m);
        util::mesh::removeUnusedVertices(m);
        m.resetCache();
    }
    return removed;
}

// Faces emptied by a collapse add nothing here, so a vertex missing from the set is one that no
// remaining face refers to.
std::set<std::uint32_t> usedVertices(const Mesh& m) {
    std::set<std::uint32_t> used;
    for (const Polygon& f : m.faces)
        used.insert(f.indices.begin(), f.indices.end());
    return used;
}

// side counts quads, so a row has side + 1 vertices. With side 4, vertex 9 is x 4, y 1 and on the
// border; vertex 12 is x 2, y 2 and inside.
bool isBorder(std::uint32_t v, std::uint32_t side) {
    const std::uint32_t x = v % (side + 1), y = v / (side + 1);
    return x == 0 || y == 0 || x == side || y == side;
}

} // namespace

TEST(MeshDecimatorTest, FlatGridLosesInteriorVerticesFirst) {
    std::mt19937 rng(2);
    Mesh m = jitteredGrid(4, 4, 0.0f, 0.0f, rng);
    const util::Mesh::HoleMap holeMap(m.holes);
    util::MeshDecimator decimator(m.vertices, m.faces, holeMap);
    EXPECT_EQ(decimator.decimate(4), 4u);
    const std::set<std::uint32_t> used = usedVertices(m);
    std::size_t interiorLeft = 0;
    for (std::uint32_t v = 0; v < m.vertices.size(); ++v) {
        if (isBorder(v, 4)) {
            EXPECT_EQ(used.count(v), 1u) << v;
        } else {
            interiorLeft += used.count(v);
        }
    }
    // The 5 by 5 vertices have 16 on the border and 9 inside; 9 less the 4 collapsed leaves 5.
    EXPECT_EQ(interiorLeft, 5u);
    for (const Polygon& f : m.faces) {
        // The decimator keeps emptied faces in the list, and they have no orientation worth
        // checking.
        if (!f.isEmpty()) {
            EXPECT_GT(f.normal.z, 0.99f);
        }
    }
}

TEST(MeshDecimatorTest, HoleAndHoledFaceVerticesNeverMove) {
    std::mt19937 rng(4);
    Mesh m = jitteredGrid(4, 4, 0.0f, 0.0f, rng);
    // A square hole in quad 10 (vertices 12, 13, 18, 17).
    const auto first = static_cast<std::uint32_t>(m.vertices.size());
    // The hole runs clockwise seen from above, against the direction of the quad around it.
    m.vertices.insert(m.vertices.end(), {{2.25f, 2.25f, 0}, {2.25f, 2.75f, 0}, {2.75f, 2.75f, 0}, {2.75f, 2.25f, 0}});
    m.faces.push_back(face(m.vertices, {first, first + 1, first + 2, first + 3}));
    // One group: the outer face, its hole face, then the end mark.
    m.holes = {10, static_cast<std::uint32_t>(m.faces.size() - 1), util::HOLE_GROUP_END};
    const std::set<std::uint32_t> locked = {12, 13, 17, 18, first, first + 1, first + 2, first + 3};
    const util::Mesh::HoleMap holeMap(m.holes);
    util::MeshDecimator decimator(m.vertices, m.faces, holeMap);
    // More than can be removed, so it stops only when no allowed collapse is left.
    const std::size_t removed = decimator.decimate(100);
    EXPECT_GT(removed, 0u);
    EXPECT_LE(removed, 5u); // the free interior vertices 6, 7, 8, 11 and 16
    const std::set<std::uint32_t> used = usedVertices(m);
    for (std::uint32_t v : locked)
        EXPECT_EQ(used.count(v), 1u) << v;
    EXPECT_EQ(m.faces[10].indices, (std::vector<std::uint32_t>{12, 13, 18, 17}));
}

TEST(MeshDecimatorTest, FlippingCollapsesAreNeverDone) {
    // A fan around vertex 0 whose ring is a six-pointed star: every collapse of the centre onto
    // a ring vertex turns some triangle over, so nothing may be removed.
    std::vector<Vector3f> v = {{0, 0, 0}};
    // Ring vertices 30 degrees apart, alternating between the tips at radius 2 and the notches at
    // 0.3.
    for (int k = 0; k < 12; ++k) {
        const float r = k % 2 == 0 ? 2.0f : 0.3f;
        const float a = float(k) * 3.14159265f / 6.0f;
        v.push_back({r * std::cos(a), r * std::sin(a), 0});
    }
    std::vector<Polygon> faces;
    // The modulo closes the ring: k = 11 gives the triangle 0, 12, 1.
    for (std::uint32_t k = 0; k < 12; ++k)
        faces.push_back(face(v, {0, 1 + k, 1 + (k + 1) % 12}));
    Mesh m("star", v, faces);
    const Mesh before = m;
    EXPECT_EQ(decimate(m, 5), 0u);
    ASSERT_EQ(m.faces.size(), before.faces.size());
    for (std::size_t f = 0; f < m.faces.size(); ++f)
        EXPECT_EQ(m.faces[f].indices, before.faces[f].indices);
}

TEST(MeshDecimatorTest, CornerAngles) {
    EXPECT_EQ(util::MeshDecimator::cornerAngleTable().size(), 6567u);
    EXPECT_EQ(util::MeshDecimator::cornerAngleTable().back(), 0.0f);
    struct Case {
        const char* name;
        std::vector<Vector3f> corners;
        std::vector<float> angles;
    };
    // The interior angles of n corners add up to (n - 2) * 180: the L shape has 5 * 90 + 270 = 720
    // for its six.
    const Case cases[] = {
        {"square", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {90, 90, 90, 90}},
        {"L shape", {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}}, {90, 90, 90, 270, 90, 90}},
        {"right triangle", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {90, 45, 45}},
        {"straight corner", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}}, {90, 180, 90, 90, 90}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint32_t> indices;
        for (std::uint32_t i = 0; i < c.corners.size(); ++i)
            indices.push_back(i);
        const Polygon p = face(c.corners, indices);
        // Starts with stale entries: the call has to replace them, not append, or the size check
        // fails.
        std::vector<float> angles = {1, 2, 3};
        p.getCornerAngles(c.corners, angles);
        ASSERT_EQ(angles.size(), c.angles.size()) << c.name;
        for (std::size_t i = 0; i < angles.size(); ++i)
            EXPECT_NEAR(angles[i], c.angles[i], 1.0f) << c.name << " corner " << i;
    }
    // A NaN corner still reads inside the table.
    const std::vector<Vector3f> nan = {{0, 0, 0}, {std::numeric_limits<float>::quiet_NaN(), 0, 0}, {0, 1, 0}};
    std::vector<float> angles;
    Polygon({0, 1, 2}).getCornerAngles(nan, angles);
    EXPECT_EQ(angles.size(), 3u);
}

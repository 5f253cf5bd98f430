#include "ObjExportSupport.h"

#include "cgaltest/ExactPolygonSet.h"
#include "cgaltest/MeshClip.h"

#include <gtest/gtest.h>

#include <map>

// insertAlongUV end to end: a 2.5 x 1 lot whose UVs are its plane coordinates, covered by copies
// of a flat and of a solid asset, written by the OBJ encoder and read back by both readers.
namespace {

using namespace objtest;

using OBJInsertAlongUV = GeneratedOBJTest;

Lot uvLot() {
    Lot lot;
    lot.name = L"lot";
    lot.vertices = {0, 0, 0, 2.5, 0, 0, 2.5, 0, 1, 0, 0, 1};
    lot.indices = {0, 3, 2, 1};
    lot.counts = {4};
    lot.uvs = {0, 0, 2.5, 0, 2.5, 1, 0, 1};
    lot.uvIndices = {0, 3, 2, 1};
    return lot;
}

TEST_F(OBJInsertAlongUV, FlatCopiesTileTheLotExactly) {
    const Measures m = generated(uvLot(), L"InsertAlongUVQuad");
    // Two whole copies and one cut at u = 2.5, all flat on the lot.
    ASSERT_EQ(m.faces, 3u);
    double sum = 0;
    cgaltest::ExactPolygonSet joined;
    for (std::size_t f = 0; f < m.faces; ++f) {
        sum += m.area(f);
        cgaltest::PolygonWithHoles p;
        for (const std::size_t c : m.faceCorners[f]) {
            EXPECT_NEAR(m.positions[c][1], 0.0, 1e-6);
            p.outer.push_back({m.positions[c][0], m.positions[c][2]});
        }
        joined.join(cgaltest::ExactPolygonSet({p}));
    }
    EXPECT_NEAR(sum, 2.5, 2.5e-5);
    // The join is the lot: nothing outside it, nothing of it left uncovered.
    const cgaltest::ExactPolygonSet lot({cgaltest::PolygonWithHoles{{{0, 0}, {2.5, 0}, {2.5, 1}, {0, 1}}, {}}});
    EXPECT_NEAR(joined.area(), 2.5, 2.5e-5);
    cgaltest::ExactPolygonSet outside = joined;
    outside.difference(lot);
    EXPECT_NEAR(outside.area(), 0.0, 1e-5);
    cgaltest::ExactPolygonSet uncovered = lot;
    uncovered.difference(joined);
    EXPECT_NEAR(uncovered.area(), 0.0, 1e-5);
    // Upward, like the lot.
    EXPECT_NEAR(m.upwardArea, 2.5, 2.5e-5);
}

TEST_F(OBJInsertAlongUV, SolidCopiesFormOneClosedVolume) {
    const Measures m = generated(uvLot(), L"InsertAlongUVCube");
    EXPECT_NEAR(m.box[0], 0.0, 1e-5);
    EXPECT_NEAR(m.box[1], 0.0, 1e-5);
    EXPECT_NEAR(m.box[3], 2.5, 1e-5);
    EXPECT_NEAR(m.box[4], 1.0, 1e-5);
    EXPECT_NEAR(m.box[5], 1.0, 1e-5);
    // Closed: every side between two positions used by exactly two faces.
    std::map<std::pair<std::size_t, std::size_t>, int> sides;
    cgaltest::TriangleMesh mesh;
    mesh.points = m.positions;
    for (const auto& corners : m.faceCorners) {
        for (std::size_t i = 0; i < corners.size(); ++i) {
            const std::size_t a = corners[i], b = corners[(i + 1) % corners.size()];
            ++sides[{std::min(a, b), std::max(a, b)}];
        }
        for (std::size_t i = 1; i + 1 < corners.size(); ++i)
            mesh.triangles.push_back({corners[0], corners[i], corners[i + 1]});
    }
    ASSERT_FALSE(sides.empty());
    for (const auto& [side, count] : sides)
        EXPECT_EQ(count, 2) << side.first << "-" << side.second;
    EXPECT_NEAR(m.volume, 2.5, 2.5e-5);
    // CGAL's volume of the closed mesh (a plane clip that keeps all of it).
    const cgaltest::ClipMeasures cgal = cgaltest::clipByPlane(mesh, {0, 1, 0, -100}, true);
    EXPECT_NEAR(cgal.volume, 2.5, 2.5e-5);
}

} // namespace

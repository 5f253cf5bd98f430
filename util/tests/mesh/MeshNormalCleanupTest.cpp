/*
 * Checks that unused, short or unwanted vertex normals are found and removed, and that setting a
 * mesh material drops the per-face ones. The tests share one small mesh whose faces and point
 * index the same normal array. Removing an entry must therefore renumber the indices in both kinds
 * of primitive.
 */
#include "MeshCleanupSupport.h"
#include "util/mesh/AttributeCleanup.h"
#include "util/mesh/FaceNormals.h"

using namespace meshtest;

namespace {

// Two triangles (normals 0 and 2) and one point (normal 3); normal 1 is unused.
Mesh facesAndPoint() {
    const std::vector<Vector3f> v{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}};
    Polygon a({0, 1, 2});
    a.normalIndices = {0, 0, 0};
    Polygon b({0, 2, 1});
    b.normalIndices = {2, 2, 2};
    Mesh m("fp", v, std::vector<Polygon>{a, b});
    // The last normal is tiny on purpose: squared in float, both 1e-30 and the 1e-25 limit used
    // below underflow to 0, so comparing squares in float would miss it.
    m.normals = {{0, 0, 1}, {1, 0, 0}, {0, 0, -1}, {0, 1e-30f, 0}};
    m.points = {Polygon(3, Vector3f{0, 1, 0})};
    m.points[0].normalIndices = {3};
    util::mesh::updateFaceNormals(m);
    return m;
}

} // namespace

TEST(NormalCleanupTest, UnusedNormalsCountFacesAndPointsTogether) {
    Mesh m = facesAndPoint();
    EXPECT_EQ(util::mesh::removeUnusedNormals(m), 1u);
    ASSERT_EQ(m.normals.size(), 3u);
    EXPECT_EQ(m.faces[0].normalIndices, (std::vector<std::uint32_t>{0, 0, 0}));
    // Dropping entry 1 closes the gap, so the face's 2 becomes 1 and the point's 3 becomes 2.
    EXPECT_EQ(m.faces[1].normalIndices, (std::vector<std::uint32_t>{1, 1, 1}));
    EXPECT_EQ(m.normals[1].z, -1.0f);
    EXPECT_EQ(m.points[0].normalIndices, (std::vector<std::uint32_t>{2}));
    EXPECT_EQ(util::mesh::removeUnusedNormals(m), 0u);

    Mesh bare("bare");
    bare.normals = {{0, 1, 0}, {1, 0, 0}};
    EXPECT_EQ(util::mesh::removeUnusedNormals(bare), 2u); // no primitives: every normal goes
}

TEST(NormalCleanupTest, ShortNormalsAndRemovingAllNormals) {
    Mesh m = facesAndPoint();
    EXPECT_EQ(util::mesh::countShortNormals(m, 1e-25f), 1u);
    EXPECT_EQ(util::mesh::countShortNormals(m, 2.0f), 4u);
    // No length lies below 0, so a zero limit counts nothing.
    EXPECT_EQ(util::mesh::countShortNormals(m, 0.0f), 0u);
    util::mesh::removeVertexNormals(m);
    EXPECT_TRUE(m.normals.empty());
    EXPECT_TRUE(m.faces[1].normalIndices.empty());
    EXPECT_TRUE(m.points[0].normalIndices.empty());
    expectValidMesh(m, "after removeVertexNormals");
}

TEST(NormalCleanupTest, SetMaterialDropsFaceMaterials) {
    Mesh m = facesAndPoint();
    m.faceMaterials = {util::Material(), util::Material()};
    m.faceMaterialStarts = {0, 1};
    const util::Material replacement;
    m.setMaterial(replacement);
    EXPECT_TRUE(m.faceMaterials.empty());
    EXPECT_TRUE(m.faceMaterialStarts.empty());
    EXPECT_EQ(m.material, replacement);
    // Equal materials must also be unordered, or sorting by material would separate them.
    EXPECT_FALSE(m.material < replacement);
}

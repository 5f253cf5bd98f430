// Whole-mesh cuts: the drivers, the field producers, materials and texture-space cuts.
#include "CutTestSupport.h"

#include "util/Shader.h"
#include "util/mesh/CutByField.h"

namespace {

using namespace cuttest;

// Runs cuts on whole meshes and checks face and vertex counts, areas, materials and closedness on
// both sides. A producer first fills a field with one signed value per vertex, or per texture
// coordinate, and the driver then leaves the positive side in the mesh and moves the negative side
// to a second mesh. The field has to be made from the mesh as it is just before the cut, since
// cutting changes the vertices it is indexed by. Materials made here differ in name, which lets a
// test tell whose piece it is looking at.
util::Material namedMaterial(const wchar_t* name) {
    util::Shader shader;
    shader.setName(name);
    return util::Material(shader);
}

TEST(MeshCut, UnitCubeSplitAtHalfHeight) {
    for (const bool cap : {false, true}) {
        Mesh m = unitCube();
        std::vector<float> field;
        util::mesh::getAxisDistances(m, 1, 0.5f, field);
        std::unique_ptr<Mesh> upper;
        // The field is 0.5 - y, so the lower half stays in m. Each half has four old corners and
        // four points on the upright edges, each shared by two side faces, which gives 8 vertices
        // after merging. One end face and four half sides make 5 faces, and a cap makes 6 without
        // adding vertices.
        ASSERT_TRUE(util::mesh::cutByField(m, field, cap, &upper, true, std::nullopt, true, 8e-4f, true, nullptr));
        ASSERT_TRUE(upper);
        EXPECT_EQ(m.vertices.size(), 8u);
        EXPECT_EQ(upper->vertices.size(), 8u);
        EXPECT_EQ(m.faces.size(), cap ? 6u : 5u);
        EXPECT_EQ(upper->faces.size(), cap ? 6u : 5u);
        EXPECT_EQ(isClosed(m), cap);
        for (const Vector3f& v : m.vertices)
            EXPECT_LE(v.y, 0.5f);
        for (const Vector3f& v : upper->vertices)
            EXPECT_GE(v.y, 0.5f);
        if (cap) {
            // The cap is the last face of each half and points out of it: up on the lower half,
            // down on the upper.
            EXPECT_NEAR(m.faces.back().normal.y, 1.0f, 1e-6f);
            EXPECT_NEAR(upper->faces.back().normal.y, -1.0f, 1e-6f);
        }
    }
}

TEST(MeshCut, SplitPositionOutsideTheMesh) {
    // Above the mesh: every value positive, nothing moves.
    Mesh above = unitCube();
    std::vector<float> field;
    util::mesh::getAxisDistances(above, 1, 2, field);
    std::unique_ptr<Mesh> rest;
    // False means that nothing touched the cut. The second mesh is still created, just without
    // faces, so the pointer can be read.
    EXPECT_FALSE(util::mesh::cutByField(above, field, true, &rest, true, std::nullopt, true, 8e-4f, true, nullptr));
    EXPECT_EQ(above.faces.size(), 6u);
    ASSERT_TRUE(rest);
    EXPECT_TRUE(rest->faces.empty());
    // Below: every face moves to the new mesh.
    Mesh below = unitCube();
    util::mesh::getAxisDistances(below, 1, -1, field);
    // Also false, although the whole cube changes owner: the return value does not tell which side
    // the faces are on.
    EXPECT_FALSE(util::mesh::cutByField(below, field, true, &rest, true, std::nullopt, true, 8e-4f, true, nullptr));
    EXPECT_TRUE(below.faces.empty());
    EXPECT_TRUE(below.vertices.empty());
    ASSERT_TRUE(rest);
    EXPECT_EQ(rest->faces.size(), 6u);
    EXPECT_TRUE(isClosed(*rest));
    // Without keep negative the negative side is dropped.
    Mesh dropped = unitCube();
    // Five faces remain: the bottom and the four lower side halves, with no cap over the opening.
    util::mesh::cutAtAxisValue(dropped, 1, 0.5f, false, &rest, false);
    EXPECT_EQ(dropped.faces.size(), 5u);
}

TEST(MeshCut, FaceMaterialsStayWithTheirPieces) {
    const util::Material a = namedMaterial(L"A"), b = namedMaterial(L"B");
    // Face 0: a U with its arms upwards (material A); face 1: a square below y = 1 (material B).
    const std::vector<Vector3f> v = {{0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {2, 3, 0}, {2, 1, 0}, {1, 1, 0},
                                     {1, 3, 0}, {0, 3, 0}, {4, 0, 0}, {5, 0, 0}, {5, 1, 0}, {4, 1, 0}};
    Mesh m("m", v, {makeFace(v, {0, 1, 2, 3, 4, 5, 6, 7}), makeFace(v, {8, 9, 10, 11})});
    m.faceMaterials = {a, b};
    // Each entry is the first face of a run: faces from 0 have a, faces from 1 have b.
    m.faceMaterialStarts = {0, 1};
    std::vector<float> field;
    util::mesh::getAxisDistances(m, 1, 2, field);
    // The field becomes y - 2. Both arm tops are positive, while the base of the U and the whole
    // square are negative.
    for (float& f : field)
        f = -f; // the arms are positive
    std::unique_ptr<Mesh> rest;
    ASSERT_TRUE(util::mesh::cutByField(m, field, false, &rest, true, std::nullopt, true, 8e-4f, true, nullptr));
    ASSERT_EQ(m.faces.size(), 2u);
    // The second arm is appended behind the square's slot, where the run of b applied. It must
    // still carry a, the material of the face it was cut from.
    for (std::size_t f = 0; f < m.faces.size(); ++f)
        EXPECT_TRUE(m.getFaceMaterial(f) == a) << f;
    ASSERT_EQ(rest->faces.size(), 2u);
    EXPECT_TRUE(rest->getFaceMaterial(0) == a);
    EXPECT_TRUE(rest->getFaceMaterial(1) == b);

    // A negative side of one material gets it as its mesh material.
    Mesh n("n", v, {makeFace(v, {0, 1, 2, 3, 4, 5, 6, 7}), makeFace(v, {8, 9, 10, 11})});
    n.faceMaterials = {a, b};
    n.faceMaterialStarts = {0, 1};
    // With 4.5 - x the U is wholly positive and the square is halved, so the second mesh receives
    // one face of material b and needs no per-face list.
    util::mesh::getAxisDistances(n, 0, 4.5f, field);
    ASSERT_TRUE(util::mesh::cutByField(n, field, false, &rest, true, std::nullopt, true, 8e-4f, true, nullptr));
    ASSERT_EQ(rest->faces.size(), 1u);
    EXPECT_TRUE(rest->faceMaterials.empty());
    EXPECT_TRUE(rest->material == b);
    EXPECT_TRUE(n.getFaceMaterial(1) == b);
    EXPECT_TRUE(n.getFaceMaterial(0) == a);
}

TEST(MeshCut, TextureSpaceCutFollowsTheCoordinates) {
    // Two quads share the edge 1-2 but not its coordinates; a third has no coordinates.
    const std::vector<Vector3f> v = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {3, 0, 0},
                                     {3, 1, 0}, {5, 0, 0}, {6, 0, 0}, {6, 1, 0}};
    Mesh m("uv", v, {makeFace(v, {0, 1, 2, 3}), makeFace(v, {1, 4, 5, 2}), makeFace(v, {6, 7, 8})});
    // At the shared vertices 1 and 2, u is 1 in the first quad and 0 in the second. Their values
    // are -0.5 and 0.5, which one value per vertex could not express.
    m.uvSets[3] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}, {1, 0}, {1, 1}, {0, 1}};
    m.faces[0].uvIndices[3] = {0, 1, 2, 3};
    m.faces[1].uvIndices[3] = {4, 5, 6, 7};
    std::vector<float> field;
    util::mesh::getUVDistances(m, 3, false, 0.5f, 1e-5f, field);
    // One value per coordinate, 8, and not one per vertex, of which there are 9. The cut below
    // must name the same set 3, or the field would be read with the wrong indices.
    ASSERT_EQ(field.size(), 8u);
    std::unique_ptr<Mesh> rest;
    ASSERT_TRUE(util::mesh::cutByField(m, field, false, &rest, true, 3, true, 8e-4f, true, nullptr));
    // Kept: u below 0.5 of each quad, that is x in [0, 0.5] and [1, 2].
    ASSERT_EQ(m.faces.size(), 2u);
    EXPECT_NEAR(m.getArea(), 0.5 + 1.0, 1e-6);
    // The halves with u above 0.5 have areas 0.5 and 1. The triangle has no coordinates to be cut
    // by and goes over whole, adding 0.5.
    ASSERT_EQ(rest->faces.size(), 3u);
    EXPECT_NEAR(rest->getArea(), 0.5 + 1.0 + 0.5, 1e-6);
    EXPECT_EQ(rest->faces.back().indices.size(), 3u); // the triangle without coordinates
}

TEST(MeshCut, InPlaceCutKeepsBothSidesUnmerged) {
    Mesh m = unitCube();
    std::vector<float> field;
    util::mesh::getAxisDistances(m, 2, 0.5f, field);
    // Both sides stay in the one mesh: the four side faces become eight and the two faces across z
    // stay, which gives 10. The area is still that of the cube, 6.
    util::mesh::cutByFieldInPlace(m, field);
    EXPECT_EQ(m.faces.size(), 10u);
    EXPECT_EQ(m.vertices.size(), 8u + 8u); // two new points per side face, never shared
    EXPECT_NEAR(m.getArea(), 6.0, 1e-6);
    for (const Polygon& f : m.faces)
        EXPECT_NEAR(std::sqrt(util::Vector3f::dot(f.normal, f.normal)), 1.0f, 1e-6f);
}

TEST(MeshCut, FieldProducers) {
    Mesh m("m", {{0, 0, 5e-6f}, {0, 0, 1}, {1, 1, -2e-5f}}, {Polygon({0, 1, 2})});
    // Cleared so that the check after snapping can tell whether the normal was computed again.
    m.faces[0].normal = {0, 0, 0};
    const float plane[4] = {0, 0, 1, 0};
    std::vector<float> d;
    // Values are n . p + d, positive on the side the normal points to. With a tolerance of 1e-5,
    // 5e-6 becomes 0 and -2e-5 is kept.
    util::mesh::getPlaneDistances(m, d, plane, 1e-5f);
    EXPECT_EQ(d, (std::vector<float>{0, 1, -2e-5f}));
    // Moves the vertices whose value is 0 onto the plane: vertex 0 goes from z = 5e-6 to 0, and
    // vertex 2 stays where it is. The values themselves don't change.
    util::mesh::snapToPlane(m, d, plane, 1e-5f);
    EXPECT_EQ(d, (std::vector<float>{0, 1, -2e-5f}));
    EXPECT_EQ(m.vertices[0].z, 0.0f);
    EXPECT_EQ(m.vertices[2].z, -2e-5f);
    EXPECT_NE(m.faces[0].normal.x, 0.0f); // recomputed

    // The face-plane cache computes only vertices added since the last call.
    Mesh other("o", {{0, 0, 0.5f}, {1, 0, 0.5f}, {0, 1, 0.5f}},
               {makeFace({{0, 0, 0.5f}, {1, 0, 0.5f}, {0, 1, 0.5f}}, {0, 1, 2})});
    // 42 is no real distance; that it survives shows that entries already present are not computed
    // again. A vertex moved after it was cached would therefore keep its old value.
    std::vector<float> cache = {42};
    util::mesh::updateFacePlaneDistances(m, cache, other, 0, 1e-3f);
    EXPECT_EQ(cache, (std::vector<float>{42, 0.5f, -0.50002f}));
    // Lies 0.0005 from the plane z = 0.5, within the tolerance of 1e-3, so its entry is 0.
    m.vertices.push_back({0, 0, 0.5005f});
    util::mesh::updateFacePlaneDistances(m, cache, other, 0, 1e-3f);
    EXPECT_EQ(cache.size(), 4u);
    EXPECT_EQ(cache[3], 0.0f);
    // A cache longer than the vertex list is cut back to one entry per vertex.
    cache.resize(7, 1.0f);
    util::mesh::updateFacePlaneDistances(m, cache, other, 0, 1e-3f);
    EXPECT_EQ(cache.size(), 4u);

    std::vector<float> uv;
    m.uvSets[1] = {{0.25f, 0.75f}, {0.5f, 0.5f}};
    util::mesh::getUVDistances(m, 1, true, 0.5f, 1e-3f, uv);
    // With the flag set, v is used and not u: 0.5 - 0.75 = -0.25, where u would give +0.25.
    EXPECT_EQ(uv, (std::vector<float>{-0.25f, 0}));
}

TEST(MeshCut, TrimByPlaneKeepsTheNonNegativeSide) {
    Mesh m = unitCube();
    // The kept side is where -z + 0.25 >= 0. One full face and four strips of 1 x 0.25 remain,
    // with area 2, and the opening is not capped.
    util::mesh::trimByPlane(m, 0, 0, -1, 0.25f); // keeps z <= 0.25
    EXPECT_FALSE(isClosed(m));
    EXPECT_EQ(m.faces.size(), 5u);
    EXPECT_NEAR(m.getArea(), 1 + 4 * 0.25, 1e-6);
}

} // namespace

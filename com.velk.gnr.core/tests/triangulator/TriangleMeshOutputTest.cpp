// A runtime test: it needs the runtime's built-in shader (util::detail::builtinShader).
#include "util/tests/triangulator/TriangulatorTestSupport.h"

#include "util/MaterialRegistry.h"
#include "util/SimpleTexture.h"
#include "util/mesh/FaceNormals.h"

namespace {

using namespace tritest;
using util::Material;
using util::Triangulator;

// The buffer holds 1 * 1 * 3 = 3 bytes, which make_unique sets to zero, and its ownership passes
// to the texture. The tests vary the name and never look at the pixels.
std::shared_ptr<const util::Texture> texture(const wchar_t* name) {
    auto pixels = std::make_unique<std::uint8_t[]>(3);
    return std::make_shared<util::SimpleTexture>(name, 1, 1, 3, std::move(pixels));
}

// Builds a material on the built-in shader with one texture per pair. The first member of a pair
// is the shader key, the second the element of that key's value the texture goes into, so
// {L"diffuseMap", 1} fills the second diffuse layer and leaves the first without a texture.
Material withTextures(const std::vector<std::pair<const wchar_t*, std::size_t>>& layers, bool valid = true) {
    const util::Shader& shader = util::detail::builtinShader();
    Material m(shader);
    for (const auto& [key, element] : layers) {
        // An unnamed texture is not valid.
        m.setValue(shader.getKey(key), element, texture(valid ? L"t.png" : L""), L"t.png");
    }
    return m;
}

TEST(UVSetTextureFlagsTest, EachSetFollowsItsTexture) {
    std::array<int, 10> flags{};
    // A stale value in every slot shows that the call writes all ten entries, zeros included, and
    // doesn't just raise the ones it needs.
    flags.fill(7);
    Material::getUVSetTextureFlags(Material(util::detail::builtinShader()), flags);
    EXPECT_EQ(flags, (std::array<int, 10>{}));

    // Three layers raise flags 1, 2 and 9. Diffuse element 1 has a flag apart from diffuse element
    // 0, which is raised in the next call. Between them the two calls raise each of the ten flags
    // exactly once.
    Material::getUVSetTextureFlags(withTextures({{L"bumpMap", 0}, {L"diffuseMap", 1}, {L"metallicMap", 0}}), flags);
    EXPECT_EQ(flags, (std::array<int, 10>{0, 1, 1, 0, 0, 0, 0, 0, 0, 1}));
    // The array still holds the previous result, so the zeros at 1, 2 and 9 also show that old
    // flags are cleared.
    Material::getUVSetTextureFlags(withTextures({{L"diffuseMap", 0},
                                                 {L"specularMap", 0},
                                                 {L"opacityMap", 0},
                                                 {L"normalMap", 0},
                                                 {L"emissiveMap", 0},
                                                 {L"occlusionMap", 0},
                                                 {L"roughnessMap", 0}}),
                                   flags);
    EXPECT_EQ(flags, (std::array<int, 10>{1, 0, 0, 1, 1, 1, 1, 1, 1, 0}));
    // The bump layer is set in the material, but its texture has an empty name, so flag 1 stays 0.
    Material::getUVSetTextureFlags(withTextures({{L"bumpMap", 0}}, false), flags);
    EXPECT_EQ(flags, (std::array<int, 10>{}));
}

// Lays the vertices out as x, y, z triples, so vertex i starts at 3 * i. This is the layout of a
// triangle mesh's vertex list and of the positions given to triangulateFace.
std::vector<float> flatten(const std::vector<Vector3f>& vs) {
    std::vector<float> out;
    for (const Vector3f& v : vs)
        out.insert(out.end(), {v.x, v.y, v.z});
    return out;
}

TEST(FlatTriangleMeshTest, BumpMapReadsSetZeroCoordinatesInSetOne) {
    MeshBuilder b;
    b.addFace(rect(0, 0, 2, 1));
    Mesh mesh = b.build();
    // Halving x maps the 2 by 1 rectangle onto the unit square: the corner (2, 1) gets (1, 1). The
    // results therefore can't be mistaken for plain positions.
    for (const Vector3f& v : mesh.vertices)
        mesh.uvSets[0].push_back(util::Vector2f{v.x / 2, v.y});
    mesh.faces[0].uvIndices[0] = {0, 1, 2, 3};
    const Material bump = withTextures({{L"bumpMap", 0}});
    Triangulator triangulator;
    // The last argument caps the number of coordinate sets in the output.
    const auto tm = triangulator.triangulateToTriangleMesh(mesh, bump, 10);
    const std::vector<float> expected = {0, 0, 1, 0, 1, 1, 0, 1};
    ASSERT_TRUE(tm->uvSets[0].has_value());
    ASSERT_TRUE(tm->uvSets[1].has_value());
    EXPECT_EQ(*tm->uvSets[0], expected);
    // The mesh fills only set 0. Set 1 exists because the material has a bump map at element 0,
    // and it repeats the coordinates of set 0.
    EXPECT_EQ(*tm->uvSets[1], expected);
    for (std::size_t s = 2; s < 10; ++s)
        EXPECT_FALSE(tm->uvSets[s].has_value()) << s;
    // The two triangles share the rectangle's four corners, so a face's corner is output once and
    // not once per triangle.
    EXPECT_EQ(tm->vertices, flatten(mesh.vertices));
    EXPECT_EQ(tm->getTriangleCount(), 2u);

    // The cap leaves set 1 out; without the texture it is not made either.
    EXPECT_FALSE(triangulator.triangulateToTriangleMesh(mesh, bump, 1)->uvSets[1].has_value());
    EXPECT_FALSE(triangulator.triangulateToTriangleMesh(mesh, mesh.material, 10)->uvSets[1].has_value());
}

// A face without coordinates in a present set: its corners read (0, 0), and the next face's
// corners keep their own coordinates.
TEST(FlatTriangleMeshTest, ACornerWithoutCoordinatesKeepsTheSetAligned) {
    MeshBuilder b;
    b.addFace(rect(0, 0, 1, 1));
    b.addFace(rect(2, 0, 3, 1));
    Mesh mesh = b.build();
    // The offset of 10 keeps v at 10 or more, so a real coordinate can never equal the (0, 0) that
    // stands in for an absent one.
    for (const Vector3f& v : mesh.vertices)
        mesh.uvSets[0].push_back(util::Vector2f{v.x, v.y + 10});
    // There is one coordinate per vertex in the same order, so the vertex indices serve as
    // coordinate indices too. Face 0 keeps an empty list for the set.
    mesh.faces[1].uvIndices[0] = mesh.faces[1].indices;
    Triangulator triangulator;
    const auto tm = triangulator.triangulateToTriangleMesh(mesh, mesh.material, 10);
    ASSERT_TRUE(tm->uvSets[0].has_value());
    const std::vector<float>& uv = *tm->uvSets[0];
    // Two floats for each output vertex, here 2 * 8 = 16. If face 0 added nothing, there would be
    // 8 and the coordinates of face 1 would be read for the corners of face 0.
    ASSERT_EQ(uv.size(), 2 * tm->getVertexCount());
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(uv[2 * i], 0.0f);
        EXPECT_EQ(uv[2 * i + 1], 0.0f);
    }
    for (std::size_t i = 4; i < tm->getVertexCount(); ++i) {
        EXPECT_EQ(uv[2 * i], tm->vertices[3 * i]);
        EXPECT_EQ(uv[2 * i + 1], tm->vertices[3 * i + 1] + 10);
    }
}

// Both faces have two corners, so no triangle with an area can come out: the index list 0, 2, 0
// starts and ends at the same vertex.
TEST(FlatTriangleMeshTest, TwoCornerFacesGiveOneDegenerateTriangle) {
    const std::vector<Vector3f> v = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    const Mesh mesh("edges", v, {Polygon({0, 1}), Polygon({1, 2})});
    Triangulator triangulator;
    const auto tm = triangulator.triangulateToTriangleMesh(mesh, mesh.material, 10);
    // The corners are output (v0 -> 0, v1 -> 1 then 2, v2 -> 3), so the edges name real vertices.
    EXPECT_EQ(tm->getVertexCount(), 4u);
    ASSERT_TRUE(tm->edges.has_value());
    EXPECT_EQ(*tm->edges, (std::vector<std::uint32_t>{0, 2, 2, 3}));
    EXPECT_EQ(tm->indices, (std::vector<std::uint32_t>{0, 2, 0}));

    // Edge primitives alone give nothing.
    const Mesh lines("lines", v, {Polygon(0, 1, Vector3f{0, 0, 1})}, {}, mesh.material);
    const auto empty = triangulator.triangulateToTriangleMesh(lines, lines.material, 10);
    EXPECT_TRUE(empty->indices.empty());
    EXPECT_TRUE(empty->vertices.empty());
    EXPECT_TRUE(empty->edges->empty());
}

// Two triangles share the diagonal (0, 2), which is listed once. The pairs have the smaller index
// first and are ordered by the larger index, then by the smaller one. Corners are output per face,
// so v0 becomes 0 and then 3, v2 becomes 2 and then 4, and an edge uses the later number.
TEST(FlatTriangleMeshTest, EdgesInKeyOrderMappedToTheLastOutputVertex) {
    const std::vector<Vector3f> v = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    Mesh mesh("two", v, {Polygon({0, 1, 2}), Polygon({0, 2, 3})});
    // These polygons are given indices only, so their normals are computed before the output
    // normals can be expected to point along +z.
    util::mesh::updateFaceNormals(mesh);
    Triangulator triangulator;
    const auto tm = triangulator.triangulateToTriangleMesh(mesh, mesh.material, 10);
    EXPECT_EQ(tm->indices, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5}));
    // Pairs (0,1) (0,2) (1,2) (0,3) (2,3); last outputs v0 -> 3, v1 -> 1, v2 -> 4, v3 -> 5.
    ASSERT_TRUE(tm->edges.has_value());
    EXPECT_EQ(*tm->edges, (std::vector<std::uint32_t>{3, 1, 3, 4, 1, 4, 3, 5, 4, 5}));
    ASSERT_TRUE(tm->normals.has_value());
    for (std::size_t i = 0; i < tm->normals->size(); i += 3)
        EXPECT_FLOAT_EQ((*tm->normals)[i + 2], 1.0f);
}

// The hole is a face of its own, faces[1], wound against the outer ring, hence its stored -z. Its
// corners must come out with +z like the rest of the surface.
TEST(FlatTriangleMeshTest, HoleCornersTakeTheirNegatedStoredNormal) {
    MeshBuilder b;
    b.addFace(rect(0, 0, 4, 4), {rectHole(1, 1, 3, 3)});
    const Mesh mesh = b.build();
    ASSERT_FLOAT_EQ(mesh.faces[1].normal.z, -1.0f);
    Triangulator triangulator;
    const auto tm = triangulator.triangulateToTriangleMesh(mesh, mesh.material, 10);
    // A ring of 4 corners with a hole of 4 gives 4 + 4 + 2 - 2 = 8 triangles, and no vertex has to
    // be created.
    EXPECT_EQ(tm->getTriangleCount(), 8u);
    EXPECT_EQ(tm->getVertexCount(), 8u);
    EXPECT_EQ(tm->vertices, flatten(mesh.vertices));
    ASSERT_EQ(tm->normals->size(), 24u);
    for (std::size_t i = 0; i < 24; i += 3)
        EXPECT_EQ((Vector3f{(*tm->normals)[i], (*tm->normals)[i + 1], (*tm->normals)[i + 2]}), (Vector3f{0, 0, 1}));
    // The same triangles, over the same positions, as the indexed form.
    const auto indexed = triangulator.triangulateFace(mesh, flatten(mesh.vertices), 0);
    EXPECT_EQ(tm->indices, indexed->indices);
}

TEST(FlatTriangleMeshTest, CreatedVerticesInterpolateNormalsAndCoordinates) {
    MeshBuilder b;
    // The ring crosses itself: the edges (0, 0)-(2, 2) and (2, 0)-(0, 2) meet at (1, 1), halfway
    // along both.
    b.addFace({{0, 0}, {2, 2}, {2, 0}, {0, 2}});
    Mesh mesh = b.build();
    // Set by hand because the two loops wind in opposite directions: the shoelace terms 0, -4, 4
    // and 0 add up to zero, so the ring itself has no direction to offer.
    mesh.faces[0].normal = Vector3f{0, 0, 1};
    mesh.normals = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, -1}};
    mesh.faces[0].normalIndices = {0, 1, 2, 3};
    for (const Vector3f& p : mesh.vertices)
        mesh.uvSets[0].push_back(util::Vector2f{p.x / 2, p.y / 2});
    mesh.faces[0].uvIndices[0] = {0, 1, 2, 3};
    Triangulator triangulator;
    const auto tm = triangulator.triangulateToTriangleMesh(mesh, mesh.material, 10);
    EXPECT_EQ(triangulator.getCombinedVertexCount(), 1u);
    ASSERT_EQ(tm->getVertexCount(), 5u);
    // The created vertex follows the four corners as number 4, so its position and normal start at
    // 3 * 4 = 12 and its coordinates at 2 * 4 = 8.
    EXPECT_EQ(std::vector<float>(tm->vertices.begin() + 12, tm->vertices.end()), (std::vector<float>{1, 1, 0}));
    // Each corner weighs a quarter. The normals sum to (0.25, 0.25, 0), as the two z directions
    // cancel, and normalizing gives 1 / sqrt(2) for x and y.
    const float s = 1 / std::sqrt(2.0f);
    EXPECT_NEAR((*tm->normals)[12], s, 1e-6);
    EXPECT_NEAR((*tm->normals)[13], s, 1e-6);
    EXPECT_NEAR((*tm->normals)[14], 0, 1e-6);
    EXPECT_NEAR((*tm->uvSets[0])[8], 0.5f, 1e-6);
    EXPECT_NEAR((*tm->uvSets[0])[9], 0.5f, 1e-6);
    EXPECT_EQ(tm->getTriangleCount(), 2u);
}

// A factory of the caller's own, handed every list.
class CountingFactory : public Triangulator::TriangleMeshFactory {
public:
    // Counts the call and leaves the building to the base class. The parameters have names and so
    // are lvalues here, which is why each needs std::move again to be passed on without a copy.
    std::shared_ptr<util::TriangleMesh> create(util::TriangleMesh::FloatList&& vertices,
                                               std::optional<util::TriangleMesh::FloatList>&& normals,
                                               util::TriangleMesh::UVLists&& uvSets,
                                               util::TriangleMesh::IndexList&& indices,
                                               std::optional<util::TriangleMesh::IndexList>&& edges) const override {
        ++made;
        return TriangleMeshFactory::create(std::move(vertices), std::move(normals), std::move(uvSets),
                                           std::move(indices), std::move(edges));
    }
    // Mutable because create is const.
    mutable int made = 0;
};

TEST(FlatTriangleMeshTest, OwnFactoryMakesTheMeshes) {
    // Declared before the triangulator, so it is destroyed after it.
    CountingFactory factory;
    Triangulator triangulator(factory);
    MeshBuilder b;
    b.addFace(rect(0, 0, 1, 1));
    const Mesh mesh = b.build();
    const auto tm = triangulator.triangulateToTriangleMesh(mesh, mesh.material, 10);
    triangulator.triangulateFace(mesh, flatten(mesh.vertices), 1);
    // One mesh from each of the two calls: the flat and the indexed form both go through the
    // factory.
    EXPECT_EQ(factory.made, 2);
    EXPECT_EQ(tm->cache, nullptr);
}

} // namespace

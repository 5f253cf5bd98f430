/*
 * Checks how binary multipatch records become gnrx meshes, starting from bytes. Small builders
 * assemble parts with predictable points; decode() serializes the record made from them, parses
 * the bytes again and passes the result to shapebuffer::decodeMesh, so the byte form is exercised
 * too. The expectations are index lists, coordinates and materials read from the mesh, plus
 * warnings caught by a LogCapture, which has to exist before the decode it watches. The last test
 * drives ShapeBufferDecoder itself, with a stream as input and a warnings string as output.
 */
#include "ShapeBufferTestSupport.h"

#include "CodecsTestSupport.h"

#include "shapebuffer/ShapeBufferDecoder.h"

#include "gnrx/Geometry.h"
#include "gnrx/Material.h"
#include "gnrx/Mesh.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace sbtest;
namespace mpr = common::mpr;
using Faces = std::vector<std::vector<std::uint32_t>>;

// Point i is (i, 2i, 0.5): the points are distinct but lie on one straight line, so a triangle
// made from them has zero area. That suffices for comparing indices, and the tests thereby also
// expect such faces to be kept. count need not be a multiple of three.
Part triangles(std::size_t count) {
    Part part{mpr::PART_TRIANGLES, {}, {}, 0};
    for (std::size_t i = 0; i < count; ++i)
        part.points.push_back({double(i), 2.0 * double(i), 0.5});
    return part;
}

// The type is stored unchecked, so a test can pass a bare number such as 7 as well as the PART_
// constants.
Part typed(std::uint32_t type, std::size_t count) {
    Part part = triangles(count);
    part.type = type;
    return part;
}

// Tuple i is (0.25 * i, 0.5) and belongs to point i of the same part. The part is taken by value,
// so the caller's own stays without tuples.
Part withUVs(Part part) {
    for (std::size_t i = 0; i < part.points.size(); ++i)
        part.uvs.push_back({float(i) * 0.25f, 0.5f});
    return part;
}

Faces vertexFaces(const gnrx::Mesh& mesh) {
    Faces faces;
    for (std::uint32_t f = 0; f < mesh.getFaceCount(); ++f) {
        const std::uint32_t* indices = mesh.getFaceVertexIndices(f);
        faces.emplace_back(indices, indices + mesh.getFaceVertexCount(f));
    }
    return faces;
}

// Reads UV set 0. A face without UVs adds an empty list instead of being skipped, so a position in
// the result is still the face index.
Faces uvFaces(const gnrx::Mesh& mesh) {
    Faces faces;
    for (std::uint32_t f = 0; f < mesh.getFaceCount(); ++f) {
        const std::uint32_t* indices = mesh.getFaceUVIndices(f, 0);
        faces.emplace_back(indices, indices + mesh.getFaceUVCount(f, 0));
    }
    return faces;
}

// The bytes and the record parsed from them are locals that live until decodeMesh has returned.
// Without a warnings argument the text goes into own and is dropped.
std::shared_ptr<gnrx::Mesh> decode(const MultiPatchRecord& record, std::wstring* warnings = nullptr) {
    const std::vector<std::uint8_t> bytes = serialize(record);
    const MultiPatchRecord read{std::span<const std::uint8_t>(bytes)};
    std::wstring own;
    return shapebuffer::decodeMesh(read, nullptr, L"test.shapebuffer", nullptr, warnings != nullptr ? *warnings : own);
}

class ShapeBufferDecoderTest : public ::testing::Test {
protected:
    void SetUp() override { codecstest::ensureRuntime(); }
};

TEST_F(ShapeBufferDecoderTest, PartsBecomeFacesInFaceOrder) {
    struct Case {
        const char* name;
        std::vector<Part> parts;
        Faces faces;
        std::vector<std::wstring> warnings = {};
    };
    // Indices count through the whole record, so a part that yields no face still shifts the next
    // one: after a strip of two points the triangle starts at 2 and reads {3, 2, 4}. In the first
    // case the strip owns points 3 to 7; its triangles 3-4-5 and 5-6-7 come back reversed, while
    // 4-5-6 is only rotated to {5, 6, 4}, which evens out the alternating winding of a strip. Of
    // seven triangle points, the seventh is left over.
    const std::vector<Case> cases = {
        {"strip of five after a triangle",
         {triangles(3), typed(mpr::PART_TRIANGLE_STRIP, 5)},
         {{1, 0, 2}, {5, 4, 3}, {5, 6, 4}, {7, 6, 5}}},
        {"strip of two", {typed(mpr::PART_TRIANGLE_STRIP, 2), triangles(3)}, {{3, 2, 4}}},
        {"fan of five", {typed(mpr::PART_TRIANGLE_FAN, 5)}, {{2, 1, 0}, {3, 2, 0}, {4, 3, 0}}},
        {"triangles of seven points", {triangles(7)}, {{1, 0, 2}, {4, 3, 5}}},
        // B, A, D, C, B comes back A, B, B, C, D.
        {"quad ring", {quadRing()}, {{1, 0, 4, 3, 2}}},
        {"first ring like an outer ring", {quadRing(mpr::PART_FIRST_RING)}, {{1, 0, 4, 3, 2}}},
        {"ring of unknown role",
         {typed(mpr::PART_RING, 4), triangles(3)},
         {{5, 4, 6}},
         {L"MultiPatchDecoder ignored a unsupported multipatch part type (5)."}},
        {"types 7 to 15", {typed(7, 3), typed(11, 3), typed(15, 3), triangles(3)}, {{10, 9, 11}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh capture per case keeps warnings apart. Cases that list none therefore assert
        // silence, as for types 7 to 15, whereas the ring of unknown role must be reported.
        codecstest::LogCapture log;
        const auto mesh = decode(makeRecord(c.parts, false));
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(vertexFaces(*mesh), c.faces);
        EXPECT_EQ(log.messages(gnr::LOG_WARNING), c.warnings);
    }
    // No part yields a face: no mesh.
    EXPECT_EQ(decode(makeRecord({typed(mpr::PART_TRIANGLE_STRIP, 2), typed(mpr::PART_TRIANGLE_FAN, 2)}, false)),
              nullptr);
}

TEST_F(ShapeBufferDecoderTest, InnerRingIsAHoleWithItsUVsPermutedLikeItsVertices) {
    // The rings own points 0 to 4 and 5 to 9, the strip 10 to 13. The inner ring stays a face with
    // its own index 1, and it is linked both ways: face 0 lists it as a hole and it names face 0
    // as its encircling face.
    const auto mesh = decode(makeRecord({withUVs(quadRing()), withUVs(quadRing(mpr::PART_INNER_RING, 0.5)),
                                         withUVs(typed(mpr::PART_TRIANGLE_STRIP, 4))},
                                        false));
    ASSERT_NE(mesh, nullptr);
    const Faces expected = {{1, 0, 4, 3, 2}, {6, 5, 9, 8, 7}, {12, 11, 10}, {12, 13, 11}};
    EXPECT_EQ(vertexFaces(*mesh), expected);
    EXPECT_EQ(uvFaces(*mesh), expected); // tuples run alongside the points here
    ASSERT_EQ(mesh->getFaceHolesCount(0), 1u);
    EXPECT_EQ(mesh->getFaceHolesIndices(0)[0], 1u);
    EXPECT_EQ(mesh->getFaceEncirclingFace(1), 0);

    // Tuples that do not start at the part's first point: the permutation follows the run.
    MultiPatchRecord shifted = makeRecord({quadRing(), withUVs(quadRing(mpr::PART_INNER_RING, 0.5))}, false);
    // Only the second ring has tuples, so its points start at 5 but its UVs at 0. Its UV face must
    // be {1, 0, 4, 3, 2}, not the vertex indices {6, 5, 9, 8, 7}.
    const auto uvMesh = decode(shifted);
    ASSERT_NE(uvMesh, nullptr);
    EXPECT_EQ(uvFaces(*uvMesh)[1], (std::vector<std::uint32_t>{1, 0, 4, 3, 2}));
    EXPECT_EQ(uvMesh->getFaceUVCount(0, 0), 0u);

    // An inner ring with no ring before it stays a face of its own.
    codecstest::LogCapture log;
    const auto lone = decode(makeRecord({quadRing(mpr::PART_INNER_RING)}, false));
    ASSERT_NE(lone, nullptr);
    EXPECT_EQ(lone->getFaceCount(), 1u);
    EXPECT_EQ(lone->getHolesCount(), 0u);
    EXPECT_THAT(log.messages(gnr::LOG_WARNING),
                ::testing::ElementsAre(L"Shape buffer inner ring without outer ring: kept as a face."));
}

TEST_F(ShapeBufferDecoderTest, AxesNormalsAndNames) {
    Part part{mpr::PART_TRIANGLES, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, {}, 0};
    MultiPatchRecord record = makeRecord({part}, true);
    record.normals = {0.5f, 0.25f, 1.0f, 1, 0, 0, 0, 1, 0};
    const auto mesh = decode(record);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getName(), L"mesh_from_multipatch");
    // A record point (x, y, z) becomes (x, z, -y), so (1, 2, 3) turns into (1, 3, -2). Normals
    // take the same turn: (0.5, 0.25, 1) gives (0.5, 1, -0.25). A negated zero still compares
    // equal to 0.
    EXPECT_EQ(mesh->getVertexCoords(), (std::vector<double>{1, 3, -2, 4, 6, -5, 7, 9, -8}));
    EXPECT_EQ(mesh->getVertexNormalsCoords(), (std::vector<double>{0.5, 1.0, -0.25, 1, 0, 0, 0, 0, -1}));
    ASSERT_EQ(mesh->getFaceVertexNormalCount(0), 3u);
    EXPECT_EQ(mesh->getFaceVertexNormalIndices(0)[0], 1u);

    // Normals only with one per point.
    MultiPatchRecord fewer = makeRecord({part, triangles(3)}, false);
    // Three normals for six points cannot be matched one to one, so the whole set is dropped, even
    // for the first part.
    fewer.numNormals = 3;
    fewer.normals.assign(9, 1.0f);
    const auto without = decode(fewer);
    ASSERT_NE(without, nullptr);
    EXPECT_TRUE(without->getVertexNormalsCoords().empty());
    EXPECT_EQ(without->getFaceVertexNormalCount(0), 0u);
}

TEST_F(ShapeBufferDecoderTest, MaterialsFromBlocks) {
    // Without blocks: one default material and index 0 whatever the descriptor says.
    Part high = triangles(3);
    high.material = 3;
    const auto plain = decode(makeRecord({high}, false));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getMaterials().size(), 1u);
    EXPECT_EQ(plain->getFaceMaterialIndex(0), 0u);

    // With blocks: one named material per block, an index beyond them is 0 with one warning.
    codecstest::LogCapture log;
    Part second = triangles(3);
    second.material = 1;
    const auto mesh = decode(makeRecord({high, second, high}, false,
                                        blocks(block(props(std::make_unique<mpr::MaterialPropertyColor>(255, 0, 51),
                                                           std::make_unique<mpr::MaterialPropertyTransparency>(25),
                                                           std::make_unique<mpr::MaterialPropertyShininess>(50))),
                                               block(props(std::make_unique<mpr::MaterialPropertyCullBackFaces>())))));
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->getMaterials().size(), 2u);
    // The parts ask for blocks 3, 1 and 3 where only 0 and 1 exist. Both bad indices fall back to
    // 0, yet the warning appears once per decode, not once per part.
    EXPECT_EQ(mesh->getFaceMaterialIndices(), (std::vector<std::uint32_t>{0, 1, 0}));
    EXPECT_THAT(log.messages(gnr::LOG_WARNING),
                ::testing::ElementsAre(L"Shape buffer material index out of range: using 0."));
    const gnrx::Material& first = *mesh->getMaterials()[0];
    EXPECT_EQ(first.name(), L"material_from_multipatch");
    EXPECT_DOUBLE_EQ(first.color_r(), 1.0);
    EXPECT_DOUBLE_EQ(first.color_g(), 0.0);
    // 51 / 255 = 0.2; the transparency of 25 is a percentage, which leaves an opacity of 0.75.
    EXPECT_DOUBLE_EQ(first.color_b(), 0.2);
    EXPECT_DOUBLE_EQ(first.opacity(), 0.75);
    EXPECT_DOUBLE_EQ(first.shininess(), 64.0);
    EXPECT_EQ(mesh->getMaterials()[1]->name(), L"material_from_multipatch");
    const std::vector<std::wstring>& blindKeys = mesh->getMaterials()[1]->getBlindDataKeys();
    EXPECT_NE(std::find(blindKeys.begin(), blindKeys.end(), L"/enc/cullFaceOverride"), blindKeys.end());
}

TEST_F(ShapeBufferDecoderTest, TextureDimensions) {
    codecstest::LogCapture log;
    Part part = withUVs(triangles(3));
    MultiPatchRecord wide = makeRecord({part}, false);
    // Three values per tuple: the first two are the UV.
    wide.texDim = 3;
    // Three tuples of three values replace the pairs from withUVs, so the tuple count still
    // matches the part. The flattened result has two values per tuple: uvs[2] is the first value
    // of tuple 1 and uvs[5] the second of tuple 2.
    wide.texCoords = {0.1f, 0.2f, 9, 0.3f, 0.4f, 9, 0.5f, 0.6f, 9};
    const auto mesh = decode(wide);
    ASSERT_NE(mesh, nullptr);
    const std::vector<double>& uvs = mesh->getUVCoords(0);
    ASSERT_EQ(uvs.size(), 6u);
    EXPECT_FLOAT_EQ(float(uvs[2]), 0.3f);
    EXPECT_FLOAT_EQ(float(uvs[5]), 0.6f);
    // Checked before the next decode, so the single message expected below can only come from the
    // narrow record.
    EXPECT_TRUE(log.records().empty());

    MultiPatchRecord narrow = makeRecord({part}, false);
    narrow.texDim = 1;
    narrow.texCoords = {0.1f, 0.2f, 0.3f};
    const auto flat = decode(narrow);
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(flat->getUVSetsCount(), 0u);
    EXPECT_THAT(log.messages(gnr::LOG_WARNING),
                ::testing::ElementsAre(L"Shape buffer texture coordinates of dimension 1 ignored."));
}

TEST_F(ShapeBufferDecoderTest, UnsupportedFirstByteGivesOnlyTheWarning) {
    ShapeBufferDecoder decoder;
    const std::vector<std::uint8_t> good = serialize(makeRecord({triangles(3)}, false));
    // The explicit length 4 is needed because the literals contain zero bytes, at which a plain
    // conversion to std::string would stop.
    for (const std::string& bytes : {std::string(), std::string("\x1f\0\0\0", 4), std::string("\x37\0\0\x80", 4)}) {
        std::istringstream stream(bytes);
        std::vector<std::shared_ptr<gnrx::Content>> results;
        // The text already present must survive: the decoder appends to the string and does not
        // overwrite it.
        std::wstring warnings = L"before:";
        decoder.decode(results, stream, nullptr, L"a.shapebuffer", nullptr, warnings);
        EXPECT_TRUE(results.empty());
        EXPECT_EQ(warnings, L"before:ignoring unsupported shape buffer geometry type");
    }
    // The same decoder object, having refused three inputs, must still decode a valid one.
    std::istringstream stream(std::string(good.begin(), good.end()));
    std::vector<std::shared_ptr<gnrx::Content>> results;
    std::wstring warnings;
    decoder.decode(results, stream, nullptr, L"file:/x/a.shapebuffer", nullptr, warnings);
    ASSERT_EQ(results.size(), 1u);
    const auto geometry = std::dynamic_pointer_cast<gnrx::Geometry>(results[0]);
    ASSERT_NE(geometry, nullptr);
    EXPECT_EQ(geometry->getURI()->getText(), L"file:/x/a.shapebuffer");
    ASSERT_EQ(geometry->getMeshes().size(), 1u);
}

} // namespace

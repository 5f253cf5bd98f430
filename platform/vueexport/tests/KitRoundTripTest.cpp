// Round trips through VXPWrite and vxp::readFile, each file also checked by python3 on its own;
// vxp-dump's OBJ export read by assimp.
#include "KitTestSupport.h"

#include "vueexport/Reader.h"
#include "vueexport/VueExport.h"

#include "gnrtest/TempDir.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// Emptying the store after each test also resets the unit factor and the axis setting, which the
// test of the defaults relies on.
class KitRoundTrip : public ::testing::Test {
protected:
    void TearDown() override { VXPFreeAll(); }
    gnrtest::TempDir dir;
};

// Floats are compared by their bits where the value isn't enough: -0.0f == 0.0f holds although the
// bits differ, and a NaN doesn't even equal itself.
std::uint32_t bitsOf(float f) {
    return std::bit_cast<std::uint32_t>(f);
}

TEST_F(KitRoundTrip, FloatsBitExactNamesAndOrder) {
    const std::vector<float> specials{-0.0f,
                                      0.0f,
                                      std::bit_cast<float>(0x7FC01234u), // NaN with a payload
                                      std::bit_cast<float>(0xFF800001u), // signalling NaN, negative
                                      std::numeric_limits<float>::infinity(),
                                      -std::numeric_limits<float>::infinity(),
                                      std::numeric_limits<float>::denorm_min(),
                                      std::numeric_limits<float>::max(),
                                      0.1f,
                                      -123456.789f,
                                      1e-30f,
                                      3.0f};
    // 4 vertices take 3 * 4 = 12 floats, exactly the number of special values, so each of them
    // appears once in the positions.
    const std::uint32_t n = 4; // 12 positions, 12 normals, 8 UVs
    VXPMeshHandle mesh = VXPMeshCreate(n, 2, true, 0);
    ASSERT_NE(mesh, nullptr);
    std::memcpy(VXPMeshGetPositions(mesh), specials.data(), 12 * sizeof(float));
    // The same values in reverse, and for the UVs shifted by 2, so arrays swapped in the file
    // would not pass.
    for (std::uint32_t i = 0; i < 12; ++i)
        VXPMeshGetNormals(mesh)[i] = specials[11 - i];
    for (std::uint32_t i = 0; i < 8; ++i)
        VXPMeshGetUVCoords(mesh)[i] = specials[i + 2];
    const std::uint32_t indices[] = {0, 1, 2, 2, 3, 0};
    std::memcpy(VXPMeshGetIndices(mesh), indices, sizeof indices);
    // The first sub-mesh uses material 1 and the second material 0, so writing them in another
    // order or renumbering the materials would show.
    ASSERT_EQ(VXPMeshAddSubMesh(mesh, 0, 3, 0, 3, 1), VXP_OK);
    ASSERT_EQ(VXPMeshAddSubMesh(mesh, 3, 3, 0, 4, 0), VXP_OK);

    // The name goes in as wide characters and is expected back as UTF-8, 3 bytes for each CJK
    // character; the tab has to survive the JSON text.
    const wchar_t* objectName = L"\u5EFA\u7B51\t\u6A21\u578B"; // CJK with a tab
    VXPObjectHandle object = VXPObjectCreateUTF16(objectName);
    ASSERT_EQ(VXPSetInternalUnitToMetersFactor(0.3048f), VXP_OK);
    ASSERT_EQ(VXPKeepYZAtImport(true), VXP_OK);
    // Materials and layers in call order, each with its own values.
    const wchar_t* materialNames[] = {L"\u7816\u5899", L"glass\tpane", L"\U0001F3E0roof"};
    // Shine goes 12.5, 13.5, 14.5 and opacity 1, 0.75, 0.5, all exact in binary; the diffuse red
    // is checked with the same expression, so its rounding is the same.
    for (int m = 0; m < 3; ++m) {
        VXPMaterialHandle material = VXPMaterialCreateUTF16(materialNames[m]);
        ASSERT_EQ(VXPMaterialSetDiffuse(material, 0.1f * m, 0.2f, -0.0f), VXP_OK);
        ASSERT_EQ(VXPMaterialSetSpecular(material, 1, 0.5f, 0.25f), VXP_OK);
        ASSERT_EQ(VXPMaterialSetSpecularShine(material, 12.5f + m), VXP_OK);
        ASSERT_EQ(VXPMaterialSetSpecularStrength(material, m == 0 ? 100.0f : 0.0f), VXP_OK);
        ASSERT_EQ(VXPMaterialSetOpacity(material, 1.0f - 0.25f * m), VXP_OK);
        ASSERT_EQ(VXPMaterialSetIOR(material, 1.0f), VXP_OK);
        // The expected types below are 5, 2, 0 in this order, so a writer that sorted the layers
        // would fail. Material 1 skips the last one, which gives the lists different lengths.
        for (const std::int32_t type : {VXP_LAYER_BUMP, VXP_LAYER_COLOR, VXP_LAYER_GENERIC}) {
            if (m == 1 && type == VXP_LAYER_GENERIC)
                continue;
            const std::wstring texture = L"tex_" + std::to_wstring(m) + L"_" + std::to_wstring(type) + L".png";
            VXPMaterialLayerHandle layer = VXPMaterialLayerCreateUTF16(type, texture.c_str(), 1.0f);
            ASSERT_EQ(VXPMaterialLayerSetUOffset(layer, 0.5f), VXP_OK);
            ASSERT_EQ(VXPMaterialLayerSetVOffset(layer, -0.25f), VXP_OK);
            // Depends on the type, so a layer read back with another layer's values is noticed: 7,
            // 4 and 2 for types 5, 2 and 0.
            ASSERT_EQ(VXPMaterialLayerSetUTiling(layer, 2.0f + type), VXP_OK);
            ASSERT_EQ(VXPMaterialLayerSetVTiling(layer, 3.0f), VXP_OK);
            ASSERT_EQ(VXPMaterialAddMaterialLayer(material, layer), VXP_OK);
        }
        ASSERT_EQ(VXPObjectAddMaterial(object, material), VXP_OK);
    }
    VXPNodeHandle first = VXPNodeCreateUTF16(L"node\n\u00E9");
    VXPNodeHandle shared = VXPNodeCreateUTF16(L"shared");
    // An empty name is allowed, unlike a null one; this node also gets no mesh.
    VXPNodeHandle empty = VXPNodeCreateUTF16(L"");
    ASSERT_EQ(VXPNodeSetMesh(first, mesh), VXP_OK);
    ASSERT_EQ(VXPNodeSetMesh(shared, mesh), VXP_OK);
    ASSERT_EQ(VXPNodeAddChild(object, first), VXP_OK);
    // Added between the two nodes with a mesh, so the file must keep the call order and can't
    // number the meshes by node.
    ASSERT_EQ(VXPNodeAddChild(object, empty), VXP_OK);
    ASSERT_EQ(VXPNodeAddChild(object, shared), VXP_OK);

    const auto path = dir / "scene.vob";
    ASSERT_EQ(VXPWrite(path.c_str(), object), VXP_OK);
    const vxp::File file = vxp::readFile(path);

    EXPECT_EQ(file.format, "vxp-standin-object");
    EXPECT_EQ(file.version, 1);
    EXPECT_EQ(file.objectName, "\xE5\xBB\xBA\xE7\xAD\x91\t\xE6\xA8\xA1\xE5\x9E\x8B");
    EXPECT_EQ(file.unitToMeters, 0.3048f);
    EXPECT_TRUE(file.keepYZ);
    ASSERT_EQ(file.materials.size(), 3u);
    EXPECT_EQ(file.materials[0].name, "\xE7\xA0\x96\xE5\xA2\x99");
    EXPECT_EQ(file.materials[1].name, "glass\tpane");
    // The first character lies beyond 16 bits and must come back as one 4-byte UTF-8 sequence, not
    // as two encoded surrogates.
    EXPECT_EQ(file.materials[2].name, "\xF0\x9F\x8F\xA0roof");
    for (int m = 0; m < 3; ++m) {
        const vxp::Material& material = file.materials[m];
        EXPECT_EQ(material.diffuse[0], 0.1f * m);
        // The sign of zero is lost in a plain comparison, so the bits are compared.
        EXPECT_EQ(bitsOf(material.diffuse[2]), bitsOf(-0.0f));
        EXPECT_EQ(material.specular, (std::array<float, 3>{1, 0.5f, 0.25f}));
        EXPECT_EQ(material.specularShine, 12.5f + m);
        EXPECT_EQ(material.specularStrength, m == 0 ? 100.0f : 0.0f);
        EXPECT_EQ(material.opacity, 1.0f - 0.25f * m);
        EXPECT_EQ(material.ior, 1.0f);
        std::vector<std::int32_t> types;
        for (const vxp::Layer& layer : material.layers) {
            types.push_back(layer.type);
            EXPECT_EQ(layer.texture, "tex_" + std::to_string(m) + "_" + std::to_string(layer.type) + ".png");
            EXPECT_EQ(layer.strength, 1.0f);
            EXPECT_EQ(layer.uOffset, 0.5f);
            EXPECT_EQ(layer.vOffset, -0.25f);
            EXPECT_EQ(layer.uTiling, 2.0f + layer.type);
            EXPECT_EQ(layer.vTiling, 3.0f);
        }
        EXPECT_EQ(types, m == 1 ? (std::vector<std::int32_t>{5, 2}) : (std::vector<std::int32_t>{5, 2, 0}));
    }

    ASSERT_EQ(file.nodes.size(), 3u);
    EXPECT_EQ(file.nodes[0].name, "node\n\xC3\xA9");
    EXPECT_EQ(file.nodes[1].name, "");
    // No mesh has to stay distinct from mesh 0, which the neighbouring nodes use.
    EXPECT_FALSE(file.nodes[1].mesh.has_value());
    ASSERT_EQ(file.meshes.size(), 1u); // the shared mesh is written once
    EXPECT_EQ(file.nodes[0].mesh, std::optional<std::size_t>(0));
    EXPECT_EQ(file.nodes[2].mesh, std::optional<std::size_t>(0));
    const vxp::Mesh& m = file.meshes[0];
    EXPECT_EQ(m.vertexCount, n);
    EXPECT_EQ(m.faceCount, 2u);
    EXPECT_EQ(m.flags, 0);
    ASSERT_TRUE(m.hasUVCoords);
    ASSERT_EQ(m.positions.size(), 12u);
    // Covers both NaNs with their payloads, the infinities and the smallest denormal, which a
    // detour through decimal text could lose.
    for (std::uint32_t i = 0; i < 12; ++i) {
        EXPECT_EQ(bitsOf(m.positions[i]), bitsOf(specials[i])) << i;
        EXPECT_EQ(bitsOf(m.normals[i]), bitsOf(specials[11 - i])) << i;
    }
    for (std::uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(bitsOf(m.uvCoords[i]), bitsOf(specials[i + 2])) << i;
    EXPECT_EQ(m.indices, std::vector<std::uint32_t>(std::begin(indices), std::end(indices)));
    ASSERT_EQ(m.subMeshes.size(), 2u);
    EXPECT_EQ(m.subMeshes[0].material, 1);
    EXPECT_EQ(m.subMeshes[1].firstIndex, 3u);
    EXPECT_EQ(m.subMeshes[1].vertexCount, 4u);

    int status = 0;
    const std::string out = vxptest::checkWithPython({path}, status);
    EXPECT_EQ(status, 0) << out;
    // One mesh and two faces: the shared mesh counts once although two nodes use it.
    EXPECT_EQ(out, "scene.vob 1 2\n");
}

// Meshes without UVs, without faces and without vertices; a node without a mesh; an object with
// nothing; the defaults of materials and layers.
TEST_F(KitRoundTrip, EmptyPartsAndDefaults) {
    VXPObjectHandle object = VXPObjectCreateUTF16(L"o");
    // Gets neither materials nor nodes; it must still give a file that both readers accept.
    VXPObjectHandle nothing = VXPObjectCreateUTF16(L"nothing");
    VXPMaterialHandle material = VXPMaterialCreateUTF16(L"plain");
    VXPMaterialLayerHandle layer = VXPMaterialLayerCreateUTF16(7, L"t.jpg", 0.5f);
    ASSERT_EQ(VXPMaterialAddMaterialLayer(material, layer), VXP_OK);
    ASSERT_EQ(VXPObjectAddMaterial(object, material), VXP_OK);
    // A mesh with nothing at all, and one with 5 vertices but no faces. Neither gets a sub-mesh,
    // and the write must not demand one.
    for (const auto& [vertices, faces] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 0}, {5, 0}}) {
        VXPMeshHandle mesh = VXPMeshCreate(vertices, faces, false, 9);
        ASSERT_NE(mesh, nullptr);
        // The handle is good here, so this null comes from the missing UVs.
        EXPECT_EQ(VXPMeshGetUVCoords(mesh), nullptr);
        VXPNodeHandle node = VXPNodeCreateUTF16(L"n");
        ASSERT_EQ(VXPNodeSetMesh(node, mesh), VXP_OK);
        ASSERT_EQ(VXPNodeAddChild(object, node), VXP_OK);
    }
    const auto path = dir / "empty.vob";
    const auto nothingPath = dir / "nothing.vob";
    ASSERT_EQ(VXPWrite(path.c_str(), object), VXP_OK);
    ASSERT_EQ(VXPWrite(nothingPath.c_str(), nothing), VXP_OK);

    const vxp::File file = vxp::readFile(path);
    // Would fail if the factor another test had set on this thread were still in the store.
    EXPECT_EQ(file.unitToMeters, 1.0f); // the store's defaults
    EXPECT_FALSE(file.keepYZ);
    ASSERT_EQ(file.meshes.size(), 2u);
    EXPECT_FALSE(file.meshes[0].hasUVCoords);
    // 5 vertices of 3 floats each are kept although no face uses them.
    EXPECT_EQ(file.meshes[1].positions.size(), 15u);
    EXPECT_EQ(file.meshes[1].flags, 9);
    ASSERT_EQ(file.materials.size(), 1u);
    const vxp::Material& m = file.materials[0];
    EXPECT_EQ(m.diffuse, (std::array<float, 3>{1, 1, 1}));
    EXPECT_EQ(m.specular, (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(m.opacity, 1.0f);
    EXPECT_EQ(m.ior, 1.0f);
    ASSERT_EQ(m.layers.size(), 1u);
    EXPECT_EQ(m.layers[0].type, 7);
    EXPECT_EQ(m.layers[0].strength, 0.5f);
    EXPECT_EQ(m.layers[0].uTiling, 1.0f);
    EXPECT_EQ(m.layers[0].uOffset, 0.0f);
    const vxp::File none = vxp::readFile(nothingPath);
    EXPECT_TRUE(none.materials.empty() && none.nodes.empty() && none.meshes.empty());

    int status = 0;
    const std::string out = vxptest::checkWithPython({path, nothingPath}, status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out, "empty.vob 2 0\nnothing.vob 0 0\n");
}

// Arrays of several mebibytes, cut into many writes, next to small ones: every bit comes back.
TEST_F(KitRoundTrip, LargeArraysComeBackWhole) {
    struct Case {
        std::uint32_t vertices;
        std::uint32_t faces;
        bool withUVs;
    };
    // The first mesh has 1800012 bytes of positions. The third has 87382 * 12 = 1048584, just 8
    // bytes more than a mebibyte. The tiny mesh between them shows whether anything is carried
    // over from one array to the next.
    const Case cases[] = {{150001, 120000, true}, {3, 1, false}, {87382, 100000, false}};
    VXPObjectHandle object = VXPObjectCreateUTF16(L"large");
    ASSERT_EQ(VXPObjectAddMaterial(object, VXPMaterialCreateUTF16(L"m")), VXP_OK);
    std::vector<VXPMeshHandle> meshes;
    std::uint64_t faces = 0;
    for (const Case& c : cases) {
        VXPMeshHandle mesh = VXPMeshCreate(c.vertices, c.faces, c.withUVs, 0);
        ASSERT_NE(mesh, nullptr);
        // Keeps the exponent of 1.0f and varies the 23 mantissa bits, so each value lies in [1, 2)
        // and none is a NaN. The salt sets the arrays apart: at index 0 the positions start at
        // 0x3F800001 and the normals at 0x3F800002.
        const auto pattern = [&](std::uint64_t i, std::uint32_t salt) {
            return std::bit_cast<float>(0x3F800000u + static_cast<std::uint32_t>((i * 2654435761u + salt) & 0x7FFFFF));
        };
        for (std::uint64_t i = 0; i < 3ull * c.vertices; ++i) {
            VXPMeshGetPositions(mesh)[i] = pattern(i, 1);
            VXPMeshGetNormals(mesh)[i] = pattern(i, 2);
        }
        if (c.withUVs)
            for (std::uint64_t i = 0; i < 2ull * c.vertices; ++i)
                VXPMeshGetUVCoords(mesh)[i] = pattern(i, 3);
        // The remainder keeps each index below the vertex count, so the mesh stays valid for the
        // readers.
        for (std::uint64_t i = 0; i < 3ull * c.faces; ++i)
            VXPMeshGetIndices(mesh)[i] = static_cast<std::uint32_t>((i * 7) % c.vertices);
        ASSERT_EQ(VXPMeshAddSubMesh(mesh, 0, 3 * c.faces, 0, c.vertices, 0), VXP_OK);
        VXPNodeHandle node = VXPNodeCreateUTF16(L"n");
        ASSERT_EQ(VXPNodeSetMesh(node, mesh), VXP_OK);
        ASSERT_EQ(VXPNodeAddChild(object, node), VXP_OK);
        meshes.push_back(mesh);
        faces += c.faces;
    }
    const auto path = dir / "large.vob";
    ASSERT_EQ(VXPWrite(path.c_str(), object), VXP_OK);

    const vxp::File file = vxp::readFile(path);
    ASSERT_EQ(file.meshes.size(), std::size(cases));
    // The size is tested first, so memcmp doesn't read past the end of a short array. The 4 is the
    // size of both element types, float and uint32_t.
    const auto same = [](const auto& values, const auto* expected, std::uint64_t count) {
        return values.size() == count && std::memcmp(values.data(), expected, count * 4) == 0;
    };
    // Mesh k of the file is case k, because the meshes come in the order of the nodes that use
    // them.
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(k);
        const Case& c = cases[k];
        const vxp::Mesh& m = file.meshes[k];
        // Compares with the arrays still held in the store, so the store must not be freed before
        // this loop.
        EXPECT_TRUE(same(m.positions, VXPMeshGetPositions(meshes[k]), 3ull * c.vertices));
        EXPECT_TRUE(same(m.normals, VXPMeshGetNormals(meshes[k]), 3ull * c.vertices));
        EXPECT_EQ(m.hasUVCoords, c.withUVs);
        if (c.withUVs) {
            EXPECT_TRUE(same(m.uvCoords, VXPMeshGetUVCoords(meshes[k]), 2ull * c.vertices));
        }
        EXPECT_TRUE(same(m.indices, VXPMeshGetIndices(meshes[k]), 3ull * c.faces));
    }

    int status = 0;
    const std::string out = vxptest::checkWithPython({path}, status);
    EXPECT_EQ(status, 0) << out;
    // 120000 + 1 + 100000 = 220001 faces in 3 meshes.
    EXPECT_EQ(out, "large.vob 3 " + std::to_string(faces) + "\n");
}

TEST_F(KitRoundTrip, DumpExportReadByAssimp) {
    // One mesh for each entry: 4 meshes with 3 + 5 + 1 + 8 = 17 faces.
    const std::vector<std::uint32_t> faces{3, 5, 1, 8};
    VXPObjectHandle object = vxptest::makeScene(L"blocks", 2, faces);
    const auto path = dir / "blocks.vob";
    ASSERT_EQ(VXPWrite(path.c_str(), object), VXP_OK);
    int status = 0;
    const std::string check = vxptest::checkWithPython({path}, status);
    EXPECT_EQ(status, 0) << check;
    EXPECT_EQ(check, "blocks.vob 4 17\n");

    const auto obj = dir / "blocks.obj";
    // The macro is a string literal joined to its neighbours; the single quotes keep paths with
    // spaces as one argument.
    const std::string dump =
        vxptest::run("'" GNR_VXP_DUMP "' '" + path.string() + "' --obj '" + obj.string() + "'", status);
    ASSERT_EQ(status, 0) << dump;
    EXPECT_NE(dump.find("materials 2 nodes 4 meshes 4 faces 17"), std::string::npos) << dump;

    Assimp::Importer importer;
    // Flags of 0 ask for no post-processing, so the counts below come from the file and not from a
    // step that joins or drops vertices.
    const aiScene* scene = importer.ReadFile(obj.string(), 0);
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    std::size_t assimpFaces = 0;
    std::size_t assimpVertices = 0;
    // Summed over the meshes, since the importer may divide the file otherwise than the container
    // does.
    for (unsigned i = 0; i < scene->mNumMeshes; ++i) {
        assimpFaces += scene->mMeshes[i]->mNumFaces;
        assimpVertices += scene->mMeshes[i]->mNumVertices;
    }
    EXPECT_EQ(assimpFaces, 17u);
    EXPECT_EQ(assimpVertices, 17u * 3); // assimp's OBJ reader unshares vertices

    // A file that is no container is refused by both readers.
    const auto bad = dir / "bad.vob";
    // Well-formed JSON with a foreign format name, so the refusal must come from the check of the
    // format and not from the parser.
    std::FILE* f = std::fopen(bad.c_str(), "w");
    std::fputs("{\"format\":\"other\",\"version\":1}", f);
    std::fclose(f);
    EXPECT_THROW(vxp::readFile(bad), vxp::ReadError);
    vxptest::run("'" GNR_VXP_DUMP "' '" + bad.string() + "'", status);
    // The dump tool has to answer exactly 1; for the python check any failure will do.
    EXPECT_EQ(status, 1);
    vxptest::checkWithPython({bad}, status);
    EXPECT_NE(status, 0);
}

} // namespace

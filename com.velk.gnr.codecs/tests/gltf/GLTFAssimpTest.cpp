// An independent writer and reader: assimp exports scenes built here as GLB and as glTF with its
// buffer file, the decoder reads them, and assimp's importer (vertices pre-transformed) must
// agree on the faces, the world-space triangles with their texture coordinates and the colours.
#include "GLTFTestSupport.h"

#include "textures/TextureTestSupport.h"

#include "gnr/ResolveMap.h"
#include "gnr/ResolveMapBuilder.h"
#include "gnrtest/TempDir.h"
#include "gnrx/Material.h"
#include "gnrx/ResolveMap.h"

#include <assimp/Exporter.hpp>
#include <assimp/GltfMaterial.h>
#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cmath>

namespace {

using namespace gltftest;

// A corner of a world-space triangle: x, y, z, u, v rounded to 1e-5.
using Corner = std::array<long long, 5>;
using Triangle = std::array<Corner, 3>;

// Turns coordinates into integers so that results of two different float computations can be
// compared exactly: 0.123456 becomes 12346. Differences well below 1e-5 normally vanish in the
// rounding.
long long grid(double v) {
    return std::llround(v * 1e5);
}

// Makes a triangle independent of the corner it starts at. Winding is lost too, so the comparison
// does not detect a flipped face.
Triangle sorted(Triangle t) {
    std::sort(t.begin(), t.end());
    return t;
}

// Two meshes under rotated and translated nodes: a textured quad (two triangles) and a plain
// triangle, each with normals and texture coordinates.
std::unique_ptr<aiScene> makeScene(const std::vector<std::uint8_t>& png) {
    // The scene's destructor frees the meshes, materials, textures and nodes hung on it, so each
    // must come from new, be owned by one parent and not be deleted here.
    auto scene = std::make_unique<aiScene>();
    scene->mNumMeshes = 2;
    scene->mMeshes = new aiMesh*[2];
    for (unsigned m = 0; m < 2; ++m) {
        aiMesh* mesh = scene->mMeshes[m] = new aiMesh;
        mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
        mesh->mMaterialIndex = m;
        const unsigned n = m == 0 ? 4 : 3;
        mesh->mNumVertices = n;
        mesh->mVertices = new aiVector3D[n];
        mesh->mNormals = new aiVector3D[n];
        mesh->mTextureCoords[0] = new aiVector3D[n];
        mesh->mNumUVComponents[0] = 2;
        const float xs[] = {0, 2, 2, 0}, ys[] = {0, 0, 1, 1};
        for (unsigned i = 0; i < n; ++i) {
            // Mesh 1 is moved by 5 in x and takes the first three corners: (5, 0, 0), (7, 0, 0.5)
            // and (7, 1, 1). A z that differs per vertex keeps mixed-up corners from comparing
            // equal.
            mesh->mVertices[i] = aiVector3D(xs[i] + float(m) * 5, ys[i], 0.5f * float(i));
            mesh->mNormals[i] = aiVector3D(0, 0, 1);
            // v reaches 0.75 and not 1, so a reader that flips v turns 0 and 0.75 into 1 and 0.25,
            // which the triangle comparison notices.
            mesh->mTextureCoords[0][i] = aiVector3D(xs[i] * 0.5f, ys[i] * 0.75f, 0);
        }
        mesh->mNumFaces = m == 0 ? 2 : 1;
        mesh->mFaces = new aiFace[mesh->mNumFaces];
        // The quad is split along its 0-2 diagonal. Mesh 1 has one face and uses the first row
        // alone.
        const unsigned corners[2][3] = {{0, 1, 2}, {0, 2, 3}};
        for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
            mesh->mFaces[f].mNumIndices = 3;
            mesh->mFaces[f].mIndices = new unsigned[3]{corners[f][0], corners[f][1], corners[f][2]};
        }
    }
    scene->mNumMaterials = 2;
    scene->mMaterials = new aiMaterial*[2];
    // Material 0: red, textured by the embedded PNG, MASK with cutoff 0.3, written with the
    // specular-glossiness extension beside metallic-roughness.
    aiMaterial* textured = scene->mMaterials[0] = new aiMaterial;
    aiString name("textured");
    textured->AddProperty(&name, AI_MATKEY_NAME);
    // Assimp's notation for embedded texture 0, the one added to the scene further down.
    aiString texture("*0");
    textured->AddProperty(&texture, AI_MATKEY_TEXTURE_DIFFUSE(0));
    textured->AddProperty(&texture, AI_MATKEY_TEXTURE(aiTextureType_BASE_COLOR, 0));
    // Colour and texture are set under both the diffuse and the base colour keys, so that the two
    // material descriptions agree. AddProperty copies the value, so these locals may go out of
    // scope.
    const aiColor4D red(1, 0, 0, 1);
    textured->AddProperty(&red, 1, AI_MATKEY_COLOR_DIFFUSE);
    textured->AddProperty(&red, 1, AI_MATKEY_BASE_COLOR);
    aiString mask("MASK");
    textured->AddProperty(&mask, AI_MATKEY_GLTF_ALPHAMODE);
    const float cutoff = 0.3f;
    textured->AddProperty(&cutoff, 1, AI_MATKEY_GLTF_ALPHACUTOFF);
    const float glossiness = 0.5f;
    textured->AddProperty(&glossiness, 1, AI_MATKEY_GLOSSINESS_FACTOR);
    aiMaterial* plain = scene->mMaterials[1] = new aiMaterial;
    aiString plainName("plain");
    plain->AddProperty(&plainName, AI_MATKEY_NAME);
    const aiColor4D green(0.2f, 0.8f, 0.4f, 1);
    plain->AddProperty(&green, 1, AI_MATKEY_COLOR_DIFFUSE);
    plain->AddProperty(&green, 1, AI_MATKEY_BASE_COLOR);

    scene->mNumTextures = 1;
    scene->mTextures = new aiTexture*[1];
    aiTexture* embedded = scene->mTextures[0] = new aiTexture;
    // With height 0 the width holds the number of bytes of the compressed image, not pixels.
    embedded->mWidth = static_cast<unsigned>(png.size());
    embedded->mHeight = 0;
    // Rounds up to whole texels of 4 bytes: a 10-byte image needs 3. Rounding down would let the
    // memcpy below run past the array.
    embedded->pcData = new aiTexel[(png.size() + sizeof(aiTexel) - 1) / sizeof(aiTexel)];
    std::memcpy(embedded->pcData, png.data(), png.size());
    std::strcpy(embedded->achFormatHint, "png");

    scene->mRootNode = new aiNode("root");
    aiNode* a = new aiNode("a");
    aiNode* b = new aiNode("b");
    aiMatrix4x4 rotation, translation;
    aiMatrix4x4::RotationZ(0.7f, rotation);
    aiMatrix4x4::Translation(aiVector3D(1, 2, 3), translation);
    // Applied right to left: node a rotates its mesh and then moves it. Node b below moves first
    // and then rotates, so its offset (-4, 0, 2) is itself turned about x. A reader that combines
    // transforms in the wrong order disagrees on at least one of them.
    a->mTransformation = translation * rotation;
    aiMatrix4x4::RotationX(1.1f, rotation);
    aiMatrix4x4::Translation(aiVector3D(-4, 0, 2), translation);
    b->mTransformation = rotation * translation;
    for (unsigned i = 0; i < 2; ++i) {
        aiNode* node = i == 0 ? a : b;
        node->mNumMeshes = 1;
        node->mMeshes = new unsigned[1]{i};
        node->mParent = scene->mRootNode;
    }
    // addChildren copies the pointers into the root's own array, so the temporary array need only
    // last for the call.
    scene->mRootNode->addChildren(2, std::array<aiNode*, 2>{a, b}.data());
    return scene;
}

std::multiset<Triangle> decodedTriangles(const Decoded& d) {
    // A multiset ignores the order of meshes and faces but still counts duplicates, so a triangle
    // emitted twice is a difference.
    std::multiset<Triangle> out;
    for (const auto& mesh : d.geometry->getMeshes()) {
        const auto& uvs = mesh->getUVCoords(0);
        for (std::uint32_t f = 0; f < mesh->getFaceCount(); ++f) {
            Triangle t;
            for (std::uint32_t k = 0; k < 3; ++k) {
                const auto p = corner(*mesh, f, k);
                // Texture coordinates have their own index per corner, separate from the
                // position's. The array is flat with two values per entry: index 3 reads elements
                // 6 and 7.
                const std::uint32_t uv = mesh->getFaceUVIndices(f, 0)[k];
                t[k] = {grid(p[0]), grid(p[1]), grid(p[2]), grid(uvs[2 * uv]), grid(uvs[2 * uv + 1])};
            }
            out.insert(sorted(t));
        }
    }
    return out;
}

// Applies no node transforms, so the scene must have been imported with vertices pre-transformed.
// It also needs triangles throughout and texture channel 0 on each mesh.
std::multiset<Triangle> assimpTriangles(const aiScene& scene) {
    std::multiset<Triangle> out;
    for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
        const aiMesh& mesh = *scene.mMeshes[m];
        for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
            Triangle t;
            for (unsigned k = 0; k < 3; ++k) {
                const unsigned v = mesh.mFaces[f].mIndices[k];
                const aiVector3D& p = mesh.mVertices[v];
                const aiVector3D& uv = mesh.mTextureCoords[0][v];
                t[k] = {grid(p.x), grid(p.y), grid(p.z), grid(uv.x), grid(uv.y)};
            }
            out.insert(sorted(t));
        }
    }
    return out;
}

// The JSON of a written file (of its JSON chunk for GLB).
json writtenJSON(const fs::path& path) {
    const std::vector<std::uint8_t> bytes = texturetest::readBytes(path);
    if (path.extension() == ".glb") {
        // In a GLB the JSON chunk's length is at byte 12, followed by four bytes of chunk type,
        // and the text starts at byte 20. The copy into an integer relies on a little-endian host.
        std::uint32_t length;
        std::memcpy(&length, bytes.data() + 12, 4);
        return json::parse(bytes.begin() + 20, bytes.begin() + 20 + length);
    }
    return json::parse(bytes.begin(), bytes.end());
}

TEST(GLTFAssimp, DecodesWhatAssimpWritesAsAssimpReadsIt) {
    ensureWorld();
    gnrtest::TempDir dir;
    // Red runs from 200 at the first pixel to 204 at the last, and the other two bands stay at 10.
    // The width of 4 is checked again on the decoded texture.
    texturetest::MemRaster(4, 2, 3, GDT_Byte, [](int x, int y, int b) {
        return b == 0 ? 200 + x + y : 10;
    }).copyTo("PNG", dir / "red.png");
    const std::vector<std::uint8_t> png = texturetest::readBytes(dir / "red.png");
    const std::unique_ptr<aiScene> scene = makeScene(png);

    for (const auto& [format, file] :
         {std::pair<const char*, const char*>{"glb2", "model.glb"}, {"gltf2", "model.gltf"}}) {
        SCOPED_TRACE(format);
        // Each format gets its own folder, so the files that one export writes beside its model do
        // not mix with the other's.
        const fs::path path = dir / format / file;
        fs::create_directories(path.parent_path());
        Assimp::Exporter exporter;
        ASSERT_EQ(exporter.Export(scene.get(), format, path.string()), AI_SUCCESS) << exporter.GetErrorString();
        const json written = writtenJSON(path);
        // GLB keeps the texture in buffer view 0 as a PNG; glTF JSON as a PNG data URI, which the
        // decoder does not read: that material falls back to the default one.
        ASSERT_TRUE(written.contains("images"));
        // Decides the expectations below: with the image in a buffer both materials must decode,
        // otherwise just the plain one.
        const bool inBuffer = std::string(format) == "glb2";
        if (inBuffer) {
            EXPECT_EQ(written["images"][0]["mimeType"], "image/png");
            EXPECT_EQ(written["images"][0]["bufferView"], 0);
        } else {
            EXPECT_TRUE(written["images"][0]["uri"].get<std::string>().starts_with("data:image/png;base64,"));
        }

        // The asset, its buffer files and its image under the key the decoder asks for.
        codecstest::Owned<gnr::ResolveMapBuilder> builder(gnr::ResolveMapBuilder::create());
        const std::wstring key = util::toUTF16FromUTF8(file);
        ASSERT_EQ(builder->addEntry(key.c_str(), fileKey(path).c_str()), gnr::STATUS_OK);
        // The buffer inside a GLB has no URI and needs no entry; a buffer file is looked up by the
        // exact URI text in the JSON.
        for (const json& buffer : written["buffers"])
            if (buffer.contains("uri")) {
                const std::wstring uri = util::toUTF16FromUTF8(buffer["uri"].get<std::string>());
                ASSERT_EQ(builder->addEntry(uri.c_str(), fileKey(path.parent_path() / uri).c_str()), gnr::STATUS_OK);
            }
        // The image key is the asset's key, a slash and the key of image 0. It resolves to the PNG
        // on disk, which holds the same bytes that were embedded in the scene.
        const std::wstring image = key + L"/" + gltf::makeImageKey(0);
        ASSERT_EQ(builder->addEntry(image.c_str(), fileKey(dir / "red.png").c_str()), gnr::STATUS_OK);
        codecstest::Owned<const gnr::ResolveMap> map(builder->createResolveMap());
        // A view of the same object, not a second owner, so `map` has to stay alive during the
        // decoding.
        const auto* mapExt = dynamic_cast<const gnrx::ResolveMap*>(map.get());
        ASSERT_NE(mapExt, nullptr);

        const Decoded d = decodeBytes(asString(texturetest::readBytes(path)), key, mapExt);
        Assimp::Importer importer;
        const aiScene* read = importer.ReadFile(path.string(), aiProcess_PreTransformVertices);
        ASSERT_NE(read, nullptr) << importer.GetErrorString();

        std::size_t faces = 0, assimpFaces = 0;
        for (const auto& mesh : d.geometry->getMeshes())
            faces += mesh->getFaceCount();
        for (unsigned m = 0; m < read->mNumMeshes; ++m)
            assimpFaces += read->mMeshes[m]->mNumFaces;
        // The fixed count, two faces of the quad plus one, keeps the test from passing when both
        // readers return nothing.
        EXPECT_EQ(faces, 3u);
        EXPECT_EQ(faces, assimpFaces);
        EXPECT_EQ(decodedTriangles(d), assimpTriangles(*read));

        // Every used extension outside the three known ones is named in the warnings.
        for (const json& used : written.value("extensionsUsed", json::array())) {
            const std::string name = used.get<std::string>();
            const bool known =
                name == "KHR_texture_transform" || name == "KHR_materials_pbrSpecularGlossiness" || name == "MSFT_lod";
            EXPECT_EQ(d.warnings.find(L"glTF decoder: File is using extension " + util::toUTF16FromUTF8(name) +
                                      L" which is not supported. Asset might not be fully handled.\n") !=
                          std::wstring::npos,
                      !known)
                << name;
        }
        // Expected exactly when the image is a data URI; in the GLB run the same warning would be
        // a failure.
        EXPECT_EQ(d.warnings.find(L"glTF decoder: failed to read material textured.\n") != std::wstring::npos,
                  !inBuffer)
            << d.warnings;

        // Colours and the textured material, by name on both sides.
        std::size_t matched = 0;
        for (const auto& mesh : d.geometry->getMeshes()) {
            const gnrx::Material& m = *mesh->getMaterials().at(0);
            // A default material has no counterpart by name in assimp's scene, so looking it up
            // would fail the assertion below.
            if (!inBuffer && m.name() != L"plain")
                continue; // the default material
            const aiMaterial* match = nullptr;
            for (unsigned i = 0; i < read->mNumMaterials; ++i) {
                aiString n;
                read->mMaterials[i]->Get(AI_MATKEY_NAME, n);
                if (util::toUTF16FromUTF8(n.C_Str()) == m.name())
                    match = read->mMaterials[i];
            }
            ASSERT_NE(match, nullptr) << m.name();
            ++matched;
            aiColor4D colour;
            ASSERT_EQ(match->Get(AI_MATKEY_BASE_COLOR, colour), AI_SUCCESS);
            // The tolerance absorbs float storage: 0.2f read as a double is about 0.200000003.
            EXPECT_NEAR(m.diffuseColor().at(0), colour.r, 1e-6);
            EXPECT_NEAR(m.diffuseColor().at(1), colour.g, 1e-6);
            EXPECT_NEAR(m.diffuseColor().at(2), colour.b, 1e-6);
            if (m.name() != L"textured")
                continue;
            EXPECT_EQ(m.opacitymap_mode(), L"mask");
            EXPECT_NEAR(m.opacitymap_cutoff(), 0.3, 1e-6);
            // Compared exactly, which is sound because 1 and 0 have exact float values.
            EXPECT_EQ(m.diffuseColor(), (std::vector<double>{1, 0, 0}));
            ASSERT_FALSE(m.diffuseMap().empty());
            ASSERT_NE(m.diffuseMap()[0], nullptr);
            EXPECT_EQ(m.diffuseMap()[0]->getWidth(), 4u);
        }
        // Confirms that the loop really compared materials: two in the GLB run and one in the glTF
        // run. Without it, a loop that skipped every mesh would pass.
        EXPECT_EQ(matched, inBuffer ? 2u : 1u);
    }
}

} // namespace

#pragma once

// Support of the tests of the glTF resolve-map provider and stream adaptor: GLB files with a JSON
// chunk of a chosen length and the provider's listings (maps, streams and failures read back by
// ResolveMapTestSupport.h).

#include "GLTFTestSupport.h"

#include "ArchiveTestSupport.h"
#include "ResolveMapTestSupport.h"

#include "textures/TextureTestSupport.h"

#include "gltf/GLTFAdaptor.h"
#include "gltf/GLTFResolveMapProvider.h"

#include "gnr/ResolveMap.h"
#include "gnrx/StatusException.h"
#include "gnrx/URI.h"
#include "gnrx/URIUtils.h"

#include <assimp/Exporter.hpp>
#include <assimp/scene.h>

#include <map>
#include <optional>

namespace gltftest {

// A GLB of the document and binary chunk; the JSON chunk is padded with blanks to at least
// `jsonLength` bytes (and to a multiple of 4).
inline std::string glbOf(const json& document, const std::vector<std::uint8_t>& bin, std::size_t jsonLength = 0) {
    std::string text = document.dump();
    while (text.size() < jsonLength || text.size() % 4 != 0)
        text.push_back(' ');
    std::vector<std::uint8_t> chunk = bin;
    while (chunk.size() % 4 != 0)
        chunk.push_back(0);
    std::string out;
    const auto put32 = [&out](std::size_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    put32(gltf::GLB_MAGIC);
    put32(2);
    put32(12 + 8 + text.size() + 8 + chunk.size());
    put32(text.size());
    put32(gltf::GLB_CHUNK_JSON);
    out += text;
    put32(chunk.size());
    put32(gltf::GLB_CHUNK_BIN);
    out.append(chunk.begin(), chunk.end());
    return out;
}

// The JSON chunk length of a GLB as its header gives it.
inline std::uint32_t jsonChunkLength(const std::string& glb) {
    std::uint32_t length = 0;
    for (int i = 3; i >= 0; --i)
        length = (length << 8) | static_cast<std::uint8_t>(glb.at(12 + static_cast<std::size_t>(i)));
    return length;
}

using codecstest::entriesOf;
using codecstest::fileURIOf;
using codecstest::statusOf;

// The provider's map of the asset at `uri`.
inline std::map<std::wstring, std::wstring> listed(const gnrx::URIPtr& uri) {
    const GLTFResolveMapProvider provider;
    objtest::Owned<const gnr::ResolveMap> map(provider.createResolveMap(uri));
    EXPECT_NE(map, nullptr);
    return map == nullptr ? std::map<std::wstring, std::wstring>{} : entriesOf(map.get());
}

// The bytes the adaptor serves for `uri`.
inline std::string served(const gnrx::URIPtr& uri) {
    return codecstest::servedBy<GLTFAdaptor>(uri);
}

using codecstest::write7z;

// A 2 x 3 PNG written by GDAL.
inline std::string pngBytes(const fs::path& dir) {
    texturetest::MemRaster(2, 3, 3, GDT_Byte, [](int x, int y, int b) {
        return 40 * x + 20 * y + b;
    }).copyTo("PNG", dir / "source.png");
    return asString(texturetest::readBytes(dir / "source.png"));
}

// A textured triangle with the PNG as embedded texture "*0", exported by assimp as GLB.
inline void exportGLB(const std::string& png, const fs::path& path) {
    aiScene scene;
    scene.mNumMeshes = 1;
    scene.mMeshes = new aiMesh*[1];
    aiMesh* mesh = scene.mMeshes[0] = new aiMesh;
    mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
    mesh->mNumVertices = 3;
    mesh->mVertices = new aiVector3D[3]{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh->mTextureCoords[0] = new aiVector3D[3]{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh->mNumUVComponents[0] = 2;
    mesh->mNumFaces = 1;
    mesh->mFaces = new aiFace[1];
    mesh->mFaces[0].mNumIndices = 3;
    mesh->mFaces[0].mIndices = new unsigned[3]{0, 1, 2};
    scene.mNumMaterials = 1;
    scene.mMaterials = new aiMaterial*[1];
    aiMaterial* material = scene.mMaterials[0] = new aiMaterial;
    aiString name("bark");
    material->AddProperty(&name, AI_MATKEY_NAME);
    aiString texture("*0");
    material->AddProperty(&texture, AI_MATKEY_TEXTURE_DIFFUSE(0));
    material->AddProperty(&texture, AI_MATKEY_TEXTURE(aiTextureType_BASE_COLOR, 0));
    scene.mNumTextures = 1;
    scene.mTextures = new aiTexture*[1];
    aiTexture* embedded = scene.mTextures[0] = new aiTexture;
    embedded->mWidth = static_cast<unsigned>(png.size());
    embedded->mHeight = 0;
    embedded->pcData = new aiTexel[(png.size() + sizeof(aiTexel) - 1) / sizeof(aiTexel)];
    std::memcpy(embedded->pcData, png.data(), png.size());
    std::strcpy(embedded->achFormatHint, "png");
    scene.mRootNode = new aiNode("root");
    scene.mRootNode->mNumMeshes = 1;
    scene.mRootNode->mMeshes = new unsigned[1]{0};
    Assimp::Exporter exporter;
    ASSERT_EQ(exporter.Export(&scene, "glb2", path.string()), AI_SUCCESS) << exporter.GetErrorString();
}

} // namespace gltftest

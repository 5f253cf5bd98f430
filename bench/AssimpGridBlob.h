#pragma once

// The decode benches' input: one mesh of cells x cells quads (two triangles each) with normals and
// UVs, gently rippled, written by an assimp exporter into memory.
#include <assimp/Exporter.hpp>
#include <assimp/scene.h>

#include <string>

namespace decodebench {

// The bytes assimp's exporter `format` writes for the grid; empty when it fails.
inline std::string assimpGridBlob(const char* format, unsigned cells) {
    aiScene scene;
    scene.mNumMeshes = 1;
    scene.mMeshes = new aiMesh*[1];
    aiMesh* mesh = scene.mMeshes[0] = new aiMesh;
    mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
    const unsigned side = cells + 1;
    mesh->mNumVertices = side * side;
    mesh->mVertices = new aiVector3D[mesh->mNumVertices];
    mesh->mNormals = new aiVector3D[mesh->mNumVertices];
    mesh->mTextureCoords[0] = new aiVector3D[mesh->mNumVertices];
    mesh->mNumUVComponents[0] = 2;
    for (unsigned y = 0; y < side; ++y)
        for (unsigned x = 0; x < side; ++x) {
            const unsigned i = y * side + x;
            mesh->mVertices[i] = aiVector3D(float(x), float(y), float((x * 7 + y * 3) % 5) * 0.1f);
            mesh->mNormals[i] = aiVector3D(0, 0, 1);
            mesh->mTextureCoords[0][i] = aiVector3D(float(x) / cells, float(y) / cells, 0);
        }
    mesh->mNumFaces = cells * cells * 2;
    mesh->mFaces = new aiFace[mesh->mNumFaces];
    unsigned f = 0;
    for (unsigned y = 0; y < cells; ++y)
        for (unsigned x = 0; x < cells; ++x) {
            const unsigned a = y * side + x, b = a + 1, c = a + side + 1, d = a + side;
            mesh->mFaces[f].mNumIndices = 3;
            mesh->mFaces[f++].mIndices = new unsigned[3]{a, b, c};
            mesh->mFaces[f].mNumIndices = 3;
            mesh->mFaces[f++].mIndices = new unsigned[3]{a, c, d};
        }
    scene.mNumMaterials = 1;
    scene.mMaterials = new aiMaterial*[1]{new aiMaterial};
    scene.mRootNode = new aiNode("root");
    scene.mRootNode->mNumMeshes = 1;
    scene.mRootNode->mMeshes = new unsigned[1]{0};
    Assimp::Exporter exporter;
    const aiExportDataBlob* blob = exporter.ExportToBlob(&scene, format);
    return blob != nullptr ? std::string(static_cast<const char*>(blob->data), blob->size) : std::string();
}

} // namespace decodebench

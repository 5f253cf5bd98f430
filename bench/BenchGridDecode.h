#pragma once

// The decode benches' input and timing loops: one mesh of cells x cells quads (two triangles each)
// with normals and UVs, gently rippled, written by an assimp exporter into memory once with the
// runtime; a decoder of the runtime and assimp's importer each reading those bytes in place.
#include "gnr/API.h"
#include "gnrx/Content.h"
#include "gnrx/Geometry.h"
#include "gnrx/Mesh.h"

#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <benchmark/benchmark.h>

#include <cstddef>
#include <istream>
#include <memory>
#include <streambuf>
#include <string>
#include <vector>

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
    scene.mMaterials = new aiMaterial* [1] { new aiMaterial };
    scene.mRootNode = new aiNode("root");
    scene.mRootNode->mNumMeshes = 1;
    scene.mRootNode->mMeshes = new unsigned[1]{0};
    Assimp::Exporter exporter;
    const aiExportDataBlob* blob = exporter.ExportToBlob(&scene, format);
    return blob != nullptr ? std::string(static_cast<const char*>(blob->data), blob->size) : std::string();
}

// Reads a byte range in place, seekable, as the decoders' streams are.
class MemoryBuffer : public std::streambuf {
public:
    MemoryBuffer(const char* data, std::size_t size) {
        char* p = const_cast<char*>(data);
        setg(p, p, p + size);
    }

protected:
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode) override {
        char* base = dir == std::ios_base::beg ? eback() : dir == std::ios_base::cur ? gptr() : egptr();
        if (base + off < eback() || base + off > egptr())
            return pos_type(off_type(-1));
        setg(eback(), base + off, egptr());
        return pos_type(gptr() - eback());
    }
    pos_type seekpos(pos_type pos, std::ios_base::openmode mode) override {
        return seekoff(off_type(pos), std::ios_base::beg, mode);
    }
};

// The runtime (with the given plug-ins) and the grid as assimp's exporter `format` writes it.
struct GridAsset {
    std::string bytes;
    const gnr::Object* runtime = nullptr;

    GridAsset(const char* format, unsigned cells, const wchar_t* const* plugins = nullptr,
              std::size_t pluginCount = 0) {
        gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
        runtime = gnr::init(plugins, pluginCount, gnr::LOG_WARNING, &status);
        bytes = assimpGridBlob(format, cells);
    }
    ~GridAsset() {
        if (runtime != nullptr)
            runtime->destroy();
    }
    GridAsset(const GridAsset&) = delete;
    GridAsset& operator=(const GridAsset&) = delete;
};

// One decode of the bytes per iteration through a fresh `Decoder`, under `key`; counts the first
// mesh's faces and the bytes read.
template <class Decoder> void timeDecoder(benchmark::State& state, const GridAsset& asset, const wchar_t* key) {
    if (asset.bytes.empty()) {
        state.SkipWithError("assimp wrote no document");
        return;
    }
    std::size_t faces = 0;
    for (auto _ : state) {
        MemoryBuffer buffer(asset.bytes.data(), asset.bytes.size());
        std::istream stream(&buffer);
        std::vector<std::shared_ptr<gnrx::Content>> results;
        std::wstring warnings;
        Decoder().decode(results, stream, nullptr, key, nullptr, warnings);
        faces = std::dynamic_pointer_cast<gnrx::Geometry>(results.at(0))->getMeshes().at(0)->getFaceCount();
        benchmark::DoNotOptimize(results);
    }
    state.counters["faces"] = static_cast<double>(faces);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * asset.bytes.size()));
}

// assimp's importer on the same bytes without post-processing; `hint` names the format.
inline void timeAssimpImporter(benchmark::State& state, const GridAsset& asset, const char* hint) {
    std::size_t faces = 0;
    for (auto _ : state) {
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFileFromMemory(asset.bytes.data(), asset.bytes.size(), 0, hint);
        if (scene == nullptr) {
            state.SkipWithError(importer.GetErrorString());
            return;
        }
        faces = scene->mMeshes[0]->mNumFaces;
        benchmark::DoNotOptimize(scene);
    }
    state.counters["faces"] = static_cast<double>(faces);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * asset.bytes.size()));
}

} // namespace decodebench

#pragma once

// The record of one run of the VOB encoder: its settings (prepareVOBWriter), its encode
// preparator and name scopes, and the statistics of the file being written.

#include "VOBNamePreparator.h"

#include "common/OutputCallbacksCast.h"

#include "gnrx/EncodePreparator.h"
#include "gnrx/NamePreparator.h"
#include "gnrx/Texture.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct VOBEncoderState {
    using Namespace = gnrx::NamePreparator::NamespaceInfoPtr;

    std::wstring outputPath;
    std::wstring baseName;
    std::int32_t fileGranularity = 0;
    std::int32_t memoryBudget = 0;
    std::int32_t skipExistingFiles = 0;
    std::int32_t meshGranularity = 0;
    bool writeLog = false;
    std::int32_t vertexNormals = 0;
    std::int32_t textureCoordinates = 0;
    std::int32_t localOffset = 0;
    std::array<double, 3> globalOffset{};
    bool mergeVertices = false;
    bool mergeNormals = false;
    bool mergeTexcoords = false;
    double vertexPrecision = 0.0;
    double normalPrecision = 0.0;
    double texcoordPrecision = 0.0;
    bool includeMaterials = false;
    bool collectTextures = false;
    bool createTextureAtlases = false;
    std::int32_t maxAtlasDim = 0;
    bool atlasAddWrapBorder = false;
    std::wstring shapeNameDelimiter;
    // The generate call's worker threads, for preparing ahead and fetching.
    std::uint32_t workerThreads = 0;
    std::shared_ptr<gnrx::EncodePreparator> encodePreparator;
    // The fetched meshes index normals and UVs apart and convertVOBMesh shares their indices
    // (vobFetchFlags).
    bool ownIndexSharing = false;
    bool flushed = false;
    std::vector<std::size_t> pendingInitialShapes;
    VOBNamePreparator namePreparator;
    Namespace preparatorNamespace1;
    Namespace preparatorNamespace2;
    std::int32_t fileCount = 0;
    // Statistics of the file being written; the names are copies, so nothing points into the
    // prepared meshes and materials.
    std::vector<std::wstring> meshNames;
    std::vector<std::uint32_t> meshPolygonCounts;
    std::vector<std::wstring> meshMaterialNames;
    std::vector<std::wstring> materialNames;
    // Indexed by texture ordinal within a material, then by material.
    std::vector<std::vector<std::wstring>> materialTextureNames;
    std::array<double, 3> localOffsetValue{};
    std::array<double, 3> exportOffset{};
    // The file name of every texture met in the run, kept until the state goes.
    std::map<std::shared_ptr<gnrx::Texture>, std::wstring, common::ContentLess> textureFileNames;
    Namespace textureNamespace;
    Namespace fileNamespace;
};

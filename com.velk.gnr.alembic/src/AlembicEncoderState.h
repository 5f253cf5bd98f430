#pragma once

// Everything of one generation of the Alembic encoder, from init to finish: the options as read,
// the encode preparation, names, the output stream and archive, bounds, the texture and material
// tables and the statistics.

#include "AlembicMeshWriter.h"
#include "AlembicNamePreparator.h"
#include "AlembicProperties.h"
#include "AlembicSpool.h"

#include "abcw/Schemas.h"
#include "common/ByteOutputStream.h"
#include "common/OutputCallbacksCast.h"

#include "gnr/AttributeMap.h"
#include "gnr/SimpleOutputCallbacks.h"
#include "gnrx/BoundingBox.h"
#include "gnrx/EncodePreparator.h"
#include "gnrx/GNRUtils.h"
#include "gnrx/Material.h"
#include "gnrx/NamePreparator.h"
#include "gnrx/Texture.h"

#include <array>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

class AbcGrid;

namespace alembic {

// A material's values for its preview material objects, read once.
struct PreviewMaterial {
    // A texture parameter: whether the material has a valid first texture, and its written name.
    struct Map {
        bool present = false;
        std::string written;
    };
    std::string name;
    std::vector<double> baseColor;
    double opacity = 1.0;
    double specular = 0.0;
    double roughness = 1.0;
    Map baseColorMap, opacityMap, specularMap;
    std::string shader;
};

// What the meshes of a material write of it, made once per distinct material.
struct CachedMaterial {
    PreparedProperties properties;
    PreviewMaterial preview;
};

} // namespace alembic

class AlembicEncoderState {
public:
    using TextureNames = std::map<std::shared_ptr<gnrx::Texture>, std::wstring, common::ContentLess>;
    // Per material the "material" compound's properties and the preview values, ready to be written.
    using MaterialAttributes = std::map<std::shared_ptr<gnrx::Material>, alembic::CachedMaterial, common::ContentLess>;

    // The callbacks are not owned.
    explicit AlembicEncoderState(gnr::SimpleOutputCallbacks* callbacks);
    ~AlembicEncoderState();
    AlembicEncoderState(const AlembicEncoderState&) = delete;
    AlembicEncoderState& operator=(const AlembicEncoderState&) = delete;

    // Writes the material's textures not written yet: "bumpMap", "diffuseMap", "normalMap",
    // "opacityMap", "specularMap", then every other texture key of its shader, in key order, so
    // that the "material" compound names a written file for every texture.
    void writeTextures(const gnrx::Material& material);
    // The material's name, legalized and made unique in the materials namespace.
    std::wstring makeMaterialName(const std::shared_ptr<gnrx::Material>& material);
    // With writeLog only: the mesh statistics through logStats (its status is not looked at).
    void writeStatistics();
    // The root's and the cells' bounds, the archive completed (and a spooled archive handed to
    // the output), then (unless skip) the close with the encoded indices. An archive that did not
    // reach the output whole logs "Encoder '%s' : failed to write file/block '%s'.", a failing
    // close "Encoder '%s' : failed to close file/block '%s'."; both throw status 43.
    void closeArchive(const std::wstring& encoderId);
    // The handle the output was opened with, and the name it was opened under.
    std::uint64_t handle = 0;
    std::wstring fileName;

    std::wstring applicationString;
    std::wstring author;
    std::wstring baseName;
    int existingFiles = 0; // 0 OVERWRITE, 1 SKIP
    bool skipExisting = false;
    int localOffset = 0; // id of the offset enumeration
    std::array<double, 3> globalOffset{0.0, 0.0, 0.0};

    // The preparation settings.
    bool mergeVertices = true;
    bool cleanupVertexNormals = true;
    bool cleanupUVs = true;
    double vertexMergeTolerance = 0.001;
    double normalMergeTolerance = 0.001;
    double uvMergeTolerance = 0.0001;
    bool triangulateMeshes = false;
    int facesWithHoles = 1; // id of the faces-with-holes enumeration
    bool createTextureAtlases = false;
    int maxAtlasDim = 11; // 4 to 16
    bool atlasAddWrapBorder = true;

    std::wstring shapeNameDelimiter = L"_";
    bool writeLog = false;

    std::shared_ptr<gnrx::EncodePreparator> encodePreparator;
    gnrx::EncodePreparator::PreparationFlags preparationFlags;

    // In encode order.
    std::vector<std::size_t> encodedIndices;

    AlembicNamePreparator namePreparator;
    gnrx::NamePreparator::NamespaceInfoPtr shapesNamespace;
    gnrx::NamePreparator::NamespaceInfoPtr initialShapesNamespace;
    gnrx::NamePreparator::NamespaceInfoPtr materialsNamespace;
    gnrx::NamePreparator::NamespaceInfoPtr texturesNamespace;
    gnrx::NamePreparator::NamespaceInfoPtr meshesNamespace;
    gnrx::NamePreparator::NamespaceInfoPtr filesNamespace;

    gnr::SimpleOutputCallbacks* callbacks;
    std::unique_ptr<common::ByteOutputStream> output; // knows the output handle
    // Instead of the output stream when the callbacks cannot seek.
    std::unique_ptr<AlembicSpool> spool;
    std::shared_ptr<abcw::Archive> archive;

    // Of every encoded initial shape, after its offset.
    gnrx::BoundingBox totalBoundingBox;

    std::shared_ptr<abcw::Xform> root;
    std::unique_ptr<AbcGrid> grid;

    TextureNames textureNames;
    MaterialAttributes materialAttributes;
    // Reused by every poly mesh sample.
    alembic::PolyMeshArrays meshArrays;

    // The statistics, in write order.
    std::vector<std::wstring> meshNames;
    std::vector<int> meshPolygonCounts;

    // The output exists and existingFiles is SKIP: nothing is written.
    bool skip = false;
};

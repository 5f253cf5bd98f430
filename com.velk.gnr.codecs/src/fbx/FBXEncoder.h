#pragma once

#include "common/EncoderBase.h"
#include "common/OutputCallbacksCast.h"
#include "fbx/FBXNamePreparator.h"
#include "fbx/FBXOptions.h"

#include "fbxrec/Scene.h"

#include "gnr/FileOutputCallbacks.h"
#include "gnrx/EncodePreparator.h"
#include "gnrx/GNRUtils.h"
#include "gnrx/NamePreparator.h"
#include "util/base/TestSeam.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace gnrx {
class Geometry;
class GenerateContext;
class InitialShape;
class Material;
class Mesh;
class Texture;
} // namespace gnrx

// A texture as one channel and layer of a material uses it: the texture, its UV set and the five
// transform values; ordered in that order (the texture by its own comparison).
struct TextureKey {
    std::shared_ptr<gnrx::Texture> texture;
    std::uint32_t uvSet = 0;
    double tu = 0, tv = 0, su = 1, sv = 1, rw = 0;
    bool operator<(const TextureKey& other) const;
};

// Where the image of a texture went: absolute and relative file name (UTF-8), empty when made.
struct TextureFiles {
    std::string fileName;
    std::string relativeFileName;
};

// The state of one FBX encoder run: the options as read, the preparator of the shapes of the file
// being assembled, the names handed out, the scene of that file with what it shares between its
// nodes, and the statistics lists of the file.
class FBXEncoderContext {
public:
    using NamespacePtr = gnrx::NamePreparator::NamespaceInfoPtr;
    using ContentLess = common::ContentLess;

    // The options; "tempPath" is the output path when it names nothing that exists, and
    // "embedTextures" is off for text files.
    fbx::FBXOptions options;
    // The five text options in UTF-8.
    std::string applicationName, applicationVersion, applicationString, applicationVendor, author;
    bool skipExisting = false;

    std::shared_ptr<gnrx::EncodePreparator> preparator;
    std::uint32_t workerThreads = 0; // the generate call's, for the fetch
    // Every shape given to the preparator is in the scene already.
    bool nothingPending = true;
    // Created on the first texture written for embedding; lives for the run.
    std::unique_ptr<gnr::FileOutputCallbacks, gnrx::GNRUtils::ObjectDestroyer> tempCallbacks;
    // The initial shapes of the file being assembled.
    std::vector<std::uint64_t> initialShapeIndices;

    // Statistics of the file (filled with "writeLog" only): per mesh its name, face count,
    // material uses and occurrences; per material its name and, per texture position, the file
    // name of that texture of each material.
    std::vector<std::wstring> statMeshNames;
    std::vector<std::int32_t> statFaceCounts;
    std::vector<std::map<std::wstring, std::int32_t>> statMeshMaterials;
    std::vector<std::int32_t> statOccurrences;
    std::vector<std::wstring> statMaterialNames;
    std::vector<std::vector<std::wstring>> statTextureFiles;

    FBXNamePreparator namePreparator;
    NamespacePtr preparatorSecondNames; // N1, the preparator's second namespace
    NamespacePtr preparatorFirstNames;  // N2, the preparator's first namespace
    NamespacePtr groupNames;            // N3, initial-shape names (entity 2)
    NamespacePtr nodeNames;             // N4, node names (entity 3)
    NamespacePtr textureFileNames;      // N5
    NamespacePtr outputFileNames;       // N6
    int fileCounter = 0;

    // The scene of the file being assembled; both absent between files.
    std::unique_ptr<fbxrec::Manager> manager;
    fbxrec::Scene* scene = nullptr;
    // Destroys the manager of the file written last while the run goes on; joined before the next
    // and with the context.
    std::thread managerRelease;
    // Instanced mode: the meshes of cached geometry and where each geometry's first mesh is.
    std::vector<fbxrec::Mesh*> meshes;
    std::map<const gnrx::Geometry*, std::size_t> geometryMeshes;

    // Meshes made by the build under way whose arrays are still to be written, with the index of
    // their face count among the statistics (or none).
    struct MeshFill {
        fbxrec::Mesh* target;
        const gnrx::Mesh* mesh;
        std::size_t statIndex;
    };
    std::vector<MeshFill> meshFills;

    std::array<double, 3> localOffset{0, 0, 0};
    std::array<double, 3> effectiveOffset{0, 0, 0};

    std::map<std::shared_ptr<gnrx::Material>, fbxrec::SurfaceMaterial*, ContentLess> materials;
    std::map<TextureKey, fbxrec::FileTexture*> textures;
    std::map<std::shared_ptr<gnrx::Texture>, TextureFiles, ContentLess> textureFiles;

    FBXEncoderContext() = default;
    FBXEncoderContext(const FBXEncoderContext&) = delete;
    FBXEncoderContext& operator=(const FBXEncoderContext&) = delete;
    ~FBXEncoderContext();

    // Fills the context from the encoder's options (absent or mistyped values take the table's
    // fallbacks) and starts the run: namespaces, preparator, nothing pending, counter 0.
    void readOptions(const gnr::AttributeMap* encoderOptions);
    // After a written (or skipped) file: materials, textures, index list, N3 and N4, the scene with
    // its manager, meshes and geometries go; the counter advances.
    void resetFile();
    // After a failed build or export: the preparator, the file's scene and everything of the file
    // go, the statistics included; nothing is pending and the counter stays.
    void rollBack();
    // The file's statistics lists emptied.
    void clearStatistics();
    // The flags of the preparator's fetches (with the effective offset of the file).
    gnrx::EncodePreparator::PreparationFlags preparationFlags() const;
};

// Which step of a file the encoder begins.
enum class FBXFileStep { BUILD_SCENE = 0, EXPORT_SCENE = 1 };

namespace testseams {
// Called at the start of FBXEncoder::buildScene and FBXEncoder::exportScene with the initial
// shape's index and name (null for none) and the scene of the file (null before its first build).
GNR_TEST_SEAM void fbxFileStep(FBXFileStep step, const std::size_t* initialShapeIndex, const wchar_t* initialShapeName,
                               const fbxrec::Scene* scene, const FBXEncoderContext& context);
} // namespace testseams

// Writes generated models as FBX files, text or binary, one scene per file.
class FBXEncoder : public EncoderBase<FBXEncoder> {
public:
    static const std::wstring ID; // "com.velk.gnr.codecs.FBXEncoder"

    FBXEncoder(const std::wstring& id, const gnr::AttributeMap* options, gnr::Callbacks* callbacks);
    ~FBXEncoder() override;

    void init(gnrx::GenerateContext& context) override;
    void encode(gnrx::GenerateContext& context, std::size_t initialShapeIndex) override;
    void finish(gnrx::GenerateContext& context) override;

    // The run's state, null outside init ... finish.
    const FBXEncoderContext* context() const { return mContext.get(); }

    // Moves what the preparator holds into the scene of the file (made when the file begins).
    void buildScene(FBXEncoderContext& c, gnrx::GenerateContext& context, const gnrx::InitialShape* initialShape,
                    const std::size_t* initialShapeIndex);
    // Writes the file of the scene and resets the per-file state.
    void exportScene(FBXEncoderContext& c, const wchar_t* initialShapeName, const std::size_t* initialShapeIndex);
    // The node name, legalised and unique in N4, in UTF-8.
    static std::string makeNodeName(FBXEncoderContext& c, const std::wstring& name);
    // The 16 values in stored order into the node's translation, rotation and scaling; a mirror
    // goes into the scaling, a shear is dropped with a warning.
    static void setNodeTransformation(fbxrec::Node& node, const std::vector<double>& transformation);
    // A node of that name under the parent with the mesh and the material's surface material.
    static fbxrec::Node* createMeshNode(FBXEncoderContext& c, fbxrec::Node& parent, const std::string& name,
                                        fbxrec::Mesh* mesh, const std::shared_ptr<gnrx::Material>& material);

    // The node hierarchy of the fetched instances under the parent: AS_GENERATED and PER_MATERIAL,
    // and INSTANCED with one node per shape and meshes of cached assets shared within the file.
    void addMergedNodes(FBXEncoderContext& c, const std::vector<gnrx::EncodePreparator::FinalizedInstance>& instances,
                        fbxrec::Node& parent);
    void addInstancedNodes(FBXEncoderContext& c, gnrx::GenerateContext& context,
                           const std::vector<gnrx::EncodePreparator::FinalizedInstance>& instances,
                           fbxrec::Node& parent);
    static fbxrec::Node* addGroupingNode(FBXEncoderContext& c, fbxrec::Node& parent, const std::wstring& name);

    // Meshes (FBXMeshes.cpp): one FBX mesh per mesh of the instance's geometry, appended; their
    // arrays are written by fillMeshes, which the instance must outlive.
    static void createMeshes(FBXEncoderContext& c, const gnrx::EncodePreparator::FinalizedInstance& instance,
                             std::vector<fbxrec::Mesh*>& out);
    // Writes the arrays of the meshes created since the last call, on the batch threads when the
    // run has workers and they are free.
    static void fillMeshes(FBXEncoderContext& c);
    // Runs task(0) ... task(count - 1) on the shared batch threads when the run has workers and
    // they are free, else in turn.
    static void runParallel(std::uint32_t workerThreads, std::size_t count,
                            const std::function<void(std::size_t)>& task);
    static void writeControlPoints(fbxrec::Mesh& target, const gnrx::Mesh& mesh);
    static void writePolygons(const FBXEncoderContext& c, fbxrec::Mesh& target, const gnrx::Mesh& mesh);
    static void writeNormals(const FBXEncoderContext& c, fbxrec::Mesh& target, const gnrx::Mesh& mesh, bool indexed);
    static void writeUVs(const FBXEncoderContext& c, fbxrec::Mesh& target, const gnrx::Mesh& mesh, bool firstOnly);
    // Holes are written as FBX holes.
    static bool writesHoles(const FBXEncoderContext& c, const gnrx::Mesh& mesh);

    // Materials and textures (FBXMaterials.cpp).
    void createMaterials(FBXEncoderContext& c, const std::vector<gnrx::EncodePreparator::FinalizedInstance>& instances);
    static fbxrec::SurfaceMaterial* createSurfaceMaterial(FBXEncoderContext& c, const gnrx::Material& material);
    void createTextures(FBXEncoderContext& c, const std::shared_ptr<gnrx::Material>& material,
                        const std::vector<std::shared_ptr<gnrx::Texture>>& textures, unsigned int channel,
                        std::size_t materialPosition, std::size_t& textureCounter);
    static void connectTextures(FBXEncoderContext& c, const std::shared_ptr<gnrx::Material>& material,
                                fbxrec::SurfaceMaterial& surface);
    static TextureKey makeTextureKey(const std::shared_ptr<gnrx::Material>& material,
                                     const std::shared_ptr<gnrx::Texture>& texture, unsigned int channel,
                                     unsigned int layer);

    class GnrFbxStream;
    // The two statistics records of the file, queued on the stream for its close.
    static void writeStatistics(FBXEncoderContext& c, GnrFbxStream& stream);

private:
    std::unique_ptr<FBXEncoderContext> mContext;
};

#pragma once

// The COLLADA loader's writer: the first pass records what other objects refer to (asset, visual
// scenes, library nodes, materials, images), the second converts geometries and effects and walks
// the scene; buildGeometry then makes one mesh per placed geometry instance.

#include "gnrx/MaterialBuilder.h"
#include "gnrx/MeshBuilder.h"

#include <COLLADABUMathMatrix4.h>
#include <COLLADAFWIWriter.h>
#include <COLLADAFWImage.h>
#include <COLLADAFWNode.h>
#include <COLLADAFWUniqueId.h>

#include <array>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace gnr {
class Cache;
}
namespace gnrx {
class GeometryBuilder;
class ResolveMap;
class Material;
} // namespace gnrx

namespace collada {

// Messages for the decoder's warnings; some kinds are added only once per decode.
class WarningCollector {
public:
    enum Kind : std::uint8_t {
        UNBOUND_TEXCOORDS = 0,
        UNRESOLVED_NODE = 3,
        UNRESOLVED_VISUAL_SCENE = 4,
        ZERO_VERTICES = 5,
        UNSUPPORTED_GEOMETRY = 6,
        CYCLIC_NODE = 7,
        INDEX_OVERRUN = 8,
        KIND_COUNT = 9
    };
    static const wchar_t* text(Kind kind);

    void report(Kind kind);
    void add(std::wstring message) { messages.push_back(std::move(message)); }

    std::vector<std::wstring> messages;
    std::array<bool, KIND_COUNT> reported{};
};

struct MaterialBindingRecord {
    COLLADAFW::UniqueId materialId;
    std::map<std::string, std::size_t> texcoordBindings; // semantic -> input set
};

struct GeometryInstance {
    COLLADAFW::UniqueId geometryId;
    COLLADABU::Math::Matrix4 worldTransform;
    std::map<std::uint32_t, MaterialBindingRecord> materialBindings;
};

struct MaterialGroup {
    std::uint32_t materialId = 0;
    std::vector<std::vector<std::pair<std::uint32_t, std::uint32_t>>> uvLists; // (face, uv index)
    std::map<std::uint64_t, std::uint32_t> setMap;                             // input set -> list
};

struct GeometryRecord {
    gnrx::MeshBuilder meshBuilder;
    std::vector<double> uvCoords;
    std::vector<MaterialGroup> groups;
};

struct EffectRecord {
    std::shared_ptr<gnrx::MaterialBuilder> materialBuilder;
    std::map<int, std::string> textureTexcoords; // 0 diffuse, 1 specular, 2 opacity
};

struct MaterialRecord {
    COLLADAFW::UniqueId effectId;
    std::string name;
};

using ImageRecord = COLLADAFW::Image;

class OCDAEImportWriter : public COLLADAFW::IWriter {
public:
    OCDAEImportWriter(const std::wstring& key, const gnrx::ResolveMap* resolveMap, gnr::Cache* cache);
    ~OCDAEImportWriter() override;

    void cancel(const COLLADAFW::String& errorMessage) override;
    void start() override {}
    void finish() override {}
    bool writeGlobalAsset(const COLLADAFW::FileInfo* asset) override;
    bool writeScene(const COLLADAFW::Scene* scene) override;
    bool writeVisualScene(const COLLADAFW::VisualScene* visualScene) override;
    bool writeLibraryNodes(const COLLADAFW::LibraryNodes* libraryNodes) override;
    bool writeGeometry(const COLLADAFW::Geometry* geometry) override;
    bool writeMaterial(const COLLADAFW::Material* material) override;
    bool writeEffect(const COLLADAFW::Effect* effect) override;
    bool writeCamera(const COLLADAFW::Camera*) override { return true; }
    bool writeImage(const COLLADAFW::Image* image) override;
    bool writeLight(const COLLADAFW::Light*) override { return true; }
    bool writeAnimation(const COLLADAFW::Animation*) override { return true; }
    bool writeAnimationList(const COLLADAFW::AnimationList*) override { return true; }
    bool writeSkinControllerData(const COLLADAFW::SkinControllerData*) override { return true; }
    bool writeController(const COLLADAFW::Controller*) override { return true; }
    bool writeFormulas(const COLLADAFW::Formulas*) override { return true; }
    bool writeKinematicsScene(const COLLADAFW::KinematicsScene*) override { return true; }

    std::shared_ptr<gnrx::GeometryBuilder> buildGeometry();
    std::wstring joinWarnings() const;

    // An exception of a callback is kept here instead of unwinding through the XML parser; the
    // decoder rethrows it once the loader has returned.
    void rethrowFailure();

    std::wstring key;
    const gnrx::ResolveMap* resolveMap;
    gnr::Cache* cache;
    int pass = 0;
    std::map<COLLADAFW::UniqueId, const COLLADAFW::VisualScene*> visualScenes;
    std::vector<GeometryInstance> geometryInstances;
    std::map<COLLADAFW::UniqueId, const COLLADAFW::Node*> nodes;
    std::map<COLLADAFW::UniqueId, GeometryRecord> geometries;
    std::map<COLLADAFW::UniqueId, EffectRecord> effects;
    std::map<COLLADAFW::UniqueId, MaterialRecord> materials;
    std::map<COLLADAFW::UniqueId, ImageRecord> images;
    COLLADABU::Math::Matrix4 assetTransform;
    WarningCollector warnings;

private:
    void walkNodes(const COLLADAFW::NodePointerArray& list, const COLLADABU::Math::Matrix4& parent,
                   std::vector<const COLLADAFW::Node*>& path);
    void walkNode(const COLLADAFW::Node& node, const COLLADABU::Math::Matrix4& parent,
                  std::vector<const COLLADAFW::Node*>& path, bool registerNode);
    void recordInstances(const COLLADAFW::Node& node, const COLLADABU::Math::Matrix4& world);
    void bindMaterials(gnrx::MeshBuilder& builder, const GeometryRecord& record, const GeometryInstance& instance,
                       const std::shared_ptr<gnrx::Material>& defaultMaterial);

    std::exception_ptr mFailure;
};

// The geometry and effect conversions and the material and image records of the callbacks.
void convertGeometry(OCDAEImportWriter& writer, const COLLADAFW::Geometry& geometry);
bool convertEffect(OCDAEImportWriter& writer, const COLLADAFW::Effect& effect);
void recordMaterial(OCDAEImportWriter& writer, const COLLADAFW::Material& material);
void recordImage(OCDAEImportWriter& writer, const COLLADAFW::Image& image);

// The deepest instance-node nesting the scene walk follows.
inline constexpr std::size_t MAX_NODE_DEPTH = 256;

} // namespace collada

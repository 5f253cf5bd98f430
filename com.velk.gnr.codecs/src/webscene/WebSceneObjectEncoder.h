#pragma once

// The web scene object encoder (.3wso): one web scene object per initial shape, written at finish
// as four entities of JSON member fragments ("objects", "geometries", "materials", "textures").
// The document encoder embeds an instance and reuses its objects, meshes and material and texture
// writers.

#include "common/EncoderBase.h"
#include "common/EncoderInfos.h"
#include "common/NameRegistry.h"
#include "common/OutputCallbacksCast.h"
#include "webscene/WebSceneObject.h"
#include "webscene/WebSceneOptions.h"

#include "gnrx/EncodeOptionsValidator.h"
#include "gnrx/EncodePreparator.h"
#include "gnrx/ExtensionFactory.h"
#include "gnrx/NamePreparator.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

class JsonWriter;

namespace gnr {
class SimpleOutputCallbacks;
}
namespace gnrx {
class Geometry;
class Material;
class Mesh;
class Texture;
} // namespace gnrx

// Textures by their content (the identity of the image) to their "tex_" names.
using TextureNameMap = std::map<std::shared_ptr<gnrx::Texture>, std::wstring, common::ContentLess>;

// How writeTextureData writes one texture.
struct TextureWriteSettings {
    std::int32_t textureEncoding = webscene::TEXTURES_REENCODE;
    std::uint32_t textureMaxDimension = 2048;
    double textureScalingFactor = 1.0;
    double textureQuality = 1.0;
    double textureCompression = 6.0;
    // 0: the encoder chosen from the texture; 1 JPG, 2 PNG, 3 TIFF, 4 DXT.
    std::uint8_t forcedFormat = 0;
};

// Items in encode order (the same input gives the same bytes), each once: by identity, or by
// content with `Less` (materials rebuilt without their own, which are equal, are one entry).
template <class T, class Less = void> class InsertionOrderedSet {
public:
    void insert(const std::shared_ptr<T>& item) {
        if (mMembers.insert(item).second)
            mItems.push_back(item);
    }
    const std::vector<std::shared_ptr<T>>& items() const { return mItems; }
    std::size_t size() const { return mItems.size(); }
    bool empty() const { return mItems.empty(); }

private:
    std::vector<std::shared_ptr<T>> mItems;
    std::set<std::shared_ptr<T>, std::conditional_t<std::is_void_v<Less>, std::owner_less<>, Less>> mMembers;
};

class WebSceneObjectEncoder : public EncoderBase<WebSceneObjectEncoder> {
public:
    WebSceneObjectEncoder(const std::wstring& id, const gnr::AttributeMap* options, gnr::Callbacks* callbacks);
    ~WebSceneObjectEncoder() override;

    void init(gnrx::GenerateContext& context) override;
    void encode(gnrx::GenerateContext& context, std::size_t initialShapeIndex) override;
    void finish(gnrx::GenerateContext& context) override;

    // Overwrites the five texture settings (the document encoder, per layer).
    void setTextureOptions(std::int32_t encoding, std::int32_t maxDimension, double scalingFactor, double quality,
                           std::int32_t compression);
    // One material object (the caller writes the key).
    void writeMaterial(JsonWriter& writer, const std::shared_ptr<gnrx::Material>& material,
                       const TextureNameMap& textures) const;
    // One texture object with the image as a base64 data URI (JPG or PNG; any other encoder
    // throws std::invalid_argument "unsupported texture encoder" after it ran).
    void writeTexture(JsonWriter& writer, const TextureNameMap::value_type& texture) const;

    std::int32_t objectInteraction = webscene::PICKABLE;
    std::int32_t objectMetadata = webscene::METADATA_ALL;
    std::int32_t textureEncoding = webscene::TEXTURES_REENCODE;
    std::int32_t textureMaxDimension = 2048;
    double textureScalingFactor = 1.0;
    double textureQuality = 1.0;
    std::int32_t textureCompression = 6;
    double vertexPrecision = 0.001;
    double normalPrecision = 0.001;
    double texcoordPrecision = 0.0001;
    bool includeMaterials = true;
    bool geometryBase64 = true;
    std::vector<std::size_t> initialShapeIndices;
    std::shared_ptr<gnrx::EncodePreparator> encodePreparator;
    gnrx::DefaultNamePreparator namePreparator{L"_", L"_"};
    std::shared_ptr<gnrx::NamePreparator::NamespaceInfo> materialNamespace;
    std::shared_ptr<gnrx::NamePreparator::NamespaceInfo> meshNamespace;
    std::vector<std::shared_ptr<WebSceneObject>> objects;
    InsertionOrderedSet<gnrx::Mesh> meshes;
    InsertionOrderedSet<gnrx::Material, common::ContentLess> materials;
    NameRegistry objectNames;
};

// Writes the material values an initial shape's "/enc/" attributes ask for: cull face and polygon
// offset as blind data, opacity and colour modulation. Stateless; one instance serves all.
class MaterialTransfomer : public gnrx::MaterialTransformer {
public:
    void transform(const gnr::AttributeMap* initialShapeAttributes, const std::shared_ptr<gnrx::Material>& material,
                   gnrx::MaterialBuilder& builder) const override;
    ~MaterialTransfomer() override = default;
};

// Replaces every character of objectPrefix that is not an ASCII letter, digit, "_", "-" or space
// by "_".
class WebSceneObjectEncoderOptionsValidator : public gnrx::EncodeOptionsValidator {
public:
    void validate(gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap>& options,
                  gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder>& builder,
                  std::shared_ptr<gnrx::OptionStates>& states) override;
};

namespace webscene {

// "/enc/com.velk.gnr.codecs.WebSceneObjectEncoder/elevationMode", built once.
const std::wstring& getObjectElevationModeAttributeKey();
// The object encoder's initial-shape attributes, declared and annotated.
void declareWebSceneObjectInitialShapeAttributes(gnrx::EncoderInfoBuilder& info);

// Keeps the meshes that have faces, all of them triangles. Geometries with a dropped mesh are
// rebuilt from their kept meshes (with those meshes' materials); a geometry left without meshes
// goes with its transformation and materials. Nothing changes when every mesh is kept.
void keepTriangleMeshes(std::vector<std::shared_ptr<gnrx::Geometry>>& geometries,
                        std::vector<std::vector<double>>& transformations,
                        std::vector<std::vector<std::shared_ptr<gnrx::Material>>>& materials);
// Rebuilds every mesh without its materials (the default material) and the material lists to match.
void resetInstanceMaterials(std::vector<std::shared_ptr<gnrx::Geometry>>& geometries,
                            std::vector<std::vector<std::shared_ptr<gnrx::Material>>>& materials);

// The texture encoder for the texture by its URI's extension (ASCII lower-cased): ".png" PNG;
// ".jpg", ".jpeg", ".jpe" JPG; ".dds" DXT; otherwise PNG for RGBA8 and JPG for the rest.
const std::wstring& chooseTextureEncoderId(const std::shared_ptr<gnrx::Texture>& texture);
// Puts one texture file into the callbacks: the source bytes (TRY_TO_REUSE_SOURCE, JPG or PNG, no
// resize due, not a built-in or memory URI) or the texture re-encoded by its texture encoder.
void writeTextureData(const std::shared_ptr<gnrx::Texture>& texture, gnr::SimpleOutputCallbacks* callbacks,
                      const TextureWriteSettings& settings, const gnr::AttributeMap* textureOptions);

// The info of the object encoder, and the maker of its registration row.
common::EncoderInfoPtr createWebSceneObjectEncoderInfo();
gnrx::ExtensionFactory* makeObjectEncoderFactory();

} // namespace webscene

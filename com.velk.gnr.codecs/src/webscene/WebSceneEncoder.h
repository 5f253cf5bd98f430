#pragma once

// The web scene document encoder (.3ws): the shapes of enabled layers go to an inner object
// encoder with their layer's settings; finish writes everything it collected as one JSON document
// (metadata, objects, layers, geometries, materials, textures, injected members), gzipped unless
// compression is off, in one write.

#include "common/EncoderBase.h"
#include "common/EncoderInfos.h"
#include "webscene/GeometryUsage.h"
#include "webscene/WebSceneOptions.h"

#include "gnrx/EncodeOptionsValidator.h"
#include "gnrx/ExtensionFactory.h"
#include "gnrx/GNRUtils.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class JsonWriter;
class WebSceneObjectEncoder;

namespace gnr {
class SimpleOutputCallbacks;
}

// One entry of option layerUID with the settings of the other layer options at its index.
struct WebSceneLayer {
    std::wstring uid;
    bool enabled = true;
    std::wstring name;
    std::wstring group;     // empty: no group
    std::int32_t state = 0; // 0 VISIBLE, 1 HIDDEN, 2 BACKDROP
    std::int32_t interaction = webscene::PICKABLE;
    std::int32_t metadataMode = webscene::METADATA_ALL;
    std::int32_t textureEncoding = webscene::TEXTURES_REENCODE;
    double textureQuality = 1.0;
    std::int32_t textureCompression = 9;
    double textureScaling = 1.0;
    std::int32_t textureMaxDimension = 2048;
    // From the layer's first shape (coordinate selectors 5 to 7).
    std::array<double, 3> translation{0.0, 0.0, 0.0};
    std::int32_t objectCount = 0;
};

// The run state of one generate call, read from the options at init.
struct WebSceneEncoderContext {
    std::wstring applicationString;
    std::wstring baseName;
    std::int32_t wkid = 0;
    bool geometryBase64 = true;
    double vertexPrecision = 0.001;
    double normalPrecision = 0.001;
    double texcoordPrecision = 0.0001;
    bool includeMaterials = true;
    bool compression = true;
    std::wstring shapeNameDelimiter;
    std::int32_t openMode = 0; // 1 with existingFiles "SKIP"
    std::wstring initialCameraName;
    bool writeLog = false;
    std::vector<WebSceneLayer> layers;
    // Per initial shape: its index into layers, set by validate.
    std::vector<std::int32_t> shapeLayer;
};

// What the document pass notes for the statistics maps (writeLog).
struct WebSceneDocumentStatistics {
    std::vector<std::uint64_t> objectShapes; // one initial-shape index per object, in object order
    GeometryUsageMap usage;
    std::vector<std::wstring> materialNames; // in document order
    std::vector<std::wstring> textureNames;  // per material: the texture name it introduced, or empty
};

class WebSceneEncoder : public EncoderBase<WebSceneEncoder> {
public:
    WebSceneEncoder(const std::wstring& id, const gnr::AttributeMap* options, gnr::Callbacks* callbacks);
    ~WebSceneEncoder() override;

    void init(gnrx::GenerateContext& context) override;
    bool validate(gnrx::GenerateContext& context, std::size_t initialShapeIndex) const override;
    void encode(gnrx::GenerateContext& context, std::size_t initialShapeIndex) override;
    void finish(gnrx::GenerateContext& context) override;

private:
    // The document of everything the inner encoder collected, into the writer; the initial shapes
    // with objects set in `shapesWithObjects`; statistics filled when given.
    void writeDocument(JsonWriter& writer, const WebSceneEncoderContext& run, gnr::SimpleOutputCallbacks* callbacks,
                       std::vector<bool>& shapesWithObjects, WebSceneDocumentStatistics* statistics);

    std::unique_ptr<WebSceneEncoderContext> context;
    std::unique_ptr<const gnr::AttributeMap, gnrx::GNRUtils::ObjectDestroyer> objectEncoderOptions;
    std::shared_ptr<WebSceneObjectEncoder> objectEncoder;
};

// Corrects the options: existingFiles to its enumerant, the three precisions into [0.00001, 1],
// layer names unique ("unnamed" for an empty one, a counter appended on a clash) among the
// qualified names when layerGroup is as long as layerName, else among the names alone.
class WebSceneEncoderOptionsValidator : public gnrx::EncodeOptionsValidator {
public:
    void validate(gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap>& options,
                  gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder>& builder,
                  std::shared_ptr<gnrx::OptionStates>& states) override;
};

// The name alone without a group, else group + "." + name.
std::wstring qualifiedLayerName(const std::wstring& group, const std::wstring& name);

// "/enc/com.velk.gnr.codecs.WebSceneEncoder/elevationMode", built once.
const std::wstring& getWebSceneElevationModeAttributeKey();

namespace webscene {

inline constexpr const wchar_t* DOCUMENT_EXTENSION = L".3ws";

// The info of the document encoder, and the maker of its registration row.
common::EncoderInfoPtr createWebSceneEncoderInfo();
gnrx::ExtensionFactory* makeDocumentEncoderFactory();

} // namespace webscene

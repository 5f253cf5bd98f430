/*
 * Turns the encoder's options into the layers and per-layer settings that encoding uses, and maps
 * each initial shape to one of them. readOptions fills the settings, createCoordinateSystem builds
 * the coordinate system and then the layers on top of it, and resolveLayer looks up the result for
 * a shape. The lists of UIDs, names, granularities and culling flags run in parallel when layers
 * are used, so one position describes one layer.
 */
#include "scenelayer/I3SEncoderContext.h"

#include "scenelayer/I3SOptions.h"

#include "common/EncoderOptions.h"

#include "gnr/Attributable.h"

#include "util/base/StringConversion.h"

#include <algorithm>

namespace {

const std::wstring DEFAULT_LAYER_NAME = L"Layer";

} // namespace

// The namespaces are drawn from namePreparator, which therefore has to stay declared before them
// in the class.
I3SEncoderContext::I3SEncoderContext()
    : materialNamespace(namePreparator.newNamespace()), meshNamespace(namePreparator.newNamespace()),
      fileNamespace(namePreparator.newNamespace()) {}

I3SEncoderContext::~I3SEncoderContext() = default;

void I3SEncoderContext::readOptions(const gnr::AttributeMap* options) {
    const i3s::I3SOptions o = i3s::I3SOptions::read(options);
    baseName = o.baseName;
    outputPath = o.outputPath;
    namePreparator.setDelimiter(o.shapeNameDelimiter);
    compress = o.compression;
    writePackage = o.writePackage;
    emitReports = o.emitReports;
    writeLog = o.writeLog;
    backfaceCulling = o.backfaceCulling;
    featureGranularity = o.featureGranularity;
    skipExisting = o.existingFiles == 1;
    maxDepth = o.maxDepth;
    layerUIDs = o.layerUID;
    ignoreLayers = o.ignoreLayers;
    // Cleared first so that reading options again does not append to old entries. With layers
    // ignored these lists stay empty and the encoder-wide settings apply.
    layerNames.clear();
    layerFeatureGranularity.clear();
    layerBackfaceCulling.clear();
    if (ignoreLayers)
        return;
    // Unvalidated options may use layers without naming one: one layer "Layer" with the empty
    // UID, no culling and one feature per shape, so that every shape has a layer to go to.
    if (layerUIDs.empty()) {
        layerUIDs.emplace_back();
        layerNames.push_back(util::toUTF8FromUTF16(DEFAULT_LAYER_NAME));
        layerFeatureGranularity.push_back(i3s::FEATURE_PER_SHAPE);
        layerBackfaceCulling.push_back(false);
        return;
    }
    const std::size_t n = layerUIDs.size();
    std::vector<std::wstring> names = o.layerName;
    // Cuts surplus names and fills missing ones: three UIDs with the single name "A" give "A",
    // "Layer", "Layer".
    names.resize(n, DEFAULT_LAYER_NAME);
    const std::vector<int> ids = i3s::layerGranularityIds(o.layerFeatureGranularity, n);
    layerFeatureGranularity.assign(ids.begin(), ids.end());
    layerBackfaceCulling = i3s::layerCullingFlags(o.layerBackfaceCulling, n);
    layerNames.reserve(n);
    for (const std::wstring& name : names)
        layerNames.push_back(util::toUTF8FromUTF16(name));
}

void I3SEncoderContext::createCoordinateSystem(const gnr::AttributeMap* options,
                                               gnr::SimpleOutputCallbacks* outputCallbacks) {
    // Read again because the scene type, WKID and authority are not kept in the context.
    const i3s::I3SOptions o = i3s::I3SOptions::read(options);
    coordinateSystem =
        std::make_shared<I3SCoordSys>(outputCallbacks, o.sceneType == i3s::SCENE_LOCAL, o.sceneWkid, o.sceneAuth);
    createLayers();
}

// Needs the settings and the coordinate system in place. The layers get a plain pointer to the
// coordinate system, which is declared before them in the class and so is destroyed after them.
void I3SEncoderContext::createLayers() {
    layers.clear();
    layerIndexByUID.clear();
    if (ignoreLayers) {
        layers.push_back(
            std::make_unique<i3s::Layer>(util::toUTF8FromUTF16(baseName), 0, maxDepth, coordinateSystem.get()));
    } else {
        for (std::size_t i = 0; i < layerUIDs.size(); ++i) {
            layers.push_back(std::make_unique<i3s::Layer>(layerNames[i], i, maxDepth, coordinateSystem.get()));
            layerIndexByUID[layerUIDs[i]] = i;
        }
    }
    layerHasContent.assign(layers.size(), false);
}

LayerSelection I3SEncoderContext::resolveLayer(const gnr::InitialShape& initialShape) const {
    if (ignoreLayers)
        return {0, backfaceCulling, emitReports, featureGranularity};
    std::wstring uid;
    if (const gnr::AttributeMap* attributes = initialShape.getAttributeMap()) {
        const wchar_t* key = common::getLayerUIDAttributeKey().c_str();
        if (attributes->getType(key) == gnr::Attributable::PT_STRING)
            if (const wchar_t* value = attributes->getString(key))
                uid = value;
    }
    const auto position = std::find(layerUIDs.begin(), layerUIDs.end(), uid);
    const auto found = layerIndexByUID.find(uid);
    // Index 0 is valid here because readOptions leaves at least one entry in each list when layers
    // are used.
    if (position == layerUIDs.end() || found == layerIndexByUID.end())
        return {0, layerBackfaceCulling[0], emitReports, layerFeatureGranularity[0]};
    const auto p = static_cast<std::size_t>(position - layerUIDs.begin());
    return {found->second, layerBackfaceCulling[p], emitReports, layerFeatureGranularity[p]};
}

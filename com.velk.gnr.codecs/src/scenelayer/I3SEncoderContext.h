#pragma once

// The state of one scene layer package encoder: its options, coordinate system, layers, name
// preparator with its namespaces, preparation flags and callbacks.

#include "scenelayer/I3SCoordSys.h"
#include "scenelayer/Layer.h"

#include "gnr/AttributeMap.h"
#include "gnr/InitialShape.h"
#include "gnr/SimpleOutputCallbacks.h"
#include "gnrx/EncodePreparator.h"
#include "gnrx/NamePreparator.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The layer an initial shape goes to, with the settings it is encoded with.
struct LayerSelection {
    std::uint64_t layerIndex = 0;
    bool backfaceCulling = false;
    bool emitReports = true;
    std::int32_t featureGranularity = 0;
};

class I3SEncoderContext {
public:
    I3SEncoderContext();
    I3SEncoderContext(const I3SEncoderContext&) = delete;
    I3SEncoderContext& operator=(const I3SEncoderContext&) = delete;
    ~I3SEncoderContext();

    // The options, each with its fallback when absent. With layers used but no layer UID (options
    // that bypassed the validator) one layer "Layer" with the empty UID stands in, as the
    // validator would have written.
    void readOptions(const gnr::AttributeMap* options);
    // The scene coordinate system of "sceneType", "sceneWkid" and "sceneAuth", then the layers.
    void createCoordinateSystem(const gnr::AttributeMap* options, gnr::SimpleOutputCallbacks* callbacks);
    void createLayers();
    LayerSelection resolveLayer(const gnr::InitialShape& initialShape) const;

    bool ignoreLayers = true;
    std::wstring baseName;
    std::wstring outputPath;
    bool skipExisting = false;
    std::map<std::wstring, std::uint64_t> layerIndexByUID;
    gnr::SimpleOutputCallbacks* callbacks = nullptr;
    std::shared_ptr<I3SCoordSys> coordinateSystem;
    std::vector<std::unique_ptr<i3s::Layer>> layers;
    // Per layer: whether its store tree received a content.
    std::vector<bool> layerHasContent;
    std::int32_t maxDepth = 2;
    bool compress = true;
    bool writePackage = true;
    bool writeLog = false;
    gnrx::EncodePreparator::PreparationFlags preparationFlags;
    gnrx::DefaultNamePreparator namePreparator{L"_", L"_"};
    gnrx::NamePreparator::NamespaceInfoPtr materialNamespace;
    gnrx::NamePreparator::NamespaceInfoPtr meshNamespace;
    gnrx::NamePreparator::NamespaceInfoPtr fileNamespace;
    bool backfaceCulling = false;
    bool emitReports = true;
    std::int32_t featureGranularity = 0;
    std::vector<std::wstring> layerUIDs;
    std::vector<std::string> layerNames;
    std::vector<std::int32_t> layerFeatureGranularity;
    std::vector<bool> layerBackfaceCulling;
};

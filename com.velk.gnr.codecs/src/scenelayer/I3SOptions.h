#pragma once

// The scene layer package encoder's options as one typed struct, read from its table
// (I3SOptions.def) with the table's defaults, its two enumerations and the readers the encoder
// and its validator share.

#include "common/OptionTable.h"

#include "gnr/AttributeMap.h"
#include "gnrx/StringEnum.h"

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace i3s {

enum SceneType { SCENE_LOCAL = 0, SCENE_GLOBAL = 1 };
enum FeatureGranularity { FEATURE_PER_SHAPE = 0, FEATURE_PER_LEAF_SHAPE = 1 };

// "Local" and "Global".
const gnrx::StringEnum& getSceneTypeEnum();
// FEATURE_PER_SHAPE and FEATURE_PER_LEAF_SHAPE, for "featureGranularity"; the same items as a
// second object for "layerFeatureGranularity".
const gnrx::StringEnum& getFeatureGranularityEnum();
const gnrx::StringEnum& getLayerFeatureGranularityEnum();

struct I3SOptions {
#define GNR_OPTION GNR_OPTION_FIELD
#define GNR_LAYER_OPTION GNR_OPTION_FIELD
#include "scenelayer/I3SOptions.def"
#undef GNR_LAYER_OPTION
#undef GNR_OPTION

    // Every option of the map, or its row's default (common::readOption: "sceneType" outside its
    // enumerants is Global, "existingFiles" OVERWRITE); a null map gives the defaults.
    static I3SOptions read(const gnr::AttributeMap* options);
    static std::span<const common::OptionRow> rows();
    bool operator==(const I3SOptions&) const = default;
};

// The ids of `texts` in the layer granularity enumeration, cut or padded to `count` entries (0:
// the list's own length); a text that is no enumerant value, and a missing entry, is 0.
std::vector<int> layerGranularityIds(const std::vector<std::wstring>& texts, std::size_t count);
// `flags` cut or padded with false to `count` entries (0: as given).
std::vector<bool> layerCullingFlags(const std::vector<bool>& flags, std::size_t count);

// The options from "author" on, with their defaults; the encoder's info writes errorFallback and
// the four application strings before them.
void setI3SEncoderDefaults(gnr::AttributeMapBuilder& options);
// The annotations from "applicationString" on; the info annotates errorFallback,
// applicationName and applicationVersion before them.
void annotateI3SEncoderOptions(gnrx::EncodeOptionsAnnotator& annotator);

} // namespace i3s

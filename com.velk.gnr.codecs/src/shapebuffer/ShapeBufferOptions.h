#pragma once

// The shape-buffer encoder's options as a typed struct, read from its table
// (ShapeBufferOptions.def) with the table's defaults.

#include "common/OptionTable.h"

#include "gnr/AttributeMap.h"
#include "gnrx/StringEnum.h"

#include <span>

namespace shapebuffer {

// The enumerants of encodeInitialShapes (ids 0, 51, 54), featureGranularity and emitReports.
const gnrx::StringEnum& getEncodeInitialShapesEnum();
const gnrx::StringEnum& getFeatureGranularityEnum();
const gnrx::StringEnum& getEmitReportsEnum();

struct ShapeBufferOptions {
#define GNR_OPTION GNR_OPTION_FIELD
#define GNR_LAYER_OPTION GNR_OPTION_FIELD
#include "shapebuffer/ShapeBufferOptions.def"
#undef GNR_LAYER_OPTION
#undef GNR_OPTION

    // Every option of the map, or its row's default (common::readOption); a null map gives the
    // defaults.
    static ShapeBufferOptions read(const gnr::AttributeMap* options);
    static std::span<const common::OptionRow> rows();
    bool operator==(const ShapeBufferOptions&) const = default;
};

} // namespace shapebuffer

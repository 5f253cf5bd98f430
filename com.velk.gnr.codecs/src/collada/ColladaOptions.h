#pragma once

// The COLLADA encoder's options as one typed struct, read from its table (ColladaOptions.def)
// with the table's defaults, and its two enumerations of its own.

#include "common/OptionTable.h"

#include "gnr/AttributeMap.h"
#include "gnrx/StringEnum.h"

#include <span>
#include <string>

namespace collada {

// Ids of the enumerations the encoder reads.
enum ColladaVersion { COLLADA_1_4_1 = 0, COLLADA_1_5_0 = 1 };
enum ReportMode { REPORTS_NONE = 0, PROPAGATE_TO_LEAF = 1 };
enum FileGranularity { MEMORY_BUDGET = 0, START_SHAPE = 1 };
enum MeshGranularity { AS_GENERATED = 0, PER_MATERIAL = 1, INSTANCED = 2 };

const std::wstring& getColladaVersionKey(); // "colladaVersion"
const std::wstring& getReportModeKey();     // "reportMode"
// COLLADA_1_4_1 "COLLADA 1.4.1", COLLADA_1_5_0 "COLLADA 1.5.0".
const gnrx::StringEnum& getColladaVersionEnum();
// NONE and PROPAGATE_TO_LEAF.
const gnrx::StringEnum& getReportModeEnum();
// The option's id; 0 when absent or not an enumerant.
int getColladaVersionOption(const gnr::AttributeMap* options);
int getReportModeOption(const gnr::AttributeMap* options);

struct ColladaOptions {
#define GNR_OPTION GNR_OPTION_FIELD
#include "collada/ColladaOptions.def"
#undef GNR_OPTION

    // Every option of the map, or its row's default (common::readOption: enumerations outside
    // their enumerants and mistyped values fall back, ranges clamp); a null map gives the
    // defaults.
    static ColladaOptions read(const gnr::AttributeMap* options);
    static std::span<const common::OptionRow> rows();
    bool operator==(const ColladaOptions&) const = default;
};

} // namespace collada

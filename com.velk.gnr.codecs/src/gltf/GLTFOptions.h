#pragma once

// The glTF encoder's options as one typed struct, read from its table (GLTFOptions.def) with the
// table's defaults, and its output format enumeration.

#include "common/OptionTable.h"

#include "gnr/AttributeMap.h"
#include "gnrx/StringEnum.h"

#include <span>
#include <string>

namespace gltf {

// Ids of the enumerations the encoder reads.
enum OutputFormat { GLTF_JSON_WITH_EXTERNAL_DATA = 0, GLTF_GLB_WITH_SINGLE_BUFFER = 1 };
enum FileGranularity { MEMORY_BUDGET = 0, START_SHAPE = 1 };
enum MeshGranularity { AS_GENERATED = 0, PER_MATERIAL = 1, INSTANCED = 2 };
enum ExistingFiles { OVERWRITE = 0, SKIP = 1 };

const std::wstring& getOutputFormatKey(); // "outputFormat"
// GLTF_JSON_WITH_EXTERNAL_DATA and GLTF_GLB_WITH_SINGLE_BUFFER.
const gnrx::StringEnum& getOutputFormatEnum();
// The option's id; 1 when absent or not an enumerant value (compared exactly, case included).
int getOutputFormatOption(const gnr::AttributeMap* options);

struct GLTFOptions {
#define GNR_OPTION GNR_OPTION_FIELD
#include "gltf/GLTFOptions.def"
#undef GNR_OPTION

    // Every option of the map, or its row's default (common::readOption: enumerations outside
    // their enumerants and mistyped values fall back; a globalOffset of another length gives the
    // origin); a null map gives the defaults.
    static GLTFOptions read(const gnr::AttributeMap* options);
    static std::span<const common::OptionRow> rows();
    bool operator==(const GLTFOptions&) const = default;
};

} // namespace gltf

#pragma once

// The USD encoder's options as one typed struct, read from its table (USDOptions.def) with the
// table's defaults, its two enumerations, and the readers the encoder takes single options with.

#include "common/OptionTable.h"

#include "gnr/AttributeMap.h"
#include "gnrx/StringEnum.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace usd {

// Ids of the file-type enumeration: several layer and texture files, or one package.
enum FileType { FILE_TYPE_USDC = 0, FILE_TYPE_USDZ = 1 };
// Ids of the mesh-merging enumeration: merge everything of an initial shape, or merge by
// material and keep instances.
enum MeshMerging { PER_INITIAL_SHAPE = 0, PER_INITIAL_SHAPE_BY_MATERIAL = 1 };

// "USDC", "USDZ": the value "USDC" stays what stored option sets hold, whatever layer format
// is written.
const gnrx::StringEnum& getFileTypeEnum();
// "perInitialShape", "perInitialShapeByMaterial".
const gnrx::StringEnum& getMeshMergingEnum();

// layerNames and layerMapping show the same texts.
inline constexpr const wchar_t* LAYER_NAMES_LABEL = L"Layer Names";
inline constexpr const wchar_t* LAYER_NAMES_DESCRIPTION = L"Layer Names.";

struct USDOptions {
#define GNR_OPTION GNR_OPTION_FIELD
#include "encoder/USDOptions.def"
#undef GNR_OPTION

    // Every option of the map, or its row's default: a missing key, a value of another type, an
    // enumeration value that is no enumerant (compared exactly) and a globalOffset of another
    // length than three fall back. A null map gives the defaults.
    static USDOptions read(const gnr::AttributeMap* options);
    static std::span<const common::OptionRow> rows();
    bool operator==(const USDOptions&) const = default;
};

// Readers of single options of the table. A value "can be read" when the key is a row of the
// table and the map holds it with the row's type; the value itself comes from the table's reader.
// Keys outside the table cannot be read.

// The string (of a string or enumerated row) into `value` and true; false with `value` untouched.
bool readStringOption(const gnr::AttributeMap* options, const std::wstring& key, std::wstring& value);
// The bool, or `fallback`.
bool readBoolOption(const gnr::AttributeMap* options, const std::wstring& key, bool fallback);
// The three doubles into `value` and true when the array has exactly three items; false with
// `value` untouched otherwise.
bool readPoint3Option(const gnr::AttributeMap* options, const std::wstring& key, double (&value)[3]);
// All items, in order, and true; false with `value` untouched.
bool readStringArrayOption(const gnr::AttributeMap* options, const std::wstring& key, std::vector<std::wstring>& value);
bool readIntArrayOption(const gnr::AttributeMap* options, const std::wstring& key, std::vector<std::int32_t>& value);

// The ids of fileType and meshMerging: the enumerant of the string value, else 0 and 1.
int readFileTypeOption(const gnr::AttributeMap* options);
int readMeshMergingOption(const gnr::AttributeMap* options);

} // namespace usd

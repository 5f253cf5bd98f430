/*
 * Looks up encoder options in an attribute map with the help of the option table. The
 * single-option readers share one lookup that finds the key's row, checks the row's kind and then
 * the type the map stores; when that passes, the table's own reader fetches the value. The two
 * enumerated ids instead come from a read of the whole struct, so that texts turn into ids in one
 * place.
 */
#include "encoder/USDOptions.h"

#include "common/EncoderOptions.h"
#include "common/EncoderUtils.h"

#include <algorithm>
#include <vector>

namespace usd {

const gnrx::StringEnum& getFileTypeEnum() {
    // Function-local statics are built once, on the first call, even when several threads call
    // together, so the returned reference stays valid while the program runs.
    static const gnrx::StringEnum::PodItem items[] = {
        {FILE_TYPE_USDC, L"USDC", L"Multiple USDC and texture files"},
        {FILE_TYPE_USDZ, L"USDZ", L"One single USDZ file"},
    };
    static const gnrx::StringEnum value(items);
    return value;
}

const gnrx::StringEnum& getMeshMergingEnum() {
    static const gnrx::StringEnum::PodItem items[] = {
        {PER_INITIAL_SHAPE, L"perInitialShape", L"Merge all meshes per shape, do not keep instances."},
        {PER_INITIAL_SHAPE_BY_MATERIAL, L"perInitialShapeByMaterial", L"Merge by material, keep instances."},
    };
    static const gnrx::StringEnum value(items);
    return value;
}

#define GNR_OPTION_TABLE_STRUCT USDOptions
#define GNR_OPTION_TABLE_FILE "encoder/USDOptions.def"
#include "common/OptionTableFunctions.inc"

namespace {

using common::OptionRow;
using common::OptionType;

// The row of `key` when the map holds it with the type of a row of one of the kinds; else null.
const OptionRow* readableRow(const gnr::AttributeMap* options, const std::wstring& key,
                             std::initializer_list<OptionType> kinds, gnr::Attributable::PrimitiveType stored) {
    if (options == nullptr)
        return nullptr;
    const std::span<const OptionRow> rows = USDOptions::rows();
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const OptionRow& r) { return r.key == key; });
    // The row's kind is checked as well as the key: asking for a bool row through readStringOption
    // gives null, although the key is in the table.
    if (row == rows.end() || std::find(kinds.begin(), kinds.end(), row->type) == kinds.end())
        return nullptr;
    // The stored type decides last. A BOOL row whose key the map holds as a string gives null, and
    // the caller then reports a failure or uses its fallback.
    return options->getType(key.c_str()) == stored ? &*row : nullptr;
}

} // namespace

bool readStringOption(const gnr::AttributeMap* options, const std::wstring& key, std::wstring& value) {
    const OptionRow* row =
        readableRow(options, key, {OptionType::STRING, OptionType::ENUM}, gnr::Attributable::PT_STRING);
    if (row == nullptr)
        return false;
    common::readOption(options, *row, value);
    return true;
}

bool readBoolOption(const gnr::AttributeMap* options, const std::wstring& key, bool fallback) {
    const OptionRow* row = readableRow(options, key, {OptionType::BOOL}, gnr::Attributable::PT_BOOL);
    if (row == nullptr)
        return fallback;
    bool value = fallback;
    common::readOption(options, *row, value);
    return value;
}

bool readPoint3Option(const gnr::AttributeMap* options, const std::wstring& key, double (&value)[3]) {
    const OptionRow* row = readableRow(options, key, {OptionType::POINT3}, gnr::Attributable::PT_FLOAT_ARRAY);
    if (row == nullptr)
        return false;
    // The length is checked before the table's reader runs, because that reader answers another
    // length with the default, which a caller could not tell from a stored value. An array of two
    // or four items gives false here.
    std::size_t count = 0;
    options->getFloatArray(key.c_str(), &count);
    if (count != 3)
        return false;
    common::Point3 point{};
    common::readOption(options, *row, point);
    std::copy(point.begin(), point.end(), value);
    return true;
}

bool readStringArrayOption(const gnr::AttributeMap* options, const std::wstring& key,
                           std::vector<std::wstring>& value) {
    const OptionRow* row = readableRow(options, key, {OptionType::STRING_ARRAY}, gnr::Attributable::PT_STRING_ARRAY);
    if (row == nullptr)
        return false;
    common::readOption(options, *row, value);
    return true;
}

bool readIntArrayOption(const gnr::AttributeMap* options, const std::wstring& key, std::vector<std::int32_t>& value) {
    const OptionRow* row = readableRow(options, key, {OptionType::INT_ARRAY}, gnr::Attributable::PT_INT_ARRAY);
    if (row == nullptr)
        return false;
    // Read as int, the element type handed to the table's reader, then copied item by item into
    // the fixed-width type of the caller.
    std::vector<int> items;
    common::readOption(options, *row, items);
    value.assign(items.begin(), items.end());
    return true;
}

// Null options are allowed here: the struct read then yields the table's defaults.
int readFileTypeOption(const gnr::AttributeMap* options) {
    return USDOptions::read(options).fileType;
}

int readMeshMergingOption(const gnr::AttributeMap* options) {
    return USDOptions::read(options).meshMerging;
}

} // namespace usd

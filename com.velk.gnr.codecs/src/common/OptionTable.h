#pragma once

// An encoder's options declared once, as rows of its table (<format>/<Format>Options.def):
//   GNR_OPTION(key, type, default, order, group, label, description, enumeration, range, flags)
// key: the option key as a token, also the field of the typed options struct;
// type: BOOL, INT, FLOAT, STRING, ENUM (a string holding an enumerant's value, read as its id),
//   POINT3 (a float array of three), SIZE2 (an int array of two: width, height), BOOL_ARRAY,
//   INT_ARRAY, FLOAT_ARRAY or STRING_ARRAY;
// default: the one default (an enumerant's value text for ENUM, ORIGIN for POINT3, NO_SIZE for
//   SIZE2, EMPTY for an array);
// order, group: the annotations (GENERAL ... LAYER, common::OptionGroup);
// label, description: SHARED for the shared option's text (common/SharedOptions.def), else the
//   encoder's own;
// enumeration: the enumerants offered and read (ENUM; NO_ENUM otherwise);
// range: NO_RANGE or range(minimum, maximum), annotated and clamped into when read;
// flags: NO_FLAGS, HIDDEN, POINT2D, POINT3D, or several joined with |.
// A per-layer option (an array with one element per output layer) is a row
//   GNR_LAYER_OPTION(the same columns, layer default)
// whose last column is the value of a new layer (bool, int, double or wide text).
// From the table come the typed options struct and its reader (GNR_OPTION_FIELD,
// GNR_OPTION_READ), the default options and the annotations of the encoder's info.

#include "common/EncoderOptions.h"
#include "common/OptionMacros.h"

#include "gnr/AttributeMap.h"
#include "gnr/AttributeMapBuilder.h"
#include "gnrx/EncodeOptionsAnnotator.h"
#include "gnrx/StringEnum.h"

#include <array>
#include <span>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace common {

using Point3 = std::array<double, 3>;
using Size2 = std::array<int, 2>;

enum class OptionType {
    BOOL,
    INT,
    FLOAT,
    STRING,
    ENUM,
    POINT3,
    SIZE2,
    BOOL_ARRAY,
    INT_ARRAY,
    FLOAT_ARRAY,
    STRING_ARRAY
};

struct OptionRange {
    double minimum = 0.0;
    double maximum = 0.0;
    bool bounded = false;
};

using OptionDefault = std::variant<bool, int, double, std::wstring, Point3, Size2, std::vector<bool>, std::vector<int>,
                                   std::vector<double>, std::vector<std::wstring>>;
// The value of a new layer of a per-layer option; none for other options.
using LayerDefault = std::variant<std::monostate, bool, int, double, std::wstring>;

// The default column of an array row.
struct EmptyArray {};

template <class T, class V> OptionDefault optionDefault(const V& value) {
    if constexpr (std::is_same_v<V, EmptyArray>)
        return OptionDefault(std::in_place_type<T>);
    else
        return OptionDefault(std::in_place_type<T>, value);
}

struct OptionRow {
    std::wstring key;
    OptionType type;
    OptionDefault defaultValue;
    double order;
    int group;
    const wchar_t* label;       // null: the shared option's label, if it has one
    const wchar_t* description; // null: the shared option's description, if it has one
    const gnrx::StringEnum& (*enumeration)();
    OptionRange range;
    unsigned flags;
    LayerDefault layerDefault;
};

// The names a table row uses.
namespace opt {
using enum OptionType;
inline constexpr const wchar_t* SHARED = nullptr;
inline constexpr const gnrx::StringEnum& (*NO_ENUM)() = nullptr;
inline constexpr OptionRange NO_RANGE{};
constexpr OptionRange range(double minimum, double maximum) {
    return {minimum, maximum, true};
}
inline constexpr Point3 ORIGIN{0.0, 0.0, 0.0};
inline constexpr Size2 NO_SIZE{0, 0};
inline constexpr EmptyArray EMPTY{};
enum Flag : unsigned { NO_FLAGS = 0, HIDDEN = 1, POINT3D = 2, POINT2D = 4 };
inline constexpr int GENERAL = GROUP_GENERAL;
inline constexpr int GRANULARITY = GROUP_GRANULARITY;
inline constexpr int GEOMETRY = GROUP_GEOMETRY;
inline constexpr int MATERIAL = GROUP_MATERIAL;
inline constexpr int TEXTURE = GROUP_TEXTURE;
inline constexpr int ADVANCED = GROUP_ADVANCED;
inline constexpr int LAYER = GROUP_LAYER;
} // namespace opt

// The label and description of a shared option (null where it has none, or for a key outside
// the shared set).
struct SharedOptionTexts {
    const wchar_t* label = nullptr;
    const wchar_t* description = nullptr;
};
SharedOptionTexts findSharedOptionTexts(const std::wstring& key);

// Readers of one row: the value when present with the row's type (an ENUM's id in the row's
// enumeration), clamped into the row's range; the row's default when the map is null, the key
// absent, of another type, an array of another length, no enumerant, or a float of a bounded
// row that is not finite.
void readOption(const gnr::AttributeMap* options, const OptionRow& row, bool& value);
void readOption(const gnr::AttributeMap* options, const OptionRow& row, int& value);
void readOption(const gnr::AttributeMap* options, const OptionRow& row, double& value);
void readOption(const gnr::AttributeMap* options, const OptionRow& row, std::wstring& value);
void readOption(const gnr::AttributeMap* options, const OptionRow& row, Point3& value);
void readOption(const gnr::AttributeMap* options, const OptionRow& row, Size2& value);
void readOption(const gnr::AttributeMap* options, const OptionRow& row, std::vector<bool>& value);
void readOption(const gnr::AttributeMap* options, const OptionRow& row, std::vector<int>& value);
void readOption(const gnr::AttributeMap* options, const OptionRow& row, std::vector<double>& value);
void readOption(const gnr::AttributeMap* options, const OptionRow& row, std::vector<std::wstring>& value);

// Values of the map the table's readers would not take: a value of another type than its row's,
// or an ENUM row's text that is none of its enumerants. Each is logged as a warning naming the
// encoder, the option and the value; with a builder the row's default is written in its place.
// True when something was found. A null map or absent keys give nothing.
bool checkOptionValues(const std::wstring& encoderId, const gnr::AttributeMap* options, std::span<const OptionRow> rows,
                       gnr::AttributeMapBuilder* builder);

// The table of an encoder id, kept for the process (the rows must live as long); empty for an
// id without one.
void registerOptionTable(const std::wstring& encoderId, std::span<const OptionRow> rows);
std::span<const OptionRow> findOptionTable(const std::wstring& encoderId);

// Every row's default, in the table's order.
void setDefaultOptions(gnr::AttributeMapBuilder& options, std::span<const OptionRow> rows);
// Every row's annotations, in the table's order: label, description, order and group, then
// enumerants, range, flags and the per-layer default.
void annotateOptions(gnrx::EncodeOptionsAnnotator& annotator, std::span<const OptionRow> rows);

} // namespace common

#define GNR_OPTION_FIELD_TYPE_BOOL bool
#define GNR_OPTION_FIELD_TYPE_INT int
#define GNR_OPTION_FIELD_TYPE_FLOAT double
#define GNR_OPTION_FIELD_TYPE_STRING std::wstring
#define GNR_OPTION_FIELD_TYPE_ENUM int
#define GNR_OPTION_FIELD_TYPE_POINT3 ::common::Point3
#define GNR_OPTION_FIELD_TYPE_SIZE2 ::common::Size2
#define GNR_OPTION_FIELD_TYPE_BOOL_ARRAY std::vector<bool>
#define GNR_OPTION_FIELD_TYPE_INT_ARRAY std::vector<int>
#define GNR_OPTION_FIELD_TYPE_FLOAT_ARRAY std::vector<double>
#define GNR_OPTION_FIELD_TYPE_STRING_ARRAY std::vector<std::wstring>
#define GNR_OPTION_DEFAULT_TYPE_BOOL bool
#define GNR_OPTION_DEFAULT_TYPE_INT int
#define GNR_OPTION_DEFAULT_TYPE_FLOAT double
#define GNR_OPTION_DEFAULT_TYPE_STRING std::wstring
#define GNR_OPTION_DEFAULT_TYPE_ENUM std::wstring
#define GNR_OPTION_DEFAULT_TYPE_POINT3 ::common::Point3
#define GNR_OPTION_DEFAULT_TYPE_SIZE2 ::common::Size2
#define GNR_OPTION_DEFAULT_TYPE_BOOL_ARRAY std::vector<bool>
#define GNR_OPTION_DEFAULT_TYPE_INT_ARRAY std::vector<int>
#define GNR_OPTION_DEFAULT_TYPE_FLOAT_ARRAY std::vector<double>
#define GNR_OPTION_DEFAULT_TYPE_STRING_ARRAY std::vector<std::wstring>

// A member of the typed options struct: `#define GNR_OPTION GNR_OPTION_FIELD` (and
// GNR_LAYER_OPTION) around the table.
#define GNR_OPTION_FIELD(key, type, ...) GNR_OPTION_FIELD_TYPE_##type key{};

// A row of the table, inside a braced list in a scope that uses namespace common::opt:
// `#define GNR_OPTION GNR_OPTION_ROW` and `#define GNR_LAYER_OPTION GNR_LAYER_OPTION_ROW`.
#define GNR_OPTION_ROW(key, type, defaultValue, order, group, label, description, enumeration, range, flags)           \
    GNR_LAYER_OPTION_ROW(key, type, defaultValue, order, group, label, description, enumeration, range, flags,         \
                         std::monostate())
#define GNR_LAYER_OPTION_ROW(key, type, defaultValue, order, group, label, description, enumeration, range, flags,     \
                             layerDefault)                                                                             \
    ::common::OptionRow{GNR_OPTION_KEY_TEXT(key),                                                                      \
                        ::common::OptionType::type,                                                                    \
                        ::common::optionDefault<GNR_OPTION_DEFAULT_TYPE_##type>(defaultValue),                         \
                        static_cast<double>(order),                                                                    \
                        group,                                                                                         \
                        label,                                                                                         \
                        description,                                                                                   \
                        enumeration,                                                                                   \
                        range,                                                                                         \
                        static_cast<unsigned>(flags),                                                                  \
                        ::common::LayerDefault(layerDefault)},

// Reads one field: inside a reader whose locals are `options` (the map), `rows` (the table),
// `index` (the next row) and `result` (the struct).
#define GNR_OPTION_READ(key, ...) ::common::readOption(options, rows[index++], result.key);

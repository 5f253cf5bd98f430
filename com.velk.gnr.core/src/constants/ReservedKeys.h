#pragma once

#include "gnr/Attributable.h"

#include <string_view>

// Keys of an initial shape's attribute map that the runtime reserves for itself, and how a
// derivation takes each key of such a map.
namespace constants {

inline constexpr std::wstring_view KEY_PREFIX_ENVIRONMENT = L"/srlenv/";
inline constexpr std::wstring_view KEY_PREFIX_LOCAL_EDITS = L"/shapeTree/localEdits/";
inline constexpr std::wstring_view KEY_CACHE_KEY = L"/cache/key"; // exact key
inline constexpr std::wstring_view KEY_PREFIX_EDGE_ATTRIBUTE = L"/edgeattr/";
inline constexpr std::wstring_view KEY_STREET_WIDTH = L"streetWidth"; // exact key
inline constexpr std::wstring_view KEY_PREFIX_STYLE = L"/qn/style";
inline constexpr std::wstring_view KEY_PREFIX_ARRAY_ROWS = L"/arrayDimRows/";
// Descriptor of a style's street-width rule function (style + "$" + "streetWidth").
inline constexpr std::wstring_view STREET_WIDTH_FUNCTION_DESCRIPTOR = L"(D)D";

// How a derivation takes one key of an initial shape's attribute map.
enum class InitialShapeKeyUse {
    LocalEdit,          // an override for one shape of the shape tree
    Skipped,            // the cache identity: never passed to the rules
    Attribute,          // a rule attribute, even when the rule file declares none of that name
    DeclaredAttribute,  // a rule attribute if the rule file declares one of that name and type
    EnvironmentSetting, // a setting of the interpreter's environment
    ArrayRowCount,      // row count of the array attribute named by the rest of the key
    PerEdgeAttribute,   // one value per edge of the initial shape
    StreetWidths,       // per-edge street widths
    Ignored,            // dropped silently
    Unsupported         // a value type a derivation cannot take: the caller fails
};

// Classifies a key by its value's type. Prefixes match case-sensitively at the key's start and
// are tested in a fixed order (environment before local edits, environment before row counts).
InitialShapeKeyUse classifyInitialShapeKey(gnr::Attributable::PrimitiveType type, std::wstring_view key);

} // namespace constants

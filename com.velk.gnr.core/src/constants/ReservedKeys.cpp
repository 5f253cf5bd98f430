/*
 * Sorts a key by the type of its value first and by its text second, so one key can be taken
 * differently under two types: "/srlenv/x" is an environment setting as a float, bool or int, but
 * a declared attribute as a string. No state is kept, and the first test that matches decides.
 */
#include "constants/ReservedKeys.h"

namespace constants {

InitialShapeKeyUse classifyInitialShapeKey(gnr::Attributable::PrimitiveType type, std::wstring_view key) {
    using gnr::Attributable;
    using Use = InitialShapeKeyUse;
    switch (type) {
    case Attributable::PT_STRING:
        if (key.starts_with(KEY_PREFIX_LOCAL_EDITS))
            return Use::LocalEdit;
        // The whole key must match: "/cache/key2" goes on to the tests below and ends as a
        // declared attribute.
        if (key == KEY_CACHE_KEY)
            return Use::Skipped;
        if (key.starts_with(KEY_PREFIX_STYLE))
            return Use::Attribute;
        return Use::DeclaredAttribute;
    case Attributable::PT_FLOAT:
    case Attributable::PT_BOOL:
        if (key.starts_with(KEY_PREFIX_ENVIRONMENT))
            return Use::EnvironmentSetting;
        if (key.starts_with(KEY_PREFIX_LOCAL_EDITS))
            return Use::LocalEdit;
        return Use::DeclaredAttribute;
    case Attributable::PT_INT:
        if (key.starts_with(KEY_PREFIX_ENVIRONMENT))
            return Use::EnvironmentSetting;
        // The prefix must be followed by the array attribute's name.
        if (key.size() > KEY_PREFIX_ARRAY_ROWS.size() && key.starts_with(KEY_PREFIX_ARRAY_ROWS)) {
            return Use::ArrayRowCount;
        }
        // Takes the bare "/arrayDimRows/" too, since it names no array.
        return Use::Ignored;
    case Attributable::PT_STRING_ARRAY:
    case Attributable::PT_FLOAT_ARRAY:
    case Attributable::PT_BOOL_ARRAY:
        if (key.starts_with(KEY_PREFIX_EDGE_ATTRIBUTE))
            return Use::PerEdgeAttribute;
        // Three array types share this case, so the type is tested again: a string or bool array
        // named "streetWidth" stays a declared attribute.
        if (type == Attributable::PT_FLOAT_ARRAY && key == KEY_STREET_WIDTH)
            return Use::StreetWidths;
        return Use::DeclaredAttribute;
    case Attributable::PT_INT_ARRAY:
        return Use::Ignored;
    default:
        return Use::Unsupported;
    }
}

} // namespace constants

/*
 * Moves one attribute between two public stores: the source's reported type selects a matching
 * getter and setter, and the value goes across in a single call without a buffer in between. Only
 * the setter's status reaches the caller, as the reads are made with a null status pointer.
 */
#include "attributes/AttributeUtils.h"

#include <cstddef>
#include <cstdint>

namespace util {

gnr::Status copyAttribute(const wchar_t* key, const gnr::Attributable& source, gnr::AttributableSetter& target) {
    // Set by the array getters; a scalar or string leaves it unused.
    std::size_t count = 0;
    switch (source.getType(key, nullptr)) {
    case gnr::Attributable::PT_STRING: {
        const wchar_t* value = source.getString(key, nullptr);
        return target.setString(key, value);
    }
    case gnr::Attributable::PT_FLOAT:
        return target.setFloat(key, source.getFloat(key, nullptr));
    case gnr::Attributable::PT_BOOL:
        return target.setBool(key, source.getBool(key, nullptr));
    case gnr::Attributable::PT_INT:
        return target.setInt(key, source.getInt(key, nullptr));
    case gnr::Attributable::PT_STRING_ARRAY: {
        const wchar_t* const* values = source.getStringArray(key, &count, nullptr);
        return target.setStringArray(key, values, count);
    }
    case gnr::Attributable::PT_FLOAT_ARRAY: {
        const double* values = source.getFloatArray(key, &count, nullptr);
        return target.setFloatArray(key, values, count);
    }
    case gnr::Attributable::PT_BOOL_ARRAY: {
        const bool* values = source.getBoolArray(key, &count, nullptr);
        return target.setBoolArray(key, values, count);
    }
    case gnr::Attributable::PT_INT_ARRAY: {
        const std::int32_t* values = source.getIntArray(key, &count, nullptr);
        return target.setIntArray(key, values, count);
    }
    // No setter is called here, so the target keeps whatever it held under the key.
    default:
        return gnr::STATUS_UNSPECIFIED_ERROR;
    }
}

} // namespace util

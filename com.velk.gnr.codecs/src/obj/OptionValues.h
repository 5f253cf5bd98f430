#pragma once

#include "gnr/AttributeMap.h"

#include <string>

namespace objoptions {

// The value of a key of the option map, or the fallback when the map is null, the key absent
// or of another type.
inline bool readBool(const gnr::AttributeMap* options, const wchar_t* key, bool fallback) {
    if (options == nullptr || options->getType(key) != gnr::Attributable::PT_BOOL)
        return fallback;
    return options->getBool(key);
}

inline double readFloat(const gnr::AttributeMap* options, const wchar_t* key, double fallback) {
    if (options == nullptr || options->getType(key) != gnr::Attributable::PT_FLOAT)
        return fallback;
    return options->getFloat(key);
}

inline bool hasFloat(const gnr::AttributeMap* options, const wchar_t* key) {
    return options != nullptr && options->getType(key) == gnr::Attributable::PT_FLOAT;
}

inline std::wstring readString(const gnr::AttributeMap* options, const wchar_t* key, const std::wstring& fallback) {
    if (options == nullptr || options->getType(key) != gnr::Attributable::PT_STRING)
        return fallback;
    const wchar_t* value = options->getString(key);
    return value != nullptr ? value : fallback;
}

// "existingFiles" SKIP gives 1, anything else 0.
inline int readExistingFiles(const gnr::AttributeMap* options) {
    return readString(options, L"existingFiles", L"") == L"SKIP" ? 1 : 0;
}

} // namespace objoptions

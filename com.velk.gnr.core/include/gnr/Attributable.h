#pragma once

#include "gnr/Export.h"
#include "gnr/Status.h"

#include <cstddef>
#include <cstdint>

namespace gnr {

// Read interface of every typed key/value store (attribute maps, options, geometry attributes).
// Keys hold exactly one value of one type; no value is ever converted between types.
// Returned pointers point into the store and stay valid while the store lives.
class GNR_API Attributable {
public:
    enum PrimitiveType {
        PT_UNDEFINED = 0, // key absent
        PT_STRING = 1,    // zero-terminated wide text
        PT_FLOAT = 2,     // 64-bit double
        PT_BOOL = 3,      // bool
        PT_INT = 4,       // signed 32-bit
        PT_STRING_ARRAY = 5,
        PT_FLOAT_ARRAY = 6,
        PT_BOOL_ARRAY = 7,
        PT_INT_ARRAY = 8,
        PT_BLIND_DATA = 9,        // untyped pointer, extension side only
        PT_BLIND_DATA_ARRAY = 10, // no store holds it
        PT_COUNT = 11
    };

    // The keys in no particular order; null with status 1 when `count` is null.
    virtual const wchar_t* const* getKeys(std::size_t* count, Status* status = nullptr) const = 0;
    virtual bool hasKey(const wchar_t* key, Status* status = nullptr) const = 0;
    // PT_UNDEFINED with status 23 for an absent key.
    virtual PrimitiveType getType(const wchar_t* key, Status* status = nullptr) const = 0;

    // A key that is absent or holds another type gives the neutral value and status 23.
    virtual bool getBool(const wchar_t* key, Status* status = nullptr) const = 0;
    virtual std::int32_t getInt(const wchar_t* key, Status* status = nullptr) const = 0;
    virtual double getFloat(const wchar_t* key, Status* status = nullptr) const = 0;
    virtual const wchar_t* getString(const wchar_t* key, Status* status = nullptr) const = 0;

    // Arrays: the element count goes to `count` (when given); an empty array is null with count 0.
    virtual const bool* getBoolArray(const wchar_t* key, std::size_t* count, Status* status = nullptr) const = 0;
    virtual const std::int32_t* getIntArray(const wchar_t* key, std::size_t* count, Status* status = nullptr) const = 0;
    virtual const double* getFloatArray(const wchar_t* key, std::size_t* count, Status* status = nullptr) const = 0;
    virtual const wchar_t* const* getStringArray(const wchar_t* key, std::size_t* count,
                                                 Status* status = nullptr) const = 0;

protected:
    Attributable() = default;
    Attributable(const Attributable&) = default;
    Attributable& operator=(const Attributable&) = default;
    virtual ~Attributable() = default;
};

} // namespace gnr

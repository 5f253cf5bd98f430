#pragma once

#include "gnr/Export.h"
#include "gnr/Status.h"

#include <cstddef>
#include <cstdint>

namespace gnr {

// Write interface of every typed key/value store. A key that already holds another type is
// refused with status 24 and keeps its value; a key of the same type gets the new value.
// Values are copied; a null array with count 0 is an empty array. A null key, a null string,
// a null array with a count above 0 or a null string element give status 30 and store nothing.
class GNR_API AttributableSetter {
public:
    virtual Status setBool(const wchar_t* key, bool value) = 0;
    virtual Status setInt(const wchar_t* key, std::int32_t value) = 0;
    virtual Status setFloat(const wchar_t* key, double value) = 0;
    virtual Status setString(const wchar_t* key, const wchar_t* value) = 0;
    virtual Status setBoolArray(const wchar_t* key, const bool* values, std::size_t count) = 0;
    virtual Status setIntArray(const wchar_t* key, const std::int32_t* values, std::size_t count) = 0;
    virtual Status setFloatArray(const wchar_t* key, const double* values, std::size_t count) = 0;
    virtual Status setStringArray(const wchar_t* key, const wchar_t* const* values, std::size_t count) = 0;

protected:
    AttributableSetter() = default;
    AttributableSetter(const AttributableSetter&) = default;
    AttributableSetter& operator=(const AttributableSetter&) = default;
    virtual ~AttributableSetter() = default;
};

} // namespace gnr

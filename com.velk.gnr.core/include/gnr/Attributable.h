#pragma once

#include "gnr/Export.h"

namespace gnr {

// Read interface of every typed key/value store (attribute maps, options, geometry attributes).
// Keys hold exactly one value of one type; no value is ever converted between types.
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

protected:
    virtual ~Attributable() = default;
};

} // namespace gnr

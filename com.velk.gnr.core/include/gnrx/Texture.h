#pragma once

#include "gnr/Export.h"

#include <string>

namespace gnrx {

// The runtime's texture. Its metadata keys are published here so that extension libraries
// read and write texture metadata under exactly the runtime's keys.
class GNR_API Texture {
public:
    static const std::wstring METADATA_KEY_WIDTH;         // "width", int
    static const std::wstring METADATA_KEY_HEIGHT;        // "height", int
    static const std::wstring METADATA_KEY_BYTESPERPIXEL; // "bytesPerPixel", int
    static const std::wstring METADATA_KEY_FORMAT;        // "format", string
    static const std::wstring METADATA_KEY_OFFSET;        // "offset", float array
    static const std::wstring METADATA_KEY_SCALE;         // "scale", float array
    static const std::wstring METADATA_KEY_NODATAVALUE;   // "noDataValue", float array
    static const std::wstring METADATA_KEY_GEOTRANSFORM;  // "geoTransform", float array
    static const std::wstring METADATA_KEY_UNIT;          // "unit", string
    static const std::wstring METADATA_KEY_PROJECTIONREF; // "projectionRef", string
    static const std::wstring METADATA_KEY_DEPTH;         // "depth", int

    // Stands for "no no-data value": the largest finite double.
    static const double METADATA_NODATAVALUE_NONE;
};

} // namespace gnrx

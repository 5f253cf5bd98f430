#pragma once

#include "gnr/Export.h"

#include <cstdint>
#include <string>

namespace gnrx {

// The runtime's texture. Its metadata keys are published here so that extension libraries
// read and write texture metadata under exactly the runtime's keys.
class GNR_API Texture {
public:
    enum PixelFormat : std::int32_t { GREY8 = 1, GREY16 = 2, RGB8 = 3, RGBA8 = 4, FLOAT32 = 5 };

    // GREY8 1, GREY16 2, RGB8 3, RGBA8 and FLOAT32 4; std::invalid_argument "invalid pixel
    // format" for any other value.
    static std::uint8_t getBytesPerPixel(PixelFormat format);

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

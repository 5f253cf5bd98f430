#pragma once

#include "gnr/AttributeMap.h"
#include "gnr/Export.h"
#include "gnr/SimpleOutputCallbacks.h"
#include "gnr/Status.h"

#include <cstddef>
#include <cstdint>

// Reading a texture's metadata and pixels, and encoding raw pixels into a texture file. Textures
// are resolved by URI through the cache given (may be null); a cached texture is decoded once.
namespace gnr {

class Cache;

// The metadata of the texture at `textureURI` as a new map owned by the caller (release with
// destroy()): "width", "height", "bytesPerPixel", "depth" (int), "format", "unit",
// "projectionRef" (string), "offset", "scale", "noDataValue", "geoTransform" (float arrays).
// Needs a running runtime (34 "Not initialized."); null with 30 "Illegal value." for a null
// URI, else with the status of the failed resolve (a decoder's status, or 1 with its text logged).
GNR_API const AttributeMap* createTextureMetadata(const wchar_t* textureURI, Cache* cache = nullptr,
                                                  Status* status = nullptr);

// Copies the texture's pixels (rows back to back, the bottom row first) into `buffer`, which
// holds `bufferSize` bytes. 41 "Buffer to small." when it cannot hold them all, with nothing
// copied; 30 "Illegal value." for a null URI or buffer. Tests no runtime state: without a running
// runtime a texture that must be decoded gives the data backend's 34 "Not initialized.".
GNR_API Status getTexturePixeldata(const wchar_t* textureURI, std::uint8_t* buffer, size_t bufferSize,
                                   Cache* cache = nullptr);

// Encodes `height` x `width` pixels of the "format" the metadata names (keys as for
// createTextureMetadata; "width", "height" and "format" are required, "offset", "scale",
// "noDataValue", "geoTransform", "unit" and "projectionRef" are taken when present with their
// type) with the encoder `encoderId`, its `encoderOptions` and `callbacks`. The pixels are laid
// out as getTexturePixeldata gives them and are copied. Needs a running runtime (34); 1 for a null
// argument; the read status of a missing required key (23 "Key not found."); 42 for an unknown
// format name; 36 "Inconsistent texture parameters." for a width or height below 1 or more than
// 4 GiB - 1 bytes of pixels; 20 "Encoder not found." for an unknown id; 1 for options outside the
// encoder's key set; else the encoder's failure.
GNR_API Status encodeTexture(const AttributeMap* textureMetadata, const std::uint8_t* textureData,
                             const wchar_t* encoderId, const AttributeMap* encoderOptions,
                             SimpleOutputCallbacks* callbacks);

} // namespace gnr

#pragma once

#include <TervixFileHelperLibEx/GdiPlusBitmap.h>

#include "util/base/TestSeam.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// The bitmaps' decoding and the resource table compiled into the library.
namespace helperlib {

// Images claiming more are refused before any pixel memory is taken.
inline constexpr std::uint64_t MAX_IMAGE_SIDE = 16384;
inline constexpr std::uint64_t MAX_IMAGE_PIXELS = std::uint64_t{1} << 26;

// A resource: its type and name, each a text or (text null) an id, and its bytes.
struct ResourceEntry {
    const char16_t* type;
    unsigned typeId;
    const char16_t* name;
    unsigned id;
    const unsigned char* bytes;
    std::size_t size;
    HMODULE module = nullptr; // entries of the test seam only
};

// A PNG or JPEG image; null for another format, a damaged image or one beyond the limits.
std::unique_ptr<TervixFileHelperLibEx::BitmapImage> decodeImage(const std::uint8_t* bytes, std::size_t size);

// The part of the image within width x height from its top left corner.
std::unique_ptr<TervixFileHelperLibEx::BitmapImage> cropTopLeft(const TervixFileHelperLibEx::BitmapImage& image,
                                                                std::uint32_t width, std::uint32_t height);

// The module's resource; null when the module has no such resource. The library's own table
// answers for any address inside the library.
const ResourceEntry* findResource(HMODULE module, LPCWSTR type, LPCWSTR name);

} // namespace helperlib

namespace testseams {
// More resources, of the modules they name, when a test defines this.
GNR_TEST_SEAM const std::vector<helperlib::ResourceEntry>& bitmapResources();
} // namespace testseams

#include "util/TextureHeader.h"

#include <cstring>
#include <stdexcept>

namespace util {

TextureHeader TextureHeader::read(const std::uint8_t* bytes) {
    TextureHeader h;
    std::memcpy(&h, bytes, SIZE);
    return h;
}

void TextureHeader::write(std::uint8_t* bytes) const {
    std::memcpy(bytes, this, SIZE);
}

std::uint8_t getBytesPerPixel(std::int32_t format) {
    switch (format) {
    case 1: // GREY8
        return 1;
    case 2: // GREY16
        return 2;
    case 3: // RGB8
        return 3;
    case 4: // RGBA8
    case 5: // FLOAT32
        return 4;
    default:
        throw std::invalid_argument("invalid pixel format");
    }
}

} // namespace util

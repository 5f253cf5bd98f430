#include "gnrx/Texture.h"

#include "util/TextureHeader.h"

namespace gnrx {

std::uint8_t Texture::getBytesPerPixel(PixelFormat format) {
    return util::getBytesPerPixel(format);
}

} // namespace gnrx

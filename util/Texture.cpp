/*
 * Decodes the header fields from the block getHeader returns, so this default path runs
 * completeHeader first.
 */
#include "util/Texture.h"

namespace util {

TextureHeader Texture::getHeaderFields() const {
    const std::shared_ptr<const Datablock>& block = getHeader();
    if (!block || block->data == nullptr || block->size < TextureHeader::SIZE)
        return TextureHeader();
    return TextureHeader::read(block->data);
}

} // namespace util

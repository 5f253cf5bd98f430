/*
 * Implements the texture naming and the record-type test for the provider and the decoder.
 */
#include "shapebuffer/ShapeBufferTextures.h"

namespace shapebuffer {

std::wstring textureName(std::size_t textureNumber) {
    return TEXTURE_NAME_PREFIX + std::to_wstring(textureNumber);
}

bool startsReadableRecord(std::istream& stream) {
    const std::istream::int_type first = stream.peek();
    if (first == std::istream::traits_type::eof()) {
        // Peeking at the end sets the eof flag; clearing it leaves an empty stream usable.
        stream.clear();
        return false;
    }
    return first == common::mpr::TYPE_MULTIPATCH || first == common::mpr::TYPE_GENERAL_MULTIPATCH;
}

} // namespace shapebuffer

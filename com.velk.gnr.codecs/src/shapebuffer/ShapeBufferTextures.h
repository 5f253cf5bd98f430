#pragma once

// Names of the textures a multipatch record stores: "img" followed by the texture number, which
// counts the texture properties in block order and, within a block, in stored order, from 0.
// The resolve-map provider lists them under these names and the decoder asks for them so.

#include "shapebuffer/MultiPatchRecord.h"

#include <cstddef>
#include <string>

namespace shapebuffer {

inline const std::wstring TEXTURE_NAME_PREFIX = L"img";

std::wstring textureName(std::size_t textureNumber);

// Calls visit(textureNumber, blockIndex, texture) for every texture property in number order.
template <class Visit> void forEachTexture(const common::mpr::MultiPatchRecord& record, Visit&& visit) {
    std::size_t number = 0;
    for (std::size_t b = 0; b < record.blocks.size(); ++b) {
        if (record.blocks[b] == nullptr)
            continue;
        for (const auto& property : record.blocks[b]->properties)
            if (property->getType() == common::mpr::PROPERTY_TEXTURE)
                visit(number++, b, static_cast<const common::mpr::MaterialPropertyTexture&>(*property));
    }
}

// The first byte of a stream names a record kind that the decoder and the provider read (32, 54).
bool startsReadableRecord(std::istream& stream);

} // namespace shapebuffer

#pragma once

// Lists the textures embedded in a shape buffer as a resolve map: one entry per texture
// property, its key the texture's name ("img" + number), its URI a "shp" composite URI that
// addresses the texture's bytes inside the shape buffer.

#include "shapebuffer/MultiPatchRecord.h"

#include "gnrx/ResolveMapProvider.h"
#include "gnrx/URI.h"

class ShapeBufferResolveMapProvider : public gnrx::ResolveMapProvider {
public:
    ShapeBufferResolveMapProvider() = default;
    ~ShapeBufferResolveMapProvider() override = default;

    // Null for a first byte other than 32 or 54 and for a record without material blocks; an
    // empty map for blocks without texture properties. A texture whose URI cannot be made is
    // left out with a warning. A malformed record throws gnrx::StatusException 30.
    gnr::ResolveMap* createResolveMap(gnrx::URIPtr uri) const override;
};

namespace shapebuffer {

inline const std::wstring SHP_SCHEME = L"shp";

// The URI of texture `number` of the shape buffer at `shapeBuffer`. std::invalid_argument
// "Unsupported number of bytes per pixel: <n>" for raw data of another bpp than 1 to 4.
gnrx::URIPtr textureURI(const gnrx::URIPtr& shapeBuffer, std::size_t number,
                        const common::mpr::MaterialPropertyTexture& texture);

} // namespace shapebuffer

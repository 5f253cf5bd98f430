#pragma once

// The texture option set (common/raster/TextureOptions.def): the keys, labels and descriptions
// every encoder that writes or hands on textures uses, the default texture names of the texture
// encoders, the typed reader of all texture options and the common step of their validators.

#include "common/OptionTable.h"

#include "gnr/AttributeMap.h"
#include "gnr/AttributeMapBuilder.h"

#include <span>
#include <string>

namespace TextureEncoderOptions {

// get<Name>Key, get<Name>Label, get<Name>Description of every row: process-wide texts, built
// on first use.
#define GNR_TEXTURE_OPTION(Name, ...)                                                                                  \
    const std::wstring& get##Name##Key();                                                                              \
    const std::wstring& get##Name##Label();                                                                            \
    const std::wstring& get##Name##Description();
#define GNR_TEXTURE_COMMON_ROWS
#define GNR_TEXTURE_QUALITY_ROW
#define GNR_TEXTURE_JFIF_ROW
#define GNR_TEXTURE_COMPRESSION_ROW
#include "common/raster/TextureOptions.def"
#undef GNR_TEXTURE_OPTION

// The default "textureName" of each texture encoder.
const std::wstring& getJPGDefaultTextureName();  // "texture.jpg"
const std::wstring& getPNGDefaultTextureName();  // "texture.png"
const std::wstring& getTIFFDefaultTextureName(); // "texture.tif"
const std::wstring& getRAWDefaultTextureName();  // "texture.mem"

// Every texture option as an encoder reads it: absent, of another type or (for the floats) not
// finite gives the row's default ("texture.ext" for the name); floats and the compression
// level are clamped into their rows' ranges.
struct TextureOptions {
#define GNR_OPTION GNR_OPTION_FIELD
#define GNR_TEXTURE_COMMON_ROWS
#define GNR_TEXTURE_QUALITY_ROW
#define GNR_TEXTURE_JFIF_ROW
#define GNR_TEXTURE_COMPRESSION_ROW
#include "common/raster/TextureOptions.def"
#undef GNR_OPTION

    static TextureOptions read(const gnr::AttributeMap* options);
    static std::span<const common::OptionRow> rows();
    bool operator==(const TextureOptions&) const = default;

    // The fixed size applies: both elements of "textureFixedDimensions" are greater than 0.
    bool hasFixedSize() const {
        return textureFixedDimensions[0] > 0 && textureFixedDimensions[1] > 0;
    }
};

// "textureScalingFactor" clamped to [0.1, 1]; 1 when absent or not finite.
double getScalingFactor(const gnr::AttributeMap* options);
// "textureName"; "texture.ext" when absent.
std::wstring getTextureName(const gnr::AttributeMap* options);
// "forceJFIFHeaders"; false when absent.
bool getForceJFIFHeaders(const gnr::AttributeMap* options);
// True when nothing asks for other pixels than the source's: no Base64, no valid fixed size, a
// scaling factor of exactly 1 and no maximum size (a maximum above the image size counts too).
bool keepsFullResolution(const gnr::AttributeMap* options);

// The common step of the texture encoders' validators, each only when the caller's options hold
// the key with its type: an empty "textureName" becomes the default name, the scaling factor is
// passed on unchanged, a negative maximum size becomes 0, and a fixed size keeps two elements
// with negatives as 0 (any other length becomes (0, 0)).
void updateOptions(const gnr::AttributeMap* options, gnr::AttributeMapBuilder& builder,
                   const std::wstring& defaultTextureName);

} // namespace TextureEncoderOptions

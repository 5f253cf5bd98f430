#pragma once

// What the JPG texture encoder shares with the JPEG-with-alpha encoder: its option reader for
// the output name, and the one routine that gives an info the JPG defaults, validator and
// annotations (the validator's validate is in JPGOptions.cpp).

#include "gnr/AttributeMap.h"
#include "gnrx/EncoderInfoBuilder.h"

#include <string>

namespace TextureEncoderOptions {

// "textureName"; "texture.jpg" when absent.
std::wstring getJPGTextureName(const gnr::AttributeMap* options);

} // namespace TextureEncoderOptions

namespace textures {

// The JPG table's default options, a new JPGEncoderOptionsValidator and the table's
// annotations.
void setJPGOptions(gnrx::EncoderInfoBuilder& info, const std::wstring& encoderId);

} // namespace textures

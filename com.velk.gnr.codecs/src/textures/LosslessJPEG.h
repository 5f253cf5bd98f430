#pragma once

// The JPG encoder's first path: the texture's source JPEG rewritten without decoding it, flipped
// vertically on its DCT coefficients and/or with its Exif header replaced by a JFIF header.
// Every failure is silent (the encoder takes its other paths), except callbacks that are not
// output callbacks (status 27) and an output that cannot be opened (the handle's status).

#include "textures/SizedData.h"

#include "gnr/AttributeMap.h"
#include "gnr/Callbacks.h"
#include "gnrx/Texture.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace TextureEncoderOptions {
// "textureFlipH" (false when absent) differs from the texture's stored flip state.
bool needsFlip(const gnr::AttributeMap* options, const gnrx::Texture& texture);
} // namespace TextureEncoderOptions

namespace textures {

enum JPEGTransform : int { TRANSFORM_NONE = 0, TRANSFORM_FLIP_VERTICAL = 2 };

// True when it wrote the texture's output entity, or found it existing under "SKIP".
bool transformSourceJPEG(const gnrx::Texture& texture, const gnr::AttributeMap* options, gnr::Callbacks* callbacks);

// The source file's bytes, cut at "alphaMaskOffset"; none on any failure.
std::shared_ptr<const std::vector<std::uint8_t>> readSourceBytes(const gnrx::Texture& texture);

// The source rewritten losslessly (none or a "perfect" vertical flip), with forceJFIF the first
// APP1 dropped and a JFIF header written; empty on any failure.
util::FreeingSizedData transformJPEG(const std::vector<std::uint8_t>& source, JPEGTransform transform, bool forceJFIF);

bool isDecodableJPEG(const std::vector<std::uint8_t>& bytes);
bool hasAPP1Marker(const std::vector<std::uint8_t>& bytes);
bool startsWithAPP0Marker(const std::vector<std::uint8_t>& bytes);

} // namespace textures

#pragma once

// Opacity modes of materials: explicit, requested or deduced from the opacity, the map mode and
// the alpha content of the opacity texture; and the first valid texture of a map.

#include "gnrx/Material.h"
#include "gnrx/Texture.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace unreal {

enum OpacityMode : std::uint32_t { Opaque = 0, Masked = 1, Blend = 2, Undecided = 4 };

using TexturePtr = std::shared_ptr<gnrx::Texture>;
using MaterialPtr = std::shared_ptr<gnrx::Material>;

// The first "opacitymap.mode" the material sets itself that names a mode; Undecided without one.
OpacityMode getExplicitOpacityMode(const gnrx::Material& material);
// The requested mode, else the explicit one, else the deduced one.
OpacityMode getOpacityMode(const gnrx::Material& material, OpacityMode requested);
// Opacity below 0.98: Blend; "mask": Masked; "blend" with a texture: its classification; else
// Opaque.
OpacityMode deduceOpacityMode(const TexturePtr& texture, double opacity, const std::wstring& mode);
// Masked when at least 98 % of the samples are below 0.02 or above 0.98, Blend when at most 2 %
// are above 0.98, else Opaque; RGBA8 by its alpha, the others by their first channel.
// std::invalid_argument "invalid pixel format" for an unknown format.
OpacityMode classifyOpacityTexture(const gnrx::Texture& texture);

// A sample in [0, 1] at a byte offset; FLOAT32 is scaled by the buffer's minimum and maximum (not
// a number when all are equal). The buffer must outlive the sampler.
using ChannelSampler = std::function<float(std::uint64_t)>;
ChannelSampler makeChannelSampler(const std::uint8_t* buffer, std::uint64_t size, std::uint32_t channel,
                                  gnrx::Texture::PixelFormat format);

// The index and texture of the first valid entry, or -1 and the fallback.
std::pair<std::int32_t, TexturePtr> findFirstValidTexture(const std::vector<TexturePtr>& textures,
                                                          const TexturePtr& fallback = nullptr);
TexturePtr getFirstValidTexture(const std::vector<TexturePtr>& textures, const TexturePtr& fallback = nullptr);

} // namespace unreal

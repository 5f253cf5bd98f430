#pragma once

#include "gnr/Export.h"
#include "gnrx/Content.h"

#include <cstdint>
#include <string>
#include <utility>

namespace gnrx {

// A material as decoders and encoders see it: an immutable, shareable set of values addressed by
// the keys of its shader, with its textures.
class GNR_API Material : public ComparableContent {
public:
    // Value types of material keys beyond the attributable ones.
    static constexpr std::uint8_t PT_TEXTURE = 11;
    static constexpr std::uint8_t PT_TEXTURE_ARRAY = 12;
    static constexpr std::uint8_t PT_COUNT = 13;

    // The shader texture-array key and layer of a rule-language texture map name ("dirtmap" gives
    // ("diffuseMap", 1)). std::invalid_argument "unknown SRL map name: <name>" for any other name;
    // before the runtime is initialised every name is unknown.
    static std::pair<std::wstring, std::uint64_t> getShaderTextureArrayKeyAndIndexFromSRLMapName(
        const std::wstring& name);

    ~Material() override;

protected:
    Material();
};

} // namespace gnrx

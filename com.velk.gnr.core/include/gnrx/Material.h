#pragma once

#include "gnr/Export.h"
#include "gnrx/Attributable.h"
#include "gnrx/BuiltinMaterialAttributes.h"
#include "gnrx/Content.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace gnrx {

class Shader;
class Texture;

// A material as decoders and encoders see it: an immutable, shareable set of values addressed by
// the keys of its shader, with its textures, and the built-in keys as named getters.
class GNR_API Material : public Attributable, public ComparableContent, public BuiltinMaterialAttributes {
public:
    // Value types of material keys beyond the attributable ones.
    static constexpr std::uint8_t PT_TEXTURE = 11;
    static constexpr std::uint8_t PT_TEXTURE_ARRAY = 12;
    static constexpr std::uint8_t PT_COUNT = 13;

    // The shader texture-array key and layer of a rule-language texture map name ("dirtmap" gives
    // ("diffuseMap", 1)). std::invalid_argument "unknown SRL map name: <name>" for any other name;
    // before the runtime is initialised every name is unknown.
    static std::pair<std::wstring, std::uint64_t>
    getShaderTextureArrayKeyAndIndexFromSRLMapName(const std::wstring& name);

    ~Material() override;

    virtual std::shared_ptr<Shader> getShader() const = 0;
    virtual std::shared_ptr<Texture> getTexture(const std::wstring& key) const = 0;
    virtual const std::vector<std::shared_ptr<Texture>>& getTextureArray(const std::wstring& key) const = 0;
    virtual std::shared_ptr<Texture> getTextureArrayItem(const std::wstring& key, std::uint64_t index) const = 0;
    virtual const std::vector<std::wstring>& getBlindDataKeys() const = 0;

protected:
    Material();
    Material(const Material&) = default;
    Material& operator=(const Material&) = delete;
};

} // namespace gnrx

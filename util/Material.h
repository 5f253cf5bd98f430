#pragma once

#include "util/MaterialContainer.h"
#include "util/Shader.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace util {

class Texture;

// A material: its own values and the defaults of its shader, two shared immutable containers.
// A key is looked up in the own values first, then in the defaults.
class Material {
public:
    // A material of the shader without own values.
    explicit Material(const Shader& shader = Shader::getEmptyShader());

    // The texture at position index of a texture key's values; empty when neither container
    // holds the key or the position is beyond its elements.
    std::shared_ptr<const Texture> getTexture(std::uint64_t keyId, std::size_t index) const;

    // Makes a copy of the container this material's own values.
    void intern(const detail::MaterialContainer& values);

    const detail::MaterialContainer& getValues() const { return *mValues; }
    const detail::MaterialContainer& getDefaults() const { return *mDefaults; }

    // Equal own values (shader included).
    bool operator==(const Material& other) const;

private:
    std::shared_ptr<const detail::MaterialContainer> mValues;
    std::shared_ptr<const detail::MaterialContainer> mDefaults;
};

} // namespace util

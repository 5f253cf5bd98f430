#pragma once

#include "util/MaterialContainer.h"
#include "util/Shader.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace util {

class Texture;

namespace detail {
struct InternedMaterial;
}

// One element of a material key.
struct MaterialKeyElement {
    std::uint64_t key = 0;
    std::size_t element = 0;
};

// A material: two handles into the process-wide table of interned containers, its own values
// (with its shader) and the built-in defaults. A key is looked up in the own values first, then
// in the defaults. Equal materials share one entry, so comparing them compares two pointers.
// Not synchronised: one owner writes a material at a time.
class Material {
public:
    // A material of the shader without own values, with the process-wide defaults.
    explicit Material(const Shader& shader = Shader::getEmptyShader());
    Material(const Material& other);
    Material& operator=(const Material& other);
    ~Material();

    // Makes the entry equal to the container this material's own values.
    void intern(const detail::MaterialContainer& values);

    // The base's values overridden by what is set in the other container, with the base's
    // defaults; the base itself when the other holds no values and has the base's shader.
    static Material merge(const Material& base, const detail::MaterialContainer& other);

    // The key's values (own first, then the defaults) and their count; null when neither
    // container holds the key.
    const double* getFloats(std::uint64_t key, std::size_t* count = nullptr) const;
    const std::wstring* getStrings(std::uint64_t key, std::size_t* count = nullptr) const;
    const std::shared_ptr<const Texture>* getTextures(std::uint64_t key, std::size_t* count = nullptr) const;
    // The texture at position index of a texture key; empty when neither container holds the
    // key or the position is beyond its elements.
    std::shared_ptr<const Texture> getTexture(std::uint64_t key, std::size_t index) const;

    // Values of the four key lists: float keys (pointer to the first value, null when absent),
    // float elements (pointer to the element, null when absent), strings and string elements
    // (copies, empty when absent); and the shader's name. In the element lists an entry with
    // the previous entry's key reuses its lookup.
    void getValues(const std::vector<std::uint64_t>& floatKeys, const std::vector<MaterialKeyElement>& floatElements,
                   const std::vector<std::uint64_t>& stringKeys, const std::vector<MaterialKeyElement>& stringElements,
                   std::vector<const double*>& floats, std::vector<const double*>& floatElementValues,
                   std::vector<std::wstring>& strings, std::vector<std::wstring>& stringElementValues,
                   std::wstring& shaderName) const;
    // For each list the positions whose element (element 0 for whole keys) is flagged as set in
    // the own values, and the own values' shader flag.
    void getExplicitlySetKeys(const std::vector<std::uint64_t>& floatKeys,
                              const std::vector<MaterialKeyElement>& floatElements,
                              const std::vector<std::uint64_t>& stringKeys,
                              const std::vector<MaterialKeyElement>& stringElements,
                              std::vector<std::size_t>& floatPositions, std::vector<std::size_t>& floatElementPositions,
                              std::vector<std::size_t>& stringPositions,
                              std::vector<std::size_t>& stringElementPositions, bool& shaderSet) const;

    // Sets one layer of a texture key: the texture and its URI text, flagged as set. A key the
    // own values lack first takes the defaults' lists, unflagged. std::invalid_argument "invalid
    // shader key index" for a key the shader lacks; the material is unchanged on any failure.
    void setValue(std::uint64_t key, std::size_t element, const std::shared_ptr<const Texture>& texture,
                  const std::wstring& uri);
    // The empty texture and an empty URI in that layer.
    void clearTexture(std::uint64_t key, std::size_t element);

    const detail::MaterialContainer& getOwnValues() const;
    const detail::MaterialContainer& getDefaultValues() const;
    const Shader& getShader() const { return getOwnValues(); }

    // Same own values (shader included): the same entry.
    bool operator==(const Material& other) const { return mValues == other.mValues; }
    bool operator!=(const Material& other) const { return !(*this == other); }

private:
    Material(detail::InternedMaterial* values, detail::InternedMaterial* defaults);

    detail::InternedMaterial* mValues;
    detail::InternedMaterial* mDefaults;
};

} // namespace util

#pragma once

#include "util/MaterialAttributeKinds.h"
#include "util/MaterialContainer.h"
#include "util/Shader.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace util {

class Mesh;
class Texture;

namespace detail {
struct InternedMaterial;
}

// One element of a material key.
struct MaterialKeyElement {
    std::uint64_t key = 0;
    std::size_t element = 0;
};

// One attribute of a material listing: its shared short name, key index and element.
struct MaterialListingMember {
    std::shared_ptr<const std::wstring> name;
    std::uint64_t key = 0;
    std::size_t element = 0;
};
using MaterialListing = std::vector<MaterialListingMember>;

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
    void setContainer(const detail::MaterialContainer& values) { intern(values); }

    // The base's values overridden by what is set in the other container, with the base's
    // defaults; the base itself when the other holds no values and has the base's shader.
    static Material merge(const Material& base, const detail::MaterialContainer& other);

    // The key's values (own first, then the defaults) and their count; null when neither
    // container holds the key.
    const double* getFloats(std::uint64_t key, std::size_t* count = nullptr) const;
    const std::wstring* getStrings(std::uint64_t key, std::size_t* count = nullptr) const;
    const std::shared_ptr<const Texture>* getTextures(std::uint64_t key, std::size_t* count = nullptr) const;
    // The key's first value; null when neither container holds the key.
    const double* findFloat(std::uint64_t key) const { return getFloats(key); }
    const std::wstring* findString(std::uint64_t key) const { return getStrings(key); }

    // The three floats of a built-in colour key: the own triple when it holds three, else the
    // defaults' triple; null when neither holds three.
    const double* ambientColor() const;
    const double* diffuseColor() const;
    const double* emissiveColor() const;
    const double* specularColor() const;

    // One element of a built-in float key, per ELEMENT row of util/MaterialAttributes.def: the own
    // element when the own entry holds it, else the defaults' element, else 0.0.
#define GNR_MATERIAL_ATTRIBUTE(name, ident, Camel, kind, key, element, fallback)                                       \
    GNR_MATERIAL_IF_ELEMENT(                                                                                           \
        kind, double ident() const { return builtinElement(key, element); })
#include "util/MaterialAttributes.def"

    // This material when its own values flag the element of the key as set, else the other.
    const Material& selectIfSet(const Material& other, std::uint64_t key, std::size_t element) const {
        return getOwnValues().isSet(key, element) ? *this : other;
    }

    // Element of the key of a built-in key definition row, as the named getters read it.
    double builtinElement(std::size_t row, std::size_t element) const;
    const double* floatElement(std::uint64_t key, std::size_t element) const;

    // The texture at position index of a texture key (own first, then the defaults); empty
    // when neither container holds that position.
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

    // The material as rule-language pairs in `out` (replaced): short name, value text, ... over
    // the built-in listing groups. onlySet false lists every attribute and the pair ("shader",
    // shader name) last; true only the attributes the own values mark as set, and the shader pair
    // only when the own values renamed the shader. Names and the texts of 0, 1 and "" are shared.
    // Defined by the runtime library (material/MaterialListing.cpp).
    void toSRLAttributes(bool onlySet, std::vector<std::shared_ptr<const std::wstring>>& out) const;
    // The writer behind it, for any groups: floats (first value of the key), elements (the value
    // at the element), strings (first string), textures (the texture name at the layer); then,
    // with withShader, `shaderName` and the own values' shader name. A key that neither the own
    // values nor the defaults hold lists the empty text.
    void formatSRLAttributes(const MaterialListing& floats, const MaterialListing& elements,
                             const MaterialListing& strings, const MaterialListing& textures,
                             const std::shared_ptr<const std::wstring>& shaderName, bool withShader,
                             std::vector<std::shared_ptr<const std::wstring>>& out) const;

    // Setters: each writes a copy of the own values and interns it; the material is unchanged
    // when one throws. std::invalid_argument "invalid shader key index" for a key the shader
    // lacks. One-element writes set element 0 (a key without an entry gets one element).
    void setFloat(std::uint64_t key, double value);
    void setInt(std::uint64_t key, std::int32_t value);
    void setString(std::uint64_t key, const std::wstring& value);
    // Lists sized to the key's declared count (see MaterialContainer::writeSizedList), fill 0.0,
    // 0, the empty texture and the empty string.
    void setFloatArray(std::uint64_t key, const std::vector<double>& values);
    void setIntArray(std::uint64_t key, const std::vector<std::int32_t>& values);
    void setTextureArray(std::uint64_t key, const std::vector<std::shared_ptr<const Texture>>& textures,
                         const std::vector<std::wstring>& uris);
    // One element, flagged as set; elements the own entry lacks come from the defaults,
    // unflagged. std::out_of_range for an element at or beyond the declared count.
    void setFloatAt(std::uint64_t key, std::size_t element, double value);

    // The sizing rule of the list setters on a working container.
    template <class T, class F>
    static void writeSizedList(detail::MaterialContainer& working, std::uint64_t key, const std::vector<T>& values,
                               const F& fill) {
        working.writeSizedList(key, values.data(), values.size(), fill);
    }

    // Sets one layer of a texture key: the texture and its URI text, flagged as set. A key the
    // own values lack first takes the defaults' lists, unflagged. std::invalid_argument "invalid
    // shader key index" for a key the shader lacks; the material is unchanged on any failure.
    void setValue(std::uint64_t key, std::size_t element, const std::shared_ptr<const Texture>& texture,
                  const std::wstring& uri);
    // The empty texture and an empty URI in that layer.
    void clearTexture(std::uint64_t key, std::size_t element);
    // Stores the texture in the layer of legacy texture index 0 to 9 (the UV set it reads, see
    // BuiltinMaterialKeys::UV_SET_TEXTURES), keyed "<generated texture atlas>"; any other index
    // throws util::RuntimeErrorST "unknown legacy texture <index>".
    void setLegacyTexture(std::int32_t index, const std::shared_ptr<const Texture>& texture);
    // When the mesh has faces but no coordinates in UV set 0, clears the layer's valid texture
    // unless the mesh has coordinates in the given set.
    void clearTextureWithoutUVs(std::uint64_t key, std::size_t element, const Mesh& mesh, std::size_t uvSet);
    // The same for the built-in texture of each UV set 0 to 9.
    void clearTexturesWithoutUVs(const Mesh& mesh);

    // For UV sets 0 to 9, 1 when the material holds a valid texture that reads that set (the
    // built-in texture keys in UV-set order), else 0.
    static void getUVSetTextureFlags(const Material& material, std::array<int, 10>& flags);

    const detail::MaterialContainer& getOwnValues() const;
    const detail::MaterialContainer& getDefaultValues() const;
    const Shader& getShader() const {
        return getOwnValues();
    }

    // Same own values (shader included): the same entry.
    bool operator==(const Material& other) const {
        return mValues == other.mValues;
    }
    bool operator!=(const Material& other) const {
        return !(*this == other);
    }
    // The order of the own values (shader included); equal materials are never less.
    bool operator<(const Material& other) const {
        return mValues != other.mValues && getOwnValues() < other.getOwnValues();
    }

private:
    const double* colour(std::size_t row) const;
    template <class F> void edit(const F& write);

    Material(detail::InternedMaterial* values, detail::InternedMaterial* defaults);

    detail::InternedMaterial* mValues;
    detail::InternedMaterial* mDefaults;
};

} // namespace util

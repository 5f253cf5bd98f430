/*
 * Holds a material as two handles to interned containers, one for its own values and one for the
 * defaults behind them. Reads look in the own container first and fall back to the defaults, some
 * for a whole array and some element by element. Interned containers are immutable and may be
 * shared by many materials, so a setter copies the own container, changes the copy, interns it and
 * swaps the handle. The texture clean-up at the end runs on the same reads and setters, driven by
 * a table that ties each UV set to a texture slot and element.
 */
#include "util/Material.h"

#include "util/Mesh.h"

#include "util/BuiltinMaterialKeys.h"
#include "util/MaterialRegistry.h"
#include "util/Texture.h"
#include "util/base/RuntimeErrorST.h"

#include <string>
#include <utility>

namespace util {

namespace {

// The entry must already be held through another handle, since the count is raised without the
// table's lock.
detail::InternedMaterial* addHandle(detail::InternedMaterial* entry) {
    return detail::InternTable<detail::InternedMaterial>::addHandle(entry);
}

// The key's values in the own map, else in the defaults' map.
template <class T, class M> const T* lookup(const M& own, const M& defaults, std::uint64_t key, std::size_t* count) {
    // An own array hides the default one entirely, whatever its length: with one own value and
    // three defaults, the count reported is 1.
    if (const T* values = own.find(key, count))
        return values;
    return defaults.find(key, count);
}

} // namespace

// The defaults entry is picked here once; copies and merges carry it on rather than asking for the
// current one again.
Material::Material(const Shader& shader)
    : mValues(detail::internMaterial(detail::MaterialContainer(shader))),
      mDefaults(addHandle(detail::defaultMaterialEntry())) {}

// Adopts both handles without counting them, so the caller must pass entries on which it has
// already taken one handle each.
Material::Material(detail::InternedMaterial* values, detail::InternedMaterial* defaults)
    : mValues(values), mDefaults(defaults) {}

// Copies no values; the two materials share both entries until one of them is edited.
Material::Material(const Material& other) : mValues(addHandle(other.mValues)), mDefaults(addHandle(other.mDefaults)) {}

Material& Material::operator=(const Material& other) {
    // The other's handles are taken before ours go, so self-assignment is harmless.
    Material copy(other);
    // After the swaps the local copy owns the former handles, and its destructor gives them up on
    // return.
    std::swap(mValues, copy.mValues);
    std::swap(mDefaults, copy.mDefaults);
    return *this;
}

Material::~Material() {
    detail::releaseMaterial(mValues);
    detail::releaseMaterial(mDefaults);
}

// The new handle is taken before the old one is released. If the values are equal to the present
// ones, the same entry comes back and its count goes from 1 to 2 to 1, so it is not erased and
// rebuilt in between.
void Material::intern(const detail::MaterialContainer& values) {
    detail::InternedMaterial* entry = detail::internMaterial(values);
    detail::releaseMaterial(std::exchange(mValues, entry));
}

Material Material::merge(const Material& base, const detail::MaterialContainer& other) {
    const detail::MaterialContainer& own = base.getOwnValues();
    // With no values to add and an equal shader part the result would equal the base, so copying
    // and interning are skipped.
    if (!other.hasValues() && static_cast<const Shader&>(other) == static_cast<const Shader&>(own))
        return base;
    detail::MaterialContainer merged(own);
    merged.merge(other);
    // internMaterial returns an entry with a handle already counted for the new material, while
    // the base's defaults entry needs one added. The defaults of the result come from the base
    // alone.
    return Material(detail::internMaterial(merged), addHandle(base.mDefaults));
}

const detail::MaterialContainer& Material::getOwnValues() const {
    return mValues->container;
}

const detail::MaterialContainer& Material::getDefaultValues() const {
    return mDefaults->container;
}

// The pointer reaches into an interned container and lasts only as long as some handle keeps that
// entry. A setter on this material may release it, so read the values before editing.
const double* Material::getFloats(std::uint64_t key, std::size_t* count) const {
    return lookup<double>(*getOwnValues().floatValues, *getDefaultValues().floatValues, key, count);
}

const std::wstring* Material::getStrings(std::uint64_t key, std::size_t* count) const {
    return lookup<std::wstring>(*getOwnValues().stringValues, *getDefaultValues().stringValues, key, count);
}

const std::shared_ptr<const Texture>* Material::getTextures(std::uint64_t key, std::size_t* count) const {
    return lookup<std::shared_ptr<const Texture>>(*getOwnValues().textureValues, *getDefaultValues().textureValues, key,
                                                  count);
}

// Falls back per element, unlike getTextures: with one own texture and two defaults, index 0 gives
// the own one and index 1 the default one. Null when neither array reaches the index.
std::shared_ptr<const Texture> Material::getTexture(std::uint64_t key, std::size_t index) const {
    std::size_t count = 0;
    if (const auto* own = getOwnValues().textureValues->find(key, &count); own && index < count)
        return own[index];
    count = 0;
    const auto* d = getDefaultValues().textureValues->find(key, &count);
    return d && index < count ? d[index] : nullptr;
}

// Fills the output lists in step with the key lists, one entry per request, so positions match
// even where nothing is found: null for floats, an empty string for texts. The float pointers live
// only as long as the interned entries, whereas the strings are copies.
void Material::getValues(const std::vector<std::uint64_t>& floatKeys,
                         const std::vector<MaterialKeyElement>& floatElements,
                         const std::vector<std::uint64_t>& stringKeys,
                         const std::vector<MaterialKeyElement>& stringElements, std::vector<const double*>& floats,
                         std::vector<const double*>& floatElementValues, std::vector<std::wstring>& strings,
                         std::vector<std::wstring>& stringElementValues, std::wstring& shaderName) const {
    floats.clear();
    for (const std::uint64_t key : floatKeys)
        floats.push_back(getFloats(key));

    floatElementValues.clear();
    const double* values = nullptr;
    std::size_t count = 0;
    for (std::size_t i = 0; i < floatElements.size(); ++i) {
        // Neighbouring requests for one key share a single lookup. Unsorted requests still give
        // the right values, only with more lookups.
        if (i == 0 || floatElements[i].key != floatElements[i - 1].key) {
            count = 0;
            values = getFloats(floatElements[i].key, &count);
        }
        const std::size_t e = floatElements[i].element;
        // The bound is that of the array found: for an own array of two, element 2 gives null even
        // if the default array is longer.
        floatElementValues.push_back(values && e < count ? values + e : nullptr);
    }

    strings.clear();
    for (const std::uint64_t key : stringKeys) {
        const std::wstring* s = getStrings(key);
        strings.push_back(s ? *s : std::wstring());
    }

    stringElementValues.clear();
    const std::wstring* texts = nullptr;
    for (std::size_t i = 0; i < stringElements.size(); ++i) {
        if (i == 0 || stringElements[i].key != stringElements[i - 1].key) {
            count = 0;
            texts = getStrings(stringElements[i].key, &count);
        }
        const std::size_t e = stringElements[i].element;
        stringElementValues.push_back(texts && e < count ? texts[e] : std::wstring());
    }
    shaderName = getOwnValues().getName();
}

// Reports positions in the request lists, in ascending order, not the keys themselves. The
// defaults are left out, so a value that getValues finds only there is not reported.
void Material::getExplicitlySetKeys(const std::vector<std::uint64_t>& floatKeys,
                                    const std::vector<MaterialKeyElement>& floatElements,
                                    const std::vector<std::uint64_t>& stringKeys,
                                    const std::vector<MaterialKeyElement>& stringElements,
                                    std::vector<std::size_t>& floatPositions,
                                    std::vector<std::size_t>& floatElementPositions,
                                    std::vector<std::size_t>& stringPositions,
                                    std::vector<std::size_t>& stringElementPositions, bool& shaderSet) const {
    const detail::MaterialContainer& own = getOwnValues();
    const auto wholeKeys = [&own](const std::vector<std::uint64_t>& keys, std::vector<std::size_t>& out) {
        out.clear();
        for (std::size_t i = 0; i < keys.size(); ++i) {
            // A whole key counts as set when its element 0 is.
            if (own.isSet(keys[i], 0))
                out.push_back(i);
        }
    };
    const auto elements = [&own](const std::vector<MaterialKeyElement>& keys, std::vector<std::size_t>& out) {
        out.clear();
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (own.isSet(keys[i].key, keys[i].element))
                out.push_back(i);
        }
    };
    wholeKeys(floatKeys, floatPositions);
    elements(floatElements, floatElementPositions);
    wholeKeys(stringKeys, stringPositions);
    elements(stringElements, stringElementPositions);
    shaderSet = own.shaderSet != 0;
}

// The write works on a private copy, so other materials sharing the entry don't see it, and if it
// throws this material keeps its old values. Each call interns once, which is why related changes
// belong in one write.
template <class F> void Material::edit(const F& write) {
    detail::MaterialContainer working(getOwnValues());
    write(working);
    intern(working);
}

void Material::setFloat(std::uint64_t key, double value) {
    edit([&](detail::MaterialContainer& w) { w.setValues(key, &value, 1, 1); });
}

void Material::setInt(std::uint64_t key, std::int32_t value) {
    edit([&](detail::MaterialContainer& w) { w.setValues(key, &value, 1, 1); });
}

void Material::setString(std::uint64_t key, const std::wstring& value) {
    edit([&](detail::MaterialContainer& w) { w.setString(key, value); });
}

void Material::setFloatArray(std::uint64_t key, const std::vector<double>& values) {
    edit([&](detail::MaterialContainer& w) { writeSizedList(w, key, values, 0.0); });
}

void Material::setIntArray(std::uint64_t key, const std::vector<std::int32_t>& values) {
    edit([&](detail::MaterialContainer& w) { writeSizedList(w, key, values, std::int32_t{0}); });
}

void Material::setTextureArray(std::uint64_t key, const std::vector<std::shared_ptr<const Texture>>& textures,
                               const std::vector<std::wstring>& uris) {
    // Textures and their URIs lie under the same key in separate maps; writing both in one edit
    // avoids interning a state where they disagree.
    edit([&](detail::MaterialContainer& w) {
        writeSizedList(w, key, textures, detail::emptyTexture());
        writeSizedList(w, key, uris, std::wstring());
    });
}

void Material::setFloatAt(std::uint64_t key, std::size_t element, double value) {
    edit([&](detail::MaterialContainer& w) {
        std::size_t n = 0;
        // n stays 0 when the defaults have no such key, so the null pointer goes along with a zero
        // length.
        const double* defaults = getDefaultValues().floatValues->find(key, &n);
        w.setValueAt(key, element, value, defaults, n);
    });
}

void Material::setValue(std::uint64_t key, std::size_t element, const std::shared_ptr<const Texture>& texture,
                        const std::wstring& uri) {
    edit([&](detail::MaterialContainer& w) {
        const detail::MaterialContainer& defaults = getDefaultValues();
        std::size_t n = 0;
        const auto* textures = defaults.textureValues->find(key, &n);
        w.setValueAt(key, element, texture, textures, n);
        // Zeroed again so that the length of the texture array cannot be passed along with the
        // names.
        n = 0;
        const auto* names = defaults.stringValues->find(key, &n);
        w.setValueAt(key, element, uri, names, n);
    });
}

// Falls back per element: an own array too short for the element does not hide a default one that
// reaches it.
const double* Material::floatElement(std::uint64_t key, std::size_t element) const {
    std::size_t count = 0;
    if (const double* own = getOwnValues().floatValues->find(key, &count); own && element < count)
        return own + element;
    count = 0;
    if (const double* d = getDefaultValues().floatValues->find(key, &count); d && element < count)
        return d + element;
    return nullptr;
}

// The row must be a valid row of the key index. A missing value reads as 0.0, so callers cannot
// tell it from a stored zero.
double Material::builtinElement(std::size_t row, std::size_t element) const {
    const double* v = floatElement(detail::builtinShaderKeyIndex()[row], element);
    return v ? *v : 0.0;
}

// Takes a colour whole from one side, so components are never mixed: an own array of two values is
// passed over for a default one of three. Null when neither side has at least three.
const double* Material::colour(std::size_t row) const {
    const std::uint64_t key = detail::builtinShaderKeyIndex()[row];
    std::size_t count = 0;
    if (const double* own = getOwnValues().floatValues->find(key, &count); own && count >= 3)
        return own;
    count = 0;
    const double* d = getDefaultValues().floatValues->find(key, &count);
    return d && count >= 3 ? d : nullptr;
}

const double* Material::ambientColor() const {
    return colour(7);
}

const double* Material::diffuseColor() const {
    return colour(8);
}

const double* Material::emissiveColor() const {
    return colour(9);
}

const double* Material::specularColor() const {
    return colour(10);
}

// Stores an own empty texture rather than removing the key; without it a default texture would
// show through again.
void Material::clearTexture(std::uint64_t key, std::size_t element) {
    setValue(key, element, detail::emptyTexture(), std::wstring());
}

void Material::setLegacyTexture(std::int32_t index, const std::shared_ptr<const Texture>& texture) {
    // Negative indices are ruled out before the cast to an unsigned type, and the throw comes
    // before any change to the material.
    if (index < 0 || index >= static_cast<std::int32_t>(BuiltinMaterialKeys::UV_SET_TEXTURES.size()))
        throw RuntimeErrorST("unknown legacy texture " + std::to_string(index));
    const auto& use = BuiltinMaterialKeys::UV_SET_TEXTURES[static_cast<std::size_t>(index)];
    const std::uint64_t key = detail::builtinShaderKeyIndex()[BuiltinMaterialKeys::rowOf(use.slot)];
    setValue(key, use.element, texture, L"<generated texture atlas>");
}

// Sets flag s for entry s of the UV set table. Default textures count as well as own ones, and a
// texture that is present but not valid gives 0.
void Material::getUVSetTextureFlags(const Material& material, std::array<int, 10>& flags) {
    // Before the built-in shader is defined every index is 0 and the keyless defaults hold no
    // texture, so every flag is 0.
    const auto& keyIndex = detail::builtinShaderKeyIndex();
    for (std::size_t s = 0; s < flags.size(); ++s) {
        const auto& use = BuiltinMaterialKeys::UV_SET_TEXTURES[s];
        const std::uint64_t key = keyIndex[BuiltinMaterialKeys::rowOf(use.slot)];
        const std::shared_ptr<const Texture> texture = material.getTexture(key, use.element);
        flags[s] = texture && texture->isValid() ? 1 : 0;
    }
}

// Does nothing if the mesh has no faces, or has coordinates in set 0 or in the given set. A set
// number of UV_SET_COUNT or above counts as having no coordinates, since the range test stops the
// array access.
void Material::clearTextureWithoutUVs(std::uint64_t key, std::size_t element, const Mesh& mesh, std::size_t uvSet) {
    if (!mesh.uvSets[0].empty() || mesh.faces.empty())
        return;
    if (uvSet < UV_SET_COUNT && !mesh.uvSets[uvSet].empty())
        return;
    const std::shared_ptr<const Texture> texture = getTexture(key, element);
    // Clearing only a valid texture spares an edit and keeps the key from becoming explicitly set
    // for nothing.
    if (texture && texture->isValid())
        clearTexture(key, element);
}

namespace {

// Whether a texture of the map's keys is valid (elements a widening left behind are not looked at).
template <class Map> bool holdsValidTexture(const Map& map) {
    // Each range is a start and a length in the shared data array: start 4 and length 2 cover
    // elements 4 and 5.
    for (const auto& [key, range] : map.ranges())
        for (std::size_t i = 0; i < range.second; ++i)
            if (const auto& texture = map.data()[range.first + i]; texture && texture->isValid())
                return true;
    return false;
}

} // namespace

// The defaults are scanned too, because a valid default texture has to be hidden by an own empty
// one. Each slot that is cleared makes its own edit.
void Material::clearTexturesWithoutUVs(const Mesh& mesh) {
    // Most materials hold no texture at all: then no key needs looking up.
    if (!mesh.uvSets[0].empty() || mesh.faces.empty() ||
        (!holdsValidTexture(*getOwnValues().textureValues) && !holdsValidTexture(*getDefaultValues().textureValues)))
        return;
    const auto& keyIndex = detail::builtinShaderKeyIndex();
    for (std::size_t s = 0; s < UV_SET_COUNT; ++s) {
        const auto& use = BuiltinMaterialKeys::UV_SET_TEXTURES[s];
        clearTextureWithoutUVs(keyIndex[BuiltinMaterialKeys::rowOf(use.slot)], use.element, mesh, s);
    }
}

} // namespace util

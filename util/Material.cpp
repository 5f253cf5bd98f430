#include "util/Material.h"

#include "util/BuiltinMaterialKeys.h"
#include "util/MaterialRegistry.h"
#include "util/Texture.h"

#include <utility>

namespace util {

namespace {

detail::InternedMaterial* addHandle(detail::InternedMaterial* entry) {
    return detail::InternTable<detail::InternedMaterial>::addHandle(entry);
}

// The key's values in the own map, else in the defaults' map.
template <class T, class M> const T* lookup(const M& own, const M& defaults, std::uint64_t key, std::size_t* count) {
    if (const T* values = own.find(key, count))
        return values;
    return defaults.find(key, count);
}

} // namespace

Material::Material(const Shader& shader)
    : mValues(detail::internMaterial(detail::MaterialContainer(shader))),
      mDefaults(addHandle(detail::defaultMaterialEntry())) {}

Material::Material(detail::InternedMaterial* values, detail::InternedMaterial* defaults)
    : mValues(values), mDefaults(defaults) {}

Material::Material(const Material& other) : mValues(addHandle(other.mValues)), mDefaults(addHandle(other.mDefaults)) {}

Material& Material::operator=(const Material& other) {
    // The other's handles are taken before ours go, so self-assignment is harmless.
    Material copy(other);
    std::swap(mValues, copy.mValues);
    std::swap(mDefaults, copy.mDefaults);
    return *this;
}

Material::~Material() {
    detail::releaseMaterial(mValues);
    detail::releaseMaterial(mDefaults);
}

void Material::intern(const detail::MaterialContainer& values) {
    detail::InternedMaterial* entry = detail::internMaterial(values);
    detail::releaseMaterial(std::exchange(mValues, entry));
}

Material Material::merge(const Material& base, const detail::MaterialContainer& other) {
    const detail::MaterialContainer& own = base.getOwnValues();
    if (!other.hasValues() && static_cast<const Shader&>(other) == static_cast<const Shader&>(own))
        return base;
    detail::MaterialContainer merged(own);
    merged.merge(other);
    return Material(detail::internMaterial(merged), addHandle(base.mDefaults));
}

const detail::MaterialContainer& Material::getOwnValues() const {
    return mValues->container;
}

const detail::MaterialContainer& Material::getDefaultValues() const {
    return mDefaults->container;
}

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

std::shared_ptr<const Texture> Material::getTexture(std::uint64_t key, std::size_t index) const {
    std::size_t count = 0;
    const auto* textures = getTextures(key, &count);
    return textures && index < count ? textures[index] : nullptr;
}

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
        if (i == 0 || floatElements[i].key != floatElements[i - 1].key) {
            count = 0;
            values = getFloats(floatElements[i].key, &count);
        }
        const std::size_t e = floatElements[i].element;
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

void Material::setValue(std::uint64_t key, std::size_t element, const std::shared_ptr<const Texture>& texture,
                        const std::wstring& uri) {
    detail::MaterialContainer working(getOwnValues());
    const detail::MaterialContainer& defaults = getDefaultValues();
    std::size_t count = 0;
    if (!working.textureValues->contains(key)) {
        if (const auto* list = defaults.textureValues->find(key, &count))
            working.setValues(key, list, count, 0);
    }
    working.setValueAt(key, element, texture);
    if (!working.stringValues->contains(key)) {
        if (const auto* list = defaults.stringValues->find(key, &count))
            working.setValues(key, list, count, 0);
    }
    working.setValueAt(key, element, uri);
    intern(working);
}

void Material::clearTexture(std::uint64_t key, std::size_t element) {
    setValue(key, element, detail::emptyTexture(), std::wstring());
}

void Material::getUVSetTextureFlags(const Material& material, std::array<int, 10>& flags) {
    // The defaults always belong to the built-in shader, so the key table builds from them.
    const BuiltinMaterialKeys& keys = BuiltinMaterialKeys::get(material.getDefaultValues());
    for (std::size_t s = 0; s < flags.size(); ++s) {
        const auto& use = BuiltinMaterialKeys::UV_SET_TEXTURES[s];
        const std::shared_ptr<const Texture> texture = material.getTexture(keys[use.slot], use.element);
        flags[s] = texture && texture->isValid() ? 1 : 0;
    }
}

} // namespace util

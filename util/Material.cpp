#include "util/Material.h"

namespace util {

namespace detail {

MaterialContainer::MaterialContainer(const Shader& shader)
    : Shader(shader), textureValues(std::make_shared<const TextureMap>()) {
    updateHash();
}

void MaterialContainer::updateHash() {
    std::uint64_t h = 0;
    hashCombine(h, getContainer().getHash());
    hashCombine(h, textureValues->getHash());
    hashCombine(h, shaderSet);
    hash = h;
}

bool MaterialContainer::operator==(const MaterialContainer& other) const {
    if (this == &other)
        return true;
    return hash == other.hash && static_cast<const Shader&>(*this) == static_cast<const Shader&>(other) &&
           (textureValues == other.textureValues || *textureValues == *other.textureValues) &&
           shaderSet == other.shaderSet;
}

void MaterialContainer::setTextures(std::uint64_t key, const std::shared_ptr<const Texture>* textures,
                                    std::size_t count) {
    auto copy = std::make_shared<TextureMap>(*textureValues);
    copy->set(key, textures, count);
    textureValues = std::move(copy);
    updateHash();
}

} // namespace detail

namespace {

// Stands in for the built-in shader's defaults until the material model installs them.
const std::shared_ptr<const detail::MaterialContainer>& emptyDefaults() {
    static const auto instance = std::make_shared<const detail::MaterialContainer>(Shader::getEmptyShader());
    return instance;
}

} // namespace

Material::Material(const Shader& shader)
    : mValues(std::make_shared<const detail::MaterialContainer>(shader)), mDefaults(emptyDefaults()) {}

std::shared_ptr<const Texture> Material::getTexture(std::uint64_t keyId, std::size_t index) const {
    for (const auto* container : {mValues.get(), mDefaults.get()}) {
        std::size_t count = 0;
        if (const auto* textures = container->textureValues->find(keyId, &count))
            return index < count ? textures[index] : nullptr;
    }
    return nullptr;
}

void Material::intern(const detail::MaterialContainer& values) {
    mValues = std::make_shared<const detail::MaterialContainer>(values);
}

bool Material::operator==(const Material& other) const {
    return mValues == other.mValues || *mValues == *other.mValues;
}

} // namespace util

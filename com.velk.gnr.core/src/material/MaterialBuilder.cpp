/*
 * Collects material values in a core::MaterialImpl that the builder owns through the raw pointer
 * mMaterial, and hands them out as shared materials. Bool, float and string writes by name first
 * try the built-in attributes and fall back to the material's general setter; the other writes go
 * straight to the material. The builder can be used again after either create call.
 */
#include "gnrx/MaterialBuilder.h"

#include "material/MaterialImpl.h"

#include "util/MaterialAttributeKinds.h"

#include <stdexcept>
#include <utility>

namespace gnrx {

namespace {

// The unchecked cast relies on mMaterial pointing to a core::MaterialImpl at all times. The
// constructors and createSharedAndReset are the places that assign it and must keep to that.
core::MaterialImpl& impl(Material* material) {
    return static_cast<core::MaterialImpl&>(*material);
}

// A caller's material may be of another class, so this cast is checked. A null pointer also casts
// to null and ends in the same exception.
const core::MaterialImpl& materialOf(const std::shared_ptr<Material>& material) {
    const auto* m = dynamic_cast<const core::MaterialImpl*>(material.get());
    if (m == nullptr)
        throw std::invalid_argument("not a material of this runtime");
    return *m;
}

} // namespace

MaterialBuilder::MaterialBuilder() : mMaterial(new core::MaterialImpl()) {}

MaterialBuilder::MaterialBuilder(const std::shared_ptr<Shader>& shader) : mMaterial(new core::MaterialImpl(shader)) {}

MaterialBuilder::MaterialBuilder(const std::shared_ptr<Material>& material)
    : mMaterial(new core::MaterialImpl(materialOf(material).getCoreMaterial())) {}

MaterialBuilder::~MaterialBuilder() {
    delete mMaterial;
}

// Hands out a copy-constructed material while the builder keeps its own, so building can go on and
// further materials can be created. Nothing is written to warnings.
std::shared_ptr<Material> MaterialBuilder::createShared(std::wstring* /*warnings*/) const {
    return std::make_shared<core::MaterialImpl>(impl(mMaterial));
}

std::shared_ptr<Material> MaterialBuilder::createSharedAndReset(std::wstring* /*warnings*/) {
    // The replacement takes over the shader only, not the values set so far. It is allocated first
    // so that a failure here leaves the builder as it was. Should wrapping the old material fail
    // later, shared_ptr deletes it, and mMaterial must no longer point to it or the destructor
    // would delete it a second time.
    auto fresh = std::make_unique<core::MaterialImpl>(impl(mMaterial).getShader());
    // The builder holds the fresh material before the handed-out one is wrapped.
    return std::shared_ptr<Material>(std::exchange(mMaterial, fresh.release()));
}

void MaterialBuilder::setTexture(const std::wstring& key, const std::shared_ptr<Texture>& texture,
                                 const std::wstring& uri) {
    impl(mMaterial).setTexture(key, texture, uri);
}

void MaterialBuilder::setTextureArray(const std::wstring& key, const std::vector<std::shared_ptr<Texture>>& textures,
                                      const std::vector<std::wstring>& uris) {
    impl(mMaterial).setTextureArray(key, textures, uris);
}

void MaterialBuilder::setTextureArrayItem(const std::wstring& key, std::uint64_t index,
                                          const std::shared_ptr<Texture>& texture, const std::wstring& uri) {
    impl(mMaterial).setTextureArrayItem(key, index, texture, uri);
}

void MaterialBuilder::setBool(const std::wstring& key, bool value) {
    if (!setBuiltinBool(key, value))
        impl(mMaterial).setBool(key, value);
}

// Has no built-in step: an int written under a built-in name goes to the material's general
// setter, not to the named one.
void MaterialBuilder::setInt(const std::wstring& key, std::int32_t value) {
    impl(mMaterial).setInt(key, value);
}

// For "opacity", setBuiltinFloat finds the name, calls its named setter and returns true, so the
// general setter is skipped. A name outside the built-in list returns false and is written by the
// second call.
void MaterialBuilder::setFloat(const std::wstring& key, double value) {
    if (!setBuiltinFloat(key, value))
        impl(mMaterial).setFloat(key, value);
}

// A built-in texture name ends in std::domain_error from setBuiltinString before the material is
// touched.
void MaterialBuilder::setString(const std::wstring& key, const std::wstring& value) {
    if (!setBuiltinString(key, value))
        impl(mMaterial).setString(key, value);
}

void MaterialBuilder::setBoolArray(const std::wstring& key, const std::vector<std::uint8_t>& values) {
    impl(mMaterial).setBoolArray(key, values);
}

void MaterialBuilder::setIntArray(const std::wstring& key, const std::vector<std::int32_t>& values) {
    impl(mMaterial).setIntArray(key, values);
}

void MaterialBuilder::setFloatArray(const std::wstring& key, const std::vector<double>& values) {
    impl(mMaterial).setFloatArray(key, values);
}

void MaterialBuilder::setStringArray(const std::wstring& key, const std::vector<std::wstring>& values) {
    impl(mMaterial).setStringArray(key, values);
}

// Passes the pointer on as it is; the builder neither reads nor frees what it points to.
void MaterialBuilder::setBlindData(const std::wstring& key, void* value) {
    impl(mMaterial).setBlindData(key, value);
}

// The named setters of the built-in keys, per row of util/MaterialAttributes.def.
#define GNR_MATERIAL_ATTRIBUTE(name, ident, Camel, kind, key, element, fallback)                                       \
    GNR_MATERIAL_IF_FLOAT(                                                                                             \
        kind, void MaterialBuilder::ident(double value) { impl(mMaterial).ident(value); })                             \
    GNR_MATERIAL_IF_WRITABLE_TEXT(                                                                                     \
        kind, void MaterialBuilder::ident(const std::wstring& value) { impl(mMaterial).ident(value); })
// Defines a setter that takes a whole color list. The part and key arguments are unused in this
// expansion, because the material's method of the same name picks the key.
#define GNR_MATERIAL_COLOR(ident, part, key)                                                                           \
    void MaterialBuilder::ident(const std::vector<double>& values) {                                                   \
        impl(mMaterial).ident(values);                                                                                 \
    }
#define GNR_MATERIAL_TEXTURES(ident, key)                                                                              \
    void MaterialBuilder::ident(const std::vector<std::shared_ptr<Texture>>& textures,                                 \
                                const std::vector<std::wstring>& uris) {                                               \
        impl(mMaterial).ident(textures, uris);                                                                         \
    }
#include "util/MaterialAttributes.def"

} // namespace gnrx

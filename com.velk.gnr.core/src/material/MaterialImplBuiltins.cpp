// The built-in getters and setters of MaterialImpl: each addresses a key of the built-in shader
// through its key index; the setters are the free setters of BuiltinMaterialSetters.h.
#include "material/MaterialImpl.h"

#include "material/BuiltinMaterialSetters.h"

#include "util/MaterialRegistry.h"

namespace core {

// Floats read the element of their key; texture names and strings the layer of theirs.
#define GNR_MATERIAL_ATTRIBUTE(name, ident, Camel, kind, key, element, fallback)                                       \
    GNR_MATERIAL_IF_FLOAT(                                                                                             \
        kind,                                                                                                          \
        double MaterialImpl::ident() const {                                                                           \
            return mMaterial.builtinElement(key, element);                                                             \
        } void MaterialImpl::ident(double value) { core::builtin::ident(mMaterial, value); })                          \
    GNR_MATERIAL_IF_KEY_TEXT(                                                                                          \
        kind, const std::wstring& MaterialImpl::ident() const { return layerText(key, element); })                     \
    GNR_MATERIAL_IF_WRITABLE_TEXT(                                                                                     \
        kind, void MaterialImpl::ident(const std::wstring& value) { core::builtin::ident(mMaterial, value); })
// The getter gathers the three components into a list on first request, because the interface
// returns a reference and the material offers them only as single values. Components 0.2, 0.4 and
// 0.6 become a list of three, and since a filled list is never empty, emptiness can mark "not made
// yet". The setter passes the list on as given, without a length check here, and writes under the
// key index that the built-in table holds for this row.
#define GNR_MATERIAL_COLOR(ident, part, key)                                                                           \
    const std::vector<double>& MaterialImpl::ident() const {                                                           \
        std::lock_guard lock(mMutex);                                                                                  \
        if (mColours.ident.empty())                                                                                    \
            mColours.ident = {mMaterial.part##_r(), mMaterial.part##_g(), mMaterial.part##_b()};                       \
        return mColours.ident;                                                                                         \
    }                                                                                                                  \
    void MaterialImpl::ident(const std::vector<double>& values) {                                                      \
        mMaterial.setFloatArray(util::detail::builtinShaderKeyIndex()[key], values);                                   \
    }
// The attribute's identifier is turned into a wide string and used as the key name, so an
// identifier foo reads and writes the key L"foo". Renaming an identifier in the definition list
// thus changes the key as well. No lock is taken here because getTextureArray locks mMutex itself
// and a second lock on the same thread would deadlock. Texture checks and conversion happen in
// setTextureArray.
#define GNR_MATERIAL_TEXTURES(ident, key)                                                                              \
    const std::vector<std::shared_ptr<gnrx::Texture>>& MaterialImpl::ident() const {                                   \
        return getTextureArray(L"" #ident);                                                                            \
    }                                                                                                                  \
    void MaterialImpl::ident(const std::vector<std::shared_ptr<gnrx::Texture>>& textures,                              \
                             const std::vector<std::wstring>& uris) {                                                  \
        setTextureArray(L"" #ident, textures, uris);                                                                   \
    }
#include "util/MaterialAttributes.def"

// Written by hand because the text comes from the shader and not from a key's stored values, so
// the layer lookup used for the other texts does not apply. The name is read from the core
// material's shader, not from mShader, and it is returned by reference without copying.
const std::wstring& MaterialImpl::shader() const {
    return mMaterial.getShader().getName();
}

} // namespace core

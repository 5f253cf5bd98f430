// The process-wide material intern table and the shared values of the material model, behind
// the accessors of util/MaterialRegistry.h, which the runtime exports: every library's copy of
// util interns into this one table.
#include "util/MaterialRegistry.h"
#include "util/SimpleTexture.h"

namespace util::detail {

namespace {

// Never destroyed: handles held by static objects of other libraries may be released during
// process exit, after this library's own static objects are gone.
InternTable<InternedMaterial>& table() {
    static auto* const instance = new InternTable<InternedMaterial>;
    return *instance;
}

// The map is never destroyed, and the pointer to it owns nothing: copying it touches no shared
// reference count, so threads copying containers that share the empty maps do not contend.
template <class M> const std::shared_ptr<const M>& emptyMap() {
    static const auto* const instance = new std::shared_ptr<const M>(std::shared_ptr<const M>(), new const M());
    return *instance;
}

} // namespace

InternedMaterial* internMaterial(const MaterialContainer& container) {
    // Textures are held by identity and stay shared by the deep copy.
    return table().intern(container);
}

InternedMaterial* internPinnedMaterial(const MaterialContainer& container) {
    return table().intern(container, true);
}

void releaseMaterial(InternedMaterial* entry) {
    table().release(entry);
}

std::size_t materialTableSize() {
    return table().size();
}

// The texture without pixels: no name, not valid, the default header (0 x 0 RGB8, the digest of
// zero bytes).
const std::shared_ptr<const Texture>& emptyTexture() {
    static const auto* const instance = new std::shared_ptr<const Texture>(
        std::make_shared<const SimpleTexture>(std::wstring(), 0, 0, 3, nullptr));
    return *instance;
}

const std::shared_ptr<const BoolMap>& emptyBoolMap() {
    return emptyMap<BoolMap>();
}

const std::shared_ptr<const IntMap>& emptyIntMap() {
    return emptyMap<IntMap>();
}

const std::shared_ptr<const FloatMap>& emptyFloatMap() {
    return emptyMap<FloatMap>();
}

const std::shared_ptr<const StringMap>& emptyStringMap() {
    return emptyMap<StringMap>();
}

const std::shared_ptr<const TextureMap>& emptyTextureMap() {
    return emptyMap<TextureMap>();
}

const std::shared_ptr<const BlindDataMap>& emptyBlindDataMap() {
    return emptyMap<BlindDataMap>();
}

} // namespace util::detail

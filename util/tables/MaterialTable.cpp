// The process-wide material intern table and the shared values of the material model, behind
// the accessors of util/MaterialRegistry.h, which the runtime exports: every library's copy of
// util interns into this one table.
#include "util/MaterialRegistry.h"
#include "util/SimpleTexture.h"

#include "Release.h"

namespace util::detail {

namespace {

// Made on first use; deleted at unload when empty (Release.cpp). Handles held by static objects of
// other libraries may be released during process exit, after this library's own static objects
// are gone.
InternTable<InternedMaterial>*& tableSlot() {
    static InternTable<InternedMaterial>* instance = new InternTable<InternedMaterial>;
    return instance;
}

InternTable<InternedMaterial>& table() {
    return *tableSlot();
}

const std::shared_ptr<const Texture>*& emptyTextureSlot() {
    static const std::shared_ptr<const Texture>* instance =
        new std::shared_ptr<const Texture>(std::make_shared<const SimpleTexture>(std::wstring(), 0, 0, 3, nullptr));
    return instance;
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
    return *emptyTextureSlot();
}

// The maps are held by pointers that own nothing: threads copying containers that share the
// empty maps do not contend on a count.
const std::shared_ptr<const BoolMap>& emptyBoolMap() {
    return SharedEmpty<BoolMap>::get();
}

const std::shared_ptr<const IntMap>& emptyIntMap() {
    return SharedEmpty<IntMap>::get();
}

const std::shared_ptr<const FloatMap>& emptyFloatMap() {
    return SharedEmpty<FloatMap>::get();
}

const std::shared_ptr<const StringMap>& emptyStringMap() {
    return SharedEmpty<StringMap>::get();
}

const std::shared_ptr<const TextureMap>& emptyTextureMap() {
    return SharedEmpty<TextureMap>::get();
}

const std::shared_ptr<const BlindDataMap>& emptyBlindDataMap() {
    return SharedEmpty<BlindDataMap>::get();
}

bool releaseMaterialTable() {
    if (!table().releasePinned())
        return false;
    delete std::exchange(tableSlot(), nullptr);
    return true;
}

void releaseMaterialValues() {
    delete std::exchange(emptyTextureSlot(), nullptr);
    SharedEmpty<BoolMap>::release();
    SharedEmpty<IntMap>::release();
    SharedEmpty<FloatMap>::release();
    SharedEmpty<StringMap>::release();
    SharedEmpty<TextureMap>::release();
    SharedEmpty<BlindDataMap>::release();
}

} // namespace util::detail

// The process-wide material intern table and the shared values of the material model. They
// live here, in the runtime library, behind the exported accessors of util/MaterialRegistry.h,
// so that every library's copy of util interns into this one table.
#include "util/MaterialRegistry.h"

#include <mutex>
#include <unordered_map>

namespace util::detail {

namespace {

struct MaterialTable {
    std::mutex mutex;
    std::unordered_multimap<std::uint64_t, InternedMaterial*> entries; // by cached hash
};

// Never destroyed: handles held by static objects of other libraries may be released during
// process exit, after this library's own static objects are gone.
MaterialTable& table() {
    static MaterialTable* const instance = new MaterialTable;
    return *instance;
}

// The texture without data: no name, not valid.
class EmptyTexture final : public Texture {
public:
    std::shared_ptr<const Datablock> getData() const override { return nullptr; }
};

template <class M> const std::shared_ptr<const M>& emptyMap() {
    static const auto* const instance = new std::shared_ptr<const M>(std::make_shared<const M>());
    return *instance;
}

} // namespace

InternedMaterial* internMaterial(const MaterialContainer& container) {
    MaterialTable& t = table();
    std::lock_guard lock(t.mutex);
    const auto [first, last] = t.entries.equal_range(container.hash);
    for (auto it = first; it != last; ++it) {
        if (it->second->container == container) {
            it->second->count.fetch_add(1, std::memory_order_relaxed);
            return it->second;
        }
    }
    // The entry must not share maps whose deleters live in the calling library, which may be
    // unloaded while the entry is still in use. Textures are held by identity and stay shared.
    auto* entry = new InternedMaterial(container.deepCopy());
    entry->count.store(1, std::memory_order_relaxed);
    t.entries.emplace(container.hash, entry);
    return entry;
}

void releaseMaterial(InternedMaterial* entry) {
    // Counts above one drop without the lock; the drop to zero happens under the lock, where
    // interning increments, so a found entry can never be one that is being erased.
    std::int64_t count = entry->count.load(std::memory_order_relaxed);
    while (count > 1) {
        if (entry->count.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel))
            return;
    }
    MaterialTable& t = table();
    std::unique_lock lock(t.mutex);
    if (entry->count.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    const auto [first, last] = t.entries.equal_range(entry->container.hash);
    for (auto it = first; it != last; ++it) {
        if (it->second == entry) {
            t.entries.erase(it);
            break;
        }
    }
    // The container's own handles (its shader) are released outside the table's lock.
    lock.unlock();
    delete entry;
}

std::size_t materialTableSize() {
    MaterialTable& t = table();
    std::lock_guard lock(t.mutex);
    return t.entries.size();
}

const std::shared_ptr<const Texture>& emptyTexture() {
    static const auto* const instance = new std::shared_ptr<const Texture>(std::make_shared<const EmptyTexture>());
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

// The process-wide shader intern table. It lives here, in the runtime library, behind the
// exported accessors of util/ShaderRegistry.h, so that every library's copy of util interns
// into this one table.
#include "util/Shader.h"
#include "util/ShaderRegistry.h"

#include <mutex>
#include <unordered_map>

namespace util::detail {

namespace {

struct ShaderTable {
    std::mutex mutex;
    std::unordered_multimap<std::uint64_t, InternedShader*> entries; // by cached hash
};

// Never destroyed: handles held by static objects of other libraries may be released during
// process exit, after this library's own static objects are gone.
ShaderTable& table() {
    static ShaderTable* const instance = new ShaderTable;
    return *instance;
}

} // namespace

InternedShader* internShader(const ShaderContainer& container) {
    ShaderTable& t = table();
    std::lock_guard lock(t.mutex);
    const auto [first, last] = t.entries.equal_range(container.getHash());
    for (auto it = first; it != last; ++it) {
        if (it->second->container == container) {
            it->second->count.fetch_add(1, std::memory_order_relaxed);
            return it->second;
        }
    }
    // The entry must not share allocations whose deleters live in the calling library, which
    // may be unloaded while the entry is still in use.
    auto* entry = new InternedShader(container.deepCopy());
    entry->count.store(1, std::memory_order_relaxed);
    t.entries.emplace(container.getHash(), entry);
    return entry;
}

void releaseShader(InternedShader* entry) {
    // Counts above one drop without the lock. The drop to zero happens under the lock, where
    // interning increments, so a found entry can never be one that is being erased.
    std::int64_t count = entry->count.load(std::memory_order_relaxed);
    while (count > 1) {
        if (entry->count.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel))
            return;
    }
    ShaderTable& t = table();
    std::lock_guard lock(t.mutex);
    if (entry->count.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    const auto [first, last] = t.entries.equal_range(entry->container.getHash());
    for (auto it = first; it != last; ++it) {
        if (it->second == entry) {
            t.entries.erase(it);
            break;
        }
    }
    delete entry;
}

const Shader& emptyShader() {
    static const Shader* const instance = new Shader(Shader::intern(ShaderContainer(L"EmptyShader")));
    return *instance;
}

const std::shared_ptr<const ShaderKeyMap>& emptyShaderKeyMap() {
    static const auto* const instance = new std::shared_ptr<const ShaderKeyMap>(std::make_shared<ShaderKeyMap>());
    return *instance;
}

const std::shared_ptr<const ShaderKeyTypes>& emptyShaderKeyTypes() {
    static const auto* const instance = new std::shared_ptr<const ShaderKeyTypes>(std::make_shared<ShaderKeyTypes>());
    return *instance;
}

std::size_t shaderTableSize() {
    ShaderTable& t = table();
    std::lock_guard lock(t.mutex);
    return t.entries.size();
}

} // namespace util::detail

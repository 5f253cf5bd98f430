/*
 * Builds resolve maps on demand from the caller's flat arrays and keeps them in a store guarded by
 * its mutex. A caller runs flushResolveMaps first and then lookupResolveMaps with the same
 * arguments; the lookup turns descriptor counts into entry ranges, fills the empty slots it needs
 * and hands out shared references. Once a slot is filled, changed arrays have no effect on it
 * until a flush. A project map that is not stand-alone has the workspace map as its downstream,
 * and its holder keeps that map alive even after the store has dropped it.
 */
#include "src/ResolveMapStore.h"

#include "gnr/ResolveMap.h"
#include "gnr/ResolveMapBuilder.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

namespace qnbridge {

namespace {

// Example: the descriptor 0x40000003 is a stand-alone map of 3 entries.
constexpr std::uint32_t COUNT_MASK = 0x00FFFFFFu;
constexpr std::uint32_t STAND_ALONE = 1u << 30;

std::uint32_t word(const ResolveMapArguments& a, std::size_t d) {
    return static_cast<std::uint32_t>(a.descriptors.data[d]);
}

bool standAlone(const ResolveMapArguments& a, std::size_t d) {
    return (word(a, d) & STAND_ALONE) != 0;
}

struct Entry {
    std::wstring key;
    std::wstring uri;
};

// Entry e: prefix "/" key, prefix "/" URI.
Entry entryAt(const ResolveMapArguments& a, std::size_t e) {
    const std::int32_t* k = a.entries.data + 4 * e;
    const char* what = a.entriesName;
    return {
        qnjni::tableString(a.chars, a.offsets, k[0], what) + L"/" + qnjni::tableString(a.chars, a.offsets, k[1], what),
        qnjni::tableString(a.chars, a.offsets, k[2], what) + L"/" + qnjni::tableString(a.chars, a.offsets, k[3], what)};
}

// The first entry of each descriptor, with the total; checked against the entries array.
std::vector<std::size_t> firstEntries(const ResolveMapArguments& a) {
    // Running sums: counts 2, 0, 3 give {0, 2, 2, 5}. Descriptor d owns the entries from first[d]
    // up to, not including, first[d + 1], so the extra last element spares the loops a special
    // case.
    std::vector<std::size_t> first;
    first.reserve(a.descriptors.size + 1);
    std::uint64_t position = 0;
    for (std::size_t d = 0; d < a.descriptors.size; ++d) {
        first.push_back(static_cast<std::size_t>(position));
        position += word(a, d) & COUNT_MASK;
    }
    // An entry takes four ints, so 5 entries need 20; surplus ints are accepted. The sum is 64
    // bits wide, so large counts cannot wrap round and slip past the test.
    if (4 * position > a.entries.size) {
        throw std::out_of_range(std::string("the descriptors count more entries than the ") + a.entriesName + " hold");
    }
    first.push_back(static_cast<std::size_t>(position));
    return first;
}

struct BuilderDestroyer {
    void operator()(gnr::ResolveMapBuilder* b) const { b->destroy(); }
};
using Builder = std::unique_ptr<gnr::ResolveMapBuilder, BuilderDestroyer>;

Builder newBuilder() {
    Builder b(gnr::ResolveMapBuilder::create());
    if (b == nullptr) {
        throw std::runtime_error("no resolve-map builder");
    }
    return b;
}

SharedResolveMap share(const gnr::ResolveMap* map) {
    // A null map becomes an empty pointer, which leaves the slot empty, so the next lookup tries
    // to build it again.
    return map != nullptr ? qnjni::shareGNRObject(map) : SharedResolveMap();
}

// A project map whose holder keeps its downstream workspace map alive: the runtime borrows it.
SharedResolveMap shareOver(const gnr::ResolveMap* map, SharedResolveMap downstream) {
    if (map == nullptr) {
        return {};
    }
    using Holder = qnjni::GNRObjectDestroyer<const gnr::ResolveMap>;
    // The deleter owns a reference to the workspace map. It deletes the project map first and lets
    // go of that reference afterwards, so the borrowed map is still there while its borrower is
    // destroyed.
    return SharedResolveMap(new Holder(map), [downstream = std::move(downstream)](Holder* h) { delete h; });
}

SharedResolveMap buildWorkspace(const ResolveMapArguments& a, const std::vector<std::size_t>& first) {
    Builder b = newBuilder();
    for (std::size_t d = 0; d < a.descriptors.size; ++d) {
        // Stand-alone maps stay out of the workspace map; the entries of all others go in under
        // their full keys.
        if (standAlone(a, d)) {
            continue;
        }
        for (std::size_t e = first[d]; e < first[d + 1]; ++e) {
            const Entry entry = entryAt(a, e);
            b->addEntry(entry.key.c_str(), entry.uri.c_str(), true);
        }
    }
    return share(b->createResolveMap());
}

SharedResolveMap buildMap(const ResolveMapArguments& a, const std::vector<std::size_t>& first, std::size_t m,
                          const SharedResolveMap& workspace) {
    Builder b = newBuilder();
    const bool whole = standAlone(a, m);
    std::size_t cut = std::wstring::npos; // fixed on the first key with a "/" after its first character
    for (std::size_t e = first[m]; e < first[m + 1]; ++e) {
        Entry entry = entryAt(a, e);
        if (!whole) {
            if (cut == std::wstring::npos) {
                // With the key "proj/rules/a" the slash is at 4 and cut becomes 5, leaving
                // "rules/a". Searching from 1 passes over a leading slash: "/proj/a" is cut to
                // "a". Later keys lose the same number of characters, without a comparison of the
                // text removed.
                const std::size_t slash = entry.key.find(L'/', 1);
                if (slash != std::wstring::npos) {
                    cut = slash + 1;
                }
            }
            if (cut != std::wstring::npos) {
                // erase would accept a key that is too short and leave it empty, so the case is
                // refused here. A key of exactly cut characters does become empty.
                if (entry.key.size() < cut) {
                    throw std::out_of_range("resolve-map key shorter than its map's prefix");
                }
                entry.key.erase(0, cut);
            }
        }
        b->addEntry(entry.key.c_str(), entry.uri.c_str(), true);
    }
    if (whole) {
        return share(b->createResolveMapAndReset());
    }
    b->setDownstream(workspace != nullptr ? workspace->get() : nullptr);
    return shareOver(b->createResolveMapAndReset(), workspace);
}

} // namespace

void flushResolveMaps(ResolveMapStore& store, const ResolveMapArguments& a) {
    for (std::size_t d = 0; d < a.descriptors.size; ++d) {
        if (a.descriptors.data[d] < 0) {
            // Declared outside the lock's scope, so the maps are destroyed after the mutex is free
            // again.
            std::vector<SharedResolveMap> released;
            {
                const std::lock_guard<std::mutex> lock(store.mutex);
                released.swap(store.maps);
            }
            return;
        }
    }
}

std::vector<SharedResolveMap> lookupResolveMaps(ResolveMapStore& store, const ResolveMapArguments& a, std::int32_t m) {
    if (m < -1 || (m >= 0 && static_cast<std::size_t>(m) >= a.descriptors.size)) {
        throw std::out_of_range(std::string("map index outside the ") + a.descriptorsName);
    }
    const std::vector<std::size_t> first = firstEntries(a);
    const std::lock_guard<std::mutex> lock(store.mutex);
    auto& maps = store.maps;
    // For m = -1 the cast wraps to the largest size_t and adding 2 gives 1, so one slot is enough.
    // The resize never shrinks the store, and it comes before the reference to a slot is taken
    // below, which it would invalidate.
    if (maps.size() < static_cast<std::size_t>(m) + 2) {
        maps.resize(std::max(maps.size(), a.descriptors.size + 2));
    }
    // A stand-alone map has no use for the workspace map, so looking one up does not build it.
    // Building under the lock keeps two threads from making the same map twice.
    if (maps[0] == nullptr && (m == -1 || !standAlone(a, static_cast<std::size_t>(m)))) {
        maps[0] = buildWorkspace(a, first);
    }
    std::vector<SharedResolveMap> found;
    if (m == -1) {
        found.push_back(maps[0]);
        return found;
    }
    SharedResolveMap& map = maps[static_cast<std::size_t>(m) + 1];
    if (map == nullptr) {
        map = buildMap(a, first, static_cast<std::size_t>(m), maps[0]);
    }
    found.push_back(map);
    if (maps[0] != nullptr) {
        found.push_back(maps[0]);
    }
    return found;
}

} // namespace qnbridge

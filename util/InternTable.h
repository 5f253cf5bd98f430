#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace util::detail {

// One entry of a process-wide intern table: an immutable container and the number of handles
// to it. C needs getHash() (its cached hash), operator== and deepCopy(); a container whose
// equality is finer than its hash (values equal only as one object) also gives getInternKey(),
// which the table files it under instead.
template <class C> struct InternEntry {
    explicit InternEntry(C c) : container(std::move(c)) {}
    InternEntry(const InternEntry&) = delete;
    InternEntry& operator=(const InternEntry&) = delete;

    const C container;
    std::atomic<std::int64_t> count{0};
    // Set once, under the shard lock: the table holds a handle of its own forever and later
    // handles are not counted, so threads copying handles of a common entry only read its line.
    std::atomic<bool> pinned{false};
};

// The key a container is filed under: its intern key where it has one, else its cached hash.
template <class C> std::uint64_t internKeyOf(const C& container) {
    if constexpr (requires { container.getInternKey(); })
        return container.getInternKey();
    else
        return container.getHash();
}

// A table of interned containers found by their intern key, sharded by that key so that
// threads interning different containers rarely meet on one lock. Entry derives from
// InternEntry<C>. Counts above one drop without the lock; the drop to zero happens under the
// entry's shard lock, where interning increments, so a found entry can never be one that is
// being erased (the revive guarantee needs no deletion count).
template <class Entry> class InternTable {
public:
    // Finds the entry equal to the container or inserts a deep copy of it; the returned entry
    // carries one more handle. The copy must not share allocations whose deleters live in the
    // calling library, which may be unloaded while the entry is still in use.
    // With pin, the entry is kept until the process ends (for containers that nearly every
    // handle shares).
    template <class C> Entry* intern(const C& container, bool pin = false) {
        const std::uint64_t hash = internKeyOf(container);
        Shard& shard = shardOf(hash);
        std::lock_guard lock(shard.mutex);
        const auto [first, last] = shard.entries.equal_range(hash);
        Entry* entry = nullptr;
        for (auto it = first; it != last && entry == nullptr; ++it) {
            if (it->second->container == container)
                entry = it->second;
        }
        if (entry == nullptr) {
            entry = new Entry(container.deepCopy());
            shard.entries.emplace(hash, entry);
        }
        if (!entry->pinned.load(std::memory_order_relaxed))
            entry->count.fetch_add(pin ? 2 : 1, std::memory_order_relaxed); // pinned: the table's own handle
        if (pin)
            entry->pinned.store(true, std::memory_order_relaxed);
        return entry;
    }

    // Adds a handle to an entry the caller holds one of: the count is above zero, so a plain
    // increment cannot revive an entry.
    static Entry* addHandle(Entry* entry) {
        if (!entry->pinned.load(std::memory_order_relaxed))
            entry->count.fetch_add(1, std::memory_order_relaxed);
        return entry;
    }

    // Gives up one handle; the last one erases the entry. The entry is destroyed outside the
    // lock, since its container may release handles of other tables. A pinned entry's count
    // never reaches zero (handles counted before the pin find the table's own one above theirs).
    void release(Entry* entry) {
        if (entry->pinned.load(std::memory_order_relaxed))
            return;
        std::int64_t count = entry->count.load(std::memory_order_relaxed);
        while (count > 1) {
            if (entry->count.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel))
                return;
        }
        const std::uint64_t hash = internKeyOf(entry->container);
        Shard& shard = shardOf(hash);
        {
            std::lock_guard lock(shard.mutex);
            if (entry->count.fetch_sub(1, std::memory_order_acq_rel) != 1)
                return;
            const auto [first, last] = shard.entries.equal_range(hash);
            for (auto it = first; it != last; ++it) {
                if (it->second == entry) {
                    shard.entries.erase(it);
                    break;
                }
            }
        }
        delete entry;
    }

    // Erases and deletes the pinned entries, when the library holding the table unloads (their
    // holders are gone with it); true when the table is empty afterwards. Entries still holding
    // counted handles stay.
    bool releasePinned() {
        std::vector<Entry*> pinned;
        bool empty = true;
        for (Shard& shard : mShards) {
            std::lock_guard lock(shard.mutex);
            for (auto it = shard.entries.begin(); it != shard.entries.end();) {
                if (it->second->pinned.load(std::memory_order_relaxed)) {
                    pinned.push_back(it->second);
                    it = shard.entries.erase(it);
                } else {
                    ++it;
                }
            }
            empty = empty && shard.entries.empty();
        }
        for (Entry* entry : pinned)
            delete entry;
        return empty;
    }

    std::size_t size() const {
        std::size_t n = 0;
        for (const Shard& shard : mShards) {
            std::lock_guard lock(shard.mutex);
            n += shard.entries.size();
        }
        return n;
    }

private:
    static constexpr std::size_t SHARD_COUNT = 64;

    struct alignas(64) Shard {
        mutable std::mutex mutex;
        std::unordered_multimap<std::uint64_t, Entry*> entries; // by intern key
    };

    Shard& shardOf(std::uint64_t hash) {
        // The high bits: the low bits of the bucket index inside the shard stay spread.
        return mShards[(hash >> 58) % SHARD_COUNT];
    }

    std::array<Shard, SHARD_COUNT> mShards;
};

} // namespace util::detail

#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace util::detail {

// One entry of a process-wide intern table: an immutable container and the number of handles
// to it. C needs getHash() (its cached hash), operator== and deepCopy().
template <class C> struct InternEntry {
    explicit InternEntry(C c) : container(std::move(c)) {}
    InternEntry(const InternEntry&) = delete;
    InternEntry& operator=(const InternEntry&) = delete;

    const C container;
    std::atomic<std::int64_t> count{0};
};

// A table of interned containers found by their cached hash. Entry derives from
// InternEntry<C>. Counts above one drop without the lock; the drop to zero happens under the
// lock, where interning increments, so a found entry can never be one that is being erased
// (the revive guarantee needs no deletion count).
template <class Entry> class InternTable {
public:
    // Finds the entry equal to the container or inserts a deep copy of it; the returned entry
    // carries one more handle. The copy must not share allocations whose deleters live in the
    // calling library, which may be unloaded while the entry is still in use.
    template <class C> Entry* intern(const C& container) {
        std::lock_guard lock(mMutex);
        const auto [first, last] = mEntries.equal_range(container.getHash());
        for (auto it = first; it != last; ++it) {
            if (it->second->container == container) {
                it->second->count.fetch_add(1, std::memory_order_relaxed);
                return it->second;
            }
        }
        auto* entry = new Entry(container.deepCopy());
        entry->count.store(1, std::memory_order_relaxed);
        mEntries.emplace(container.getHash(), entry);
        return entry;
    }

    // Adds a handle to an entry the caller holds one of: the count is above zero, so a plain
    // increment cannot revive an entry.
    static Entry* addHandle(Entry* entry) {
        entry->count.fetch_add(1, std::memory_order_relaxed);
        return entry;
    }

    // Gives up one handle; the last one erases the entry. The entry is destroyed outside the
    // lock, since its container may release handles of other tables.
    void release(Entry* entry) {
        std::int64_t count = entry->count.load(std::memory_order_relaxed);
        while (count > 1) {
            if (entry->count.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel))
                return;
        }
        {
            std::lock_guard lock(mMutex);
            if (entry->count.fetch_sub(1, std::memory_order_acq_rel) != 1)
                return;
            const auto [first, last] = mEntries.equal_range(entry->container.getHash());
            for (auto it = first; it != last; ++it) {
                if (it->second == entry) {
                    mEntries.erase(it);
                    break;
                }
            }
        }
        delete entry;
    }

    std::size_t size() const {
        std::lock_guard lock(mMutex);
        return mEntries.size();
    }

private:
    mutable std::mutex mMutex;
    std::unordered_multimap<std::uint64_t, Entry*> mEntries; // by cached hash
};

} // namespace util::detail

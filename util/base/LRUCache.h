#pragma once

// A least-recently-used cache of fixed capacity. Keys and values live in slot arrays reserved
// for capacity + 1 entries that never reallocate, so the index and the recency list point into
// them; when full, the least recently used entry's slots and list node are reused.

#include <cstddef>
#include <functional>
#include <iterator>
#include <list>
#include <map>
#include <utility>
#include <vector>

namespace util {

template <class K, class V, class Less = std::less<K>> class LRUCache {
public:
    explicit LRUCache(std::size_t capacity) : mCapacity(capacity == 0 ? 1 : capacity) {
        mKeys.reserve(mCapacity + 1);
        mValues.reserve(mCapacity + 1);
    }
    LRUCache(const LRUCache&) = delete;
    LRUCache& operator=(const LRUCache&) = delete;

    // The stored value, made the most recent entry; null on a miss.
    V* get(const K& key) {
        const auto it = mIndex.find(&key);
        if (it == mIndex.end())
            return nullptr;
        touch(it->second.second);
        return it->second.first;
    }

    // Stores the value under a copy of the key as the most recent entry (replacing the value of a
    // present key); returns its slot.
    template <class T> V* put(const K& key, T&& value) {
        auto hint = mIndex.lower_bound(&key);
        if (hint != mIndex.end() && !mLess(key, *hint->first)) {
            touch(hint->second.second);
            *hint->second.first = std::forward<T>(value);
            return hint->second.first;
        }
        K* keySlot = nullptr;
        V* valueSlot = nullptr;
        if (mIndex.size() < mCapacity) {
            mKeys.emplace_back();
            mValues.emplace_back();
            keySlot = &mKeys.back();
            valueSlot = &mValues.back();
            mRecency.push_front(keySlot);
        } else {
            keySlot = mRecency.back();
            const auto old = mIndex.find(keySlot);
            valueSlot = old->second.first;
            if (old == hint)
                ++hint;
            mIndex.erase(old);
            mRecency.splice(mRecency.begin(), mRecency, std::prev(mRecency.end()));
        }
        *keySlot = key;
        *valueSlot = std::forward<T>(value);
        mIndex.emplace_hint(hint, keySlot, std::make_pair(valueSlot, mRecency.begin()));
        return valueSlot;
    }

    std::size_t capacity() const { return mCapacity; }
    std::size_t size() const { return mIndex.size(); }
    // Slots ever allocated (never above the capacity).
    std::size_t slotCount() const { return mKeys.size(); }
    const V* slotData() const { return mValues.data(); }

private:
    struct PointerLess {
        Less less;
        bool operator()(const K* a, const K* b) const { return less(*a, *b); }
    };
    using Recency = std::list<K*>;

    void touch(typename Recency::iterator it) {
        if (it != mRecency.begin())
            mRecency.splice(mRecency.begin(), mRecency, it);
    }

    std::size_t mCapacity;
    Less mLess;
    std::vector<K> mKeys;
    std::vector<V> mValues;
    Recency mRecency;
    std::map<const K*, std::pair<V*, typename Recency::iterator>, PointerLess> mIndex;
};

} // namespace util

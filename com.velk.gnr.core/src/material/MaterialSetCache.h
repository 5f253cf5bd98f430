#pragma once

// Per-worker memo of material edits: for an input material, an attribute key and a value, the
// material the edit produced. Materials are interned, so a stored result is exactly the material
// the edit would produce again.
#include "values/GCArray.h"

#include "util/Material.h"
#include "util/MaterialMap.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <list>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace core {

class MaterialSetCache {
public:
    // Doubles in the total order of material values: NaN after every number and equivalent to
    // NaN, -0.0 equivalent to 0.0.
    static bool valueLess(double a, double b) { return util::detail::MaterialValue<double>::less(a, b); }
    // By own values only; materials that neither precede the other count as one.
    static int compareMaterials(const util::Material& a, const util::Material& b) {
        if (a < b)
            return -1;
        return b < a ? 1 : 0;
    }

    // (material, attribute key, value text).
    struct Key {
        util::Material material;
        std::wstring attributeKey;
        std::wstring value;

        void assign(const util::Material& m, const std::wstring& key, const std::wstring& text);
        bool less(const Key& other) const;
    };
    // (material, attribute key, one double).
    struct NameKey {
        util::Material material;
        std::wstring attributeKey;
        double value = 0.0;

        void assign(const util::Material& m, const std::wstring& key, double v);
        bool less(const NameKey& other) const;
    };
    // (material, attribute key, list of doubles); a proper prefix is less.
    struct ListKey {
        util::Material material;
        std::wstring attributeKey;
        std::vector<double> values;

        void assign(const util::Material& m, const std::wstring& key, const std::vector<double>& v);
        bool less(const ListKey& other) const;
    };

    // At most 64 entries in slots for 65 that never reallocate, so the index and the recency
    // list may point into them; the least recently used entry's slots are reused when full.
    template <class K> class LruCache {
    public:
        static constexpr std::uint64_t CAPACITY = 64;

        LruCache() {
            mKeys.reserve(CAPACITY + 1);
            mValues.reserve(CAPACITY + 1);
        }
        LruCache(const LruCache&) = delete;
        LruCache& operator=(const LruCache&) = delete;

        // The stored result, made the most recent entry; null on a miss.
        const util::Material* get(const K& key) {
            const auto it = mIndex.lower_bound(&key);
            if (it == mIndex.end() || key.less(*it->first))
                return nullptr;
            touch(it->second.second);
            return it->second.first;
        }

        // Stores the result under a copy of the key as the most recent entry; returns the slot.
        const util::Material* put(const K& key, const util::Material& result) {
            auto hint = mIndex.lower_bound(&key);
            if (hint != mIndex.end() && !key.less(*hint->first)) {
                touch(hint->second.second);
                *hint->second.first = result;
                return hint->second.first;
            }
            K* keySlot = nullptr;
            util::Material* valueSlot = nullptr;
            if (mIndex.size() < CAPACITY) {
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
                    hint = mIndex.end();
                mIndex.erase(old);
                mRecency.splice(mRecency.begin(), mRecency, std::prev(mRecency.end()));
            }
            *keySlot = key;
            *valueSlot = result;
            mIndex.emplace_hint(hint, keySlot, std::make_pair(valueSlot, mRecency.begin()));
            return valueSlot;
        }

        std::size_t size() const { return mIndex.size(); }
        // Slots ever allocated (never above 64).
        std::size_t slotCount() const { return mKeys.size(); }
        const util::Material* slotData() const { return mValues.data(); }

    private:
        struct PointerLess {
            bool operator()(const K* a, const K* b) const { return a->less(*b); }
        };
        using Recency = std::list<K*>;

        void touch(typename Recency::iterator it) {
            if (it != mRecency.begin())
                mRecency.splice(mRecency.begin(), mRecency, it);
        }

        std::vector<K> mKeys;
        std::vector<util::Material> mValues;
        Recency mRecency;
        std::map<const K*, std::pair<util::Material*, typename Recency::iterator>, PointerLess> mIndex;
    };

    LruCache<Key> stringEdits;
    LruCache<NameKey> floatEdits;
    LruCache<ListKey> listEdits;
    LruCache<Key> pairListEdits;
    Key stringKey;
    NameKey floatKey;
    ListKey listKey;
    Key pairListKey;
    std::wstring pairListText;

    // Fills pairListKey for a list of strings: pairListText is the join of every string preceded
    // by its length in decimal and ':' (so that ("a", "bc") and ("ab", "c") differ), the
    // attribute key the decimal digits of its hash (hash_combine into 0 of its UTF-16 hash).
    void setListValueKey(const util::Material& material, const std::vector<GC::RuleString>& strings);
};

} // namespace core

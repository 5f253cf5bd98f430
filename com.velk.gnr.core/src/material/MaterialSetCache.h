#pragma once

// Per-worker memo of material edits: for an input material, an attribute key and a value, the
// material the edit produced. Materials are interned, so a stored result is exactly the material
// the edit would produce again.
#include "values/GCArray.h"

#include "util/Material.h"
#include "util/MaterialMap.h"
#include "util/base/LRUCache.h"

#include <cstddef>
#include <cstdint>
#include <string>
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

    // By the key's own order.
    template <class K> struct KeyLess {
        bool operator()(const K& a, const K& b) const { return a.less(b); }
    };
    // At most 64 entries (util::LRUCache: slots for 65 that never move, the least recently used
    // entry's slots reused when full).
    template <class K> class LruCache : public util::LRUCache<K, util::Material, KeyLess<K>> {
    public:
        static constexpr std::uint64_t CAPACITY = 64;
        LruCache() : util::LRUCache<K, util::Material, KeyLess<K>>(CAPACITY) {}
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

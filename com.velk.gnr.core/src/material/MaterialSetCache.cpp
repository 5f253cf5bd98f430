/*
 * Fills and orders the lookup keys of the material edit memo. The three less methods compare the
 * material first, then the attribute key, then the value, and go on only when the earlier part
 * ties. setListValueKey folds a list of strings into one text, which lets such lists use the same
 * key type as a single string.
 */
#include "material/MaterialSetCache.h"

#include "util/base/HashCombine.h"
#include "util/base/UTF16.h"

#include <algorithm>

namespace core {

void MaterialSetCache::Key::assign(const util::Material& m, const std::wstring& key, const std::wstring& text) {
    material = m;
    attributeKey = key;
    // The text may be this key's own value, which then needs no copy.
    if (&text != &value)
        value = text;
}

bool MaterialSetCache::Key::less(const Key& other) const {
    if (const int c = compareMaterials(material, other.material); c != 0)
        return c < 0;
    if (const int c = attributeKey.compare(other.attributeKey); c != 0)
        return c < 0;
    return value < other.value;
}

void MaterialSetCache::NameKey::assign(const util::Material& m, const std::wstring& key, double v) {
    material = m;
    attributeKey = key;
    value = v;
}

bool MaterialSetCache::NameKey::less(const NameKey& other) const {
    if (const int c = compareMaterials(material, other.material); c != 0)
        return c < 0;
    if (const int c = attributeKey.compare(other.attributeKey); c != 0)
        return c < 0;
    // A plain < would make NaN tie with every number and break the ordering.
    return valueLess(value, other.value);
}

void MaterialSetCache::ListKey::assign(const util::Material& m, const std::wstring& key, const std::vector<double>& v) {
    material = m;
    attributeKey = key;
    if (&v != &values)
        values = v;
}

bool MaterialSetCache::ListKey::less(const ListKey& other) const {
    if (const int c = compareMaterials(material, other.material); c != 0)
        return c < 0;
    if (const int c = attributeKey.compare(other.attributeKey); c != 0)
        return c < 0;
    return std::lexicographical_compare(values.begin(), values.end(), other.values.begin(), other.values.end(),
                                        &valueLess);
}

void MaterialSetCache::setListValueKey(const util::Material& material, const std::vector<GC::RuleString>& strings) {
    pairListText.clear();
    for (const GC::RuleString& s : strings) {
        // A null string is written like an empty one: ("a", null) gives "1:a0:".
        const std::size_t n = s ? s->size() : 0;
        pairListText += std::to_wstring(n);
        pairListText += L':';
        if (n != 0)
            pairListText += *s;
    }
    std::uint64_t h = 0;
    util::hashCombine(h, util::hashUTF16(pairListText));
    // The full text stays in the key, so two lists with the same hash still differ.
    pairListKey.assign(material, std::to_wstring(h), pairListText);
}

} // namespace core

#pragma once

#include "util/Texture.h"
#include "util/base/HashCombine.h"
#include "util/base/UTF16.h"
#include "util/base/Visibility.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace util::detail {

// The texture without data that fills texture keys; one per process (util's tables,
// util/tables/MaterialTable.cpp).
UTIL_VISIBLE const std::shared_ptr<const Texture>& emptyTexture();

inline std::uint64_t pointerHash(const void* p) {
    const auto v = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p));
    return v + (v >> 3);
}

// Hash, equality, order and fill value of the values a material map holds.
template <class T> struct MaterialValue;

template <> struct MaterialValue<std::uint8_t> {
    static std::uint64_t hash(std::uint8_t v) { return v; }
    static bool less(std::uint8_t a, std::uint8_t b) { return a < b; }
    static std::uint8_t fill() { return 0; }
};

template <> struct MaterialValue<std::int32_t> {
    static std::uint64_t hash(std::int32_t v) { return static_cast<std::uint64_t>(std::int64_t{v}); }
    static bool less(std::int32_t a, std::int32_t b) { return a < b; }
    static std::int32_t fill() { return 0; }
};

template <> struct MaterialValue<double> {
    // Both zeros hash alike, as they compare equal.
    static std::uint64_t hash(double v) { return v == 0.0 ? 0 : std::bit_cast<std::uint64_t>(v); }
    // A total order (equality stays ==, so NaN never equals): NaN after every number and
    // equivalent to NaN, -0.0 equivalent to 0.0.
    static bool less(double a, double b) { return a < b || (b != b && a == a); }
    static double fill() { return 0.0; }
};

template <> struct MaterialValue<std::wstring> {
    static std::uint64_t hash(const std::wstring& v) { return hashUTF16(v); }
    static bool less(const std::wstring& a, const std::wstring& b) { return compareUTF16(a, b) < 0; }
    static std::wstring fill() { return {}; }
};

// Textures are equal only as one object, but hash and order by name first, so that containers
// (and what encoders sort by them) come out in the same order on every run; the address only
// separates distinct textures of one name.
template <> struct MaterialValue<std::shared_ptr<const Texture>> {
    static std::uint64_t hash(const std::shared_ptr<const Texture>& v) { return v ? hashUTF16(v->getName()) : 0; }
    static bool less(const std::shared_ptr<const Texture>& a, const std::shared_ptr<const Texture>& b) {
        if (a == b)
            return false;
        if (!a || !b)
            return !a;
        if (const int byName = compareUTF16(a->getName(), b->getName()); byName != 0)
            return byName < 0;
        return std::less<const Texture*>()(a.get(), b.get());
    }
    static std::shared_ptr<const Texture> fill() { return emptyTexture(); }
};

template <> struct MaterialValue<void*> {
    static std::uint64_t hash(void* v) { return pointerHash(v); }
    static bool less(void* a, void* b) { return std::less<void*>()(a, b); }
    static void* fill() { return nullptr; }
};

// Key to a range (start, count) of one flat value list, with a cached hash. A new key's range is
// appended; a range that must hold more elements moves to the end of the list (the old elements
// stay behind, unreferenced). Values are overwritten in place and never removed.
template <class K, class T> class MaterialMap {
public:
    using Compare = std::conditional_t<std::is_same_v<K, std::wstring>, UTF16Less, std::less<K>>;
    using Ranges = std::map<K, std::pair<std::size_t, std::size_t>, Compare>;

    // The key's first value (and, when asked, its count), or null when the key is absent.
    const T* find(const K& key, std::size_t* count = nullptr) const {
        const auto it = mRanges.find(key);
        if (it == mRanges.end() || it->second.second == 0)
            return nullptr;
        if (count)
            *count = it->second.second;
        return mValues.data() + it->second.first;
    }
    T* findMutable(const K& key, std::size_t* count = nullptr) { return const_cast<T*>(find(key, count)); }
    bool contains(const K& key) const { return mRanges.count(key) != 0; }
    // The key's element count, 0 when absent.
    std::size_t count(const K& key) const {
        const auto it = mRanges.find(key);
        return it == mRanges.end() ? 0 : it->second.second;
    }

    // Appends a range of n fill values for a new key.
    void addEntry(const K& key, std::size_t n) {
        mRanges.emplace(key, std::make_pair(mValues.size(), n));
        mValues.resize(mValues.size() + n, MaterialValue<T>::fill());
    }

    // Gives the key a range of n elements at the end of the value list: its old elements first,
    // then for each further position i fill[i] when i < fillCount, else the type's fill value.
    // A key holding n or more elements is left as it is; the hash is not recomputed.
    void widen(const K& key, std::size_t n, const T* fill = nullptr, std::size_t fillCount = 0) {
        auto it = mRanges.find(key);
        if (it == mRanges.end()) {
            addEntry(key, 0);
            it = mRanges.find(key);
        }
        const auto [start, old] = it->second;
        if (old >= n)
            return;
        const std::size_t newStart = mValues.size();
        mValues.reserve(newStart + n);
        for (std::size_t i = 0; i < old; ++i)
            mValues.push_back(T(mValues[start + i]));
        for (std::size_t i = old; i < n; ++i)
            mValues.push_back(fill && i < fillCount ? fill[i] : MaterialValue<T>::fill());
        it->second = {newStart, n};
    }

    // Writes the n values from the key's range start on, adding the range for a new key and
    // widening one that holds fewer than n elements.
    void set(const K& key, const T* values, std::size_t n, bool rehash = true) {
        if (count(key) < n || !contains(key))
            widen(key, n);
        const auto it = mRanges.find(key);
        std::copy(values, values + n, mValues.begin() + static_cast<std::ptrdiff_t>(it->second.first));
        if (rehash)
            updateHash();
    }

    // Every key of the other set here the same way.
    void merge(const MaterialMap& other) {
        for (const auto& [key, range] : other.mRanges)
            set(key, other.mValues.data() + range.first, range.second, false);
        updateHash();
    }

    void updateHash() {
        std::uint64_t h = 0;
        for (const auto& [key, range] : mRanges) {
            if constexpr (std::is_same_v<K, std::wstring>)
                hashCombine(h, hashUTF16(key));
            else
                hashCombine(h, static_cast<std::uint64_t>(key));
            hashCombine(h, range.second);
            for (std::size_t i = 0; i < range.second; ++i)
                hashCombine(h, MaterialValue<T>::hash(mValues[range.first + i]));
        }
        mHash = h;
        if constexpr (IDENTITY_HASHED) {
            std::uint64_t identity = h;
            for (const T& value : mValues)
                hashCombine(identity, pointerHash(value.get()));
            mIdentityHash = identity;
        }
    }

    std::size_t size() const { return mRanges.size(); }
    bool empty() const { return mRanges.empty(); }
    std::uint64_t getHash() const { return mHash; }
    // The hash with the identity of values that are equal only as one object (textures) mixed
    // in: equal maps have equal identity hashes, and maps of distinct textures of one name (whose
    // hashes agree so that the order stays the same on every run) have different ones.
    std::uint64_t getIdentityHash() const {
        if constexpr (IDENTITY_HASHED)
            return mIdentityHash;
        else
            return mHash;
    }
    const Ranges& ranges() const { return mRanges; }
    const T* data() const { return mValues.data(); }

    bool operator==(const MaterialMap& other) const {
        if (this == &other)
            return true;
        if (mHash != other.mHash || mRanges.size() != other.mRanges.size())
            return false;
        auto b = other.mRanges.begin();
        for (auto a = mRanges.begin(); a != mRanges.end(); ++a, ++b) {
            if (!keysEqual(a->first, b->first) || a->second.second != b->second.second)
                return false;
            for (std::size_t i = 0; i < a->second.second; ++i) {
                if (!(mValues[a->second.first + i] == other.mValues[b->second.first + i]))
                    return false;
            }
        }
        return true;
    }

    // By size, then at the first differing entry in key order by key, count, then element.
    bool operator<(const MaterialMap& other) const { return compare(other) < 0; }

    int compare(const MaterialMap& other) const {
        if (this == &other)
            return 0;
        if (mRanges.size() != other.mRanges.size())
            return mRanges.size() < other.mRanges.size() ? -1 : 1;
        auto b = other.mRanges.begin();
        const Compare keyLess;
        for (auto a = mRanges.begin(); a != mRanges.end(); ++a, ++b) {
            if (keyLess(a->first, b->first))
                return -1;
            if (keyLess(b->first, a->first))
                return 1;
            if (a->second.second != b->second.second)
                return a->second.second < b->second.second ? -1 : 1;
            for (std::size_t i = 0; i < a->second.second; ++i) {
                const T& x = mValues[a->second.first + i];
                const T& y = other.mValues[b->second.first + i];
                if (MaterialValue<T>::less(x, y))
                    return -1;
                if (MaterialValue<T>::less(y, x))
                    return 1;
            }
        }
        return 0;
    }

private:
    static bool keysEqual(const K& a, const K& b) {
        const Compare keyLess;
        return !keyLess(a, b) && !keyLess(b, a);
    }

    static constexpr bool IDENTITY_HASHED = std::is_same_v<T, std::shared_ptr<const Texture>>;

    Ranges mRanges;
    std::vector<T> mValues;
    std::uint64_t mHash = 0;
    std::uint64_t mIdentityHash = 0;
};

using BoolMap = MaterialMap<std::uint64_t, std::uint8_t>;
using IntMap = MaterialMap<std::uint64_t, std::int32_t>;
using FloatMap = MaterialMap<std::uint64_t, double>;
using StringMap = MaterialMap<std::uint64_t, std::wstring>;
using TextureMap = MaterialMap<std::uint64_t, std::shared_ptr<const Texture>>;
using BlindDataMap = MaterialMap<std::wstring, void*>;

} // namespace util::detail

/*
 * Holds a shader's name, a map from key name to id and a table of types indexed by that id. Both
 * tables sit behind shared pointers and are replaced rather than edited, so copies can share them.
 * Every change ends in computeHash, because equality and ordering look at the stored hash first.
 */
#include "util/ShaderContainer.h"

#include "util/ShaderRegistry.h"
#include "util/base/HashCombine.h"
#include "util/base/StringConversion.h"

#include <algorithm>
#include <stdexcept>

namespace util::detail {

ShaderContainer::ShaderContainer(std::wstring name)
    : mName(std::move(name)), mKeyMap(emptyShaderKeyMap()), mKeyTypes(emptyShaderKeyTypes()) {
    computeHash();
}

ShaderContainer::~ShaderContainer() = default;

std::uint64_t ShaderContainer::addKey(const std::wstring& name, ShaderKeyType type, std::uint64_t size) {
    if (size == 0)
        throw std::invalid_argument("support for dynamic arrays as shader key type is not yet implemented!");
    const auto found = mKeyMap->find(name);
    if (found != mKeyMap->end()) {
        // A known key keeps its id and copies no table, but only if type and size both match.
        const auto& stored = (*mKeyTypes)[found->second];
        if (stored.first != type || stored.second != size)
            throw std::runtime_error("tried to add an existing key with non-matching type/size");
        computeHash();
        return found->second;
    }
    auto keyMap = std::make_shared<ShaderKeyMap>(*mKeyMap);
    auto keyTypes = std::make_shared<ShaderKeyTypes>(*mKeyTypes);
    // Ids follow the key count: with two keys counted, the new one gets id 2 and the type table
    // grows to three slots.
    const std::uint64_t id = mKeyCount;
    keyMap->emplace(name, id);
    keyTypes->resize(id + 1, {SKT_INT, 0});
    (*keyTypes)[id] = {type, size};
    // The members are replaced only once both new tables are complete, so a failed allocation
    // above leaves the container unchanged.
    mKeyMap = std::move(keyMap);
    mKeyTypes = std::move(keyTypes);
    ++mKeyCount;
    computeHash();
    return id;
}

std::uint64_t ShaderContainer::getKey(const std::wstring& name) const {
    const auto found = mKeyMap->find(name);
    if (found == mKeyMap->end())
        throw std::invalid_argument("unknown shader key: " + toOSNarrow(name));
    return found->second;
}

void ShaderContainer::setName(std::wstring name) {
    mName = std::move(name);
    computeHash();
}

std::uint64_t ShaderContainer::computeHash() {
    std::uint64_t h = 0;
    hashCombine(h, hashUTF16(mName));

    std::uint64_t keys = 0;
    for (const auto& [key, id] : *mKeyMap)
        hashCombine(keys, hashPair(hashUTF16(key), id));
    hashCombine(h, keys);

    std::uint64_t types = 0;
    for (const auto& [type, size] : *mKeyTypes)
        hashCombine(types, hashPair(static_cast<std::uint64_t>(type), size));
    hashCombine(h, types);

    hashCombine(h, mKeyCount);
    mHash = h;
    return h;
}

bool ShaderContainer::operator==(const ShaderContainer& other) const {
    if (this == &other)
        return true;
    // Cheap checks come first; equal hashes alone prove nothing, so the contents are still
    // compared unless the table pointers match.
    if (mHash != other.mHash || mKeyCount != other.mKeyCount || mName != other.mName)
        return false;
    if (mKeyMap != other.mKeyMap && *mKeyMap != *other.mKeyMap)
        return false;
    return mKeyTypes == other.mKeyTypes || *mKeyTypes == *other.mKeyTypes;
}

bool ShaderContainer::less(const ShaderContainer& other) const {
    if (this == &other)
        return false;
    // The hash leads the order, so sorting is not alphabetical: a name "b" with hash 5 comes
    // before "a" with hash 9.
    if (mHash != other.mHash)
        return mHash < other.mHash;
    if (const int c = compareUTF16(mName, other.mName); c != 0)
        return c < 0;
    if (mKeyTypes != other.mKeyTypes && *mKeyTypes != *other.mKeyTypes)
        return *mKeyTypes < *other.mKeyTypes;
    if (mKeyMap == other.mKeyMap)
        return false;
    return std::lexicographical_compare(mKeyMap->begin(), mKeyMap->end(), other.mKeyMap->begin(), other.mKeyMap->end(),
                                        [](const auto& a, const auto& b) {
                                            if (const int c = compareUTF16(a.first, b.first); c != 0)
                                                return c < 0;
                                            return a.second < b.second;
                                        });
}

ShaderContainer ShaderContainer::deepCopy() const {
    ShaderContainer copy(*this);
    // The common empty tables stay shared, and the copied hash remains valid because the contents
    // are equal.
    if (mKeyMap != emptyShaderKeyMap())
        copy.mKeyMap = std::make_shared<const ShaderKeyMap>(*mKeyMap);
    if (mKeyTypes != emptyShaderKeyTypes())
        copy.mKeyTypes = std::make_shared<const ShaderKeyTypes>(*mKeyTypes);
    return copy;
}

} // namespace util::detail

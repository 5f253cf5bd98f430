// The typed lookups of AttributeStore that the encoder services use: by attribute index and by
// name, with the name alternatives of constants::attributeNameAlternatives.
#include "shapeattributes/AttributeStore.h"

#include "constants/RuntimeConstants.h"

#include <mutex>
#include <optional>

namespace core {

template <class V>
bool AttributeStore::valueByIndex(const Table<V>& table, std::int32_t type, const SetPtr& set, std::int32_t index,
                                  typename V::value_type& value) {
    if (index < 0 || !set)
        return false;
    const auto column = table.columns.find(static_cast<std::uint32_t>(index));
    if (column == table.columns.end() || column->second < 0)
        return false;
    const auto& slots = set->indices[static_cast<std::size_t>(type - 1)];
    const auto slot = static_cast<std::size_t>(column->second);
    if (slot >= slots.size())
        return false;
    const std::int32_t pooled = slots[slot];
    if (pooled < 0 || static_cast<std::size_t>(pooled) >= table.values.size())
        return false;
    value = table.values[static_cast<std::size_t>(pooled)];
    return true;
}

template <class V, class T>
bool AttributeStore::lookupLocked(const Table<V>& table, std::int32_t type, const SetPtr& set, std::int32_t index,
                                  const std::wstring& name, const util::Version& version, T& value) const {
    bool requested = true;
    const auto get = [&](const std::wstring& candidate) -> std::optional<T> {
        std::int32_t i = index;
        if (!requested) {
            const auto found = mNames.find(candidate);
            i = found == mNames.end() ? -1 : static_cast<std::int32_t>(found->second.handle);
        }
        requested = false;
        T result{};
        if (!valueByIndex(table, type, set, i, result))
            return std::nullopt;
        return result;
    };
    auto found = constants::lookUpAttributeWithFallback(name, version, get);
    if (!found)
        return false;
    value = std::move(*found);
    return true;
}

std::int32_t AttributeStore::getIndex(const std::wstring& name) const {
    std::shared_lock lock(mLock);
    const auto found = mNames.find(name);
    return found == mNames.end() ? -1 : static_cast<std::int32_t>(found->second.handle);
}

#define CORE_ATTRIBUTE_STORE_LOOKUPS(Name, table, type, T)                                                             \
    bool AttributeStore::get##Name(const SetPtr& s, std::int32_t index, const std::wstring& name,                      \
                                   const util::Version& version, T& value) const {                                     \
        std::shared_lock lock(mLock);                                                                                  \
        return lookupLocked(table, type, s, index, name, version, value);                                              \
    }                                                                                                                  \
    bool AttributeStore::get##Name##ByName(const SetPtr& s, const std::wstring& name, const util::Version& version,    \
                                           T& value) const {                                                           \
        std::shared_lock lock(mLock);                                                                                  \
        const auto found = mNames.find(name);                                                                          \
        const std::int32_t index = found == mNames.end() ? -1 : static_cast<std::int32_t>(found->second.handle);       \
        return lookupLocked(table, type, s, index, name, version, value);                                              \
    }

CORE_ATTRIBUTE_STORE_LOOKUPS(Bool, mBoolTable, BOOL, bool)
CORE_ATTRIBUTE_STORE_LOOKUPS(Float, mFloatTable, FLOAT, double)
CORE_ATTRIBUTE_STORE_LOOKUPS(String, mStringTable, STRING, StringPtr)
CORE_ATTRIBUTE_STORE_LOOKUPS(BoolArray, mBoolArrayTable, BOOLARRAY, BoolArrayPtr)
CORE_ATTRIBUTE_STORE_LOOKUPS(FloatArray, mFloatArrayTable, FLOATARRAY, FloatArrayPtr)
CORE_ATTRIBUTE_STORE_LOOKUPS(StringArray, mStringArrayTable, STRINGARRAY, StringArrayPtr)

#undef CORE_ATTRIBUTE_STORE_LOOKUPS

std::vector<std::wstring> AttributeStore::getNames() const {
    std::shared_lock lock(mLock);
    // Handles are given in registration order from 1 on.
    std::vector<std::wstring> names;
    names.reserve(mHandleNames.size());
    for (std::uint32_t h = 1; h < mNextHandle; ++h) {
        if (const auto found = mHandleNames.find(h); found != mHandleNames.end())
            names.push_back(found->second);
    }
    return names;
}

bool AttributeStore::getName(std::int32_t index, std::wstring& name) const {
    std::shared_lock lock(mLock);
    if (index <= 0)
        return false;
    const auto found = mHandleNames.find(static_cast<std::uint32_t>(index));
    if (found == mHandleNames.end())
        return false;
    name = found->second;
    return true;
}

std::int32_t AttributeStore::getTableType(const std::wstring& name) const {
    std::shared_lock lock(mLock);
    const auto found = mNames.find(name);
    return found == mNames.end() ? NONE : found->second.type;
}

} // namespace core

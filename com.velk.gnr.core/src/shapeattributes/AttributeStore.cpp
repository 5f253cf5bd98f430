/*
 * Storing a value appends it to the table of its type and yields a new index set pointing at it;
 * reading goes the other way, from name to handle, to column, to the set's entry, to the value.
 * Setters funnel into one template that holds the lock exclusively, while readers share it. A
 * reader calls lookup first and passes the resulting index to the getter of the matching type,
 * with the lock released in between; this works because values are never moved to another index.
 */
#include "shapeattributes/AttributeStore.h"

#include <mutex>
#include <stdexcept>

namespace core {

// Takes no lock itself, so the caller must hold mLock exclusively. The first registration fixes
// the type: a later call with another type gets the same handle and leaves the stored type alone.
std::uint32_t AttributeStore::getHandle(const std::wstring& name, std::int32_t type) {
    const auto it = mNames.find(name);
    if (it != mNames.end())
        return it->second.handle;
    // One counter serves every type, so a handle is not a column number. If a bool and then a
    // float are the first two names, they get handles 1 and 2 but are both column 0 of their
    // tables.
    const std::uint32_t h = mNextHandle++;
    mNames.emplace(name, Registration{h, type});
    mHandleNames.emplace(h, name);
    return h;
}

template <class V, class T>
AttributeStore::SetPtr AttributeStore::set(Table<V>& table, std::int32_t type, const SetPtr& current,
                                           const std::wstring& name, T value) {
    std::unique_lock lock(mLock);
    const std::uint32_t h = getHandle(name, type);
    // A null set counts as empty. The copy keeps other holders of the current set unaffected.
    auto changed = current ? std::make_shared<AttrIndexSet>(*current) : std::make_shared<AttrIndexSet>();
    std::vector<std::int32_t>& v = changed->indices[static_cast<std::size_t>(type - 1)];
    // The set may predate columns added through other sets. Filling up to the present count makes
    // the column index below valid and leaves a new column exactly at the back.
    if (v.size() < table.columns.size())
        v.resize(table.columns.size(), -1);
    table.values.push_back(std::move(value));
    const auto i = static_cast<std::int32_t>(table.values.size() - 1);
    const auto column = table.columns.find(h);
    if (column == table.columns.end()) {
        // A column is numbered by the order in which attributes first got a value of the type,
        // which every set already sized up to the column count agrees with.
        table.columns.emplace(h, static_cast<std::int32_t>(table.columns.size()));
        // With two columns present, v holds two entries here; the new attribute becomes column 2
        // and v grows to three, the last being i.
        v.resize(table.columns.size(), -1);
        v.back() = i;
    } else {
        // The former value stays in the table, so older sets still read it through their own
        // index.
        v[static_cast<std::size_t>(column->second)] = i;
    }
    return changed;
}

AttributeStore::SetPtr AttributeStore::setBool(const SetPtr& s, const std::wstring& name, bool value) {
    return set(mBoolTable, BOOL, s, name, value);
}

AttributeStore::SetPtr AttributeStore::setFloat(const SetPtr& s, const std::wstring& name, double value) {
    return set(mFloatTable, FLOAT, s, name, value);
}

AttributeStore::SetPtr AttributeStore::setString(const SetPtr& s, const std::wstring& name, StringPtr value) {
    return set(mStringTable, STRING, s, name, std::move(value));
}

AttributeStore::SetPtr AttributeStore::setBoolArray(const SetPtr& s, const std::wstring& name, BoolArrayPtr value) {
    return set(mBoolArrayTable, BOOLARRAY, s, name, std::move(value));
}

AttributeStore::SetPtr AttributeStore::setFloatArray(const SetPtr& s, const std::wstring& name, FloatArrayPtr value) {
    return set(mFloatArrayTable, FLOATARRAY, s, name, std::move(value));
}

AttributeStore::SetPtr AttributeStore::setStringArray(const SetPtr& s, const std::wstring& name, StringArrayPtr value) {
    return set(mStringArrayTable, STRINGARRAY, s, name, std::move(value));
}

// The returned pointer refers to the live map, so it may be used only while the caller holds
// mLock.
const std::map<std::uint32_t, std::int32_t>* AttributeStore::columnsOf(std::int32_t type) const {
    switch (type) {
    case BOOL:
        return &mBoolTable.columns;
    case FLOAT:
        return &mFloatTable.columns;
    case STRING:
        return &mStringTable.columns;
    case BOOLARRAY:
        return &mBoolArrayTable.columns;
    case FLOATARRAY:
        return &mFloatArrayTable.columns;
    case STRINGARRAY:
        return &mStringArrayTable.columns;
    default:
        return nullptr;
    }
}

std::int32_t AttributeStore::lookup(const SetPtr& s, const std::wstring& name, std::uint32_t* handle) const {
    std::shared_lock lock(mLock);
    const auto it = mNames.find(name);
    if (it == mNames.end())
        return -1;
    // Written before the remaining checks, so a known name yields its handle even when the result
    // is -1.
    if (handle)
        *handle = it->second.handle;
    const auto* columns = columnsOf(it->second.type);
    if (!columns || !s)
        return -1;
    const auto column = columns->find(it->second.handle);
    if (column == columns->end())
        return -1;
    const auto& v = s->indices[static_cast<std::size_t>(it->second.type - 1)];
    const auto c = static_cast<std::size_t>(column->second);
    // A set made before the column existed is shorter than the column count: column 2 against one
    // entry gives -1.
    return c < v.size() ? v[c] : -1;
}

std::int32_t AttributeStore::getType(const std::wstring& name) const {
    std::shared_lock lock(mLock);
    const auto it = mNames.find(name);
    return it == mNames.end() ? NONE : it->second.type;
}

// Returns a copy, made while the calling getter still holds the lock, because a later append may
// reallocate the vector. The -1 that lookup gives for no value ends in the exception.
template <class V> auto AttributeStore::valueAt(const V& values, std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= values.size())
        throw std::out_of_range("attribute value index out of range");
    return typename V::value_type(values[static_cast<std::size_t>(index)]);
}

bool AttributeStore::getBoolValue(std::int32_t index) const {
    std::shared_lock lock(mLock);
    return valueAt(mBoolTable.values, index);
}

double AttributeStore::getFloatValue(std::int32_t index) const {
    std::shared_lock lock(mLock);
    return valueAt(mFloatTable.values, index);
}

AttributeStore::StringPtr AttributeStore::getStringValue(std::int32_t index) const {
    std::shared_lock lock(mLock);
    return valueAt(mStringTable.values, index);
}

AttributeStore::BoolArrayPtr AttributeStore::getBoolArrayValue(std::int32_t index) const {
    std::shared_lock lock(mLock);
    return valueAt(mBoolArrayTable.values, index);
}

AttributeStore::FloatArrayPtr AttributeStore::getFloatArrayValue(std::int32_t index) const {
    std::shared_lock lock(mLock);
    return valueAt(mFloatArrayTable.values, index);
}

AttributeStore::StringArrayPtr AttributeStore::getStringArrayValue(std::int32_t index) const {
    std::shared_lock lock(mLock);
    return valueAt(mStringArrayTable.values, index);
}

std::wstring AttributeStore::typeName(std::int32_t type) {
    switch (type) {
    case BOOL:
        return L"BOOL";
    case FLOAT:
        return L"FLOAT";
    case STRING:
        return L"STRING";
    case BOOLARRAY:
        return L"BOOLARRAY";
    case FLOATARRAY:
        return L"FLOATARRAY";
    case STRINGARRAY:
        return L"STRINGARRAY";
    default:
        return L"NONE";
    }
}

} // namespace core

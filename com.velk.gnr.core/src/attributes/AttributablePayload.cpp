/*
 * Keeps typed values in one hash table per type, beside an index that maps a key to its type and
 * so stops one key from being used with two types. Two sets of calls share these tables: those
 * taking wide-character pointers answer with status codes and turn exceptions into a status, while
 * those taking std::wstring throw. Setters of both sets end in store(), which updates the index
 * and the value table together. Getters search the table of the requested type without a lock. The
 * mutex guards only the two lazily built caches, the key list and the pointer arrays of string
 * arrays.
 */
#include "attributes/AttributablePayload.h"

#include "support/ApiException.h"
#include "support/StatusOut.h"

#include <stdexcept>
#include <type_traits>

namespace core {

namespace {

using PT = gnr::Attributable::PrimitiveType;

// The public bool-array getter hands out the stored bytes as bools; the extension setter keeps
// every byte 0 or 1 so that this view is always a valid bool.
static_assert(sizeof(bool) == sizeof(std::uint8_t));

// Texts of the exceptions thrown by the std::wstring calls. The public calls report the first two
// cases as status codes instead.
const char* const kUnknownKey = "unknown key";
const char* const kKeyInUse = "key already in use";
const char* const kNoBlindData = "blind data not supported";

using util::setStatus;

// Returns a pointer to the stored value itself, or null when the key is absent. The pointer
// survives insertions of other keys, because std::unordered_map keeps its elements in place when
// it rehashes.
template <typename Map> auto* findIn(Map& table, const std::wstring& key) {
    const auto it = table.find(key);
    return it == table.end() ? nullptr : &it->second;
}

// Returns a reference into the table, so no array or string is copied here. A key that exists
// under another type counts as unknown too, since only this one table is searched.
template <typename Map> const auto& findOrThrow(const Map& table, const std::wstring& key) {
    const auto it = table.find(key);
    if (it == table.end())
        throw std::invalid_argument(kUnknownKey);
    return it->second;
}

// The shared failure convention: logs under the call name and gives the failure's status.
gnr::Status reportFailure(const char* callName, gnr::Status* status) {
    return util::handleApiException(callName, status);
}

// Public array getters: pointer to the first element (null for an empty array), count and status.
template <typename R, typename Map>
const R* getArray(const char* callName, const Map& table, const wchar_t* key, std::size_t* count, gnr::Status* status) {
    // Zeroed before the checks, so the caller reads 0 after a null key, a missing key or an
    // exception.
    if (count != nullptr)
        *count = 0;
    if (key == nullptr) {
        setStatus(status, gnr::STATUS_ILLEGAL_VALUE);
        return nullptr;
    }
    try {
        // Only the table of the requested type is searched. Asking for an int array under a key
        // that holds a float array therefore ends in STATUS_KEY_NOT_FOUND, not in a separate type
        // error.
        const auto* values = findIn(table, std::wstring(key));
        if (values == nullptr) {
            setStatus(status, gnr::STATUS_KEY_NOT_FOUND);
            return nullptr;
        }
        if (count != nullptr)
            *count = values->size();
        setStatus(status, gnr::STATUS_OK);
        // An empty array is a success: status OK, count 0 and a null pointer. The caller can tell
        // it from a missing key only by the status.
        if (values->empty())
            return nullptr;
        // For int and double arrays the cast changes nothing. For bool arrays it views the stored
        // bytes as bool, which is valid only while each byte is 0 or 1.
        return reinterpret_cast<const R*>(values->data());
    } catch (...) {
        reportFailure(callName, status);
        return nullptr;
    }
}

// Public scalar getters: the value, or `neutral` with status 23 (30 for a null key).
template <typename R, typename Map>
R getScalar(const char* callName, const Map& table, const wchar_t* key, gnr::Status* status, R neutral) {
    if (key == nullptr) {
        setStatus(status, gnr::STATUS_ILLEGAL_VALUE);
        return neutral;
    }
    try {
        // Building the std::wstring may throw when memory runs out, so the lookup stands inside
        // the try and the failure becomes a status.
        const auto* value = findIn(table, std::wstring(key));
        if (value == nullptr) {
            setStatus(status, gnr::STATUS_KEY_NOT_FOUND);
            return neutral;
        }
        setStatus(status, gnr::STATUS_OK);
        // A string is handed out as a pointer into the stored std::wstring, valid until that value
        // is replaced or removed. An empty string gives a non-null pointer, so null is left for
        // failures.
        if constexpr (std::is_same_v<R, const wchar_t*>)
            return value->c_str();
        else
            return *value;
    } catch (...) {
        reportFailure(callName, status);
        return neutral;
    }
}

// Public setters: a null key is refused; exceptions become the failure's status.
template <typename F> gnr::Status guardedSet(const char* callName, const wchar_t* key, F&& store) {
    // This test has to precede the conversion below, because constructing a std::wstring from a
    // null pointer is undefined behaviour.
    if (key == nullptr)
        return gnr::STATUS_ILLEGAL_VALUE;
    try {
        // The key conversion and the copying done by the callback both run inside the try, so a
        // failed allocation in either comes back as a status.
        return store(std::wstring(key));
    } catch (...) {
        // No status pointer is passed, because here the code travels back as the return value.
        return reportFailure(callName, nullptr);
    }
}

} // namespace

AttributablePayload::AttributablePayload() = default;

// The mutex cannot be copied, and the cached pointer arrays must not be: they lead into the
// strings of `other` and would dangle once it is destroyed. The tables of `other` are read without
// a lock, so no thread may write to it during the copy.
AttributablePayload::AttributablePayload(const AttributablePayload& other)
    : gnr::Attributable(other), gnr::AttributableSetter(other), gnrx::Attributable(other), gnrx::AttributableSetter(
                                                                                               other),
      mTypes(other.mTypes), mBools(other.mBools), mBoolArrays(other.mBoolArrays), mInts(other.mInts),
      mIntArrays(other.mIntArrays), mFloats(other.mFloats), mFloatArrays(other.mFloatArrays), mStrings(other.mStrings),
      mStringArrays(other.mStringArrays) {}

AttributablePayload::~AttributablePayload() = default;

// try_emplace leaves an existing entry as it is, so a clash never changes the registered type.
bool AttributablePayload::registerKeyType(const std::wstring& key, PrimitiveType type) {
    const auto [it, inserted] = mTypes.try_emplace(key, type);
    return inserted || it->second == type;
}

template <typename T, typename V>
bool AttributablePayload::store(Table<T>& table, PrimitiveType type, const std::wstring& key, V&& value) {
    // The index is claimed first and decides whether the table may be touched. Example: after
    // setInt on key "a", a setFloat on "a" finds PT_INT, gets inserted == false and returns false;
    // the int value stays readable.
    const auto [it, inserted] = mTypes.try_emplace(key, type);
    if (!inserted && it->second != type)
        return false;
    try {
        // Storing again under the same type overwrites the old value.
        table.insert_or_assign(key, std::forward<V>(value));
    } catch (...) {
        // Only an entry made by this call is rolled back, otherwise the index would name a key
        // without a value. A key that was there before keeps its entry, since its table still
        // holds an element.
        if (inserted)
            mTypes.erase(it);
        throw;
    }
    return true;
}

// Exceptions from store() are not caught here; guardedSet, which runs the public setters'
// callbacks, turns them into a status.
template <typename T, typename V>
gnr::Status AttributablePayload::storeOrStatus(Table<T>& table, PrimitiveType type, const std::wstring& key,
                                               V&& value) {
    return store(table, type, key, std::forward<V>(value)) ? gnr::STATUS_OK : gnr::STATUS_KEY_ALREADY_TAKEN;
}

template <typename T, typename V>
void AttributablePayload::storeOrThrow(Table<T>& table, PrimitiveType type, const std::wstring& key, V&& value) {
    if (!store(table, type, key, std::forward<V>(value)))
        throw std::invalid_argument(kKeyInUse);
}

// `type` must be the type the key was registered with. The index entry goes in any case, so with
// another type the value would remain in its table without an entry. An unknown key is no error,
// because erasing by key then does nothing.
void AttributablePayload::removeKey(const std::wstring& key, PrimitiveType type) {
    mTypes.erase(key);
    switch (type) {
    case PT::PT_STRING:
        mStrings.erase(key);
        break;
    case PT::PT_FLOAT:
        mFloats.erase(key);
        break;
    case PT::PT_BOOL:
        mBools.erase(key);
        break;
    case PT::PT_INT:
        mInts.erase(key);
        break;
    case PT::PT_STRING_ARRAY: {
        mStringArrays.erase(key);
        // The cached pointers lead into the strings just erased, so they have to go as well.
        // Otherwise a new array stored under the same key would be answered with the old pointers.
        const std::lock_guard lock(mCacheMutex);
        mStringArrayPointers.erase(key);
        break;
    }
    case PT::PT_FLOAT_ARRAY:
        mFloatArrays.erase(key);
        break;
    case PT::PT_BOOL_ARRAY:
        mBoolArrays.erase(key);
        break;
    case PT::PT_INT_ARRAY:
        mIntArrays.erase(key);
        break;
    // A type without a value table here only loses its index entry.
    default:
        break;
    }
}

const AttributablePayload::KeyList& AttributablePayload::keyList() const {
    // The lock spans both the test and the build, so several first readers arriving together
    // produce one list.
    const std::lock_guard lock(mCacheMutex);
    if (!mKeyList) {
        // Built aside and published only when complete: a failure leaves no partial list.
        auto list = std::make_unique<KeyList>(mTypes.size());
        for (const auto& entry : mTypes)
            list->push_back(entry.first);
        mKeyList = std::move(list);
    }
    // The reference is used after the lock is released. This holds because mKeyList is not
    // replaced once it is set.
    return *mKeyList;
}

// ---- public read side ---------------------------------------------------------------------

const wchar_t* const* AttributablePayload::getKeys(std::size_t* count, gnr::Status* status) const {
    // The count is mandatory here, unlike in the array getters, since the returned array carries
    // no length of its own. The status also differs from the STATUS_ILLEGAL_VALUE given for a null
    // key.
    if (count == nullptr) {
        setStatus(status, gnr::STATUS_UNSPECIFIED_ERROR);
        return nullptr;
    }
    *count = 0;
    try {
        // The count is filled in only after the list exists, so an exception while building it
        // leaves 0.
        const KeyList& list = keyList();
        *count = list.size();
        setStatus(status, gnr::STATUS_OK);
        return list.pointers();
    } catch (...) {
        reportFailure("AttributablePayload::getKeys", status);
        return nullptr;
    }
}

bool AttributablePayload::hasKey(const wchar_t* key, gnr::Status* status) const {
    if (key == nullptr) {
        setStatus(status, gnr::STATUS_ILLEGAL_VALUE);
        return false;
    }
    try {
        // A missing key is a valid answer here: false with STATUS_OK. getType, by contrast,
        // reports STATUS_KEY_NOT_FOUND together with PT_UNDEFINED.
        const bool found = mTypes.find(std::wstring(key)) != mTypes.end();
        setStatus(status, gnr::STATUS_OK);
        return found;
    } catch (...) {
        reportFailure("AttributablePayload::hasKey", status);
        return false;
    }
}

gnr::Attributable::PrimitiveType AttributablePayload::getType(const wchar_t* key, gnr::Status* status) const {
    // The type index has the same shape as the value tables, so the scalar helper serves it too.
    return getScalar("AttributablePayload::getType", mTypes, key, status, PT::PT_UNDEFINED);
}

bool AttributablePayload::getBool(const wchar_t* key, gnr::Status* status) const {
    // A stored false and a missing key return the same value; only the status separates them. The
    // same goes for 0 in getInt and getFloat.
    return getScalar("AttributablePayload::getBool", mBools, key, status, false);
}

std::int32_t AttributablePayload::getInt(const wchar_t* key, gnr::Status* status) const {
    return getScalar<std::int32_t>("AttributablePayload::getInt", mInts, key, status, 0);
}

double AttributablePayload::getFloat(const wchar_t* key, gnr::Status* status) const {
    return getScalar("AttributablePayload::getFloat", mFloats, key, status, 0.0);
}

const wchar_t* AttributablePayload::getString(const wchar_t* key, gnr::Status* status) const {
    // The result type is spelled out because nullptr alone would deduce std::nullptr_t. It also
    // selects the c_str() branch of getScalar.
    return getScalar<const wchar_t*>("AttributablePayload::getString", mStrings, key, status, nullptr);
}

const bool* AttributablePayload::getBoolArray(const wchar_t* key, std::size_t* count, gnr::Status* status) const {
    return getArray<bool>("AttributablePayload::getBoolArray", mBoolArrays, key, count, status);
}

const std::int32_t* AttributablePayload::getIntArray(const wchar_t* key, std::size_t* count,
                                                     gnr::Status* status) const {
    return getArray<std::int32_t>("AttributablePayload::getIntArray", mIntArrays, key, count, status);
}

const double* AttributablePayload::getFloatArray(const wchar_t* key, std::size_t* count, gnr::Status* status) const {
    return getArray<double>("AttributablePayload::getFloatArray", mFloatArrays, key, count, status);
}

// getArray cannot serve this type: the table holds std::wstring objects, while the caller expects
// a contiguous array of character pointers. That array is built on the first read of a key and
// reused afterwards.
const wchar_t* const* AttributablePayload::getStringArray(const wchar_t* key, std::size_t* count,
                                                          gnr::Status* status) const {
    if (count != nullptr)
        *count = 0;
    if (key == nullptr) {
        setStatus(status, gnr::STATUS_ILLEGAL_VALUE);
        return nullptr;
    }
    try {
        const std::wstring k(key);
        // The value table is searched before the lock is taken, because the mutex protects only
        // the caches.
        const auto* values = findIn(mStringArrays, k);
        if (values == nullptr) {
            setStatus(status, gnr::STATUS_KEY_NOT_FOUND);
            return nullptr;
        }
        const std::lock_guard lock(mCacheMutex);
        auto it = mStringArrayPointers.find(k);
        if (it == mStringArrayPointers.end()) {
            std::vector<const wchar_t*> pointers;
            pointers.reserve(values->size());
            for (const auto& s : *values)
                pointers.push_back(s.c_str());
            // Moving the vector keeps its buffer, and the map keeps its elements in place, so a
            // pointer handed out for one key stays valid when other keys are cached later.
            it = mStringArrayPointers.emplace(k, std::move(pointers)).first;
        }
        if (count != nullptr)
            *count = values->size();
        setStatus(status, gnr::STATUS_OK);
        // Follows the rule of getArray: an empty array gives null with status OK and count 0.
        return it->second.empty() ? nullptr : it->second.data();
    } catch (...) {
        reportFailure("AttributablePayload::getStringArray", status);
        return nullptr;
    }
}

// ---- public write side --------------------------------------------------------------------

gnr::Status AttributablePayload::setBool(const wchar_t* key, bool value) {
    return guardedSet("AttributablePayload::setBool", key,
                      [&](const std::wstring& k) { return storeOrStatus(mBools, PT::PT_BOOL, k, value); });
}

gnr::Status AttributablePayload::setInt(const wchar_t* key, std::int32_t value) {
    return guardedSet("AttributablePayload::setInt", key,
                      [&](const std::wstring& k) { return storeOrStatus(mInts, PT::PT_INT, k, value); });
}

gnr::Status AttributablePayload::setFloat(const wchar_t* key, double value) {
    return guardedSet("AttributablePayload::setFloat", key,
                      [&](const std::wstring& k) { return storeOrStatus(mFloats, PT::PT_FLOAT, k, value); });
}

gnr::Status AttributablePayload::setString(const wchar_t* key, const wchar_t* value) {
    // Null is refused, while an empty string is an ordinary value.
    if (value == nullptr)
        return gnr::STATUS_ILLEGAL_VALUE;
    // The value is converted inside the callback, so that an exception from it is caught by
    // guardedSet.
    return guardedSet("AttributablePayload::setString", key, [&](const std::wstring& k) {
        return storeOrStatus(mStrings, PT::PT_STRING, k, std::wstring(value));
    });
}

gnr::Status AttributablePayload::setBoolArray(const wchar_t* key, const bool* values, std::size_t count) {
    // Null with count 0 is accepted: it stores an empty array and registers the key.
    if (values == nullptr && count > 0)
        return gnr::STATUS_ILLEGAL_VALUE;
    return guardedSet("AttributablePayload::setBoolArray", key, [&](const std::wstring& k) {
        // Bytes are stored instead of std::vector<bool>, which offers no pointer to contiguous
        // bool elements for getBoolArray to return.
        std::vector<std::uint8_t> bytes(count);
        for (std::size_t i = 0; i < count; ++i)
            bytes[i] = values[i] ? 1 : 0;
        return storeOrStatus(mBoolArrays, PT::PT_BOOL_ARRAY, k, std::move(bytes));
    });
}

gnr::Status AttributablePayload::setIntArray(const wchar_t* key, const std::int32_t* values, std::size_t count) {
    if (values == nullptr && count > 0)
        return gnr::STATUS_ILLEGAL_VALUE;
    // The elements are copied before anything is stored, so the caller's buffer is not needed
    // after the call.
    return guardedSet("AttributablePayload::setIntArray", key, [&](const std::wstring& k) {
        std::vector<std::int32_t> copy;
        if (count > 0)
            copy.assign(values, values + count);
        return storeOrStatus(mIntArrays, PT::PT_INT_ARRAY, k, std::move(copy));
    });
}

gnr::Status AttributablePayload::setFloatArray(const wchar_t* key, const double* values, std::size_t count) {
    if (values == nullptr && count > 0)
        return gnr::STATUS_ILLEGAL_VALUE;
    return guardedSet("AttributablePayload::setFloatArray", key, [&](const std::wstring& k) {
        std::vector<double> copy;
        // With count 0 the pointer is not used, so it may be null.
        if (count > 0)
            copy.assign(values, values + count);
        return storeOrStatus(mFloatArrays, PT::PT_FLOAT_ARRAY, k, std::move(copy));
    });
}

gnr::Status AttributablePayload::setStringArray(const wchar_t* key, const wchar_t* const* values, std::size_t count) {
    if (values == nullptr && count > 0)
        return gnr::STATUS_ILLEGAL_VALUE;
    // The elements are checked before anything is stored. An input of "a" followed by null is
    // refused as a whole, and an earlier value under the key stays unchanged.
    for (std::size_t i = 0; i < count; ++i) {
        if (values[i] == nullptr)
            return gnr::STATUS_ILLEGAL_VALUE;
    }
    return guardedSet("AttributablePayload::setStringArray", key, [&](const std::wstring& k) {
        std::vector<std::wstring> copy;
        copy.reserve(count);
        for (std::size_t i = 0; i < count; ++i)
            copy.emplace_back(values[i]);
        return storeOrStatus(mStringArrays, PT::PT_STRING_ARRAY, k, std::move(copy));
    });
}

// ---- extension read side ------------------------------------------------------------------

const std::vector<std::wstring>& AttributablePayload::getKeys() const {
    // Gives the strings of the same cached list that the public getKeys uses, so both calls show
    // the same keys.
    return keyList().strings();
}

bool AttributablePayload::hasKey(const std::wstring& key) const {
    return mTypes.find(key) != mTypes.end();
}

gnr::Attributable::PrimitiveType AttributablePayload::getType(const std::wstring& key) const {
    const auto* type = findIn(mTypes, key);
    // The one lookup by std::wstring that answers a missing key with a value instead of an
    // exception, besides hasKey.
    return type == nullptr ? PT::PT_UNDEFINED : *type;
}

bool AttributablePayload::getBool(const std::wstring& key) const {
    return findOrThrow(mBools, key);
}

std::int32_t AttributablePayload::getInt(const std::wstring& key) const {
    return findOrThrow(mInts, key);
}

double AttributablePayload::getFloat(const std::wstring& key) const {
    return findOrThrow(mFloats, key);
}

const std::wstring& AttributablePayload::getString(const std::wstring& key) const {
    // The reference leads into the table and is valid only as long as the value is neither
    // replaced nor removed; the array getters below work alike.
    return findOrThrow(mStrings, key);
}

const std::vector<std::uint8_t>& AttributablePayload::getBoolArray(const std::wstring& key) const {
    return findOrThrow(mBoolArrays, key);
}

const std::vector<std::int32_t>& AttributablePayload::getIntArray(const std::wstring& key) const {
    return findOrThrow(mIntArrays, key);
}

const std::vector<double>& AttributablePayload::getFloatArray(const std::wstring& key) const {
    return findOrThrow(mFloatArrays, key);
}

const std::vector<std::wstring>& AttributablePayload::getStringArray(const std::wstring& key) const {
    return findOrThrow(mStringArrays, key);
}

// Throws std::runtime_error for any key, not the std::invalid_argument used for unknown keys.
void* AttributablePayload::getBlindData(const std::wstring&) const {
    throw std::runtime_error(kNoBlindData);
}

// ---- extension write side -----------------------------------------------------------------

void AttributablePayload::setBool(const std::wstring& key, bool value) {
    storeOrThrow(mBools, PT::PT_BOOL, key, value);
}

void AttributablePayload::setInt(const std::wstring& key, std::int32_t value) {
    storeOrThrow(mInts, PT::PT_INT, key, value);
}

void AttributablePayload::setFloat(const std::wstring& key, double value) {
    storeOrThrow(mFloats, PT::PT_FLOAT, key, value);
}

void AttributablePayload::setString(const std::wstring& key, const std::wstring& value) {
    storeOrThrow(mStrings, PT::PT_STRING, key, value);
}

void AttributablePayload::setBoolArray(const std::wstring& key, const std::vector<std::uint8_t>& values) {
    std::vector<std::uint8_t> bytes(values.size());
    // Any nonzero byte becomes 1, so the input 0, 2, 255 is stored as 0, 1, 1. Storing the bytes
    // unchanged would break the bool view given out by the public getter.
    for (std::size_t i = 0; i < values.size(); ++i)
        bytes[i] = values[i] != 0 ? 1 : 0;
    storeOrThrow(mBoolArrays, PT::PT_BOOL_ARRAY, key, std::move(bytes));
}

void AttributablePayload::setIntArray(const std::wstring& key, const std::vector<std::int32_t>& values) {
    // The vector is passed on as a const reference, so the table receives its own copy.
    storeOrThrow(mIntArrays, PT::PT_INT_ARRAY, key, values);
}

void AttributablePayload::setFloatArray(const std::wstring& key, const std::vector<double>& values) {
    storeOrThrow(mFloatArrays, PT::PT_FLOAT_ARRAY, key, values);
}

void AttributablePayload::setStringArray(const std::wstring& key, const std::vector<std::wstring>& values) {
    storeOrThrow(mStringArrays, PT::PT_STRING_ARRAY, key, values);
}

// Refuses the pointer without registering the key, so hasKey and getKeys are not affected by the
// attempt.
void AttributablePayload::setBlindData(const std::wstring&, void*) {
    throw std::runtime_error(kNoBlindData);
}

} // namespace core

#pragma once

#include "attributes/PODStringVector.h"

#include "gnr/Attributable.h"
#include "gnr/AttributableSetter.h"
#include "gnrx/Attributable.h"
#include "gnrx/AttributableSetter.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace core {

// The one typed key/value store behind attribute maps, builders, options and geometry
// attributes. Every key stands in the type index with exactly one type and in the table of
// that type only.
//
// Life cycle: a store is filled by its single owner and then published; from then on any number
// of threads may read it. Readers build two caches lazily under the cache mutex: the key list
// and, per key, the pointer array of a string array. Both are handed out as raw pointers, so
// they are never rebuilt, shrunk or freed while the store lives; a key added after the key list
// was built is not listed. Replacing or removing a value after it was read is outside the
// contract: pointers handed out for it would dangle.
class AttributablePayload final : public gnr::Attributable,
                                  public gnr::AttributableSetter,
                                  public gnrx::Attributable,
                                  public gnrx::AttributableSetter {
public:
    using PrimitiveType = gnr::Attributable::PrimitiveType;

    AttributablePayload();
    // Copies the values; the caches start empty.
    AttributablePayload(const AttributablePayload& other);
    AttributablePayload& operator=(const AttributablePayload&) = delete;
    ~AttributablePayload() override;

    // Erases the key from the type index and the table of `type` (and its cached pointer array).
    // Only for a store that has handed out nothing for this key.
    void removeKey(const std::wstring& key, PrimitiveType type);

    // gnr::Attributable
    const wchar_t* const* getKeys(std::size_t* count, gnr::Status* status) const override;
    bool hasKey(const wchar_t* key, gnr::Status* status) const override;
    PrimitiveType getType(const wchar_t* key, gnr::Status* status) const override;
    bool getBool(const wchar_t* key, gnr::Status* status) const override;
    std::int32_t getInt(const wchar_t* key, gnr::Status* status) const override;
    double getFloat(const wchar_t* key, gnr::Status* status) const override;
    const wchar_t* getString(const wchar_t* key, gnr::Status* status) const override;
    const bool* getBoolArray(const wchar_t* key, std::size_t* count, gnr::Status* status) const override;
    const std::int32_t* getIntArray(const wchar_t* key, std::size_t* count, gnr::Status* status) const override;
    const double* getFloatArray(const wchar_t* key, std::size_t* count, gnr::Status* status) const override;
    const wchar_t* const* getStringArray(const wchar_t* key, std::size_t* count, gnr::Status* status) const override;

    // gnr::AttributableSetter
    gnr::Status setBool(const wchar_t* key, bool value) override;
    gnr::Status setInt(const wchar_t* key, std::int32_t value) override;
    gnr::Status setFloat(const wchar_t* key, double value) override;
    gnr::Status setString(const wchar_t* key, const wchar_t* value) override;
    gnr::Status setBoolArray(const wchar_t* key, const bool* values, std::size_t count) override;
    gnr::Status setIntArray(const wchar_t* key, const std::int32_t* values, std::size_t count) override;
    gnr::Status setFloatArray(const wchar_t* key, const double* values, std::size_t count) override;
    gnr::Status setStringArray(const wchar_t* key, const wchar_t* const* values, std::size_t count) override;

    // gnrx::Attributable
    const std::vector<std::wstring>& getKeys() const override;
    bool hasKey(const std::wstring& key) const override;
    PrimitiveType getType(const std::wstring& key) const override;
    bool getBool(const std::wstring& key) const override;
    std::int32_t getInt(const std::wstring& key) const override;
    double getFloat(const std::wstring& key) const override;
    const std::wstring& getString(const std::wstring& key) const override;
    const std::vector<std::uint8_t>& getBoolArray(const std::wstring& key) const override;
    const std::vector<std::int32_t>& getIntArray(const std::wstring& key) const override;
    const std::vector<double>& getFloatArray(const std::wstring& key) const override;
    const std::vector<std::wstring>& getStringArray(const std::wstring& key) const override;
    void* getBlindData(const std::wstring& key) const override;

    // gnrx::AttributableSetter
    void setBool(const std::wstring& key, bool value) override;
    void setInt(const std::wstring& key, std::int32_t value) override;
    void setFloat(const std::wstring& key, double value) override;
    void setString(const std::wstring& key, const std::wstring& value) override;
    void setBoolArray(const std::wstring& key, const std::vector<std::uint8_t>& values) override;
    void setIntArray(const std::wstring& key, const std::vector<std::int32_t>& values) override;
    void setFloatArray(const std::wstring& key, const std::vector<double>& values) override;
    void setStringArray(const std::wstring& key, const std::vector<std::wstring>& values) override;
    void setBlindData(const std::wstring& key, void* value) override;

private:
    template <typename T> using Table = std::unordered_map<std::wstring, T>;
    using KeyList = PODStringVector<wchar_t>;

    // True when the key is new or already holds `type` (then registered), false on a clash.
    bool registerKeyType(const std::wstring& key, PrimitiveType type);
    // Registers the key's type and stores the value; false (nothing changed) on a type clash.
    // A failure while storing takes a newly registered key out again.
    template <typename T, typename V>
    bool store(Table<T>& table, PrimitiveType type, const std::wstring& key, V&& value);
    // Public side: status 24 on a clash.
    template <typename T, typename V>
    gnr::Status storeOrStatus(Table<T>& table, PrimitiveType type, const std::wstring& key, V&& value);
    // Extension side: std::invalid_argument "key already in use" on a clash.
    template <typename T, typename V>
    void storeOrThrow(Table<T>& table, PrimitiveType type, const std::wstring& key, V&& value);
    // The key list, built on first use under the cache mutex.
    const KeyList& keyList() const;

    Table<PrimitiveType> mTypes;
    Table<bool> mBools;
    Table<std::vector<std::uint8_t>> mBoolArrays;
    Table<std::int32_t> mInts;
    Table<std::vector<std::int32_t>> mIntArrays;
    Table<double> mFloats;
    Table<std::vector<double>> mFloatArrays;
    Table<std::wstring> mStrings;
    Table<std::vector<std::wstring>> mStringArrays;

    mutable std::mutex mCacheMutex;
    mutable Table<std::vector<const wchar_t*>> mStringArrayPointers;
    mutable std::unique_ptr<KeyList> mKeyList;
};

} // namespace core

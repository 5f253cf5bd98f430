#pragma once

#include "values/GCArray.h"

#include "util/Version.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace core {

// The attribute values of all shapes of one derivation. Values are only appended; a shape holds
// an immutable AttrIndexSet that says which value it sees per attribute, and every setter
// returns a changed copy of the set it was given (copy on write). Safe for concurrent use.
class AttributeStore {
public:
    enum Type : std::int32_t {
        NONE = 0,
        BOOL = 1,
        FLOAT = 2,
        STRING = 3,
        BOOLARRAY = 4,
        FLOATARRAY = 5,
        STRINGARRAY = 6
    };

    using StringPtr = std::shared_ptr<const std::wstring>;
    using BoolArrayPtr = GC::BoolArrayPtr;
    using FloatArrayPtr = GC::FloatArrayPtr;
    using StringArrayPtr = GC::StringArrayPtr;

    // Per type (bool, float, string, bool array, float array, string array) and column, the
    // index of the value seen, or -1; a missing entry means -1.
    struct AttrIndexSet {
        std::array<std::vector<std::int32_t>, 6> indices;
    };
    using SetPtr = std::shared_ptr<const AttrIndexSet>;

    SetPtr setBool(const SetPtr& set, const std::wstring& name, bool value);
    SetPtr setFloat(const SetPtr& set, const std::wstring& name, double value);
    SetPtr setString(const SetPtr& set, const std::wstring& name, StringPtr value);
    SetPtr setBoolArray(const SetPtr& set, const std::wstring& name, BoolArrayPtr value);
    SetPtr setFloatArray(const SetPtr& set, const std::wstring& name, FloatArrayPtr value);
    SetPtr setStringArray(const SetPtr& set, const std::wstring& name, StringArrayPtr value);

    // The index of the value the set sees for the name, or -1; the handle is written when the
    // name is known. The table consulted is that of the name's first registration.
    std::int32_t lookup(const SetPtr& set, const std::wstring& name, std::uint32_t* handle = nullptr) const;

    // The type under which the name is registered (1 bool ... 6 string array), NONE when absent.
    std::int32_t getType(const std::wstring& name) const;

    // Values by an index from lookup.
    bool getBoolValue(std::int32_t index) const;
    double getFloatValue(std::int32_t index) const;
    StringPtr getStringValue(std::int32_t index) const;
    BoolArrayPtr getBoolArrayValue(std::int32_t index) const;
    FloatArrayPtr getFloatArrayValue(std::int32_t index) const;
    StringArrayPtr getStringArrayValue(std::int32_t index) const;

    // "BOOL", ..., "STRINGARRAY"; "NONE" for any other code.
    static std::wstring typeName(std::int32_t type);

    // --- Typed lookups of the encoder services (AttributeStoreLookups.cpp) ---
    // The attribute index of a name is its handle; -1 names no attribute. Each lookup answers
    // the value the set sees under the index; when there is none, the name's alternatives
    // (constants::attributeNameAlternatives, for the rule file's version) are tried in order
    // until one does not apply. All under the reader lock; false when nothing is found.
    bool getBool(const SetPtr& set, std::int32_t index, const std::wstring& name, const util::Version& version,
                 bool& value) const;
    bool getFloat(const SetPtr& set, std::int32_t index, const std::wstring& name, const util::Version& version,
                  double& value) const;
    bool getString(const SetPtr& set, std::int32_t index, const std::wstring& name, const util::Version& version,
                   StringPtr& value) const;
    bool getBoolArray(const SetPtr& set, std::int32_t index, const std::wstring& name, const util::Version& version,
                      BoolArrayPtr& value) const;
    bool getFloatArray(const SetPtr& set, std::int32_t index, const std::wstring& name, const util::Version& version,
                       FloatArrayPtr& value) const;
    bool getStringArray(const SetPtr& set, std::int32_t index, const std::wstring& name, const util::Version& version,
                        StringArrayPtr& value) const;
    // The same with the name's own index (none when the name is unknown).
    bool getBoolByName(const SetPtr& set, const std::wstring& name, const util::Version& version, bool& value) const;
    bool getFloatByName(const SetPtr& set, const std::wstring& name, const util::Version& version, double& value) const;
    bool getStringByName(const SetPtr& set, const std::wstring& name, const util::Version& version,
                         StringPtr& value) const;
    bool getBoolArrayByName(const SetPtr& set, const std::wstring& name, const util::Version& version,
                            BoolArrayPtr& value) const;
    bool getFloatArrayByName(const SetPtr& set, const std::wstring& name, const util::Version& version,
                             FloatArrayPtr& value) const;
    bool getStringArrayByName(const SetPtr& set, const std::wstring& name, const util::Version& version,
                              StringArrayPtr& value) const;
    // The attribute index of a name, -1 when unknown.
    std::int32_t getIndex(const std::wstring& name) const;
    // The name of an attribute index into `name`; false (name unchanged) for an unknown index.
    bool getName(std::int32_t index, std::wstring& name) const;
    // The names in the order of their registration.
    std::vector<std::wstring> getNames() const;
    // The type of the name's first registration, NONE when unknown.
    std::int32_t getTableType(const std::wstring& name) const;

private:
    template <class V> struct Table {
        V values;
        std::map<std::uint32_t, std::int32_t> columns;
    };
    struct Registration {
        std::uint32_t handle;
        std::int32_t type;
    };

    std::uint32_t getHandle(const std::wstring& name, std::int32_t type);
    template <class V, class T>
    SetPtr set(Table<V>& table, std::int32_t type, const SetPtr& set, const std::wstring& name, T value);
    const std::map<std::uint32_t, std::int32_t>* columnsOf(std::int32_t type) const;
    template <class V> static auto valueAt(const V& values, std::int32_t index);
    template <class V, class T>
    bool lookupLocked(const Table<V>& table, std::int32_t type, const SetPtr& set, std::int32_t index,
                      const std::wstring& name, const util::Version& version, T& value) const;
    template <class V>
    static bool valueByIndex(const Table<V>& table, std::int32_t type, const SetPtr& set, std::int32_t index,
                             typename V::value_type& value);

    std::unordered_map<std::wstring, Registration> mNames;
    std::unordered_map<std::uint32_t, std::wstring> mHandleNames;
    std::uint32_t mNextHandle = 1;
    Table<std::vector<bool>> mBoolTable;
    Table<std::vector<double>> mFloatTable;
    Table<std::vector<StringPtr>> mStringTable;
    Table<std::vector<BoolArrayPtr>> mBoolArrayTable;
    Table<std::vector<FloatArrayPtr>> mFloatArrayTable;
    Table<std::vector<StringArrayPtr>> mStringArrayTable;
    mutable std::shared_mutex mLock;
};

} // namespace core

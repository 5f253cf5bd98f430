#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace core {

// Attribute values keyed by attribute number and a double key (per-edge values of an initial
// shape). Filled before a derivation starts and read-only afterwards; not locked.
class MapAttributeStore {
public:
    virtual ~MapAttributeStore() = default;

    std::map<std::wstring, std::int32_t> attributeNumbers;
    std::map<std::int32_t, std::map<double, std::int32_t>> boolEntries;
    std::map<std::int32_t, std::map<double, std::int32_t>> floatEntries;
    std::map<std::int32_t, std::map<double, std::int32_t>> stringEntries;
    std::vector<bool> boolValues;
    std::vector<double> floatValues;
    std::vector<std::wstring> stringValues;
};

class MapAttributeStoreBuilder : public MapAttributeStore {
public:
    // Appends the value and points (number, key) at it; a NaN value stores nothing.
    void setFloat(std::int32_t number, double key, double value);

    std::int32_t nextNumber = 1;
};

} // namespace core

#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace core {

// The values of keyed attributes of one derivation: an attribute whose value depends on a key
// has an id; per key type the id maps each key to an element of that type's element table.
// Filled before the derivation runs and only read while it runs (without a lock).
struct KeyedAttributeTables {
    std::map<std::wstring, std::int32_t> names; // attribute name -> keyed id (>= 1)
    std::unordered_map<std::int32_t, std::map<unsigned char, std::int32_t>> boolKeys;
    // Keys compared exactly (a NaN key is never found).
    std::unordered_map<std::int32_t, std::unordered_map<double, std::int32_t>> floatKeys;
    std::unordered_map<std::int32_t, std::map<std::wstring, std::int32_t>> stringKeys;
    std::vector<unsigned char> boolElements; // nonzero = true
    std::vector<double> floatElements;
    std::vector<std::wstring> stringElements;
};

} // namespace core

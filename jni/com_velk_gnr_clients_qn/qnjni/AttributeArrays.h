#pragma once

// Typed attribute values as the application hands them over: a string table (all characters
// back to back, offsets[k] to offsets[k + 1] is string k) and, per type in the order bool, int,
// float, string, the key indices, the values and the ranges. Attribute i of a type starts at
// |ranges[i]|; a negative ranges[i + 1] makes it the single value there, else it is the array up
// to ranges[i + 1]. Bool values are bits, most significant first.
//
// Every index comes from outside: each is checked against its array's length before use, and a
// violation throws std::out_of_range naming the array.

#include <cstddef>
#include <cstdint>
#include <string>

namespace gnr {
class AttributableSetter;
}

namespace qnjni {

template <class T> struct Span {
    const T* data = nullptr;
    std::size_t size = 0;
};

struct AttributeGroup {
    Span<std::int32_t> keys;
    Span<void> values; // bytes of bits, int32, double or int32 string indices; size in elements
    Span<std::int32_t> ranges;
    std::size_t count = 0; // attributes of the type
};

struct AttributeArrays {
    enum Type { BOOL = 0, INT = 1, FLOAT = 2, STRING = 3 };
    Span<std::uint16_t> chars;
    Span<std::int32_t> offsets;
    AttributeGroup groups[4];
};

// String k of a string table (offsets[k] to offsets[k + 1]), checked: std::out_of_range naming
// `what` for an index outside the offsets, or offsets outside the characters.
std::wstring tableString(Span<std::uint16_t> chars, Span<std::int32_t> offsets, std::int64_t k, const char* what);

// Calls the setter's single-value or array setter for every attribute, type by type.
void readAttributes(const AttributeArrays& arrays, gnr::AttributableSetter& setter);

// The values of attribute i of a group: [begin, end), a single value when `single`. Checked
// against the ranges and against `valueCount` (bits for bool); std::out_of_range names `group`.
struct ValueRange {
    std::int64_t begin;
    std::int64_t end;
    bool single;
};
ValueRange valueRange(const AttributeGroup& group, std::size_t i, std::int64_t valueCount, const char* groupName);

// The number of values a group's values array holds: bits for bool, elements otherwise.
std::int64_t valueCount(const AttributeGroup& group, int type);

} // namespace qnjni

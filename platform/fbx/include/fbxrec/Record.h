#pragma once

// The record model of an FBX file: a record has a name, an ordered list of typed properties and
// child records. A file is an ordered list of top-level records.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace fbxrec {

// Property type codes as they appear in binary files, in the order of `Property::Value`'s
// alternatives.
enum class PropertyType : char {
    Int16 = 'Y',
    Bool = 'C',
    Int32 = 'I',
    Float = 'F',
    Double = 'D',
    Int64 = 'L',
    FloatArray = 'f',
    DoubleArray = 'd',
    Int64Array = 'l',
    Int32Array = 'i',
    BoolArray = 'b',
    String = 'S',
    Raw = 'R',
};

inline constexpr PropertyType kPropertyTypes[] = {
    PropertyType::Int16,      PropertyType::Bool,       PropertyType::Int32,      PropertyType::Float,
    PropertyType::Double,     PropertyType::Int64,      PropertyType::FloatArray, PropertyType::DoubleArray,
    PropertyType::Int64Array, PropertyType::Int32Array, PropertyType::BoolArray,  PropertyType::String,
    PropertyType::Raw,
};

// Raw bytes ('R'), kept apart from the bool array ('b', one byte per element) by its own type.
struct RawBytes {
    std::vector<std::uint8_t> bytes;
    bool operator==(const RawBytes&) const = default;
};

struct Property {
    using Value = std::variant<std::int16_t, bool, std::int32_t, float, double, std::int64_t, std::vector<float>,
                               std::vector<double>, std::vector<std::int64_t>, std::vector<std::int32_t>,
                               std::vector<std::uint8_t>, std::string, RawBytes>;
    Value value;

    Property() = default;
    template <typename T>
    requires std::is_constructible_v<Value, T&&> Property(T&& v)
        : value(std::forward<T>(v)) {} // NOLINT: implicit on purpose, records read like literals
    Property(const char* s) : value(std::string(s)) {}

    PropertyType type() const { return kPropertyTypes[value.index()]; }
    bool isArray() const { return value.index() >= 6 && value.index() <= 10; }

    template <typename T> const T* get() const { return std::get_if<T>(&value); }
    // The property as text when it is a string ('S'), else empty.
    std::string_view string() const;
    // A numeric scalar as double (int and bool types included); 0 for other types.
    double number() const;

    // Exact comparison: doubles and floats compare by their bits, so NaN equals the same NaN.
    bool operator==(const Property& other) const;
};

struct Record {
    std::string name;
    std::vector<Property> properties;
    std::vector<Record> children;

    Record() = default;
    explicit Record(std::string n, std::vector<Property> props = {}, std::vector<Record> kids = {})
        : name(std::move(n)), properties(std::move(props)), children(std::move(kids)) {}

    // The first child of that name, or null.
    const Record* child(std::string_view childName) const;
    Record* child(std::string_view childName);
    std::size_t childCount(std::string_view childName) const;
    // The index-th child of that name, or null.
    const Record* child(std::string_view childName, std::size_t index) const;

    bool operator==(const Record&) const = default;
};

// What a reader hands back: the form and version the file declared and its top-level records.
struct Document {
    bool binary = true;
    std::uint32_t version = 7500;
    std::vector<Record> records;

    const Record* find(std::string_view name) const;
};

} // namespace fbxrec

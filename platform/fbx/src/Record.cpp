/*
 * Compares property values and looks up records by name. Lookups scan in file order and return
 * pointers into the searched vectors, which hold until those vectors change.
 */
#include "fbxrec/Record.h"

#include <bit>
#include <cstring>

namespace fbxrec {

namespace {

template <typename T> bool sameBits(const T& a, const T& b) {
    if constexpr (std::is_floating_point_v<T>) {
        return std::memcmp(&a, &b, sizeof(T)) == 0;
    } else if constexpr (std::is_same_v<T, std::vector<float>> || std::is_same_v<T, std::vector<double>>) {
        // An empty vector may have a null data pointer, which memcmp must not be given.
        return a.size() == b.size() &&
               (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(typename T::value_type)) == 0);
    } else {
        return a == b;
    }
}

} // namespace

std::string_view Property::string() const {
    const auto* s = get<std::string>();
    return s ? std::string_view(*s) : std::string_view();
}

// Converts any arithmetic value, so true gives 1; strings, raw bytes and arrays give 0. Integers
// beyond 2^53 can lose precision.
double Property::number() const {
    return std::visit(
        [](const auto& v) -> double {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_arithmetic_v<T>)
                return static_cast<double>(v);
            else
                return 0.0;
        },
        value);
}

bool Property::operator==(const Property& other) const {
    // Has to come first: std::get below throws if the other side holds a different type.
    if (value.index() != other.value.index())
        return false;
    return std::visit(
        [&](const auto& a) {
            using T = std::decay_t<decltype(a)>;
            return sameBits(a, std::get<T>(other.value));
        },
        value);
}

const Record* Record::child(std::string_view childName) const {
    for (const Record& c : children)
        if (c.name == childName)
            return &c;
    return nullptr;
}

Record* Record::child(std::string_view childName) {
    for (Record& c : children)
        if (c.name == childName)
            return &c;
    return nullptr;
}

std::size_t Record::childCount(std::string_view childName) const {
    std::size_t n = 0;
    for (const Record& c : children)
        n += c.name == childName;
    return n;
}

// The index counts matches, not children, because && lowers it just for records of that name.
// Index 1 thus passes over the first match and returns the second.
const Record* Record::child(std::string_view childName, std::size_t index) const {
    for (const Record& c : children)
        if (c.name == childName && index-- == 0)
            return &c;
    return nullptr;
}

const Record* Document::find(std::string_view name) const {
    for (const Record& r : records)
        if (r.name == name)
            return &r;
    return nullptr;
}

} // namespace fbxrec

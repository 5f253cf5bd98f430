#pragma once

// The rules every array built-in shares: how a float index addresses a position (for reading and
// for writing), how a bool mask becomes an index list, how an array grows to take a write, and
// the element orders of the sorts. One implementation each.

#include "values/GCArray.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace GC {

// 2^64 as a double: the first value no unsigned 64-bit integer holds.
inline constexpr double kTwoPow64 = 18446744073709551616.0;

// The read position of index x in an extent: rint(x) (nearest, ties to even) when x is a number,
// the rounded value is not below zero (-0.5 rounds to -0, which addresses 0) and is below the
// extent; nothing otherwise.
inline std::optional<std::uint64_t> readPosition(double x, std::uint64_t extent) {
    const double k = std::rint(x);
    if (!(k >= 0.0) || k >= kTwoPow64) // NaN fails the first test; +inf the second
        return std::nullopt;
    const auto position = static_cast<std::uint64_t>(k);
    if (position >= extent)
        return std::nullopt;
    return position;
}

// The positions of the true elements of a mask, ascending, as one row of floats; the shared
// empty float array when none is true.
FloatArrayPtr trueIndices(const BoolArray& mask);

// The write position of index x: nothing when x is NaN, infinite or rounds below zero; positions
// have no upper bound, but one that no unsigned 64-bit integer holds throws std::runtime_error
// "Array size exceeds maximum size".
std::optional<std::uint64_t> toArrayIndex(double x);

// The largest write position among the usable entries of an index list (nothing when none is
// usable); throws as toArrayIndex for any entry.
std::optional<std::uint64_t> maxArrayIndex(const FloatArray& list);

// Storage for writing element (row, column) into a copy of an array: rows and columns grow to
// hold it, new places take the default element, old rows keep their columns.
template <class T> struct GrownArray {
    std::vector<T> elements;
    std::uint64_t rows = 0;
    std::uint64_t columns = 0;

    T& at(std::uint64_t row, std::uint64_t column) { return elements[row * columns + column]; }
};

// The copy of `source` grown to hold element (row, column): rows max(R, row + 1), columns
// max(C, column + 1). Throws std::runtime_error "Array size exceeds maximum size" when the grown
// size does not fit 64 bits and the checkArraySize error when it exceeds `limit`; an array that
// need not grow is copied whatever its size.
template <class T>
GrownArray<T> grownCopy(const Array<T>& source, std::uint64_t row, std::uint64_t column, std::uint64_t limit);

extern template GrownArray<double> grownCopy(const FloatArray&, std::uint64_t, std::uint64_t, std::uint64_t);
extern template GrownArray<unsigned char> grownCopy(const BoolArray&, std::uint64_t, std::uint64_t, std::uint64_t);
extern template GrownArray<RuleString> grownCopy(const StringArray&, std::uint64_t, std::uint64_t, std::uint64_t);

// The default element of each kind: 0, false and the shared empty string.
template <class T> T defaultElement();
template <> inline double defaultElement<double>() {
    return 0.0;
}
template <> inline unsigned char defaultElement<unsigned char>() {
    return 0;
}
template <> RuleString defaultElement<RuleString>();

// The float order: numbers ascending, every NaN after every number, NaNs equal, -0 equal to +0.
inline bool floatBefore(double x, double y) {
    return !std::isnan(x) && (std::isnan(y) || x < y);
}

// A string element's text; an element without a string reads as the empty string.
inline std::wstring_view textOf(const RuleString& s) {
    return s ? std::wstring_view(*s) : std::wstring_view();
}

// The string order: UTF-16 code units compared one by one, a proper prefix first.
bool stringBefore(const RuleString& a, const RuleString& b);
// The same text: the same UTF-16 code units.
bool sameText(const RuleString& a, const RuleString& b);

// The error of a size that does not fit 64 bits (an index of 2^64 or more, a product that
// overflows).
[[noreturn]] void throwArraySizeOverflow();

} // namespace GC

/*
 * Turns float indices and bool masks into unsigned 64-bit positions, and copies an array into
 * larger storage when a write falls outside it. maxArrayIndex relies on toArrayIndex for each
 * entry of a list, and grownCopy takes positions of the same kind as row and column. Sizes beyond
 * 64 bits end in throwArraySizeOverflow, those over the caller's limit in checkArraySize. The
 * string helpers compare by UTF-16 code units.
 */
#include "values/ArrayIndex.h"

#include "constants/SharedValues.h"
#include "util/base/UTF16.h"

#include <algorithm>
#include <stdexcept>

namespace GC {

void throwArraySizeOverflow() {
    throw std::runtime_error("Array size exceeds maximum size");
}

FloatArrayPtr trueIndices(const BoolArray& mask) {
    std::vector<double> positions;
    const auto& elements = mask.elements();
    for (std::size_t p = 0; p < elements.size(); ++p) {
        if (elements[p] != 0)
            positions.push_back(static_cast<double>(p));
    }
    if (positions.empty())
        return emptyFloatArray();
    return makeArray(std::move(positions));
}

std::optional<std::uint64_t> toArrayIndex(double x) {
    if (!std::isfinite(x))
        return std::nullopt;
    const double k = std::rint(x);
    if (k < 0.0) // -0 is position 0
        return std::nullopt;
    // Must come before the cast, since converting a double of 2^64 or more to a 64-bit integer is
    // undefined.
    if (k >= kTwoPow64)
        throwArraySizeOverflow();
    return static_cast<std::uint64_t>(k);
}

std::optional<std::uint64_t> maxArrayIndex(const FloatArray& list) {
    std::optional<std::uint64_t> largest;
    for (const double x : list.elements()) {
        const auto k = toArrayIndex(x);
        if (k && (!largest || *k > *largest))
            largest = k;
    }
    return largest;
}

template <class T>
GrownArray<T> grownCopy(const Array<T>& source, std::uint64_t row, std::uint64_t column, std::uint64_t limit) {
    const std::uint64_t rows = source.getRows();
    const std::uint64_t columns = source.getColumns();
    const auto& old = source.elements();
    // Adding 1 to this value would wrap to 0, and the shape would then not grow.
    if (row == UINT64_MAX || column == UINT64_MAX)
        throwArraySizeOverflow();
    GrownArray<T> grown;
    grown.rows = std::max(rows, row + 1);
    grown.columns = std::max(columns, column + 1);
    if (grown.rows == rows && grown.columns == columns) {
        grown.elements = old;
        return grown;
    }
    std::uint64_t size = 0;
    if (__builtin_mul_overflow(grown.rows, grown.columns, &size))
        throwArraySizeOverflow();
    checkArraySize(size, limit);
    grown.elements.assign(size, defaultElement<T>());
    // Rows move to new offsets when the column count changes: growing 2x3 to hold (2, 4) gives
    // 3x5, so old row 1 goes from offset 3 to offset 5 and its last two places keep the default.
    for (std::uint64_t i = 0; i < rows; ++i)
        std::copy_n(old.begin() + static_cast<std::ptrdiff_t>(i * columns), columns,
                    grown.elements.begin() + static_cast<std::ptrdiff_t>(i * grown.columns));
    return grown;
}

template GrownArray<double> grownCopy(const FloatArray&, std::uint64_t, std::uint64_t, std::uint64_t);
template GrownArray<unsigned char> grownCopy(const BoolArray&, std::uint64_t, std::uint64_t, std::uint64_t);
template GrownArray<RuleString> grownCopy(const StringArray&, std::uint64_t, std::uint64_t, std::uint64_t);

template <> RuleString defaultElement<RuleString>() {
    return constants::sharedStringValues().empty;
}

bool stringBefore(const RuleString& a, const RuleString& b) {
    return util::compareUTF16(textOf(a), textOf(b)) < 0;
}

bool sameText(const RuleString& a, const RuleString& b) {
    // Pointer equality settles a shared string without reading it; a missing string has the same
    // text as an empty one.
    return a == b || util::compareUTF16(textOf(a), textOf(b)) == 0;
}

} // namespace GC

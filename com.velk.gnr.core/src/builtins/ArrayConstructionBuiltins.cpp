// Array literals and ranges: "_$createArray" lays out the plain vectors that compiled code fills
// (flat, or scalars and nested arrays in row groups), "_$createSequenceFloatArray" counts a
// range and snaps it to its end. Both are held to the processor's array size limit.

#include "builtins/ArrayBuiltinSupport.h"
#include "interpreter/BuiltinFamilies.h"
#include "interpreter/BuiltinHandlers.h"
#include "values/OperandStack.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace srb {

namespace {

using arrays::ArrayPtr;
using arrays::Element;

template <class T> using VectorPtr = std::shared_ptr<std::vector<T>>;

// Compiled code is outside input: a literal whose lists do not fit together fails the run
// rather than reading outside them or making an array whose shape lies.
[[noreturn]] void badLiteral(const std::string& what) {
    throw std::runtime_error("Malformed array literal: " + what);
}

// The entries of a string literal, each missing one as the shared empty string.
void fillMissingStrings(std::vector<GC::RuleString>& strings) {
    for (auto& s : strings) {
        if (!s)
            s = GC::defaultElement<GC::RuleString>();
    }
}

// A flat literal: the elements row by row and the row count. The elements are copied, so that
// later stores into the plain vector cannot change the value.
template <class T> ArrayPtr<T> createFlat(Processor& p, const VectorPtr<T>& elements, std::int32_t rows) {
    const std::uint64_t n = elements ? elements->size() : 0;
    GC::checkArraySize(n, arrays::arraySizeLimit(p));
    if (n == 0)
        return Element<T>::empty();
    if (rows <= 0 || n % static_cast<std::uint64_t>(rows) != 0)
        badLiteral(std::to_string(n) + " elements in " + std::to_string(rows) + " rows");
    std::vector<T> copy(*elements);
    if constexpr (std::is_same_v<T, GC::RuleString>)
        fillMissingStrings(copy);
    return arrays::newArray(std::move(copy), static_cast<std::uint64_t>(rows));
}

// One item of a nested literal: a scalar or a nested array (null for a missing one, read as
// empty).
template <class T> struct Item {
    bool scalar = true;
    const T* value = nullptr;
    const GC::Array<T>* array = nullptr;

    std::uint64_t height() const { return scalar ? 1 : (array ? array->getRows() : 0); }
    std::uint64_t width() const { return scalar ? 1 : (array ? array->getColumns() : 0); }
};

std::uint64_t checkedAdd(std::uint64_t a, std::uint64_t b) {
    std::uint64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        GC::throwArraySizeOverflow();
    return sum;
}

// A nested literal: scalar items, nested arrays, the item kinds (true: a scalar) and the row
// starts (the first item of each row group).
template <class T>
ArrayPtr<T> createNested(Processor& p, const VectorPtr<T>& scalars, const std::shared_ptr<RefVector>& nested,
                         const VectorPtr<unsigned char>& kinds, const VectorPtr<std::int32_t>& starts) {
    std::vector<T> scalarValues = scalars ? *scalars : std::vector<T>();
    if constexpr (std::is_same_v<T, GC::RuleString>)
        fillMissingStrings(scalarValues);
    const std::uint64_t nScalars = scalarValues.size();
    const std::uint64_t nNested = nested ? nested->elements.size() : 0;
    const std::uint64_t total = nScalars + nNested;

    std::vector<Item<T>> items(total);
    std::uint64_t nextScalar = 0, nextNested = 0;
    for (std::uint64_t k = 0; k < total; ++k) {
        bool scalar = true;
        if (nested) {
            if (kinds && k >= kinds->size())
                badLiteral("no kind for item " + std::to_string(k));
            scalar = kinds && (*kinds)[k] != 0;
        }
        items[k].scalar = scalar;
        if (scalar) {
            if (nextScalar >= nScalars)
                badLiteral("item " + std::to_string(k) + " asks for more than " + std::to_string(nScalars) +
                           " scalars");
            items[k].value = &scalarValues[nextScalar++];
        } else {
            if (nextNested >= nNested)
                badLiteral("item " + std::to_string(k) + " asks for more than " + std::to_string(nNested) +
                           " nested arrays");
            items[k].array = static_cast<const GC::Array<T>*>(nested->elements[nextNested++].ptr.get());
        }
    }

    // Row groups as [begin, end) item ranges.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> groups;
    if (!starts) {
        groups.emplace_back(0, total);
    } else {
        const auto& s = *starts;
        for (std::size_t g = 0; g < s.size(); ++g) {
            const std::int64_t begin = s[g];
            if (begin < 0 || static_cast<std::uint64_t>(begin) > total || (g > 0 && begin < s[g - 1]))
                badLiteral("row start " + std::to_string(begin) + " of group " + std::to_string(g) + " for " +
                           std::to_string(total) + " items");
        }
        for (std::size_t g = 0; g < s.size(); ++g)
            groups.emplace_back(static_cast<std::uint64_t>(s[g]),
                                g + 1 < s.size() ? static_cast<std::uint64_t>(s[g + 1]) : total);
    }

    // Sizes in one pass.
    std::vector<std::uint64_t> heights(groups.size());
    std::uint64_t rows = 0, columns = 0;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        std::uint64_t height = 0, width = 0;
        for (std::uint64_t k = groups[g].first; k < groups[g].second; ++k) {
            height = std::max(height, items[k].height());
            width = checkedAdd(width, items[k].width());
        }
        heights[g] = height;
        rows = checkedAdd(rows, height);
        columns = std::max(columns, width);
    }
    std::uint64_t size = 0;
    if (__builtin_mul_overflow(rows, columns, &size))
        GC::throwArraySizeOverflow();
    GC::checkArraySize(size, arrays::arraySizeLimit(p));
    if (size == 0)
        return Element<T>::empty();

    // Filling in a second pass, nested rows as blocks.
    std::vector<T> out(size, GC::defaultElement<T>());
    std::uint64_t top = 0;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        std::uint64_t x = 0;
        for (std::uint64_t k = groups[g].first; k < groups[g].second; ++k) {
            const Item<T>& item = items[k];
            if (item.scalar) {
                out[top * columns + x] = *item.value;
                ++x;
            } else if (item.array != nullptr) {
                const std::uint64_t width = item.array->getColumns();
                const auto& source = item.array->elements();
                for (std::uint64_t m = 0; m < item.array->getRows(); ++m)
                    std::copy_n(source.begin() + static_cast<std::ptrdiff_t>(m * width), width,
                                out.begin() + static_cast<std::ptrdiff_t>((top + m) * columns + x));
                x += width;
            }
        }
        top += heights[g];
    }
    return arrays::newArray(std::move(out), rows);
}

// max(|a|, |b|) * 2^-52 >= |a - b|: the two are the same up to rounding.
bool meets(double a, double b) {
    return std::max(std::fabs(a), std::fabs(b)) * std::numeric_limits<double>::epsilon() >= std::fabs(a - b);
}

// start, start + step, ... up to end, each element computed from its number; snapped to end
// when the last one meets it.
GC::FloatArrayPtr createSequence(Processor& p, double start, double step, double end) {
    if (!((step > 0 && start <= end) || (step < 0 && start >= end)))
        return GC::emptyFloatArray();
    const std::uint64_t limit = arrays::arraySizeLimit(p);
    double count = std::floor((end - start) / step + 1);
    bool hit = meets((count - 1) * step + start, end);
    if (!hit && meets(count * step + start, end)) {
        count += 1;
        hit = true;
    }
    // A count that no unsigned 64-bit integer holds (infinite or not a number included) is never
    // converted.
    if (!(count < GC::kTwoPow64))
        throw std::runtime_error("Array size exceeds maximum size " + std::to_string(limit));
    const auto n = static_cast<std::uint64_t>(count);
    GC::checkArraySize(n, limit);
    std::vector<double> out(n);
    for (std::uint64_t i = 0; i < n; ++i)
        out[i] = static_cast<double>(i) * step + start;
    if (hit && n > 0)
        out[n - 1] = end;
    return arrays::newArray(std::move(out), 1);
}

GC::FloatArrayPtr createRange(Processor& p, double start, double end) {
    return createSequence(p, start, 1.0, end);
}

using F = double;
using B = unsigned char;
using S = GC::RuleString;

} // namespace

void registerArrayConstructionBuiltins() {
    registerBuiltin<builtinId("_$createArray", "([Z,I)BA")>(&createFlat<B>);
    registerBuiltin<builtinId("_$createArray", "([D,I)FA")>(&createFlat<F>);
    registerBuiltin<builtinId("_$createArray", "([S,I)SA")>(&createFlat<S>);
    registerBuiltin<builtinId("_$createArray", "([Z,[BA,[Z,[I)BA")>(&createNested<B>);
    registerBuiltin<builtinId("_$createArray", "([D,[FA,[Z,[I)FA")>(&createNested<F>);
    registerBuiltin<builtinId("_$createArray", "([S,[SA,[Z,[I)SA")>(&createNested<S>);
    registerBuiltin<builtinId("_$createSequenceFloatArray", "(D,D)FA")>(&createRange);
    registerBuiltin<builtinId("_$createSequenceFloatArray", "(D,D,D)FA")>(&createSequence);
}

} // namespace srb

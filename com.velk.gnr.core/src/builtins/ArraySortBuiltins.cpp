// Sorting by positions ("sortIndices" within each row, "sortRowIndices" of whole rows), stable
// under the float and string orders; "transpose". Elements are never moved by the sorts, only
// the positions that address them.

#include "builtins/ArrayBuiltinSupport.h"
#include "interpreter/BuiltinFamilies.h"
#include "interpreter/BuiltinHandlers.h"

#include <algorithm>
#include <numeric>

namespace srb {

namespace {

using arrays::ArrayPtr;
using GC::FloatArrayPtr;

inline bool before(double x, double y) {
    return GC::floatBefore(x, y);
}
inline bool before(const GC::RuleString& x, const GC::RuleString& y) {
    return GC::stringBefore(x, y);
}

std::vector<double> asFloats(const std::vector<std::uint64_t>& positions) {
    std::vector<double> out(positions.size());
    std::transform(positions.begin(), positions.end(), out.begin(),
                   [](std::uint64_t k) { return static_cast<double>(k); });
    return out;
}

// Row by row, the linear positions of the row's elements from the smallest to the largest; a
// column stays as it is.
template <class T> FloatArrayPtr sortIndices(Processor&, const ArrayPtr<T>& a) {
    const std::uint64_t n = a->size();
    if (n == 0)
        return GC::emptyFloatArray();
    if (n == 1)
        return GC::zeroIndexArray();
    std::vector<std::uint64_t> positions(n);
    std::iota(positions.begin(), positions.end(), std::uint64_t{0});
    const std::uint64_t columns = a->getColumns();
    const auto& elements = a->elements();
    if (columns >= 2) {
        for (std::uint64_t r = 0; r < a->getRows(); ++r) {
            const auto run = positions.begin() + static_cast<std::ptrdiff_t>(r * columns);
            std::stable_sort(
                run, run + static_cast<std::ptrdiff_t>(columns),
                [&elements](std::uint64_t x, std::uint64_t y) { return before(elements[x], elements[y]); });
        }
    }
    return arrays::newArray(asFloats(positions), a->getRows());
}

// The row numbers, the rows ordered column by column from the first.
template <class T> FloatArrayPtr sortRowIndices(Processor&, const ArrayPtr<T>& a) {
    const std::uint64_t rows = a->getRows();
    if (rows == 0)
        return GC::emptyFloatArray();
    if (rows == 1)
        return GC::zeroIndexArray();
    const std::uint64_t columns = a->getColumns();
    const auto& elements = a->elements();
    std::vector<std::uint64_t> order(rows);
    std::iota(order.begin(), order.end(), std::uint64_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::uint64_t x, std::uint64_t y) {
        const T* rowX = elements.data() + x * columns;
        const T* rowY = elements.data() + y * columns;
        for (std::uint64_t c = 0; c < columns; ++c) {
            if (before(rowX[c], rowY[c]))
                return true;
            if (before(rowY[c], rowX[c]))
                return false;
        }
        return false;
    });
    return arrays::newArray(asFloats(order), 1);
}

template <class T> ArrayPtr<T> transpose(Processor&, const ArrayPtr<T>& a) {
    const std::uint64_t n = a->size();
    if (n <= 1)
        return a;
    const std::uint64_t rows = a->getRows();
    const std::uint64_t columns = a->getColumns();
    if (rows == n) // a column becomes one row
        return arrays::newArray(a->elements(), 1);
    if (rows == 1) // one row becomes a column
        return arrays::newArray(a->elements(), n);
    const auto& elements = a->elements();
    std::vector<T> out;
    out.reserve(n);
    for (std::uint64_t c = 0; c < columns; ++c) {
        for (std::uint64_t r = 0; r < rows; ++r)
            out.push_back(elements[r * columns + c]);
    }
    return arrays::newArray(std::move(out), columns);
}

using F = double;
using B = unsigned char;
using S = GC::RuleString;

} // namespace

void registerArraySortBuiltins() {
    registerBuiltin<builtinId("sortIndices", "(FA)FA")>(&sortIndices<F>);
    registerBuiltin<builtinId("sortIndices", "(SA)FA")>(&sortIndices<S>);
    registerBuiltin<builtinId("sortRowIndices", "(FA)FA")>(&sortRowIndices<F>);
    registerBuiltin<builtinId("sortRowIndices", "(SA)FA")>(&sortRowIndices<S>);
    registerBuiltin<builtinId("transpose", "(BA)BA")>(&transpose<B>);
    registerBuiltin<builtinId("transpose", "(FA)FA")>(&transpose<F>);
    registerBuiltin<builtinId("transpose", "(SA)SA")>(&transpose<S>);
}

} // namespace srb

// setElems: a copy of an array with some elements replaced, grown (rows, columns or both) to
// hold writes beyond it, within the processor's array size limit. The source is never changed;
// when nothing is written it is the result itself.

#include "builtins/ArrayBuiltinSupport.h"
#include "interpreter/BuiltinFamilies.h"
#include "interpreter/BuiltinHandlers.h"

#include <stdexcept>
#include <string>

namespace srb {

namespace {

using arrays::ArrayPtr;
using arrays::Element;
using arrays::IndexParam;
using GC::FloatArrayPtr;

// The value of a write: a scalar of the element kind, or an array of values.
template <class T, bool IsArray>
using ValueParam = std::conditional_t<IsArray, const ArrayPtr<T>&, typename Element<T>::Param>;

// The value written by entry j (j, k of the two-list form: j * columns + k).
template <class T, bool IsArray> T valueAt(ValueParam<T, IsArray> value, std::uint64_t j) {
    // There is no bounds check here: callers first compare the value array's size or dimensions
    // with the index lists, which keeps j below its size. A scalar ignores j and is stored anew
    // for each write.
    if constexpr (IsArray)
        return value->elements()[j];
    else
        return Element<T>::store(value);
}

// The index count comes first in the message, the value count second; callers must keep that order
// for the text to make sense.
[[noreturn]] void sizesDoNotMatch(std::uint64_t indices, std::uint64_t values) {
    throw std::runtime_error("Array sizes do not match: " + std::to_string(indices) + " vs. " + std::to_string(values));
}

// A value array of a one-list form holds one value per index entry; checked before any index.
template <class T, bool IsArray> void checkValueCount(ValueParam<T, IsArray> value, std::uint64_t indices) {
    // For a scalar the whole body drops out at compile time, since one value serves any number of
    // entries.
    if constexpr (IsArray) {
        // Unusable entries count too: a list of three entries with one unusable index still needs
        // three values.
        if (value->size() != indices)
            sizesDoNotMatch(indices, value->size());
    }
}

// Moves the finished elements into shared constant storage instead of copying them again. The
// grown array must not be used after this call.
template <class T> ArrayPtr<T> toArray(GC::GrownArray<T>&& grown) {
    const std::uint64_t rows = grown.rows;
    return std::make_shared<const GC::Array<T>>(std::make_shared<const std::vector<T>>(std::move(grown.elements)),
                                                rows);
}

// Grown to hold linear position m: a matrix keeps its columns and gains rows, a one-row or empty
// array becomes one longer row; either way linear position k of the copy is A's position k.
template <class T> GC::GrownArray<T> grownForLinear(const Processor& p, const GC::Array<T>& a, std::uint64_t m) {
    // Two examples: a 2x3 array written at position 7 needs row 7 / 3 = 2 and column 7 % 3 = 1, so
    // it gains a third row. A single row of 3 written at position 5 needs row 0 and column 5, so
    // it becomes a row of 6.
    const std::uint64_t rows = a.getRows();
    const std::uint64_t columns = a.getColumns();
    if (rows > 1)
        return GC::grownCopy(a, m / columns, m % columns, arrays::arraySizeLimit(p));
    return GC::grownCopy(a, 0, m, arrays::arraySizeLimit(p));
}

template <class T>
ArrayPtr<T> setLinear(Processor& p, const ArrayPtr<T>& a, double i, typename Element<T>::Param value) {
    // Only the index itself is judged here, not whether it lies within the array: a position past
    // the end is valid and makes the copy grow.
    const auto k = GC::toArrayIndex(i);
    // The caller gets the same shared array back, not a copy, so a result may be the very object
    // passed in.
    if (!k)
        return a;
    auto grown = grownForLinear(p, *a, *k);
    // Writing by linear position is right only because grownForLinear keeps the linear positions
    // of the source; a copy that gained columns in a matrix would need at().
    grown.elements[*k] = Element<T>::store(value);
    return toArray(std::move(grown));
}

template <class T>
ArrayPtr<T> setRowColumn(Processor& p, const ArrayPtr<T>& a, double r, double c, typename Element<T>::Param value) {
    const auto row = GC::toArrayIndex(r);
    const auto column = GC::toArrayIndex(c);
    // Both indices must be usable before anything is copied; one bad index drops the write and
    // leaves the size as it was.
    if (!row || !column)
        return a;
    auto grown = GC::grownCopy(*a, *row, *column, arrays::arraySizeLimit(p));
    // Goes through at() because the copy may be wider than the source: writing (0, 3) into a 2x2
    // array gives 4 columns, and the old element (1, 0) moves from position 2 to position 4.
    grown.at(*row, *column) = Element<T>::store(value);
    return toArray(std::move(grown));
}

template <class T, class I, bool IsArray>
ArrayPtr<T> setList(Processor& p, const ArrayPtr<T>& a, IndexParam<I> index, ValueParam<T, IsArray> value) {
    const FloatArrayPtr list = arrays::indexList(index);
    // Comes before the early return below, so a wrong number of values throws even when no index
    // is usable and nothing would have been written.
    checkValueCount<T, IsArray>(value, list->size());
    // The largest usable index sets the size once, before the loop, so the array is copied a
    // single time and each write in the loop lands inside it. No usable index means no write, and
    // the source is returned.
    const auto m = GC::maxArrayIndex(*list);
    if (!m)
        return a;
    auto grown = grownForLinear(p, *a, *m);
    const auto& entries = list->elements();
    // Entries are applied in list order, so for a repeated index the last value stays: indices {1,
    // 1} with values {5, 7} leave 7 at position 1.
    for (std::uint64_t j = 0; j < entries.size(); ++j) {
        // An unusable entry is skipped together with its value. As j still advances, later entries
        // keep their own values: if the second of three entries is unusable, the first and third
        // values are written.
        if (const auto k = GC::toArrayIndex(entries[j]))
            grown.elements[*k] = valueAt<T, IsArray>(value, j);
    }
    return toArray(std::move(grown));
}

template <class T, class I, bool IsArray>
ArrayPtr<T> setRowsColumn(Processor& p, const ArrayPtr<T>& a, IndexParam<I> rows, double c,
                          ValueParam<T, IsArray> value) {
    const FloatArrayPtr list = arrays::indexList(rows);
    checkValueCount<T, IsArray>(value, list->size());
    // The list need not be sorted: rows {4, 1} give 4 here, and with column 2 the copy needs at
    // least 5 rows and 3 columns.
    const auto lastRow = GC::maxArrayIndex(*list);
    const auto column = GC::toArrayIndex(c);
    // The column is shared by all writes, so an unusable one cancels them all, just as a list
    // without a usable row does.
    if (!lastRow || !column)
        return a;
    auto grown = GC::grownCopy(*a, *lastRow, *column, arrays::arraySizeLimit(p));
    const auto& entries = list->elements();
    // Value j belongs to entry j of the row list, not to row j: rows {4, 1} with values {10, 20}
    // put 10 in row 4 and 20 in row 1.
    for (std::uint64_t j = 0; j < entries.size(); ++j) {
        if (const auto row = GC::toArrayIndex(entries[j]))
            grown.at(*row, *column) = valueAt<T, IsArray>(value, j);
    }
    return toArray(std::move(grown));
}

template <class T, class J, bool IsArray>
ArrayPtr<T> setRowColumns(Processor& p, const ArrayPtr<T>& a, double r, IndexParam<J> columns,
                          ValueParam<T, IsArray> value) {
    const FloatArrayPtr list = arrays::indexList(columns);
    checkValueCount<T, IsArray>(value, list->size());
    // The mirror of setRowsColumn: here the row is the shared index, and if it is unusable no
    // column is written, although a wrong value count has already thrown.
    const auto row = GC::toArrayIndex(r);
    const auto lastColumn = GC::maxArrayIndex(*list);
    if (!row || !lastColumn)
        return a;
    // The copy is made large enough for the rightmost listed column even if that column lies
    // beyond the source's width; the other rows widen with it, since all rows have the same number
    // of columns.
    auto grown = GC::grownCopy(*a, *row, *lastColumn, arrays::arraySizeLimit(p));
    const auto& entries = list->elements();
    // Columns are written in list order, so a column listed twice ends up with the later value.
    for (std::uint64_t j = 0; j < entries.size(); ++j) {
        if (const auto column = GC::toArrayIndex(entries[j]))
            grown.at(*row, *column) = valueAt<T, IsArray>(value, j);
    }
    return toArray(std::move(grown));
}

template <class T, class I, class J, bool IsArray>
ArrayPtr<T> setRowsColumns(Processor& p, const ArrayPtr<T>& a, IndexParam<I> rows, IndexParam<J> columns,
                           ValueParam<T, IsArray> value) {
    const FloatArrayPtr rowList = arrays::indexList(rows);
    const FloatArrayPtr columnList = arrays::indexList(columns);
    const std::uint64_t nRows = rowList->size();
    const std::uint64_t nColumns = columnList->size();
    if constexpr (IsArray) {
        // Both dimensions have to match, not just the total: a 2x3 value array is refused for 3
        // rows and 2 columns although both hold 6 elements. This also keeps the position j *
        // nColumns + k inside the value array.
        if (value->getRows() != nRows || value->getColumns() != nColumns)
            throw std::runtime_error("Array dimensions do not match: (" + std::to_string(nRows) + "x" +
                                     std::to_string(nColumns) + ") vs. (" + std::to_string(value->getRows()) + "x" +
                                     std::to_string(value->getColumns()) + ")");
    }
    // Each list gives its own largest index, and together they mark the far corner that the copy
    // must contain; every pair written below lies at or before it in both directions.
    const auto lastRow = GC::maxArrayIndex(*rowList);
    const auto lastColumn = GC::maxArrayIndex(*columnList);
    if (!lastRow || !lastColumn)
        return a;
    // The writes go to a separate copy, so the value array may be the same array as the source
    // without its elements changing while they are read.
    auto grown = GC::grownCopy(*a, *lastRow, *lastColumn, arrays::arraySizeLimit(p));
    const auto& rowEntries = rowList->elements();
    const auto& columnEntries = columnList->elements();
    for (std::uint64_t j = 0; j < nRows; ++j) {
        const auto row = GC::toArrayIndex(rowEntries[j]);
        // One unusable row skips its whole row of values. The position is computed from j and not
        // from a running counter, so the rows after it still take the right values.
        if (!row)
            continue;
        for (std::uint64_t k = 0; k < nColumns; ++k) {
            // The value is chosen by place in the lists, the target by their contents: with rows
            // {5, 2} and columns {0, 3}, the entry j = 1, k = 0 takes value 1 * 2 + 0 = 2 and
            // writes it to (2, 0).
            if (const auto column = GC::toArrayIndex(columnEntries[k]))
                grown.at(*row, *column) = valueAt<T, IsArray>(value, j * nColumns + k);
        }
    }
    return toArray(std::move(grown));
}

using F = double;
using B = unsigned char;
using S = GC::RuleString;
using FL = FloatArrayPtr;
using BL = GC::BoolArrayPtr;
// Names for the IsArray argument of the templates above, which decides whether the last parameter
// is a single value or an array of values.
constexpr bool kScalar = false;
constexpr bool kArray = true;

} // namespace

// The number of parameters tells the forms apart: three mean one linear index or index list, four
// mean a row part and a column part. The last parameter is the value, so an array kind there goes
// with kArray and Z, D or S with kScalar.
void registerArrayAssignmentBuiltins() {
    registerBuiltin<builtinId("setElems", "(BA,BA,BA)BA")>(&setList<B, BL, kArray>);
    registerBuiltin<builtinId("setElems", "(BA,BA,Z)BA")>(&setList<B, BL, kScalar>);
    registerBuiltin<builtinId("setElems", "(BA,D,Z)BA")>(&setLinear<B>);
    registerBuiltin<builtinId("setElems", "(BA,FA,BA)BA")>(&setList<B, FL, kArray>);
    registerBuiltin<builtinId("setElems", "(BA,FA,Z)BA")>(&setList<B, FL, kScalar>);
    registerBuiltin<builtinId("setElems", "(BA,BA,BA,BA)BA")>(&setRowsColumns<B, BL, BL, kArray>);
    registerBuiltin<builtinId("setElems", "(BA,BA,BA,Z)BA")>(&setRowsColumns<B, BL, BL, kScalar>);
    registerBuiltin<builtinId("setElems", "(BA,BA,D,BA)BA")>(&setRowsColumn<B, BL, kArray>);
    registerBuiltin<builtinId("setElems", "(BA,BA,D,Z)BA")>(&setRowsColumn<B, BL, kScalar>);
    registerBuiltin<builtinId("setElems", "(BA,BA,FA,BA)BA")>(&setRowsColumns<B, BL, FL, kArray>);
    registerBuiltin<builtinId("setElems", "(BA,BA,FA,Z)BA")>(&setRowsColumns<B, BL, FL, kScalar>);
    registerBuiltin<builtinId("setElems", "(BA,D,BA,BA)BA")>(&setRowColumns<B, BL, kArray>);
    registerBuiltin<builtinId("setElems", "(BA,D,BA,Z)BA")>(&setRowColumns<B, BL, kScalar>);
    registerBuiltin<builtinId("setElems", "(BA,D,D,Z)BA")>(&setRowColumn<B>);
    registerBuiltin<builtinId("setElems", "(BA,D,FA,BA)BA")>(&setRowColumns<B, FL, kArray>);
    registerBuiltin<builtinId("setElems", "(BA,D,FA,Z)BA")>(&setRowColumns<B, FL, kScalar>);
    registerBuiltin<builtinId("setElems", "(BA,FA,BA,BA)BA")>(&setRowsColumns<B, FL, BL, kArray>);
    registerBuiltin<builtinId("setElems", "(BA,FA,BA,Z)BA")>(&setRowsColumns<B, FL, BL, kScalar>);
    registerBuiltin<builtinId("setElems", "(BA,FA,D,BA)BA")>(&setRowsColumn<B, FL, kArray>);
    registerBuiltin<builtinId("setElems", "(BA,FA,D,Z)BA")>(&setRowsColumn<B, FL, kScalar>);
    registerBuiltin<builtinId("setElems", "(BA,FA,FA,BA)BA")>(&setRowsColumns<B, FL, FL, kArray>);
    registerBuiltin<builtinId("setElems", "(BA,FA,FA,Z)BA")>(&setRowsColumns<B, FL, FL, kScalar>);
    // In the float forms D can be an index or a value, and only its place tells which: (FA,D,D) is
    // a position and a value, while (FA,D,D,D) is a row, a column and a value.
    registerBuiltin<builtinId("setElems", "(FA,BA,D)FA")>(&setList<F, BL, kScalar>);
    registerBuiltin<builtinId("setElems", "(FA,BA,FA)FA")>(&setList<F, BL, kArray>);
    registerBuiltin<builtinId("setElems", "(FA,D,D)FA")>(&setLinear<F>);
    registerBuiltin<builtinId("setElems", "(FA,FA,D)FA")>(&setList<F, FL, kScalar>);
    registerBuiltin<builtinId("setElems", "(FA,FA,FA)FA")>(&setList<F, FL, kArray>);
    registerBuiltin<builtinId("setElems", "(FA,BA,BA,D)FA")>(&setRowsColumns<F, BL, BL, kScalar>);
    registerBuiltin<builtinId("setElems", "(FA,BA,BA,FA)FA")>(&setRowsColumns<F, BL, BL, kArray>);
    registerBuiltin<builtinId("setElems", "(FA,BA,D,D)FA")>(&setRowsColumn<F, BL, kScalar>);
    registerBuiltin<builtinId("setElems", "(FA,BA,D,FA)FA")>(&setRowsColumn<F, BL, kArray>);
    registerBuiltin<builtinId("setElems", "(FA,BA,FA,D)FA")>(&setRowsColumns<F, BL, FL, kScalar>);
    registerBuiltin<builtinId("setElems", "(FA,BA,FA,FA)FA")>(&setRowsColumns<F, BL, FL, kArray>);
    registerBuiltin<builtinId("setElems", "(FA,D,BA,D)FA")>(&setRowColumns<F, BL, kScalar>);
    registerBuiltin<builtinId("setElems", "(FA,D,BA,FA)FA")>(&setRowColumns<F, BL, kArray>);
    registerBuiltin<builtinId("setElems", "(FA,D,D,D)FA")>(&setRowColumn<F>);
    registerBuiltin<builtinId("setElems", "(FA,D,FA,D)FA")>(&setRowColumns<F, FL, kScalar>);
    registerBuiltin<builtinId("setElems", "(FA,D,FA,FA)FA")>(&setRowColumns<F, FL, kArray>);
    registerBuiltin<builtinId("setElems", "(FA,FA,BA,D)FA")>(&setRowsColumns<F, FL, BL, kScalar>);
    registerBuiltin<builtinId("setElems", "(FA,FA,BA,FA)FA")>(&setRowsColumns<F, FL, BL, kArray>);
    registerBuiltin<builtinId("setElems", "(FA,FA,D,D)FA")>(&setRowsColumn<F, FL, kScalar>);
    registerBuiltin<builtinId("setElems", "(FA,FA,D,FA)FA")>(&setRowsColumn<F, FL, kArray>);
    registerBuiltin<builtinId("setElems", "(FA,FA,FA,D)FA")>(&setRowsColumns<F, FL, FL, kScalar>);
    registerBuiltin<builtinId("setElems", "(FA,FA,FA,FA)FA")>(&setRowsColumns<F, FL, FL, kArray>);
    // In the string forms S appears only as the value; indices are still D, FA or BA, so the same
    // templates serve with T set to S.
    registerBuiltin<builtinId("setElems", "(SA,BA,S)SA")>(&setList<S, BL, kScalar>);
    registerBuiltin<builtinId("setElems", "(SA,BA,SA)SA")>(&setList<S, BL, kArray>);
    registerBuiltin<builtinId("setElems", "(SA,D,S)SA")>(&setLinear<S>);
    registerBuiltin<builtinId("setElems", "(SA,FA,S)SA")>(&setList<S, FL, kScalar>);
    registerBuiltin<builtinId("setElems", "(SA,FA,SA)SA")>(&setList<S, FL, kArray>);
    registerBuiltin<builtinId("setElems", "(SA,BA,BA,S)SA")>(&setRowsColumns<S, BL, BL, kScalar>);
    registerBuiltin<builtinId("setElems", "(SA,BA,BA,SA)SA")>(&setRowsColumns<S, BL, BL, kArray>);
    registerBuiltin<builtinId("setElems", "(SA,BA,D,S)SA")>(&setRowsColumn<S, BL, kScalar>);
    registerBuiltin<builtinId("setElems", "(SA,BA,D,SA)SA")>(&setRowsColumn<S, BL, kArray>);
    registerBuiltin<builtinId("setElems", "(SA,BA,FA,S)SA")>(&setRowsColumns<S, BL, FL, kScalar>);
    registerBuiltin<builtinId("setElems", "(SA,BA,FA,SA)SA")>(&setRowsColumns<S, BL, FL, kArray>);
    registerBuiltin<builtinId("setElems", "(SA,D,BA,S)SA")>(&setRowColumns<S, BL, kScalar>);
    registerBuiltin<builtinId("setElems", "(SA,D,BA,SA)SA")>(&setRowColumns<S, BL, kArray>);
    registerBuiltin<builtinId("setElems", "(SA,D,D,S)SA")>(&setRowColumn<S>);
    registerBuiltin<builtinId("setElems", "(SA,D,FA,S)SA")>(&setRowColumns<S, FL, kScalar>);
    registerBuiltin<builtinId("setElems", "(SA,D,FA,SA)SA")>(&setRowColumns<S, FL, kArray>);
    registerBuiltin<builtinId("setElems", "(SA,FA,BA,S)SA")>(&setRowsColumns<S, FL, BL, kScalar>);
    registerBuiltin<builtinId("setElems", "(SA,FA,BA,SA)SA")>(&setRowsColumns<S, FL, BL, kArray>);
    registerBuiltin<builtinId("setElems", "(SA,FA,D,S)SA")>(&setRowsColumn<S, FL, kScalar>);
    registerBuiltin<builtinId("setElems", "(SA,FA,D,SA)SA")>(&setRowsColumn<S, FL, kArray>);
    registerBuiltin<builtinId("setElems", "(SA,FA,FA,S)SA")>(&setRowsColumns<S, FL, FL, kScalar>);
    registerBuiltin<builtinId("setElems", "(SA,FA,FA,SA)SA")>(&setRowsColumns<S, FL, FL, kArray>);
}

} // namespace srb

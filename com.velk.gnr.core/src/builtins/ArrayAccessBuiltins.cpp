// Reading arrays: element access by position, row and column, index lists and masks; size,
// column count, searches and sums. Nothing here fails: an unusable index reads the default
// element.

#include "builtins/ArrayBuiltinSupport.h"
#include "interpreter/BuiltinFamilies.h"
#include "interpreter/BuiltinHandlers.h"

#include <cmath>
#include <string>

namespace srb {

namespace {

using arrays::ArrayPtr;
using arrays::Element;
using arrays::IndexParam;
using GC::BoolArrayPtr;
using GC::FloatArrayPtr;
using GC::RuleString;
using GC::StringArrayPtr;

// Element at linear index x, or the default element.
template <class T> T linearElement(const GC::Array<T>& a, double x) {
    // The result is empty when x names no position below the size, so it is dereferenced only
    // after the test.
    const auto k = GC::readPosition(x, a.size());
    return k ? a.elements()[*k] : GC::defaultElement<T>();
}

// Element (r, c), or the default element.
template <class T> T elementAt(const GC::Array<T>& a, double r, double c) {
    // Row and column are checked separately, so a column past the width cannot run on into the
    // next row: in a 2x3 array, (0, 3) gives the default element and not the one stored at
    // position 3.
    const auto row = GC::readPosition(r, a.getRows());
    const auto column = GC::readPosition(c, a.getColumns());
    if (!row || !column)
        return GC::defaultElement<T>();
    // Storage is row by row: with 3 columns, (1, 2) is position 1 * 3 + 2 = 5.
    return a.elements()[*row * a.getColumns() + *column];
}

// Element<T>::scalar turns the stored element into the form the builtin returns; a default element
// passes through the same conversion.
template <class T> typename Element<T>::Scalar itemLinear(Processor&, const ArrayPtr<T>& a, double i) {
    return Element<T>::scalar(linearElement(*a, i));
}

template <class T> typename Element<T>::Scalar itemRowColumn(Processor&, const ArrayPtr<T>& a, double r, double c) {
    return Element<T>::scalar(elementAt(*a, r, c));
}

// Shaped like the index list: a matrix of indices gives a matrix, a mask one row.
template <class T, class I> ArrayPtr<T> itemList(Processor&, const ArrayPtr<T>& a, IndexParam<I> index) {
    // Lists and masks both become a list of numbers here, so the loop below needs no case of its
    // own for masks.
    const FloatArrayPtr list = arrays::indexList(index);
    std::vector<T> out;
    out.reserve(list->size());
    // An unusable entry still adds a default element. The output therefore keeps the length of the
    // list, which the row count passed below relies on; a repeated index repeats its element.
    for (const double x : list->elements())
        out.push_back(linearElement(*a, x));
    return arrays::newArray(std::move(out), list->getRows());
}

// One column, a row per entry of the row list.
template <class T, class I> ArrayPtr<T> itemRowsColumn(Processor&, const ArrayPtr<T>& a, IndexParam<I> rows, double c) {
    const FloatArrayPtr list = arrays::indexList(rows);
    std::vector<T> out;
    out.reserve(list->size());
    for (const double r : list->elements())
        out.push_back(elementAt(*a, r, c));
    // Taken before the call because the order in which arguments are evaluated is unspecified: a
    // size read inside the call could come from a vector that was already moved from.
    const std::uint64_t n = out.size();
    return arrays::newArray(std::move(out), n);
}

// One row, an element per entry of the column list.
template <class T, class J>
ArrayPtr<T> itemRowColumns(Processor&, const ArrayPtr<T>& a, double r, IndexParam<J> columns) {
    // The row r stays fixed. If it is unusable, elementAt gives the default for each column, so
    // the result is a row of defaults with the length of the list.
    const FloatArrayPtr list = arrays::indexList(columns);
    std::vector<T> out;
    out.reserve(list->size());
    for (const double c : list->elements())
        out.push_back(elementAt(*a, r, c));
    return arrays::newArray(std::move(out), 1);
}

// Rows in the order of the row list, each in the order of the column list.
template <class T, class I, class J>
ArrayPtr<T> itemRowsColumns(Processor&, const ArrayPtr<T>& a, IndexParam<I> rows, IndexParam<J> columns) {
    const FloatArrayPtr rowList = arrays::indexList(rows);
    const FloatArrayPtr columnList = arrays::indexList(columns);
    // With one list empty there is nothing to read. Without this exit, three rows and no columns
    // would ask for an array of 3 rows built from zero elements.
    if (rowList->size() == 0 || columnList->size() == 0)
        return Element<T>::empty();
    std::vector<T> out;
    out.reserve(rowList->size() * columnList->size());
    // Rows form the outer loop because storage is row by row: rows {2, 0} with columns {1, 3} give
    // (2,1), (2,3), (0,1), (0,3), stored as a 2x2 array.
    for (const double r : rowList->elements()) {
        for (const double c : columnList->elements())
            out.push_back(elementAt(*a, r, c));
    }
    return arrays::newArray(std::move(out), rowList->size());
}

// The count of all elements, rows times columns for a matrix, given as a double because that is
// the numeric type of these builtins.
template <class T> double size(Processor&, const ArrayPtr<T>& a) {
    return static_cast<double>(a->size());
}

template <class T> double nColumns(Processor&, const ArrayPtr<T>& a) {
    return static_cast<double>(a->getColumns());
}

// The first position whose element matches, as a float; -1 when none does.
template <class T, class Match> double firstPosition(const GC::Array<T>& a, Match&& match) {
    // Searches in storage order, so duplicates give the lowest position. For a matrix the result
    // is a linear position: with 3 columns, a match at (1, 0) gives 3, which the one-index form of
    // _$item reads back.
    const auto& elements = a.elements();
    for (std::size_t p = 0; p < elements.size(); ++p) {
        if (match(elements[p]))
            return static_cast<double>(p);
    }
    return -1.0;
}

double indexBool(Processor&, const BoolArrayPtr& a, bool value) {
    // The stored byte is reduced to true or false before comparing; a direct comparison with true
    // would match only the byte value 1 and not other nonzero bytes.
    return firstPosition(*a, [value](unsigned char e) { return (e != 0) == value; });
}

double indexFloat(Processor&, const FloatArrayPtr& a, double value) {
    // Exact comparison: a NaN is never found, not even by searching for NaN, while 0.0 and -0.0
    // find each other.
    return firstPosition(*a, [value](double e) { return e == value; });
}

// Within the tolerance, bound included; a tolerance of 0 is plain equality, a negative one never
// matches, and neither does a NaN.
double indexFloatTolerance(Processor&, const FloatArrayPtr& a, double value, double tolerance) {
    // Zero needs its own branch for infinities: infinity minus infinity is NaN, which fails the
    // test below, whereas plain equality finds an infinite value.
    if (tolerance == 0.0)
        return firstPosition(*a, [value](double e) { return e == value; });
    // Value 2 with tolerance 0.5 accepts 2.5 and refuses 2.6. Written this way round or the other,
    // a NaN on either side makes the comparison false.
    return firstPosition(*a, [value, tolerance](double e) { return tolerance >= std::fabs(e - value); });
}

double indexString(Processor&, const StringArrayPtr& a, const RuleString& value) {
    // Elements are compared through GC::sameText and not by comparing the RuleString handles. The
    // reference captured here only has to last for this call.
    return firstPosition(*a, [&value](const RuleString& e) { return GC::sameText(e, value); });
}

double sumBool(Processor&, const BoolArrayPtr& a) {
    double count = 0;
    // Each nonzero byte adds exactly one, whatever its value, so the sum is the number of true
    // elements and 0 for an empty array.
    for (const unsigned char e : a->elements())
        count += e != 0 ? 1 : 0;
    return count;
}

// Plain addition in storage order.
double sumFloat(Processor&, const FloatArrayPtr& a) {
    // The order affects rounding: 1e16, 1, -1e16 adds up to 0, while 1e16, -1e16, 1 gives 1. A NaN
    // element makes the sum NaN, and an empty array gives 0.
    double sum = 0;
    for (const double e : a->elements())
        sum += e;
    return sum;
}

RuleString sumString(Processor&, const StringArrayPtr& a) {
    if (a->size() == 0)
        return GC::defaultElement<RuleString>();
    // The texts are joined in storage order with no separator, so "ab" and "c" become "abc".
    std::wstring text;
    for (const RuleString& e : a->elements())
        text += GC::textOf(e);
    return std::make_shared<const std::wstring>(std::move(text));
}

using F = double;
using B = unsigned char;
using S = RuleString;
using FL = FloatArrayPtr;
using BL = BoolArrayPtr;

} // namespace

// The signature in an id has to agree with the handler's template arguments: the first parameter
// picks the element kind B, F or S, and each FA or BA index after it picks FL or BL.
void registerArrayAccessBuiltins() {
    registerBuiltin<builtinId("_$item", "(BA,D)Z")>(&itemLinear<B>);
    registerBuiltin<builtinId("_$item", "(FA,D)D")>(&itemLinear<F>);
    registerBuiltin<builtinId("_$item", "(SA,D)S")>(&itemLinear<S>);
    registerBuiltin<builtinId("_$item", "(BA,D,D)Z")>(&itemRowColumn<B>);
    registerBuiltin<builtinId("_$item", "(FA,D,D)D")>(&itemRowColumn<F>);
    registerBuiltin<builtinId("_$item", "(SA,D,D)S")>(&itemRowColumn<S>);

    registerBuiltin<builtinId("_$item", "(BA,FA)BA")>(&itemList<B, FL>);
    registerBuiltin<builtinId("_$item", "(FA,FA)FA")>(&itemList<F, FL>);
    registerBuiltin<builtinId("_$item", "(SA,FA)SA")>(&itemList<S, FL>);
    registerBuiltin<builtinId("_$item", "(BA,BA)BA")>(&itemList<B, BL>);
    registerBuiltin<builtinId("_$item", "(FA,BA)FA")>(&itemList<F, BL>);
    registerBuiltin<builtinId("_$item", "(SA,BA)SA")>(&itemList<S, BL>);

    registerBuiltin<builtinId("_$item", "(BA,FA,D)BA")>(&itemRowsColumn<B, FL>);
    registerBuiltin<builtinId("_$item", "(FA,FA,D)FA")>(&itemRowsColumn<F, FL>);
    registerBuiltin<builtinId("_$item", "(SA,FA,D)SA")>(&itemRowsColumn<S, FL>);
    registerBuiltin<builtinId("_$item", "(BA,BA,D)BA")>(&itemRowsColumn<B, BL>);
    registerBuiltin<builtinId("_$item", "(FA,BA,D)FA")>(&itemRowsColumn<F, BL>);
    registerBuiltin<builtinId("_$item", "(SA,BA,D)SA")>(&itemRowsColumn<S, BL>);

    registerBuiltin<builtinId("_$item", "(BA,D,FA)BA")>(&itemRowColumns<B, FL>);
    registerBuiltin<builtinId("_$item", "(FA,D,FA)FA")>(&itemRowColumns<F, FL>);
    registerBuiltin<builtinId("_$item", "(SA,D,FA)SA")>(&itemRowColumns<S, FL>);
    registerBuiltin<builtinId("_$item", "(BA,D,BA)BA")>(&itemRowColumns<B, BL>);
    registerBuiltin<builtinId("_$item", "(FA,D,BA)FA")>(&itemRowColumns<F, BL>);
    registerBuiltin<builtinId("_$item", "(SA,D,BA)SA")>(&itemRowColumns<S, BL>);

    // Both indices are lists here, so each element kind needs four entries, one for each pairing
    // of number list and mask.
    registerBuiltin<builtinId("_$item", "(BA,FA,FA)BA")>(&itemRowsColumns<B, FL, FL>);
    registerBuiltin<builtinId("_$item", "(FA,FA,FA)FA")>(&itemRowsColumns<F, FL, FL>);
    registerBuiltin<builtinId("_$item", "(SA,FA,FA)SA")>(&itemRowsColumns<S, FL, FL>);
    registerBuiltin<builtinId("_$item", "(BA,FA,BA)BA")>(&itemRowsColumns<B, FL, BL>);
    registerBuiltin<builtinId("_$item", "(FA,FA,BA)FA")>(&itemRowsColumns<F, FL, BL>);
    registerBuiltin<builtinId("_$item", "(SA,FA,BA)SA")>(&itemRowsColumns<S, FL, BL>);
    registerBuiltin<builtinId("_$item", "(BA,BA,FA)BA")>(&itemRowsColumns<B, BL, FL>);
    registerBuiltin<builtinId("_$item", "(FA,BA,FA)FA")>(&itemRowsColumns<F, BL, FL>);
    registerBuiltin<builtinId("_$item", "(SA,BA,FA)SA")>(&itemRowsColumns<S, BL, FL>);
    registerBuiltin<builtinId("_$item", "(BA,BA,BA)BA")>(&itemRowsColumns<B, BL, BL>);
    registerBuiltin<builtinId("_$item", "(FA,BA,BA)FA")>(&itemRowsColumns<F, BL, BL>);
    registerBuiltin<builtinId("_$item", "(SA,BA,BA)SA")>(&itemRowsColumns<S, BL, BL>);

    registerBuiltin<builtinId("size", "(BA)D")>(&size<B>);
    registerBuiltin<builtinId("size", "(FA)D")>(&size<F>);
    registerBuiltin<builtinId("size", "(SA)D")>(&size<S>);
    registerBuiltin<builtinId("nColumns", "(BA)D")>(&nColumns<B>);
    registerBuiltin<builtinId("nColumns", "(FA)D")>(&nColumns<F>);
    registerBuiltin<builtinId("nColumns", "(SA)D")>(&nColumns<S>);

    registerBuiltin<builtinId("index", "(BA,Z)D")>(&indexBool);
    registerBuiltin<builtinId("index", "(FA,D)D")>(&indexFloat);
    registerBuiltin<builtinId("index", "(FA,D,D)D")>(&indexFloatTolerance);
    registerBuiltin<builtinId("index", "(SA,S)D")>(&indexString);
    // findFirst shares its handlers with index, so changing a search changes both names. Its float
    // form takes a tolerance, where 0 asks for plain equality.
    registerBuiltin<builtinId("findFirst", "(BA,Z)D")>(&indexBool);
    registerBuiltin<builtinId("findFirst", "(FA,D,D)D")>(&indexFloatTolerance);
    registerBuiltin<builtinId("findFirst", "(SA,S)D")>(&indexString);

    registerBuiltin<builtinId("sum", "(BA)D")>(&sumBool);
    registerBuiltin<builtinId("sum", "(FA)D")>(&sumFloat);
    registerBuiltin<builtinId("sum", "(SA)S")>(&sumString);
}

} // namespace srb

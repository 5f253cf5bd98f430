#pragma once

// Element-wise work on array values: the dimension rule of every operation on two arrays, the
// element functions behind the array forms of abs, ceil, floor, rint, isnan, isinf, isNull and
// stringArray, and the whole-array order and equality of the comparison operators.

#include "values/GCArray.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace GC {

// std::runtime_error "Array dimensions do not match: (R1xC1) vs. (R2xC2)" unless both arrays
// have the same rows and columns.
template <class A, class B> void checkDimensions(const Array<A>& a, const Array<B>& b);

// A new array of f(element) for every element, with the argument's row count.
template <class R, class T, class F> std::shared_ptr<const Array<R>> mapElements(const Array<T>& a, F&& f) {
    const std::vector<T>& in = a.elements();
    std::vector<R> out(in.size());
    for (std::size_t i = 0; i < in.size(); ++i)
        out[i] = static_cast<R>(f(in[i]));
    return makeArray<R>(std::move(out), a.getRows());
}

FloatArrayPtr absElements(const FloatArray& a);
FloatArrayPtr ceilElements(const FloatArray& a);
FloatArrayPtr floorElements(const FloatArray& a);
// Halfway cases to the even neighbour.
FloatArrayPtr rintElements(const FloatArray& a);
BoolArrayPtr isnanElements(const FloatArray& a);
BoolArrayPtr isinfElements(const FloatArray& a);
// True for the null string: exactly the one unit U+E000.
BoolArrayPtr isNullElements(const StringArray& a);
bool isNullString(const std::wstring& s);
// The shared "true" / "false" strings.
StringArrayPtr boolsToStrings(const BoolArray& a);
// A new string of the float text per element (the caller wraps them with the row count).
std::vector<RuleString> floatsToStrings(const FloatArray& a);

// Whole-array order: row by row over the common rows and columns, the first differing element
// decides (a NaN element differs and is never smaller), then the column counts of a row, then
// the row counts. Strings by UTF-16 code units.
bool arrayLess(const FloatArray& a, const FloatArray& b);
bool arrayLess(const StringArray& a, const StringArray& b);
// Same rows, columns and elements (floats by IEEE equality).
bool arrayEqual(const FloatArray& a, const FloatArray& b);
bool arrayEqual(const BoolArray& a, const BoolArray& b);
bool arrayEqual(const StringArray& a, const StringArray& b);

// Rule string order and equality by UTF-16 code units.
int compareRuleStrings(const RuleString& a, const RuleString& b);

} // namespace GC

/*
 * Applies functions to array elements and compares whole arrays. The element functions go through
 * mapElements, which keeps the row count, except floatsToStrings, which hands back a bare vector.
 * arrayLess and arrayEqual forward to templates that walk the flat row-by-row storage and leave
 * each element pair to an overload chosen by type. Strings go through compareRuleStrings in both,
 * so order and equality agree on what counts as the same text.
 */
#include "values/ElementWise.h"

#include "values/FloatText.h"
#include "values/RuleText.h"

#include "util/base/UTF16.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace GC {

template <class A, class B> void checkDimensions(const Array<A>& a, const Array<B>& b) {
    const std::uint64_t r1 = a.getRows(), c1 = a.getColumns();
    const std::uint64_t r2 = b.getRows(), c2 = b.getColumns();
    if (r1 != r2 || c1 != c2)
        throw std::runtime_error("Array dimensions do not match: (" + std::to_string(r1) + "x" + std::to_string(c1) +
                                 ") vs. (" + std::to_string(r2) + "x" + std::to_string(c2) + ")");
}

// The template body is visible only here, so each pair of element types used elsewhere needs its
// own instantiation; a pair not listed fails to link.
template void checkDimensions(const Array<double>&, const Array<double>&);
template void checkDimensions(const Array<unsigned char>&, const Array<unsigned char>&);
template void checkDimensions(const Array<RuleString>&, const Array<RuleString>&);
template void checkDimensions(const Array<RuleString>&, const Array<unsigned char>&);
template void checkDimensions(const Array<RuleString>&, const Array<double>&);
template void checkDimensions(const Array<unsigned char>&, const Array<RuleString>&);
template void checkDimensions(const Array<double>&, const Array<RuleString>&);

FloatArrayPtr absElements(const FloatArray& a) {
    return mapElements<double>(a, [](double v) { return std::fabs(v); });
}
FloatArrayPtr ceilElements(const FloatArray& a) {
    return mapElements<double>(a, [](double v) { return std::ceil(v); });
}
FloatArrayPtr floorElements(const FloatArray& a) {
    return mapElements<double>(a, [](double v) { return std::floor(v); });
}
FloatArrayPtr rintElements(const FloatArray& a) {
    // nearbyint follows the current rounding mode, so ties go to even under the default mode: 2.5
    // gives 2 and 3.5 gives 4.
    return mapElements<double>(a, [](double v) { return std::nearbyint(v); });
}
BoolArrayPtr isnanElements(const FloatArray& a) {
    // NaN is the one value that differs from itself.
    return mapElements<unsigned char>(a, [](double v) { return v != v; });
}
BoolArrayPtr isinfElements(const FloatArray& a) {
    return mapElements<unsigned char>(a, [](double v) { return std::isinf(v); });
}

bool isNullString(const std::wstring& s) {
    return s.size() == 1 && s[0] == L'\xE000';
}

BoolArrayPtr isNullElements(const StringArray& a) {
    // An element without a string is not the null string and gives false.
    return mapElements<unsigned char>(a, [](const RuleString& s) { return s && isNullString(*s); });
}

StringArrayPtr boolsToStrings(const BoolArray& a) {
    return mapElements<RuleString>(a, [](unsigned char v) { return boolText(v != 0); });
}

std::vector<RuleString> floatsToStrings(const FloatArray& a) {
    std::vector<RuleString> out;
    out.reserve(a.size());
    for (const double v : a.elements())
        out.push_back(floatToSharedString(v));
    return out;
}

int compareRuleStrings(const RuleString& a, const RuleString& b) {
    // Covers two missing strings as well as one shared string; a missing string otherwise compares
    // as empty text.
    if (a == b)
        return 0;
    return util::compareUTF16(a ? std::wstring_view(*a) : std::wstring_view(),
                              b ? std::wstring_view(*b) : std::wstring_view());
}

namespace {

// 1 when a < b, 0 when b < a decides, -1 when the elements do not differ.
int elementOrder(double a, double b) {
    // -0 and +0 meet here and count as no difference.
    if (a == b)
        return -1;
    return a < b ? 1 : 0; // false when either is NaN
}
int elementOrder(const RuleString& a, const RuleString& b) {
    const int c = compareRuleStrings(a, b);
    if (c == 0)
        return -1;
    return c < 0 ? 1 : 0;
}

template <class T> bool lessArrays(const Array<T>& a, const Array<T>& b) {
    const std::uint64_t r1 = a.getRows(), c1 = a.getColumns();
    const std::uint64_t r2 = b.getRows(), c2 = b.getColumns();
    const std::uint64_t m = std::min(r1, r2), n = std::min(c1, c2);
    const std::vector<T>& x = a.elements();
    const std::vector<T>& y = b.elements();
    std::size_t k = 0;
    for (std::uint64_t r = 0; r < m; ++r) {
        for (std::uint64_t j = 0; j < n; ++j) {
            // A NaN on either side gives 0, so the comparison ends as false whichever array comes
            // first.
            const int order = elementOrder(x[k], y[k]);
            if (order >= 0)
                return order == 1;
            ++k;
        }
        // Checked after the first common row, so later rows are reached only with equal column
        // counts; that is what lets the single k index both arrays. One row of 1, 2, 3 against one
        // row of 1, 2 ties on two elements, then 3 < 2 gives false.
        if (c1 != c2)
            return c1 < c2;
    }
    return r1 < r2;
}

bool elementEqual(double a, double b) {
    return a == b;
}
bool elementEqual(unsigned char a, unsigned char b) {
    // Any nonzero byte is true, so 1 and 2 are equal.
    return (a != 0) == (b != 0);
}
bool elementEqual(const RuleString& a, const RuleString& b) {
    return compareRuleStrings(a, b) == 0;
}

template <class T> bool equalArrays(const Array<T>& a, const Array<T>& b) {
    if (a.getRows() != b.getRows() || a.getColumns() != b.getColumns() || a.size() != b.size())
        return false;
    const std::vector<T>& x = a.elements();
    const std::vector<T>& y = b.elements();
    for (std::size_t i = 0; i < x.size(); ++i) {
        // A NaN element makes the arrays unequal, even when an array is compared with itself.
        if (!elementEqual(x[i], y[i]))
            return false;
    }
    return true;
}

} // namespace

bool arrayLess(const FloatArray& a, const FloatArray& b) {
    return lessArrays(a, b);
}
bool arrayLess(const StringArray& a, const StringArray& b) {
    return lessArrays(a, b);
}
bool arrayEqual(const FloatArray& a, const FloatArray& b) {
    return equalArrays(a, b);
}
bool arrayEqual(const BoolArray& a, const BoolArray& b) {
    return equalArrays(a, b);
}
bool arrayEqual(const StringArray& a, const StringArray& b) {
    return equalArrays(a, b);
}

} // namespace GC

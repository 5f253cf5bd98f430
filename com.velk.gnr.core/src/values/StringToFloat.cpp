#include "values/StringToFloat.h"

#include <boost/spirit/include/qi_parse.hpp>
#include <boost/spirit/include/qi_real.hpp>

#include <limits>

namespace GC {

namespace {

// The blanks of the C library's isspace in the classic locale; a global locale changes nothing.
constexpr bool isBlank(wchar_t c) {
    return c == L' ' || (c >= L'\t' && c <= L'\r');
}

// A real number with only blanks around it.
bool parseWhole(const wchar_t* first, const wchar_t* last, double& value) {
    while (first != last && isBlank(*first))
        ++first;
    if (!boost::spirit::qi::parse(first, last, boost::spirit::qi::double_, value))
        return false;
    while (first != last && isBlank(*first))
        ++first;
    return first == last;
}

} // namespace

double stringToFloat(const std::wstring& text) {
    const wchar_t* begin = text.data();
    const wchar_t* end = begin + text.size();
    double value = 0.0;
    if (parseWhole(begin, end, value))
        return value;

    // The leading spaces and the digits right after them; the cut is never longer than the text.
    const wchar_t* cut = begin;
    while (cut != end && *cut == L' ')
        ++cut;
    while (cut != end && *cut >= L'0' && *cut <= L'9')
        ++cut;
    if (parseWhole(begin, cut, value))
        return value;
    return std::numeric_limits<double>::quiet_NaN();
}

} // namespace GC

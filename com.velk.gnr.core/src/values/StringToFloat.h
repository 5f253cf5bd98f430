#pragma once

#include <string>

namespace GC {

// The rule language's one text-to-number conversion (`_$float` of a string, the float view of
// tables, float texts of attribute files). The whole text is read as a real number: optional
// sign, digits with an optional point and fraction (a fraction alone, or digits with a trailing
// point), optional exponent "e"/"E", or "nan", "inf", "infinity" in any case; blanks (space, tab,
// line feed, vertical tab, form feed, carriage return) may stand before and after it. Failing
// that, the text's leading spaces (U+0020) and the run of digits 0-9 after them are read the same
// way, so "12abc" and "1.5kg" give 12 and 1, "-5x" NaN. Otherwise a quiet NaN. Never throws.
double stringToFloat(const std::wstring& text);

} // namespace GC

#pragma once

#include <memory>
#include <string>

namespace GC {

// The rule language's one float text (string concatenation, print, str, array texts, reports):
// "nan", "inf", "-inf", "0", "-0"; otherwise up to sixteen significant digits (sixteen fraction
// digits below 1) with trailing zeros dropped, fixed notation for 1e-5 < |x| < 1e16 ("5", "0.1",
// "1000000000000000." for 1e15) and scientific notation otherwise ("1.0e16", "1.0e-05").
// Appends to `out`; a text that then ends in ".0" loses those two characters. Independent of
// the locale; safe from any thread.
void appendFloatText(std::wstring& out, double value);
// The text of appendFloatText on its own.
std::wstring floatToString(double value);
// A new shared rule string holding floatToString(value).
std::shared_ptr<const std::wstring> floatToSharedString(double value);

} // namespace GC

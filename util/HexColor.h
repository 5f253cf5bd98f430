#pragma once

#include <memory>
#include <string>

namespace util {

// "#rrggbb": per channel two lower-case hexadecimal digits of the low byte of rint(c * 255)
// (of a negative value its two's-complement byte); NaN and infinities give 00.
std::shared_ptr<const std::wstring> toHexColor(double r, double g, double b);

} // namespace util

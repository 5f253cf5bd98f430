/*
 * Turns three colour channels into a "#rrggbb" string, wrapping values outside 0 to 1 by their low
 * byte instead of clamping them.
 */
#include "util/HexColor.h"

#include <cmath>

namespace util {

namespace {

unsigned lowByte(double channel) {
    // 1.0 gives 255 (ff), while 2.0 gives 510 and wraps to 254 (fe).
    const double v = std::rint(channel * 255.0);
    if (!std::isfinite(v))
        return 0;
    // Reduced before the cast, because converting a double beyond the range of unsigned is
    // undefined. fmod keeps the sign, so -1 needs the addition to become 255.
    double b = std::fmod(v, 256.0);
    if (b < 0)
        b += 256.0;
    return static_cast<unsigned>(b);
}

void appendHex(std::wstring& out, unsigned byte) {
    static constexpr wchar_t DIGITS[] = L"0123456789abcdef";
    out.push_back(DIGITS[(byte >> 4) & 0xf]);
    out.push_back(DIGITS[byte & 0xf]);
}

} // namespace

std::shared_ptr<const std::wstring> toHexColor(double r, double g, double b) {
    std::wstring text;
    text.reserve(7);
    text.push_back(L'#');
    appendHex(text, lowByte(r));
    appendHex(text, lowByte(g));
    appendHex(text, lowByte(b));
    return std::make_shared<const std::wstring>(std::move(text));
}

} // namespace util

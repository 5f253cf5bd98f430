#include "usdl/Gf.h"

#include <bit>
#include <cstring>

namespace usdl {

// IEEE 754 binary16: 1 sign bit, 5 exponent bits (bias 15), 10 fraction bits.
std::uint16_t GfHalf::fromFloat(float value) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    const std::uint16_t sign = static_cast<std::uint16_t>((bits >> 16) & 0x8000u);
    const std::uint32_t exponent = (bits >> 23) & 0xffu;
    std::uint32_t fraction = bits & 0x7fffffu;
    if (exponent == 0xff) // infinity, or NaN kept quiet
        return static_cast<std::uint16_t>(sign | 0x7c00u | (fraction != 0 ? 0x200u | (fraction >> 13) : 0u));
    const int unbiased = static_cast<int>(exponent) - 127;
    if (unbiased > 15)
        return static_cast<std::uint16_t>(sign | 0x7c00u); // too large: infinity
    if (unbiased >= -14) {
        // Normal: round the 23-bit fraction to 10 bits, ties to even; a carry may raise the
        // exponent, up to infinity.
        std::uint32_t half = (static_cast<std::uint32_t>(unbiased + 15) << 10) | (fraction >> 13);
        const std::uint32_t rest = fraction & 0x1fffu;
        if (rest > 0x1000u || (rest == 0x1000u && (half & 1u) != 0))
            ++half;
        return static_cast<std::uint16_t>(sign | half);
    }
    if (unbiased < -25)
        return sign; // below half the smallest subnormal: zero
    // Subnormal: the implicit 1 joins the fraction, shifted into place and rounded.
    fraction |= 0x800000u;
    const int shift = -unbiased - 14 + 13; // 14..24
    std::uint32_t half = fraction >> shift;
    const std::uint32_t rest = fraction & ((1u << shift) - 1u);
    const std::uint32_t halfway = 1u << (shift - 1);
    if (rest > halfway || (rest == halfway && (half & 1u) != 0))
        ++half;
    return static_cast<std::uint16_t>(sign | half);
}

float GfHalf::toFloat() const {
    const std::uint32_t sign = static_cast<std::uint32_t>(mBits & 0x8000u) << 16;
    const std::uint32_t exponent = (mBits >> 10) & 0x1fu;
    std::uint32_t fraction = mBits & 0x3ffu;
    std::uint32_t bits = 0;
    if (exponent == 0x1f) {
        bits = sign | 0x7f800000u | (fraction << 13);
    } else if (exponent != 0) {
        bits = sign | ((exponent + 112) << 23) | (fraction << 13);
    } else if (fraction == 0) {
        bits = sign;
    } else {
        // Subnormal: normalise.
        int e = -1;
        do {
            ++e;
            fraction <<= 1;
        } while ((fraction & 0x400u) == 0);
        bits = sign | (static_cast<std::uint32_t>(112 - e) << 23) | ((fraction & 0x3ffu) << 13);
    }
    return std::bit_cast<float>(bits);
}

} // namespace usdl

#pragma once

// Internal helpers of the Lerc2 tile section: the pixel type family, little-endian values of
// any pixel type, and the explicit instantiation list.

#include "Defines.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace LercNS {
inline namespace gnrcodecs {
namespace detail {

template <class T> constexpr DataType typeCode() {
    if constexpr (std::is_same_v<T, signed char>)
        return DataType::Int8;
    else if constexpr (std::is_same_v<T, unsigned char>)
        return DataType::UInt8;
    else if constexpr (std::is_same_v<T, short>)
        return DataType::Int16;
    else if constexpr (std::is_same_v<T, unsigned short>)
        return DataType::UInt16;
    else if constexpr (std::is_same_v<T, int>)
        return DataType::Int32;
    else if constexpr (std::is_same_v<T, unsigned int>)
        return DataType::UInt32;
    else if constexpr (std::is_same_v<T, float>)
        return DataType::Float32;
    else if constexpr (std::is_same_v<T, double>)
        return DataType::Float64;
    else
        return DataType::Undefined;
}

// Bytes of a value of data type code dt; 0 outside 0-7.
constexpr int typeSize(int dt) {
    constexpr int SIZES[] = {1, 1, 2, 2, 4, 4, 4, 8};
    return dt >= 0 && dt <= 7 ? SIZES[dt] : 0;
}

template <class T>
using Bits = std::conditional_t<sizeof(T) == 1, std::uint8_t,
                                std::conditional_t<sizeof(T) == 2, std::uint16_t,
                                                   std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>>;

template <class T> void storeValue(Byte* p, T v) {
    const auto bits = std::bit_cast<Bits<T>>(v);
    for (std::size_t i = 0; i < sizeof(T); ++i)
        p[i] = Byte(bits >> (8 * i));
}

template <class T> T loadValue(const Byte* p) {
    Bits<T> bits = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bits = Bits<T>(bits | Bits<T>(Bits<T>(p[i]) << (8 * i)));
    return std::bit_cast<T>(bits);
}

template <class T> bool isNaN(T v) {
    if constexpr (std::is_floating_point_v<T>)
        return std::isnan(v);
    else
        return false;
}

// A double in the range of signed 64-bit integers, truncated; NaN gives 0, other values saturate.
inline std::int64_t saturateToInt64(double z) {
    if (std::isnan(z))
        return 0;
    if (z >= 9223372036854775807.0)
        return std::numeric_limits<std::int64_t>::max();
    if (z <= -9223372036854775808.0)
        return std::numeric_limits<std::int64_t>::min();
    return std::int64_t(z);
}

inline std::int32_t saturateToInt32(double z) {
    if (std::isnan(z))
        return 0;
    if (z >= 2147483647.0)
        return std::numeric_limits<std::int32_t>::max();
    if (z <= -2147483648.0)
        return std::numeric_limits<std::int32_t>::min();
    return std::int32_t(z);
}

// A decoded block value z as T: integer types truncate toward zero to a signed 32-bit integer
// (a signed 64-bit one for unsigned 32-bit T) and keep its low bytes; floats round.
template <class T> T convertDecoded(double z) {
    if constexpr (std::is_same_v<T, double>)
        return z;
    else if constexpr (std::is_same_v<T, float>)
        return float(z);
    else if constexpr (std::is_same_v<T, unsigned int>)
        return T(std::uint64_t(saturateToInt64(z)));
    else
        return T(saturateToInt32(z));
}

// Whether z is an integer in [lo, hi] (false for NaN).
inline bool isIntegerIn(double z, double lo, double hi) {
    return z >= lo && z <= hi && z == std::trunc(z);
}

} // namespace detail
} // namespace gnrcodecs
} // namespace LercNS

// Explicit instantiation of a member template for the eight pixel types.
#define LERC_INSTANTIATE(MACRO)                                                                                        \
    MACRO(signed char)                                                                                                 \
    MACRO(unsigned char)                                                                                               \
    MACRO(short)                                                                                                       \
    MACRO(unsigned short)                                                                                              \
    MACRO(int)                                                                                                         \
    MACRO(unsigned int)                                                                                                \
    MACRO(float)                                                                                                       \
    MACRO(double)

#pragma once

// Shared types and little-endian field access of the LERC library.
//
// Every class of the library lives in the inline namespace LercNS::gnrcodecs: sources write
// LercNS::X, while symbol and type-information names carry the inner name, so nothing of ours
// binds to a same-named class of another LERC build loaded into the same process. No symbol of
// this library is named lerc_*.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace LercNS {
inline namespace gnrcodecs {

using Byte = unsigned char;

// Pixel type codes, as stored in a Lerc2 header.
enum class DataType : int { Int8 = 0, UInt8, Int16, UInt16, Int32, UInt32, Float32, Float64, Undefined };

namespace detail {

inline std::uint32_t loadU32(const Byte* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

inline void storeU32(Byte* p, std::uint32_t v) {
    p[0] = Byte(v);
    p[1] = Byte(v >> 8);
    p[2] = Byte(v >> 16);
    p[3] = Byte(v >> 24);
}

inline std::int32_t loadI32(const Byte* p) {
    return std::int32_t(loadU32(p));
}
inline void storeI32(Byte* p, std::int32_t v) {
    storeU32(p, std::uint32_t(v));
}

inline std::uint16_t loadU16(const Byte* p) {
    return std::uint16_t(p[0] | p[1] << 8);
}

inline void storeU16(Byte* p, std::uint16_t v) {
    p[0] = Byte(v);
    p[1] = Byte(v >> 8);
}

inline double loadF64(const Byte* p) {
    std::uint64_t bits = std::uint64_t(loadU32(p)) | std::uint64_t(loadU32(p + 4)) << 32;
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

inline void storeF64(Byte* p, double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof v);
    storeU32(p, std::uint32_t(bits));
    storeU32(p + 4, std::uint32_t(bits >> 32));
}

// Number of bits up to and including the highest set bit (0 for 0).
inline int bitLength(std::uint32_t x) {
    return int(std::bit_width(x));
}

} // namespace detail

} // namespace gnrcodecs
} // namespace LercNS

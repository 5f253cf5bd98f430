#pragma once

// Little-endian fields of shape buffers, byte by byte whatever the host order.

#include <bit>
#include <cstdint>
#include <vector>

namespace common::mpr::le {

inline std::uint16_t getU16(const std::uint8_t* p) {
    return std::uint16_t(p[0] | (p[1] << 8));
}
inline std::uint32_t getU32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
inline std::uint64_t getU64(const std::uint8_t* p) {
    return std::uint64_t(getU32(p)) | (std::uint64_t(getU32(p + 4)) << 32);
}
inline float getF32(const std::uint8_t* p) {
    return std::bit_cast<float>(getU32(p));
}
inline double getF64(const std::uint8_t* p) {
    return std::bit_cast<double>(getU64(p));
}

// Each writes at `position` of a buffer already large enough and returns the position after it.
inline std::uint64_t putU8(std::vector<std::uint8_t>& buffer, std::uint64_t position, std::uint8_t value) {
    buffer[position] = value;
    return position + 1;
}
inline std::uint64_t putU16(std::vector<std::uint8_t>& buffer, std::uint64_t position, std::uint16_t value) {
    buffer[position] = std::uint8_t(value);
    buffer[position + 1] = std::uint8_t(value >> 8);
    return position + 2;
}
inline std::uint64_t putU32(std::vector<std::uint8_t>& buffer, std::uint64_t position, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        buffer[position + i] = std::uint8_t(value >> (8 * i));
    return position + 4;
}
inline std::uint64_t putU64(std::vector<std::uint8_t>& buffer, std::uint64_t position, std::uint64_t value) {
    for (int i = 0; i < 8; ++i)
        buffer[position + i] = std::uint8_t(value >> (8 * i));
    return position + 8;
}
inline std::uint64_t putF32(std::vector<std::uint8_t>& buffer, std::uint64_t position, float value) {
    return putU32(buffer, position, std::bit_cast<std::uint32_t>(value));
}
inline std::uint64_t putF64(std::vector<std::uint8_t>& buffer, std::uint64_t position, double value) {
    return putU64(buffer, position, std::bit_cast<std::uint64_t>(value));
}

// The same in place, for storage that is no vector: `p` has room for the field.
inline void setU32(std::uint8_t* p, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        p[i] = std::uint8_t(value >> (8 * i));
}
inline void setU64(std::uint8_t* p, std::uint64_t value) {
    for (int i = 0; i < 8; ++i)
        p[i] = std::uint8_t(value >> (8 * i));
}
inline void setF64(std::uint8_t* p, double value) {
    setU64(p, std::bit_cast<std::uint64_t>(value));
}

} // namespace common::mpr::le

#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>

namespace util {

// The fixed 1208-byte record every core texture carries next to its pixels. It is cached and
// handed over as raw bytes, so its layout is a stored format: little-endian, fields at the
// offsets asserted below, read and written with memcpy.
struct TextureHeader {
    std::int32_t leading = 3;
    std::uint8_t md5[16] = {};
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::int32_t format = 3; // gnrx::Texture pixel format: 1 GREY8, 2 GREY16, 3 RGB8, 4 RGBA8, 5 FLOAT32
    double offset[3] = {0, 0, 0};
    double scale[3] = {1, 1, 1};
    double noDataValue[3] = {1.7976931348623157e308, 1.7976931348623157e308, 1.7976931348623157e308};
    char unit[32] = {};
    double geoTransform[6] = {0, 1, 0, 0, 0, 1};
    char projectionRef[1024] = {};

    static constexpr std::size_t SIZE = 1208;
    static constexpr std::size_t MD5_OFFSET = 4;

    // Stores text as UTF-8 into a text field of capacity bytes: at most capacity - 1 bytes, cut
    // at a character boundary, the rest zero-filled.
    static void writeText(char* field, std::size_t capacity, const std::wstring& text);
    // The text of a field up to its first zero byte (or its end), decoded from UTF-8.
    static std::wstring readText(const char* field, std::size_t capacity);

    // Copies the record out of / into SIZE raw bytes.
    static TextureHeader read(const std::uint8_t* bytes);
    void write(std::uint8_t* bytes) const;
};

static_assert(std::endian::native == std::endian::little);
static_assert(sizeof(TextureHeader) == TextureHeader::SIZE);
static_assert(offsetof(TextureHeader, md5) == 4);
static_assert(offsetof(TextureHeader, width) == 20);
static_assert(offsetof(TextureHeader, height) == 24);
static_assert(offsetof(TextureHeader, format) == 28);
static_assert(offsetof(TextureHeader, offset) == 32);
static_assert(offsetof(TextureHeader, scale) == 56);
static_assert(offsetof(TextureHeader, noDataValue) == 80);
static_assert(offsetof(TextureHeader, unit) == 104);
static_assert(offsetof(TextureHeader, geoTransform) == 136);
static_assert(offsetof(TextureHeader, projectionRef) == 184);

// Bytes per pixel of a pixel format; std::invalid_argument "invalid pixel format" for a value
// outside 1 to 5.
std::uint8_t getBytesPerPixel(std::int32_t format);

} // namespace util

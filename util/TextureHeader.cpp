/*
 * Copies the header record to and from raw bytes, converts its text fields and maps pixel formats
 * to byte sizes.
 */
#include "util/TextureHeader.h"

#include "util/base/StringConversion.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace util {

TextureHeader TextureHeader::read(const std::uint8_t* bytes) {
    TextureHeader h;
    // Copying puts no alignment demand on bytes, unlike access through a cast pointer.
    std::memcpy(&h, bytes, SIZE);
    return h;
}

void TextureHeader::write(std::uint8_t* bytes) const {
    std::memcpy(bytes, this, SIZE);
}

void TextureHeader::writeText(char* field, std::size_t capacity, const std::wstring& text) {
    const std::string utf8 = toUTF8FromUTF16(text);
    // capacity must be at least 1; the byte held back keeps the field zero-terminated.
    std::size_t n = std::min(utf8.size(), capacity - 1);
    // Never keep the lead bytes of a character whose continuation bytes were cut.
    if (n < utf8.size()) {
        // "abé" is 4 bytes; with capacity 4, n starts at 3, on the second byte of é, and steps
        // back to 2, storing "ab".
        while (n > 0 && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80)
            --n;
    }
    std::memset(field, 0, capacity);
    std::memcpy(field, utf8.data(), n);
}

std::wstring TextureHeader::readText(const char* field, std::size_t capacity) {
    std::size_t n = 0;
    while (n < capacity && field[n] != 0)
        ++n;
    return toUTF16FromUTF8(std::string(field, n));
}

std::uint8_t getBytesPerPixel(std::int32_t format) {
    switch (format) {
    case 1: // GREY8
        return 1;
    case 2: // GREY16
        return 2;
    case 3: // RGB8
        return 3;
    case 4: // RGBA8
    case 5: // FLOAT32
        return 4;
    default:
        throw std::invalid_argument("invalid pixel format");
    }
}

} // namespace util

/*
 * Encodes three bytes at a time into a string sized up front and filled with '=', so the padding
 * is simply what the tail leaves unwritten.
 */
#include "util/Base64.h"

#include <cstdint>

namespace util {

std::string encodeBase64(const void* bytes, std::size_t length) {
    const auto* in = static_cast<const unsigned char*>(bytes);
    const std::string_view a = BASE64_ALPHABET;
    std::string text((length + 2) / 3 * 4, '=');
    char* out = text.data();
    std::size_t i = 0;
    for (; i + 3 <= length; i += 3, out += 4) {
        const std::uint32_t v = (std::uint32_t{in[i]} << 16) | (std::uint32_t{in[i + 1]} << 8) | in[i + 2];
        out[0] = a[v >> 18];
        out[1] = a[(v >> 12) & 63];
        out[2] = a[(v >> 6) & 63];
        out[3] = a[v & 63];
    }
    if (i < length) {
        const bool two = i + 1 < length;
        // A lone last byte 0x4D gives v = 0x4D0000, alphabet indices 19 and 16, and so "TQ==".
        const std::uint32_t v = (std::uint32_t{in[i]} << 16) | (two ? std::uint32_t{in[i + 1]} << 8 : 0u);
        out[0] = a[v >> 18];
        out[1] = a[(v >> 12) & 63];
        if (two)
            out[2] = a[(v >> 6) & 63];
    }
    return text;
}

} // namespace util

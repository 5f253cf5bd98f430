#include "util/base/Base64.h"

#include <array>
#include <cstdint>

namespace util {

char* encodeBase64(const void* bytes, std::size_t length, char* out) {
    const auto* in = static_cast<const unsigned char*>(bytes);
    const char* a = BASE64_ALPHABET.data();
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
        const std::uint32_t v = (std::uint32_t{in[i]} << 16) | (two ? std::uint32_t{in[i + 1]} << 8 : 0u);
        out[0] = a[v >> 18];
        out[1] = a[(v >> 12) & 63];
        out[2] = two ? a[(v >> 6) & 63] : '=';
        out[3] = '=';
        out += 4;
    }
    return out;
}

std::string encodeBase64(const void* bytes, std::size_t length) {
    std::string text(base64Length(length), '\0');
    encodeBase64(bytes, length, text.data());
    return text;
}

namespace {

constexpr std::array<std::int8_t, 256> decodeTable() {
    std::array<std::int8_t, 256> table{};
    for (auto& v : table)
        v = -1;
    for (std::size_t i = 0; i < BASE64_ALPHABET.size(); ++i)
        table[static_cast<unsigned char>(BASE64_ALPHABET[i])] = static_cast<std::int8_t>(i);
    return table;
}

constexpr std::array<std::int8_t, 256> DECODE = decodeTable();

} // namespace

bool decodeBase64Strict(std::string_view text, std::vector<std::uint8_t>& out) {
    out.clear();
    const std::size_t n = text.size();
    if (n % 4 != 0)
        return false;
    std::size_t padding = 0;
    if (n >= 1 && text[n - 1] == '=')
        padding = (n >= 2 && text[n - 2] == '=') ? 2 : 1;
    const std::size_t body = n - padding;
    out.reserve(n / 4 * 3 - padding);
    std::uint32_t acc = 0;
    for (std::size_t i = 0; i < body; ++i) {
        const std::int8_t v = DECODE[static_cast<unsigned char>(text[i])];
        if (v < 0) {
            out.clear();
            return false;
        }
        acc = (acc << 6) | static_cast<std::uint32_t>(v);
        if (i % 4 == 3) {
            out.push_back(static_cast<std::uint8_t>(acc >> 16));
            out.push_back(static_cast<std::uint8_t>(acc >> 8));
            out.push_back(static_cast<std::uint8_t>(acc));
            acc = 0;
        }
    }
    // A padded last group: "xx==" gives one byte, "xxx=" two.
    if (padding == 2) {
        out.push_back(static_cast<std::uint8_t>(acc >> 4));
    } else if (padding == 1) {
        out.push_back(static_cast<std::uint8_t>(acc >> 10));
        out.push_back(static_cast<std::uint8_t>(acc >> 2));
    }
    return true;
}

bool decodeBase64Lenient(std::string_view text, std::vector<std::uint8_t>& out) {
    std::uint32_t acc = 0;
    int bits = 0;
    int pad = 0;
    out.reserve(out.size() + text.size() / 4 * 3);
    for (char c : text) {
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t')
            continue;
        if (c == '=') {
            ++pad;
            continue;
        }
        const int d = DECODE[static_cast<unsigned char>(c)];
        if (d < 0 || pad > 0)
            return false;
        acc = (acc << 6) | static_cast<std::uint32_t>(d);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>((acc >> bits) & 0xFF));
        }
    }
    return pad <= 2 && bits < 6;
}

} // namespace util

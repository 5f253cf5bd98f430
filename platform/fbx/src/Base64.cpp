/*
 * Converts bytes to padded base64 text and back. Encoding returns a new string, while decoding
 * appends to the caller's vector and skips blanks and line breaks.
 */
#include "FormatDetails.h"

namespace fbxrec::detail {

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int digit(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}
} // namespace

std::string base64Encode(const std::uint8_t* data, std::size_t size)
{
    std::string out;
    out.reserve((size + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        // Three bytes make four digits: 4D 61 6E becomes "TWFu".
        const std::uint32_t v = (std::uint32_t(data[i]) << 16) | (std::uint32_t(data[i + 1]) << 8) | data[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    // One byte left over gives two digits and "==", two give three digits and "=": 4D alone
    // becomes "TQ==".
    if (i < size) {
        std::uint32_t v = std::uint32_t(data[i]) << 16;
        if (i + 1 < size)
            v |= std::uint32_t(data[i + 1]) << 8;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += i + 1 < size ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// On failure, bytes decoded before the bad character stay in out.
bool base64Decode(std::string_view text, std::vector<std::uint8_t>& out)
{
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
        const int d = digit(c);
        if (d < 0 || pad > 0)
            return false;
        // Older bits run off the top unnoticed; only the lowest few are still pending.
        acc = (acc << 6) | static_cast<std::uint32_t>(d);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>((acc >> bits) & 0xFF));
        }
    }
    // Six bits left mean a lone last digit, which cannot form a byte. Missing padding is accepted.
    return pad <= 2 && bits < 6;
}

} // namespace fbxrec::detail

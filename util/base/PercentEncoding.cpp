/*
 * Turns text into URI text in two layers: a table-driven pass escapes single bytes, and the
 * member-path form goes over that result again to escape four further characters. The wide
 * overload wraps the narrow one in conversions to and from UTF-8.
 */
#include "util/base/PercentEncoding.h"

#include "util/base/StringConversion.h"

#include <array>

namespace util {

namespace {

// Indexed by byte value below 128: true when the byte is copied unchanged.
const std::array<bool, 128>& keepTable() {
    static const std::array<bool, 128> table = [] {
        std::array<bool, 128> t{};
        const char* kept = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~"
                           ":/?#@!$&'()*+,;=";
        for (const char* c = kept; *c != '\0'; ++c)
            t[static_cast<unsigned char>(*c)] = true;
        return t;
    }();
    return table;
}

} // namespace

// "%" is not in the table, so text that is already encoded is encoded again: "%20" becomes
// "%2520".
std::string percentEncode(const std::string& text) {
    const auto& keep = keepTable();
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 128 && keep[b]) {
            out.push_back(c);
        } else {
            out.push_back('%');
            out += byteToHex(b);
        }
    }
    return out;
}

} // namespace util

namespace util {

std::string percentEncodeMemberPath(const std::string& path) {
    // This pass has to come first. Run second, it would escape the "%" signs added below, and
    // "a#b" would give "a%2523b" instead of "a%23b".
    const std::string encoded = percentEncode(path);
    std::string out;
    out.reserve(encoded.size());
    for (const char c : encoded) {
        if (c == '!' || c == '#' || c == '?' || c == ':') {
            out.push_back('%');
            out += byteToHex(static_cast<unsigned char>(c));
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::wstring percentEncodeMemberPath(const std::wstring& path) {
    return toUTF16FromUTF8(percentEncodeMemberPath(toUTF8FromUTF16(path)));
}

} // namespace util

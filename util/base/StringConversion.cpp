/*
 * Converts text through two decoders, one for UTF-8 and one for wide units, which pass each code
 * point to one callback and each invalid piece to another. The public conversions differ mainly in
 * those callbacks: the OS forms substitute U+FFFD and end at the first zero, while the UTF-8 forms
 * drop invalid input or throw, and their string overloads keep embedded zeros. The number parsers
 * wrap the C library's functions and turn its error signals into exceptions.
 */
#include "util/base/StringConversion.h"

#include <boost/locale/encoding_errors.hpp>

#include <cerrno>
#include <cstdlib>
#include <cwchar>
#include <limits>
#include <stdexcept>

namespace util {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isContinuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

// Decodes UTF-8 by the shortest-form rules. `onCodePoint` receives every valid code point,
// `onInvalid` is called once per maximal invalid subsequence. A byte that breaks a sequence is
// not consumed by it: it starts the next one.
template <typename OnCodePoint, typename OnInvalid>
void decodeUTF8(const std::string& in, OnCodePoint onCodePoint, OnInvalid onInvalid) {
    const auto* p = reinterpret_cast<const unsigned char*>(in.data());
    const std::size_t n = in.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char lead = p[i];
        if (lead < 0x80) {
            onCodePoint(lead);
            ++i;
            continue;
        }
        std::size_t length = 0;
        char32_t cp = 0;
        // Overlong forms, surrogates and values above U+10FFFF all show in the second byte, so
        // narrowing its range is enough; later bytes need only be continuation bytes.
        unsigned char lo = 0x80, hi = 0xBF; // allowed range of the second byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            cp = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            cp = lead & 0x0F;
            if (lead == 0xE0)
                lo = 0xA0; // no overlong forms
            if (lead == 0xED)
                hi = 0x9F; // no surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            cp = lead & 0x07;
            if (lead == 0xF0)
                lo = 0x90; // no overlong forms
            if (lead == 0xF4)
                hi = 0x8F; // nothing above U+10FFFF
        } else {
            onInvalid(); // continuation byte as lead, C0, C1, F5..FF
            ++i;
            continue;
        }
        // k counts the bytes accepted so far, the lead included. For E2 82 41 it stops at 2: one
        // invalid report, and 41 is then decoded as "A".
        std::size_t k = 1;
        for (; k < length && i + k < n; ++k) {
            const unsigned char b = p[i + k];
            if (k == 1 ? (b < lo || b > hi) : !isContinuation(b))
                break;
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            cp = (cp << 6) | (b & 0x3F);
        }
        if (k == length) {
            onCodePoint(cp);
        } else {
            onInvalid();
        }
        // k is at least 1, so the loop advances even when the sequence breaks right after its
        // lead.
        i += k;
    }
}

// Does not check cp; the decoders pass no surrogates and nothing above U+10FFFF.
void appendUTF8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Walks wide units as code points: a high surrogate directly followed by a low one is combined;
// lone surrogates and values outside the Unicode range are reported as invalid, one unit each.
template <typename OnCodePoint, typename OnInvalid>
void decodeWide(const wchar_t* p, std::size_t n, OnCodePoint onCodePoint, OnInvalid onInvalid) {
    for (std::size_t i = 0; i < n; ++i) {
        // The unsigned cast turns a negative wchar_t into a huge value, which the range check
        // below reports as invalid.
        const auto u = static_cast<std::uint32_t>(p[i]);
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 < n) {
                const auto next = static_cast<std::uint32_t>(p[i + 1]);
                if (next >= 0xDC00 && next <= 0xDFFF) {
                    // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
                    onCodePoint(0x10000 + ((u - 0xD800) << 10) + (next - 0xDC00));
                    ++i;
                    continue;
                }
            }
            // Only the high surrogate is given up; the unit after it is examined afresh in the
            // next turn.
            onInvalid();
        } else if ((u >= 0xDC00 && u <= 0xDFFF) || u > 0x10FFFF) {
            onInvalid();
        } else {
            onCodePoint(u);
        }
    }
}

std::wstring upToFirstZero(std::wstring s) {
    const auto z = s.find(L'\0');
    if (z != std::wstring::npos)
        s.resize(z);
    return s;
}

} // namespace

std::wstring fromOSNarrow(const std::string& text) {
    std::wstring out;
    out.reserve(text.size());
    decodeUTF8(
        text, [&](char32_t cp) { out.push_back(static_cast<wchar_t>(cp)); },
        [&] { out.push_back(static_cast<wchar_t>(kReplacement)); });
    // Cutting after decoding is sound because a zero byte is never part of a longer sequence and
    // decodes to itself.
    return upToFirstZero(std::move(out));
}

// text must not be null, as std::string is built from it directly.
std::wstring fromOSNarrow(const char* text) {
    return fromOSNarrow(std::string(text));
}

std::string toOSNarrow(const std::wstring& text) {
    const std::size_t n = std::wcslen(text.c_str()); // ends at the first zero
    std::string out;
    out.reserve(n);
    decodeWide(
        text.c_str(), n, [&](char32_t cp) { appendUTF8(out, cp); }, [&] { appendUTF8(out, kReplacement); });
    return out;
}

std::string toOSNarrow(const wchar_t* text) {
    return toOSNarrow(std::wstring(text));
}

std::wstring toUTF16FromUTF8(const std::string& text, ConversionMode mode) {
    std::wstring out;
    out.reserve(text.size());
    decodeUTF8(
        text, [&](char32_t cp) { out.push_back(static_cast<wchar_t>(cp)); },
        [&] {
            // In skip mode nothing is appended, so "a", FF, "b" becomes "ab". In stop mode the
            // exception discards what was decoded so far.
            if (mode == ConversionMode::stop)
                throw boost::locale::conv::conversion_error();
        });
    return out;
}

std::string toUTF8FromUTF16(const std::wstring& text) {
    std::string out;
    out.reserve(text.size());
    decodeWide(
        text.data(), text.size(), [&](char32_t cp) { appendUTF8(out, cp); }, [] {});
    return out;
}

std::string toUTF8FromUTF16(const wchar_t* text) {
    return toUTF8FromUTF16(std::wstring(text));
}

// Loses information above U+00FF: U+0141 comes out as 0x41, "A".
std::string toASCIINarrow(const std::wstring& text) {
    std::string out(text.size(), '\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        out[i] = static_cast<char>(static_cast<std::uint32_t>(text[i]) & 0xFF);
    return out;
}

// 0xAF splits into 10 and 15, giving "AF".
std::string byteToHex(unsigned char byte) {
    const std::string& digits = hexDigitsUpper();
    return {digits[byte / 16], digits[byte % 16]};
}

const std::string& hexDigitsUpper() {
    // Built on the first call, so it can also be used while other files' static objects are being
    // initialised.
    static const std::string digits = "0123456789ABCDEF";
    return digits;
}

const std::wstring& decimalDigits() {
    static const std::wstring digits = L"0123456789";
    return digits;
}

const std::wstring& emptyWideString() {
    static const std::wstring empty;
    return empty;
}

std::uint64_t stoull(const std::wstring& text, int base) {
    // wcstoull leaves other bases undefined (glibc answers EINVAL without reading anything).
    if (base != 0 && (base < 2 || base > 36))
        throw std::invalid_argument("invalid stoull base");
    const wchar_t* begin = text.c_str();
    wchar_t* end = nullptr;
    // wcstoull sets errno on overflow but never clears it, so an old ERANGE would make a good
    // number throw.
    errno = 0;
    const unsigned long long value = std::wcstoull(begin, &end, base);
    if (end == begin)
        throw std::invalid_argument("invalid stoull argument");
    if (errno == ERANGE)
        throw std::out_of_range("stoull argument out of range");
    // "12" gives 12 but "12x" gives 0, so a caller can't tell leftover characters from a real
    // zero. A minus sign is accepted and wraps: "-1" gives the largest 64-bit value.
    return *end == L'\0' ? value : 0;
}

int stoi(const std::wstring& text) {
    const wchar_t* begin = text.c_str();
    wchar_t* end = nullptr;
    errno = 0;
    const long value = std::wcstol(begin, &end, 10);
    if (end == begin)
        throw std::invalid_argument("invalid stoi argument");
    // Where long has 64 bits, 3000000000 is read without ERANGE, so the int limits must be
    // compared as well.
    if (errno == ERANGE || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw std::out_of_range("stoi argument out of range");
    return static_cast<int>(value);
}

} // namespace util

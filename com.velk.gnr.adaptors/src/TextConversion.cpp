/*
 * Converts between UTF-8 and wide strings. Two decoders split the input into code points and hand
 * each one, or a notice of ill-formed input, to callbacks supplied by the conversion. That choice
 * separates the two pairs: the OSNarrow functions put U+FFFD in place of ill-formed input and end
 * at the first NUL, while the UTF8/UTF16 functions drop ill-formed input and keep NULs.
 */
#include "TextConversion.h"

#include <cstdint>
#include <cwchar>

namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

// Shortest-form UTF-8 decoding: `onCodePoint` gets every valid code point, `onInvalid` is called
// once per maximal invalid subsequence; a byte that breaks a sequence starts the next one.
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
        unsigned char lo = 0x80, hi = 0xBF; // allowed range of the second byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            cp = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            cp = lead & 0x0F;
            // After E0 a second byte below A0 would encode a value under 0x800, which has a
            // shorter form; after ED one above 9F would give a surrogate.
            if (lead == 0xE0)
                lo = 0xA0;
            if (lead == 0xED)
                hi = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            cp = lead & 0x07;
            // In the same way, F0 needs 90 or more to reach 0x10000, and F4 allows at most 8F so
            // that the value stays within 0x10FFFF.
            if (lead == 0xF0)
                lo = 0x90;
            if (lead == 0xF4)
                hi = 0x8F;
        } else {
            onInvalid();
            ++i;
            continue;
        }
        std::size_t k = 1;
        for (; k < length && i + k < n; ++k) {
            const unsigned char b = p[i + k];
            if (k == 1 ? (b < lo || b > hi) : (b & 0xC0) != 0x80)
                break;
            cp = (cp << 6) | (b & 0x3F);
        }
        if (k == length)
            onCodePoint(cp);
        else
            onInvalid();
        // k counts the bytes accepted, at least the lead, so the loop always advances. For E2 82
        // 41 it stops at 2: one invalid notice, then 41 is decoded afresh as "A".
        i += k;
    }
}

// Does no range check itself: the decoder passes on neither surrogates nor values above 0x10FFFF.
// For example, 0x20AC takes the three-byte branch and becomes E2 82 AC.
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

template <typename OnCodePoint, typename OnInvalid>
void decodeWide(const wchar_t* p, std::size_t n, OnCodePoint onCodePoint, OnInvalid onInvalid) {
    for (std::size_t i = 0; i < n; ++i) {
        // Where wchar_t is signed, a negative unit turns into a huge value here and is reported as
        // invalid below.
        const auto u = static_cast<std::uint32_t>(p[i]);
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 < n) {
                const auto next = static_cast<std::uint32_t>(p[i + 1]);
                if (next >= 0xDC00 && next <= 0xDFFF) {
                    // Surrogate pairs are joined even where wchar_t is 32 bits wide: D83D DE00
                    // gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
                    onCodePoint(0x10000 + ((u - 0xD800) << 10) + (next - 0xDC00));
                    ++i;
                    continue;
                }
            }
            onInvalid();
        } else if ((u >= 0xDC00 && u <= 0xDFFF) || u > 0x10FFFF) {
            onInvalid();
        } else {
            onCodePoint(u);
        }
    }
}

} // namespace

std::string toOSNarrow(const std::wstring& text) {
    const std::size_t n = std::wcslen(text.c_str());
    std::string out;
    out.reserve(n);
    decodeWide(
        text.c_str(), n, [&](char32_t cp) { appendUTF8(out, cp); }, [&] { appendUTF8(out, REPLACEMENT); });
    return out;
}

std::wstring fromOSNarrow(const std::string& text) {
    std::wstring out;
    out.reserve(text.size());
    decodeUTF8(
        text, [&](char32_t cp) { out.push_back(static_cast<wchar_t>(cp)); },
        [&] { out.push_back(static_cast<wchar_t>(REPLACEMENT)); });
    // Cutting after decoding also drops any replacement characters that came from bytes behind the
    // NUL.
    const auto zero = out.find(L'\0');
    if (zero != std::wstring::npos)
        out.resize(zero);
    return out;
}

std::wstring toUTF16FromUTF8(const std::string& text) {
    std::wstring out;
    out.reserve(text.size());
    decodeUTF8(
        text, [&](char32_t cp) { out.push_back(static_cast<wchar_t>(cp)); }, [] {});
    return out;
}

std::string toUTF8FromUTF16(const std::wstring& text) {
    std::string out;
    out.reserve(text.size());
    decodeWide(
        text.data(), text.size(), [&](char32_t cp) { appendUTF8(out, cp); }, [] {});
    return out;
}

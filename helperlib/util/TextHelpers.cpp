/*
 * Formats values by masks, changes the case of single characters, formats remaining time, cleans
 * file names, examines URLs and makes GUIDs. The mask formatter walks value and mask side by side,
 * taking letter tests and case changes from the two partner functions and separators from the
 * locale. The exported functions accept null input through view() or early returns. Those that
 * replace a BSTR free the old string, so the caller must pass one it owns.
 */
#include <TervixFileHelperLibEx/Utilities.h>
#include <TervixFileHelperLibEx/VELKLocale.h>

#include "FormatMask.h"
#include "ProcessValues.h"
#include "StringTable.h"
#include "Text.h"

#include <openssl/rand.h>

#include <cstdio>

namespace helperlib {

namespace {

enum class CaseMode { Off, Upper, Lower };

bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// Outside ASCII a character counts as a letter when it has a case partner in either direction.
// ASCII needs its own ranges because the partner functions don't cover it.
bool isLetter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || upperPartner(c) != c || lowerPartner(c) != c;
}

char16_t inMode(char16_t c, CaseMode mode) {
    return TervixFileHelperLibEx::S_ValueChar(c, mode == CaseMode::Upper, mode == CaseMode::Lower);
}

} // namespace

// Gives the upper-case form for the covered Latin, Greek and Cyrillic ranges and returns any other
// character unchanged. ASCII is handled by S_ValueChar. 0xF7 is left out because it is the
// division sign, not a letter.
char16_t upperPartner(char16_t c) {
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) || (c >= 0x430 && c <= 0x44F))
        return static_cast<char16_t>(c - 32);
    if (c == 0xFF)
        return 0x178;
    // Final sigma shares its capital with the ordinary sigma, so lowerPartner(0x3A3) gives 0x3C3
    // and not this character.
    if (c == 0x3C2)
        return 0x3A3;
    if (c >= 0x450 && c <= 0x45F)
        return static_cast<char16_t>(c - 80);
    // Here capitals are even and small letters follow them: 0x101 becomes 0x100. In the next
    // ranges the parity is reversed: 0x13A becomes 0x139.
    if (((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177) || (c >= 0x460 && c <= 0x481)) && (c & 1) == 1)
        return static_cast<char16_t>(c - 1);
    if (((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) && (c & 1) == 0)
        return static_cast<char16_t>(c - 1);
    return c;
}

char16_t lowerPartner(char16_t c) {
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) || (c >= 0x410 && c <= 0x42F))
        return static_cast<char16_t>(c + 32);
    if (c == 0x178)
        return 0xFF;
    if (c >= 0x400 && c <= 0x40F)
        return static_cast<char16_t>(c + 80);
    if (((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177) || (c >= 0x460 && c <= 0x481)) && (c & 1) == 0)
        return static_cast<char16_t>(c + 1);
    if (((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) && (c & 1) == 1)
        return static_cast<char16_t>(c + 1);
    return c;
}

// Fills the mask from the value. "#" takes a digit, "?" a letter, "A" either, "&" any character,
// and "@" drops one; ">", "<" and "|" set upper, lower or unchanged case for what follows. A "*"
// after a placeholder repeats it: "12345" under "##-#*" gives "12-345".
std::u16string applyFormatMask(std::u16string_view value, std::u16string_view mask, const Separators& separators) {
    std::u16string out;
    std::size_t v = 0;
    std::size_t m = 0;
    CaseMode mode = CaseMode::Off;
    bool repeat = false;
    char16_t current = 0;
    const auto separator = [&](char16_t plain) {
        switch (plain) {
        case u'.':
            return separators.decimal;
        case u',':
            return separators.thousands;
        case u':':
            return separators.time;
        default:
            return separators.date;
        }
    };
    // Each pass advances the value or the mask, except the one that turns repetition on, so the
    // loop ends.
    while (v < value.size() && m < mask.size()) {
        if (!repeat)
            current = mask[m];
        const char16_t c = value[v];
        switch (current) {
        case u'#':
        case u'A':
        case u'?': {
            const bool fits = current == u'#' ? isDigit(c) : current == u'A' ? isDigit(c) || isLetter(c) : isLetter(c);
            if (fits) {
                out += current == u'#' ? c : inMode(c, mode);
                ++v;
            } else {
                // A character that doesn't fit is not consumed; the mask moves on and the next
                // element gets to try it.
                repeat = false;
            }
            if (!repeat)
                ++m;
            break;
        }
        case u'&':
            out += inMode(c, mode);
            ++v;
            // A repeated "&" ends before white space, so it covers one word.
            if (v < value.size() && isSpace(value[v]))
                repeat = false;
            if (!repeat)
                ++m;
            break;
        case u'@':
            ++v;
            if (!repeat)
                ++m;
            break;
        case u'.':
        case u',':
        case u':':
        case u'/': {
            const char16_t sep = separator(current);
            out += sep;
            // The value's separator is consumed in the locale's form or the mask's. With a decimal
            // comma, "3.14" under "#*.##" gives "3,14"; "314" under "#.##" gets its comma
            // inserted.
            if (c == sep || c == current)
                ++v;
            ++m;
            repeat = false;
            break;
        }
        case u'>':
            mode = CaseMode::Upper;
            ++m;
            break;
        case u'<':
            mode = CaseMode::Lower;
            ++m;
            break;
        case u'|':
            mode = CaseMode::Off;
            ++m;
            break;
        case u'*':
            // A leading "*", or one that would repeat another "*", repeats nothing.
            if (m == 0 || mask[m - 1] == u'*') {
                ++m;
                repeat = false;
            } else {
                // `m` stays on the "*" while its predecessor is applied again, so the step taken
                // when repetition ends moves past the "*".
                repeat = true;
                current = mask[m - 1];
            }
            break;
        default:
            // A backslash makes the next mask character literal; at the very end of the mask it
            // stands for itself.
            if (current == u'\\' && m + 1 < mask.size()) {
                out += mask[m + 1];
                m += 2;
            } else {
                out += current;
                ++m;
            }
            break;
        }
    }
    if (!(current == u'@' && repeat)) {
        // What the mask didn't cover is appended in the last case mode: "12345" under "##-" gives
        // "12-345".
        for (; v < value.size(); ++v)
            out += inMode(value[v], mode);
    }
    // When the value ends during a repetition, the "*" must not reach the output. The rest of the
    // mask then follows as it stands, so "12" under "##%" gives "12%".
    if (repeat && m < mask.size())
        ++m;
    if (m < mask.size())
        out += mask.substr(m);
    return out;
}

} // namespace helperlib

namespace TervixFileHelperLibEx {

using namespace helperlib;

BSTR ApplyFormatMask(LPCWSTR value, LPCWSTR mask) {
    try {
        // A null value or mask counts as empty text. The caller frees the result, which is null on
        // failure.
        return newBSTR(applyFormatMask(view(value), view(mask), separatorsFor(VELKLocale::GetLocale())));
    } catch (...) {
        return nullptr;
    }
}

// `upper` wins when both flags are set; with neither, the character comes back unchanged.
WCHAR S_ValueChar(WCHAR c, int upper, int lower) {
    if (upper) {
        if (c >= u'a' && c <= u'z')
            return static_cast<WCHAR>(c - 32);
        return c < 0x80 ? c : upperPartner(c);
    }
    if (lower) {
        if (c >= u'A' && c <= u'Z')
            return static_cast<WCHAR>(c + 32);
        return c < 0x80 ? c : lowerPartner(c);
    }
    return c;
}

long Bytes2Mbs(std::int64_t bytes) {
    // Whole units of 1024 * 1024 bytes, with the fraction dropped: 1572864 gives 1.
    return static_cast<long>(bytes / 1048576);
}

void GetFormattedTimeString(long seconds, long bytesPerSecond, BSTR* text) {
    if (text == nullptr)
        return;
    try {
        std::u16string result;
        // Zero or negative seconds give an empty string.
        if (seconds > 0) {
            const long hours = seconds / 3600;
            const long minutes = seconds % 3600 / 60;
            const long rest = seconds % 60;
            const long kbps = bytesPerSecond / 1024;
            // The largest non-zero unit picks the text, and each text gets its numbers in this
            // fixed order, which translations must keep. 3725 seconds at 2048 bytes per second
            // pass 1, 2, 5 and 2.
            if (seconds >= 3600)
                result = formatText(resourceText(102), {hours, minutes, rest, kbps});
            else if (seconds >= 60)
                result = formatText(resourceText(103), {minutes, rest, kbps});
            else
                result = formatText(resourceText(104), {rest, kbps});
        }
        replaceBSTR(text, result);
    } catch (...) {
        replaceBSTR(text, u"");
    }
}

// Works in place and keeps the length. Everything but ASCII letters and digits is replaced, the
// dot included: "a b.txt" becomes "a_b_txt".
void RepairFileName(BSTR* text) {
    if (text == nullptr || *text == nullptr)
        return;
    const UINT n = SysStringLen(*text);
    for (UINT i = 0; i < n; ++i) {
        const WCHAR c = (*text)[i];
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
            (*text)[i] = u'_';
    }
}

namespace {
// The view points into `text` and is valid only as long as that is.
std::u16string_view skipSpace(LPCWSTR text) {
    std::u16string_view t = view(text);
    while (!t.empty() && isSpace(t.front()))
        t.remove_prefix(1);
    return t;
}
bool hasScheme(std::u16string_view t) {
    for (const std::u16string& prefix : urlSchemePrefixes()) {
        if (startsWithIgnoreCase(t, prefix))
            return true;
    }
    return false;
}
} // namespace

bool IsURL(LPCWSTR text) {
    const std::u16string_view t = skipSpace(text);
    return startsWithIgnoreCase(t, u"www.") || hasScheme(t);
}

bool IsMissingProtocolInURL(LPCWSTR text) {
    return !hasScheme(skipSpace(text));
}

bool StripHTTP(BSTR* text) {
    if (text == nullptr || *text == nullptr)
        return true;
    try {
        std::u16string_view t(*text, SysStringLen(*text));
        for (const std::u16string& prefix : urlSchemePrefixes()) {
            const std::u16string full = prefix + u"//";
            if (startsWithIgnoreCase(t, full)) {
                t.remove_prefix(full.size());
                break;
            }
        }
        const std::size_t slash = t.find(u'/');
        // A slash at the very start is no end of a host name, so "/a" stays whole while "host/a/b"
        // becomes "host".
        if (slash != std::u16string_view::npos && slash > 0)
            t = t.substr(0, slash);
        // The steps above can only shorten the text, so an equal length means nothing changed and
        // the string is kept.
        if (t.size() != SysStringLen(*text))
            replaceBSTR(text, std::u16string(t));
    } catch (...) {
    }
    return true;
}

} // namespace TervixFileHelperLibEx

namespace helperlib {

std::u16string newGuidText(bool braces) {
    unsigned char b[16] = {};
    if (RAND_bytes(b, sizeof b) != 1)
        return {};
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40); // version 4
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80); // the variant of RFC 4122
    // Room for 36 characters, two braces and the terminator.
    char text[40];
    std::snprintf(text, sizeof text, "%s%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X%s",
                  braces ? "{" : "", b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12],
                  b[13], b[14], b[15], braces ? "}" : "");
    return fromASCII(text);
}

} // namespace helperlib

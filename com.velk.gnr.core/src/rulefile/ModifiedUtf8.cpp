/*
 * Turns length-prefixed text in the class-file form of UTF-8 into a std::string. Input is checked
 * to its end before a result is returned, and malformed bytes end in a std::runtime_error. Only
 * text with surrogates is converted to ordinary UTF-8; other text comes back byte for byte.
 */
#include "rulefile/ClassFileInput.h"
#include "rulefile/ConstantPool.h"

#include "util/base/StringConversion.h"

#include <stdexcept>

namespace srb {

namespace {

[[noreturn]] void failAround(std::size_t position) {
    throw std::runtime_error("malformed input around byte " + std::to_string(position));
}

[[noreturn]] void failPartial() {
    throw std::runtime_error("malformed input: partial character at end");
}

bool isContinuation(std::uint8_t byte) {
    return (byte & 0xC0) == 0x80;
}

} // namespace

std::string readModifiedUtf8(std::istream& in) {
    const std::uint16_t length = readU2(in);
    return decodeModifiedUtf8(readBytes(in, length));
}

std::string decodeModifiedUtf8(const std::vector<std::uint8_t>& bytes) {
    const std::string asRead(bytes.begin(), bytes.end());
    bool ascii = true;
    for (std::uint8_t b : bytes)
        ascii = ascii && b < 0x80;
    // Bytes below 0x80 stand for themselves in both forms, so plain ASCII, empty input included,
    // skips the decoding.
    if (ascii)
        return asRead;

    const std::size_t length = bytes.size();
    // One UTF-16 unit per wide character; the shared conversion pairs the surrogates.
    std::wstring units;
    bool surrogates = false;
    for (std::size_t c = 0; c < length;) {
        // A first byte of 80 to BF is a stray continuation, and F0 or more would open a four-byte
        // group, which this form lacks, so both fail.
        const std::uint8_t first = bytes[c];
        wchar_t unit = 0;
        if (first < 0x80) {
            unit = first;
            c += 1;
        } else if (first < 0xC0 || first >= 0xF0) {
            failAround(c);
        } else if (first < 0xE0) {
            // Tested before the reads below, so that a truncated group cannot index past the end.
            if (c + 2 > length)
                failPartial();
            const std::uint8_t second = bytes[c + 1];
            if (!isContinuation(second))
                failAround(c + 2);
            // Example: C3 A9 gives (3 << 6) | 0x29 = 0xE9.
            unit = static_cast<wchar_t>(((first & 0x1F) << 6) | (second & 0x3F));
            c += 2;
        } else {
            if (c + 3 > length)
                failPartial();
            const std::uint8_t second = bytes[c + 1];
            const std::uint8_t third = bytes[c + 2];
            if (!isContinuation(second) || !isContinuation(third))
                failAround(c + 2);
            unit = static_cast<wchar_t>(((first & 0x0F) << 12) | ((second & 0x3F) << 6) | (third & 0x3F));
            c += 3;
        }
        // Example: ED A0 BD decodes to D83D, one half of a pair; a single such unit is enough to
        // force the conversion.
        surrogates = surrogates || (unit >= 0xD800 && unit <= 0xDFFF);
        units.push_back(unit);
    }
    // Without surrogates the modified form is kept as it is (a zero stays C0 80).
    if (!surrogates)
        return asRead;
    return util::toUTF8FromUTF16(units);
}

} // namespace srb

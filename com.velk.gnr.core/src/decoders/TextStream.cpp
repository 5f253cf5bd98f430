/*
 * Reads a whole stream into memory and turns it into normalised wide text. A byte order mark
 * selects the UTF-8 or UTF-16 decoder, and text without a mark is taken as UTF-8. Both decoders
 * feed UTF-16 units one at a time to a shared normaliser, which unifies line ends and replaces
 * surrogates and most control characters with question marks. Stream errors and malformed UTF-8
 * end in a std::runtime_error.
 */
#include "decoders/TextStream.h"

#include "constants/ExtensionTables.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace core {

namespace {

constexpr bool isSurrogate(std::uint32_t unit) {
    return unit >= 0xD800 && unit <= 0xDFFF;
}

// Tab, line feed and carriage return are left out of the ranges: the first two pass unchanged and
// the third is handled as a line end.
constexpr bool isReplacedControl(std::uint32_t unit) {
    return unit <= 0x08 || unit == 0x0B || unit == 0x0C || (unit >= 0x0E && unit <= 0x1F) || unit == 0x7F;
}

// Normalises UTF-16 units as they arrive; CR and a surrogate need one unit of look-ahead. No unit
// gives more than one character, so the text never outgrows the unit count given up front.
class Normaliser {
public:
    // mOut points into mText and is written without a bounds check, so no more than maxUnits units
    // may be put. A copied object would still write into the first one's string.
    explicit Normaliser(std::size_t maxUnits) : mText(maxUnits, L'\0'), mOut(mText.data()) {}

    void put(std::uint32_t unit) {
        // A surrogate right after a replaced one is swallowed, so a pair gives one question mark;
        // three in a row give two.
        if (mAfterSurrogate) {
            mAfterSurrogate = false;
            if (isSurrogate(unit))
                return;
        }
        // A CR is written as a line feed only once the next unit is known. For CR LF nothing is
        // written here and the LF below gives the single line feed; for CR "a" the line feed is
        // written here, before the "a".
        if (mPendingCR) {
            mPendingCR = false;
            if (unit != L'\n')
                *mOut++ = L'\n';
        }
        if (isSurrogate(unit)) {
            *mOut++ = L'?';
            mAfterSurrogate = true;
        } else if (isReplacedControl(unit)) {
            *mOut++ = L'?';
        } else if (unit == L'\r') {
            mPendingCR = true;
        } else {
            *mOut++ = static_cast<wchar_t>(unit);
        }
    }

    void putCodePoint(std::uint32_t codePoint) {
        if (codePoint < 0x10000) {
            put(codePoint);
        } else {
            // Splits the code point into a surrogate pair: U+1F600 becomes 0xD83D and 0xDE00,
            // which put() then reduces to one question mark.
            codePoint -= 0x10000;
            put(0xD800 + (codePoint >> 10));
            put(0xDC00 + (codePoint & 0x3FF));
        }
    }

    // A CR at the very end has no next unit to trigger it, so it is written here. The text is cut
    // to the length used and moved out, so the object must not be used afterwards.
    std::wstring finish() {
        if (mPendingCR)
            *mOut++ = L'\n';
        mPendingCR = false;
        mText.resize(static_cast<std::size_t>(mOut - mText.data()));
        return std::move(mText);
    }

private:
    std::wstring mText;
    wchar_t* mOut;
    bool mAfterSurrogate = false;
    bool mPendingCR = false;
};

// The offset counts from the start of the stream, mark included, and names the lead byte of the
// broken sequence.
[[noreturn]] void illFormed(std::size_t offset) {
    throw std::runtime_error("Ill-formed UTF-8 at byte offset " + std::to_string(offset));
}

// Well-formed UTF-8 only (the table of the Unicode standard, chapter 3): U+0000 and
// noncharacters pass.
void decodeUTF8(const std::string& bytes, std::size_t start, Normaliser& out) {
    const std::size_t size = bytes.size();
    std::size_t i = start;
    while (i < size) {
        const auto lead = static_cast<std::uint8_t>(bytes[i]);
        if (lead < 0x80) {
            out.put(lead);
            ++i;
            continue;
        }
        std::size_t length = 0;
        std::uint32_t codePoint = 0;
        std::uint8_t low = 0x80; // the range of the second byte
        std::uint8_t high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            codePoint = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            codePoint = lead & 0x0Fu;
            if (lead == 0xE0)
                low = 0xA0; // overlong below
            else if (lead == 0xED)
                high = 0x9F; // surrogates above
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            codePoint = lead & 0x07u;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F; // above U+10FFFF
        } else {
            illFormed(i); // a continuation byte, C0, C1 or F5 and above
        }
        // Each trail byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC. A sequence cut
        // off by the end of the data is an error as well.
        for (std::size_t k = 1; k < length; ++k) {
            if (i + k >= size)
                illFormed(i);
            const auto trail = static_cast<std::uint8_t>(bytes[i + k]);
            if (trail < low || trail > high)
                illFormed(i);
            codePoint = (codePoint << 6) | (trail & 0x3Fu);
            // Only the second byte can have a narrowed range; later ones accept 80 to BF.
            low = 0x80;
            high = 0xBF;
        }
        out.putCodePoint(codePoint);
        i += length;
    }
}

void decodeUTF16(const std::string& bytes, std::size_t start, bool bigEndian, Normaliser& out) {
    // A single byte left over at the end is ignored. Surrogates are not checked for pairing, since
    // the normaliser replaces them anyway.
    for (std::size_t i = start; i + 1 < bytes.size(); i += 2) {
        const auto first = static_cast<std::uint8_t>(bytes[i]);
        const auto second = static_cast<std::uint8_t>(bytes[i + 1]);
        out.put(bigEndian ? (first << 8u) | second : (second << 8u) | first);
    }
}

template <std::size_t N> bool startsWith(const std::string& bytes, const std::array<std::uint8_t, N>& mark) {
    // The cast is needed where char is signed: a byte of 0x80 or above would otherwise be negative
    // and never equal the mark.
    return bytes.size() >= N && std::equal(mark.begin(), mark.end(), bytes.begin(),
                                           [](std::uint8_t m, char b) { return m == static_cast<std::uint8_t>(b); });
}

[[noreturn]] void readFailed() {
    throw std::runtime_error("Error while reading text stream.");
}

std::string readAll(std::istream& stream) {
    std::string bytes;
    constexpr std::size_t CHUNK = 64 * 1024;
    for (;;) {
        const std::size_t filled = bytes.size();
        // Makes room for a full chunk first; the resize after the read cuts the string back to the
        // bytes that really arrived.
        bytes.resize(filled + CHUNK);
        try {
            stream.read(bytes.data() + filled, static_cast<std::streamsize>(CHUNK));
        } catch (...) {
            // A stream whose exception mask is set: badbit is a failure, failbit its end.
            if (stream.bad())
                readFailed();
        }
        bytes.resize(filled + static_cast<std::size_t>(stream.gcount()));
        if (stream.bad())
            readFailed();
        // If the length is an exact multiple of the chunk, one more read that delivers nothing is
        // needed to get here.
        if (!stream)
            break; // the end: eofbit with failbit
    }
    return bytes;
}

} // namespace

// An empty stream gives an empty string, not a null pointer.
std::shared_ptr<const std::wstring> readTextStream(std::istream& stream) {
    const std::string bytes = readAll(stream);
    // A byte gives at most one unit; the mark's bytes give none.
    Normaliser out(bytes.size());
    if (startsWith(bytes, constants::BOM_UTF8))
        decodeUTF8(bytes, constants::BOM_UTF8.size(), out);
    else if (startsWith(bytes, constants::BOM_UTF16_LE))
        decodeUTF16(bytes, constants::BOM_UTF16_LE.size(), false, out);
    else if (startsWith(bytes, constants::BOM_UTF16_BE))
        decodeUTF16(bytes, constants::BOM_UTF16_BE.size(), true, out);
    else
        decodeUTF8(bytes, 0, out);
    return std::make_shared<const std::wstring>(out.finish());
}

} // namespace core

#pragma once

#include "gnr/SimpleOutputCallbacks.h"
#include "gnr/Status.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace core {

// Turns the report callbacks into lines of text in four blocks that it opens through its owner's
// block operations: the generate-error log (opened at construction when named), the rule-error,
// print and report blocks (opened by the owner's openSRL* calls). A line for a block that is not
// open is dropped with status 0; otherwise each line is one `write` whose status is returned.
// Null string arguments are written as "(null)". No lock: the owner's callers open and close the
// blocks from one thread, and each line reaches the owner whole.
class DefaultSRLHandler {
public:
    // A non-empty `generateErrorLog` opens that block (encoder id "(none)", content type 0,
    // mode 0); throws gnrx::StatusException with the status of that open when it fails.
    DefaultSRLHandler(gnr::SimpleOutputCallbacks& owner, std::int32_t encoding, const wchar_t* generateErrorLog);
    // Closes nothing: the owner closes the blocks.
    virtual ~DefaultSRLHandler();

    DefaultSRLHandler(const DefaultSRLHandler&) = delete;
    DefaultSRLHandler& operator=(const DefaultSRLHandler&) = delete;

    gnr::Status generateError(size_t isIndex, gnr::Status status, const wchar_t* message);
    // Level 2 writes nothing and answers 1.
    gnr::Status assetError(size_t isIndex, std::int32_t level, const wchar_t* key, const wchar_t* uri,
                           const wchar_t* message);
    gnr::Status srlError(size_t isIndex, std::int32_t shapeID, std::int32_t level, std::int32_t methodId,
                         std::int32_t pc, const wchar_t* message);
    gnr::Status srlReportBool(size_t isIndex, std::int32_t shapeID, const wchar_t* key, bool value);
    gnr::Status srlReportFloat(size_t isIndex, std::int32_t shapeID, const wchar_t* key, double value);
    gnr::Status srlReportString(size_t isIndex, std::int32_t shapeID, const wchar_t* key, const wchar_t* value);
    gnr::Status evalBool(size_t isIndex, std::int32_t shapeID, const wchar_t* key, bool value);
    gnr::Status evalFloat(size_t isIndex, std::int32_t shapeID, const wchar_t* key, double value);
    gnr::Status evalString(size_t isIndex, std::int32_t shapeID, const wchar_t* key, const wchar_t* value);
    gnr::Status evalBoolArray(size_t isIndex, std::int32_t shapeID, const wchar_t* key, const bool* values,
                              size_t count, size_t nRows);
    gnr::Status evalFloatArray(size_t isIndex, std::int32_t shapeID, const wchar_t* key, const double* values,
                               size_t count, size_t nRows);
    gnr::Status evalStringArray(size_t isIndex, std::int32_t shapeID, const wchar_t* key, const wchar_t* const* values,
                                size_t count, size_t nRows);

    // Open the block once; 0 without opening another while it is open, else the status of open.
    gnr::Status openErrorOutput(const wchar_t* name);
    gnr::Status openPrintOutput(const wchar_t* name);
    gnr::Status openReportOutput(const wchar_t* name);

    // Block handles, 0 when not open.
    std::uint64_t generateErrorBlock() const { return mGenerateErrorBlock; }
    std::uint64_t errorBlock() const { return mErrorBlock; }
    std::uint64_t printBlock() const { return mPrintBlock; }
    std::uint64_t reportBlock() const { return mReportBlock; }

    // The handle (0 when not open), forgotten by the handler: the owner closes it.
    std::uint64_t takeErrorBlock() { return take(mErrorBlock); }
    std::uint64_t takePrintBlock() { return take(mPrintBlock); }
    std::uint64_t takeReportBlock() { return take(mReportBlock); }

    // "%3d %5d '%s' (%dx%d) [" with the row count and count / rows when there is more than one
    // row, else "%3d %5d '%s' (%d) [" with the count.
    static std::wstring formatArrayHeader(size_t isIndex, std::int32_t shapeID, const wchar_t* key, size_t count,
                                          size_t nRows);

    // The bytes that a string write stores: every LF becomes CR LF, then encoding 0 gives the
    // system code page (UTF-8, up to the first U+0000), 1 UTF-8, 2 UTF-16 little-endian units
    // (pairs above U+FFFF), any other encoding nothing.
    static std::string toNarrowLines(const wchar_t* text, std::int32_t encoding);
    // The same bytes handed to sink(const char*, std::size_t) in pieces: ASCII text (encodings 0
    // and 1) through a small buffer, the rest from its first other character on in one piece.
    // Stops at the first piece the sink refuses (returns false) and returns false then. A given
    // length (text[length] is then its first U+0000) spares measuring the text.
    template <class Sink>
    static bool forEachNarrowPiece(const wchar_t* text, std::int32_t encoding, Sink&& sink,
                                   std::size_t length = SIZE_MAX);
    // The n characters at text as forEachNarrowPiece writes ASCII text (each LF as CR LF) into
    // out, which has room for 2 * n bytes; the bytes written, or SIZE_MAX (out then undefined)
    // when one of them is not ASCII.
    static std::size_t narrowAsciiLines(const wchar_t* text, std::size_t n, char* out);
    // The n ASCII bytes at text (none of them '\0') as forEachNarrowPiece writes the same
    // characters widened in encodings 0 and 1, in pieces of the same size: each LF as CR LF.
    template <class Sink> static bool forEachAsciiLinePiece(const char* text, std::size_t n, Sink&& sink);
    // The same bytes into out, which has room for 2 * n + ASCII_LINE_SLACK bytes; the bytes written.
    static std::size_t narrowAsciiBytes(const char* text, std::size_t n, char* out);
    static constexpr std::size_t ASCII_LINE_SLACK = 64;

private:
    static constexpr std::size_t ASCII_RUN = 16;
    // Writes the ASCII_RUN characters at text to out, each LF as CR LF, and returns the bytes
    // written when all are ASCII; else writes nothing and returns 0.
    static std::size_t narrowAsciiRun(const wchar_t* text, char* out);
    // The ASCII_RUN bytes at text to out, each LF as CR LF; the bytes written. Stores up to
    // ASCII_LINE_SLACK bytes at out whatever it writes.
    static std::size_t asciiLineRun(const char* text, char* out);

    static std::uint64_t take(std::uint64_t& block) {
        const std::uint64_t handle = block;
        block = 0;
        return handle;
    }
    gnr::Status openOutput(std::uint64_t& block, const wchar_t* encoderId, gnr::ContentType contentType,
                           const wchar_t* name);
    gnr::Status writeLine(std::uint64_t block, const std::wstring& line);

    gnr::SimpleOutputCallbacks& mOwner;
    std::int32_t mEncoding;
    std::uint64_t mGenerateErrorBlock = 0;
    std::uint64_t mErrorBlock = 0;
    std::uint64_t mPrintBlock = 0;
    std::uint64_t mReportBlock = 0;
};

inline std::size_t DefaultSRLHandler::narrowAsciiRun(const wchar_t* text, char* out) {
    static_assert(sizeof(wchar_t) == 4 && ASCII_RUN == 16);
    char bytes[ASCII_RUN];
    unsigned lineFeeds = 0; // bit i: character i is a LF
#if defined(__SSE2__)
    const __m128i notAscii = _mm_set1_epi32(~0x7F);
    __m128i v[4];
    __m128i wide = _mm_setzero_si128();
    for (int g = 0; g < 4; ++g) {
        v[g] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text) + g);
        wide = _mm_or_si128(wide, _mm_and_si128(v[g], notAscii));
    }
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(wide, _mm_setzero_si128())) != 0xFFFF)
        return 0;
    // Every value is below 0x80: the saturating packs keep them as they are.
    const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(v[0], v[1]), _mm_packs_epi32(v[2], v[3]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), packed);
    lineFeeds = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(packed, _mm_set1_epi8('\n'))));
#else
    for (std::size_t i = 0; i < ASCII_RUN; ++i) {
        const auto u = static_cast<std::uint32_t>(text[i]);
        if (u >= 0x80u)
            return 0;
        bytes[i] = static_cast<char>(u);
        if (u == '\n')
            lineFeeds |= 1u << i;
    }
#endif
    if (lineFeeds == 0) {
        std::memcpy(out, bytes, ASCII_RUN);
        return ASCII_RUN;
    }
    char* o = out;
    std::size_t from = 0;
    while (lineFeeds != 0) {
        const auto at = static_cast<std::size_t>(__builtin_ctz(lineFeeds));
        lineFeeds &= lineFeeds - 1;
        std::memcpy(o, bytes + from, at - from);
        o += at - from;
        *o++ = '\r';
        *o++ = '\n';
        from = at + 1;
    }
    std::memcpy(o, bytes + from, ASCII_RUN - from);
    o += ASCII_RUN - from;
    return static_cast<std::size_t>(o - out);
}

inline std::size_t DefaultSRLHandler::narrowAsciiLines(const wchar_t* text, std::size_t n, char* out) {
    char* o = out;
    std::size_t i = 0;
    for (; i + ASCII_RUN <= n; i += ASCII_RUN) {
        const std::size_t written = narrowAsciiRun(text + i, o);
        if (written == 0)
            return SIZE_MAX;
        o += written;
    }
    for (; i < n; ++i) {
        const auto u = static_cast<std::uint32_t>(text[i]);
        if (u >= 0x80u)
            return SIZE_MAX;
        if (u == '\n')
            *o++ = '\r';
        *o++ = static_cast<char>(u);
    }
    return static_cast<std::size_t>(o - out);
}

template <class Sink>
bool DefaultSRLHandler::forEachNarrowPiece(const wchar_t* text, std::int32_t encoding, Sink&& sink,
                                           std::size_t length) {
    if (text == nullptr ||
        (encoding != gnr::SimpleOutputCallbacks::SE_NATIVE && encoding != gnr::SimpleOutputCallbacks::SE_UTF8)) {
        const std::string bytes = toNarrowLines(text, encoding);
        return bytes.empty() || sink(bytes.data(), bytes.size());
    }
    constexpr std::size_t ROOM = 16384;
    char buffer[ROOM + 2 * ASCII_RUN];
    char* out = buffer;
    const wchar_t* c = text;
    const wchar_t* const end = text + (length != SIZE_MAX ? length : std::wcslen(text));
    for (; c != end;) {
        if (out >= buffer + ROOM) {
            if (!sink(buffer, static_cast<std::size_t>(out - buffer)))
                return false;
            out = buffer;
        }
        // Runs of ASCII are narrowed as a block.
        if (end - c >= static_cast<std::ptrdiff_t>(ASCII_RUN)) {
            if (const std::size_t written = narrowAsciiRun(c, out)) {
                c += ASCII_RUN;
                out += written;
                continue;
            }
        }
        const std::uint32_t u = static_cast<std::uint32_t>(*c);
        if (u >= 0x80u)
            break;
        if (u == '\n')
            *out++ = '\r';
        *out++ = static_cast<char>(u);
        ++c;
    }
    if (out != buffer && !sink(buffer, static_cast<std::size_t>(out - buffer)))
        return false;
    if (c == end)
        return true;
    // An ASCII character never ends a multi-unit sequence, so the rest converts on its own.
    const std::string rest = toNarrowLines(c, encoding);
    return rest.empty() || sink(rest.data(), rest.size());
}

inline std::size_t DefaultSRLHandler::asciiLineRun(const char* text, char* out) {
#if defined(__SSE2__)
    char run[2 * ASCII_RUN] = {};
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(run), bytes);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
    auto lineFeeds = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))));
    std::size_t shift = 0; // CRs put in before
    while (lineFeeds != 0) {
        const auto at = static_cast<std::size_t>(__builtin_ctz(lineFeeds));
        lineFeeds &= lineFeeds - 1;
        out[at + shift] = '\r';
        ++shift;
        // The rest of the run (and bytes past it that later stores or the next run overwrite).
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at + shift),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(run + at)));
    }
    return ASCII_RUN + shift;
#else
    char* o = out;
    for (std::size_t k = 0; k < ASCII_RUN; ++k) {
        if (text[k] == '\n')
            *o++ = '\r';
        *o++ = text[k];
    }
    return static_cast<std::size_t>(o - out);
#endif
}

inline std::size_t DefaultSRLHandler::narrowAsciiBytes(const char* text, std::size_t n, char* out) {
    char* o = out;
    std::size_t i = 0;
    for (; i + ASCII_RUN <= n; i += ASCII_RUN)
        o += asciiLineRun(text + i, o);
    for (; i < n; ++i) {
        if (text[i] == '\n')
            *o++ = '\r';
        *o++ = text[i];
    }
    return static_cast<std::size_t>(o - out);
}

template <class Sink> bool DefaultSRLHandler::forEachAsciiLinePiece(const char* text, std::size_t n, Sink&& sink) {
    constexpr std::size_t ROOM = 16384;
    char buffer[ROOM + ASCII_LINE_SLACK];
    char* out = buffer;
    std::size_t i = 0;
    while (i != n) {
        if (out >= buffer + ROOM) {
            if (!sink(buffer, static_cast<std::size_t>(out - buffer)))
                return false;
            out = buffer;
        }
        if (n - i >= ASCII_RUN) {
            out += asciiLineRun(text + i, out);
            i += ASCII_RUN;
            continue;
        }
        if (text[i] == '\n')
            *out++ = '\r';
        *out++ = text[i++];
    }
    return out == buffer || sink(buffer, static_cast<std::size_t>(out - buffer));
}

} // namespace core

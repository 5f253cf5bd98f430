/*
 * Formats error, report and evaluation callbacks as single lines of text and passes each to the
 * owner as one write. An event method looks at the handle of its target block, builds the line
 * with the classic-locale format helpers and hands it to writeLine, whose status goes back to the
 * caller. The open methods fill the handles through openOutput, so an event that comes before its
 * block is open leaves no trace and still succeeds. Apart from those calls stands the static
 * toNarrowLines, which turns wide text into the bytes of an encoding.
 */
#include "output/DefaultSRLHandler.h"

#include "gnrx/StatusException.h"
#include "util/base/StringConversion.h"
#include "util/base/UTF16.h"

#include <boost/format.hpp>

#include <cstdint>
#include <cwchar>
#include <locale>
#include <string>

namespace core {

namespace {

// Streaming a null character pointer, or appending one to a wstring, is undefined, so string
// arguments from callers pass through here first.
const wchar_t* orNull(const wchar_t* text) {
    return text != nullptr ? text : L"(null)";
}

// Without this a bool put into a format would print as 1 or 0.
const wchar_t* boolWord(bool value) {
    return value ? L"true" : L"false";
}

// Numbers in the classic locale whatever the global one is.
boost::wformat lineFormat(const wchar_t* format) {
    // A global locale could otherwise change the text: 1234 might come out with a thousands
    // separator, or 0.5 with a decimal comma, which would also clash with the commas between array
    // elements.
    return boost::wformat(format, std::locale::classic());
}

// Twenty significant digits are more than the 17 a double needs to be read back exactly; the price
// is that 0.1 shows as 0.10000000000000000555.
std::wstring floatText(double value) {
    return (lineFormat(L"%.20g") % value).str();
}

// Continues the header passed in as line, which already ends in an opening bracket; tail supplies
// the closing one and the line feed. With count 0, values is never read and the brackets stay
// empty. Two bools with the tail of evalBoolArray end the line as "(2) [true,false]
// [evalBoolArray]".
template <typename T, typename Append>
std::wstring arrayLine(std::wstring line, const T* values, size_t count, const wchar_t* tail, Append append) {
    for (size_t i = 0; i < count; ++i) {
        if (i != 0)
            line += L',';
        append(line, values[i]);
    }
    line += tail;
    return line;
}

} // namespace

DefaultSRLHandler::DefaultSRLHandler(gnr::SimpleOutputCallbacks& owner, std::int32_t encoding,
                                     const wchar_t* generateErrorLog)
    : mOwner(owner), mEncoding(encoding) {
    // Null and empty names both mean that no log is wanted; the handle stays 0 and generateError
    // then drops its lines.
    if (generateErrorLog == nullptr || *generateErrorLog == L'\0')
        return;
    // An open that reports nothing counts as failed.
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    mGenerateErrorBlock = mOwner.open(L"(none)", gnr::CT_UNDEFINED, generateErrorLog,
                                      static_cast<gnr::SimpleOutputCallbacks::StringEncoding>(mEncoding),
                                      gnr::SimpleOutputCallbacks::ALWAYS, &status);
    if (status != gnr::STATUS_OK)
        throw gnrx::StatusException(status, "Failed to open a generate error log file/block at " +
                                                util::toOSNarrow(generateErrorLog));
}

DefaultSRLHandler::~DefaultSRLHandler() = default;

// The event methods test the handle themselves before they format, which spares the cost of
// building a line that would be dropped here.
gnr::Status DefaultSRLHandler::writeLine(std::uint64_t block, const std::wstring& line) {
    if (block == 0)
        return gnr::STATUS_OK;
    return mOwner.write(block, line.c_str());
}

gnr::Status DefaultSRLHandler::generateError(size_t isIndex, gnr::Status status, const wchar_t* message) {
    if (mGenerateErrorBlock == 0)
        return gnr::STATUS_OK;
    // boost::format takes the type from the argument, not from the letter, so %s is fine for the
    // index and for the status, which the cast prints as its number.
    const std::wstring line = (lineFormat(L"error at shape %s (status %s): %s\n") % isIndex %
                               static_cast<std::int32_t>(status) % orNull(message))
                                  .str();
    return writeLine(mGenerateErrorBlock, line);
}

gnr::Status DefaultSRLHandler::assetError(size_t isIndex, std::int32_t level, const wchar_t* key, const wchar_t* uri,
                                          const wchar_t* message) {
    const wchar_t* word = L"";
    // The words are padded to one width, 13 characters, so that the columns after them line up. An
    // unknown level still writes its line, with an empty word.
    switch (level) {
    case 0:
        word = L"AssetError   ";
        break;
    case 1:
        word = L"AssetWarning ";
        break;
    case 2:
        // This comes before the test of the block, so level 2 gives the error status even when no
        // error block is open.
        return gnr::STATUS_UNSPECIFIED_ERROR;
    default:
        break;
    }
    if (mErrorBlock == 0)
        return gnr::STATUS_OK;
    const std::wstring line =
        (lineFormat(L"%s %3u '%s' '%s' '%s'\n") % word % isIndex % orNull(key) % orNull(uri) % orNull(message)).str();
    return writeLine(mErrorBlock, line);
}

gnr::Status DefaultSRLHandler::srlError(size_t isIndex, std::int32_t shapeID, std::int32_t level, std::int32_t methodId,
                                        std::int32_t pc, const wchar_t* message) {
    if (mErrorBlock == 0)
        return gnr::STATUS_OK;
    const wchar_t* word = L"";
    // Unlike in assetError, level 2 is an ordinary level here and is written. The three words
    // share a width of 11 characters.
    switch (level) {
    case 0:
        word = L"SRLError   ";
        break;
    case 1:
        word = L"SRLWarning ";
        break;
    case 2:
        word = L"SRLInfo    ";
        break;
    default:
        break;
    }
    const std::wstring line =
        (lineFormat(L"%s %3u %5d %4d 0x%8x %s\n") % word % isIndex % shapeID % methodId % pc % orNull(message)).str();
    return writeLine(mErrorBlock, line);
}

gnr::Status DefaultSRLHandler::srlReportBool(size_t isIndex, std::int32_t shapeID, const wchar_t* key, bool value) {
    if (mReportBlock == 0)
        return gnr::STATUS_OK;
    return writeLine(mReportBlock,
                     (lineFormat(L"%3d %5d '%s' %s\n") % isIndex % shapeID % orNull(key) % boolWord(value)).str());
}

// %g keeps six significant digits, so 1234567 is reported as 1.23457e+06; evalFloat writes the
// same value in full.
gnr::Status DefaultSRLHandler::srlReportFloat(size_t isIndex, std::int32_t shapeID, const wchar_t* key, double value) {
    if (mReportBlock == 0)
        return gnr::STATUS_OK;
    return writeLine(mReportBlock, (lineFormat(L"%3d %5d '%s' %g\n") % isIndex % shapeID % orNull(key) % value).str());
}

gnr::Status DefaultSRLHandler::srlReportString(size_t isIndex, std::int32_t shapeID, const wchar_t* key,
                                               const wchar_t* value) {
    if (mReportBlock == 0)
        return gnr::STATUS_OK;
    return writeLine(mReportBlock,
                     (lineFormat(L"%3d %5d '%s' '%s'\n") % isIndex % shapeID % orNull(key) % orNull(value)).str());
}

// The eval methods share the report block with the srlReport ones; the tag at the end of the line
// tells the two kinds apart.
gnr::Status DefaultSRLHandler::evalBool(size_t isIndex, std::int32_t shapeID, const wchar_t* key, bool value) {
    if (mReportBlock == 0)
        return gnr::STATUS_OK;
    return writeLine(
        mReportBlock,
        (lineFormat(L"%3d %5d '%s' %s [evalBool]\n") % isIndex % shapeID % orNull(key) % boolWord(value)).str());
}

gnr::Status DefaultSRLHandler::evalFloat(size_t isIndex, std::int32_t shapeID, const wchar_t* key, double value) {
    if (mReportBlock == 0)
        return gnr::STATUS_OK;
    return writeLine(
        mReportBlock,
        (lineFormat(L"%3d %5d '%s' %.20g  [evalFloat]\n") % isIndex % shapeID % orNull(key) % value).str());
}

gnr::Status DefaultSRLHandler::evalString(size_t isIndex, std::int32_t shapeID, const wchar_t* key,
                                          const wchar_t* value) {
    if (mReportBlock == 0)
        return gnr::STATUS_OK;
    return writeLine(
        mReportBlock,
        (lineFormat(L"%3d %5d '%s' '%s' [evalString]\n") % isIndex % shapeID % orNull(key) % orNull(value)).str());
}

std::wstring DefaultSRLHandler::formatArrayHeader(size_t isIndex, std::int32_t shapeID, const wchar_t* key,
                                                  size_t count, size_t nRows) {
    // Six values in two rows give (2x3). The division is integral, so the second number is exact
    // only when count is a multiple of nRows; testing for more than one row also keeps a zero
    // nRows away from it.
    if (nRows > 1)
        return (lineFormat(L"%3d %5d '%s' (%dx%d) [") % isIndex % shapeID % orNull(key) % nRows % (count / nRows))
            .str();
    return (lineFormat(L"%3d %5d '%s' (%d) [") % isIndex % shapeID % orNull(key) % count).str();
}

gnr::Status DefaultSRLHandler::evalBoolArray(size_t isIndex, std::int32_t shapeID, const wchar_t* key,
                                             const bool* values, size_t count, size_t nRows) {
    if (mReportBlock == 0)
        return gnr::STATUS_OK;
    // Must precede the call below, because count goes into both the header and the loop: a null
    // array is then announced as empty and not read.
    if (values == nullptr)
        count = 0;
    return writeLine(mReportBlock, arrayLine(formatArrayHeader(isIndex, shapeID, key, count, nRows), values, count,
                                             L"] [evalBoolArray]\n",
                                             [](std::wstring& line, bool value) { line += boolWord(value); }));
}

gnr::Status DefaultSRLHandler::evalFloatArray(size_t isIndex, std::int32_t shapeID, const wchar_t* key,
                                              const double* values, size_t count, size_t nRows) {
    if (mReportBlock == 0)
        return gnr::STATUS_OK;
    // With three rows and null values the header reads (3x0) and the brackets are empty.
    if (values == nullptr)
        count = 0;
    return writeLine(mReportBlock, arrayLine(formatArrayHeader(isIndex, shapeID, key, count, nRows), values, count,
                                             L"] [evalFloatArray]\n",
                                             [](std::wstring& line, double value) { line += floatText(value); }));
}

gnr::Status DefaultSRLHandler::evalStringArray(size_t isIndex, std::int32_t shapeID, const wchar_t* key,
                                               const wchar_t* const* values, size_t count, size_t nRows) {
    if (mReportBlock == 0)
        return gnr::STATUS_OK;
    if (values == nullptr)
        count = 0;
    // Elements are written bare, without the quotes evalString puts around its value; a null
    // element shows as (null).
    return writeLine(mReportBlock, arrayLine(formatArrayHeader(isIndex, shapeID, key, count, nRows), values, count,
                                             L"] [evalStringArray]\n",
                                             [](std::wstring& line, const wchar_t* value) { line += orNull(value); }));
}

// block is a reference to one of the handle members, so the result of open lands there directly.
// Once a take method has reset the member to 0, the next call opens a new block.
gnr::Status DefaultSRLHandler::openOutput(std::uint64_t& block, const wchar_t* encoderId, gnr::ContentType contentType,
                                          const wchar_t* name) {
    if (block != 0)
        return gnr::STATUS_OK;
    // Starts as OK, so here an open that leaves the status untouched counts as a success, the
    // opposite of the constructor.
    gnr::Status status = gnr::STATUS_OK;
    block =
        mOwner.open(encoderId, contentType, name, static_cast<gnr::SimpleOutputCallbacks::StringEncoding>(mEncoding),
                    gnr::SimpleOutputCallbacks::ALWAYS, &status);
    return status;
}

gnr::Status DefaultSRLHandler::openErrorOutput(const wchar_t* name) {
    return openOutput(mErrorBlock, L"com.velk.gnr.core.SRLErrorEncoder", gnr::CT_SRLERROR, name);
}

// None of the line-writing methods targets this block; its handle is only given out, through
// printBlock and takePrintBlock.
gnr::Status DefaultSRLHandler::openPrintOutput(const wchar_t* name) {
    return openOutput(mPrintBlock, L"com.velk.gnr.core.SRLPrintEncoder", gnr::CT_SRLPRINT, name);
}

gnr::Status DefaultSRLHandler::openReportOutput(const wchar_t* name) {
    return openOutput(mReportBlock, L"com.velk.gnr.core.SRLReportEncoder", gnr::CT_SRLREPORT, name);
}

std::string DefaultSRLHandler::toNarrowLines(const wchar_t* text, std::int32_t encoding) {
    // ASCII text, by far the most common, is narrowed in one pass; anything else takes the full
    // conversion below.
    if (text != nullptr &&
        (encoding == gnr::SimpleOutputCallbacks::SE_NATIVE || encoding == gnr::SimpleOutputCallbacks::SE_UTF8)) {
        const std::size_t length = std::wcslen(text);
        // Twice the length is the worst case, a text of line feeds alone. For "a", LF, "b" six
        // bytes are set aside, four are written, and the resize below cuts off the rest.
        std::string bytes(2 * length, '\0');
        char* out = bytes.data();
        const wchar_t* c = text;
        // The unsigned cast makes a negative wchar_t a large value, so it ends the loop as
        // non-ASCII.
        for (; *c != L'\0' && static_cast<std::uint32_t>(*c) < 0x80u; ++c) {
            if (*c == L'\n')
                *out++ = '\r';
            *out++ = static_cast<char>(*c);
        }
        // Stopping anywhere but at the terminator means a non-ASCII character was met; the partial
        // bytes are then discarded and the conversion starts again from the beginning of text.
        if (*c == L'\0') {
            bytes.resize(static_cast<std::size_t>(out - bytes.data()));
            return bytes;
        }
    }
    std::wstring lines;
    if (text != nullptr) {
        for (const wchar_t* c = text; *c != L'\0'; ++c) {
            // The preceding character is not looked at, so a CR LF already in the text becomes CR
            // CR LF, the same as in the fast path.
            if (*c == L'\n')
                lines += L'\r';
            lines += *c;
        }
    }
    switch (encoding) {
    case gnr::SimpleOutputCallbacks::SE_NATIVE:
        return util::toOSNarrow(lines);
    case gnr::SimpleOutputCallbacks::SE_UTF8:
        return util::toUTF8FromUTF16(lines);
    case gnr::SimpleOutputCallbacks::SE_UTF16: {
        std::string bytes;
        // Exact while each character is one unit; a character above U+FFFF gives two units, and
        // the string grows past the reservation.
        bytes.reserve(lines.size() * 2);
        util::forEachUTF16Unit(lines, [&bytes](char16_t unit) {
            // Low byte first whatever the byte order of the machine: U+1F600 is the units D83D
            // DE00 and is stored as 3D D8 00 DE. No byte order mark is added here.
            bytes += static_cast<char>(unit & 0xFF);
            bytes += static_cast<char>(unit >> 8);
        });
        return bytes;
    }
    default:
        return {};
    }
}

} // namespace core

/*
 * Cuts one byte range out of the data behind a nested URI and hands it back as an in-memory
 * stream. createStream gets the range from the path through parseResourcePath, then opens the
 * nested URI, seeks, reads and wraps the bytes. Path, seek and read failures are logged before a
 * StatusException is thrown, while a null URI throws without a log line. The stream is allocated
 * with new and is meant to go back through destroyStream.
 */
#include "shapebuffer/ShapeBufferAdaptor.h"

#include "common/RangeRead.h"
#include "common/ScopedURIStream.h"

#include "gnrx/LogFormatter.h"
#include "gnrx/StatusException.h"

#include <limits>
#include <optional>
#include <sstream>
#include <vector>

namespace shapebuffer {

namespace {

const wchar_t* const PATH_TOO_SHORT = L"Resource path is too short: %1%";
const wchar_t* const PATH_SYNTAX = L"Resource path does not follow offset/size/name syntax: %1%";
const wchar_t* const PATH_NUMBERS = L"Could not extract offset/size of embedded resource from %1%";
const wchar_t* const SEEK_FAILED = L"Error while seeking to embedded resource data at URI %1%";
const wchar_t* const READ_FAILED = L"Error while reading from URI %1%";
const wchar_t* const SHORT_READ = L"Error while reading from URI %1%. Read %2% bytes instead of %3% bytes.";

// A signed 32-bit decimal as the standard conversion reads it: leading blanks and a sign, then
// digits up to the first other character.
std::optional<std::int32_t> parseInt32(const std::wstring& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == L' ' || (text[i] >= L'\t' && text[i] <= L'\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-'))
        negative = text[i++] == L'-';
    if (i >= text.size() || text[i] < L'0' || text[i] > L'9')
        return std::nullopt;
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        value = value * 10 + (text[i] - L'0');
        // Checked after each digit, so value stays far below the 64-bit limit however long the
        // text is. The bound lets 2147483648 through because a minus sign may still turn it into
        // the smallest 32-bit value; without the sign, the range check below rejects it.
        if (value > std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return std::int32_t(value);
}

[[noreturn]] void fail(gnr::Status status, const wchar_t* format, const std::wstring& argument) {
    gnrx::LogFormatter(gnr::LOG_ERROR, format) % argument;
    throw gnrx::StatusException(status);
}

} // namespace

ResourceSlice parseResourcePath(const std::wstring& path) {
    if (path.size() < 2)
        fail(gnr::STATUS_ILLEGAL_VALUE, PATH_TOO_SHORT, path);
    std::vector<std::wstring> pieces;
    // Steps over the first character, which is not checked to be a slash. "/16/200/a.jpg" gives
    // the pieces 16, 200 and a.jpg.
    std::size_t start = 1;
    while (true) {
        const std::size_t slash = path.find(L'/', start);
        pieces.push_back(path.substr(start, slash == std::wstring::npos ? std::wstring::npos : slash - start));
        // A fourth piece already proves the path wrong, so splitting stops there: "/16/200/a/b"
        // ends with four pieces and fails the count check.
        if (slash == std::wstring::npos || pieces.size() > 3)
            break;
        start = slash + 1;
    }
    if (pieces.size() != 3)
        fail(gnr::STATUS_ILLEGAL_VALUE, PATH_SYNTAX, path);
    const std::optional<std::int32_t> offset = parseInt32(pieces[0]);
    const std::optional<std::int32_t> size = parseInt32(pieces[1]);
    // A negative offset passes here; createStream skips the seek for it and reports it as a seek
    // failure.
    if (!offset || !size || *size < 0)
        fail(gnr::STATUS_ILLEGAL_VALUE, PATH_NUMBERS, path);
    return {*offset, *size};
}

} // namespace shapebuffer

std::istream* ShapeBufferAdaptor::createStream(gnrx::URIPtr uri) const {
    using namespace shapebuffer;
    if (uri == nullptr)
        throw gnrx::StatusException(gnr::STATUS_INVALID_URI);
    const shapebuffer::ResourceSlice slice = shapebuffer::parseResourcePath(uri->getPath());
    const common::ScopedURIStream input(uri->getNestedURI());
    std::istream& source = input.stream();
    if (slice.offset >= 0)
        source.seekg(std::streamoff(slice.offset), std::ios_base::beg);
    if (slice.offset < 0 || source.fail()) {
        gnrx::LogFormatter(gnr::LOG_ERROR, SEEK_FAILED) % uri;
        throw gnrx::StatusException(gnr::STATUS_FILE_SEEK_FAILED);
    }
    std::string bytes;
    const std::size_t wanted = std::size_t(slice.size);
    switch (common::readRange(source, wanted, bytes)) {
    case common::RangeRead::Complete:
        break;
    case common::RangeRead::Failed:
        gnrx::LogFormatter(gnr::LOG_ERROR, READ_FAILED) % uri;
        throw gnrx::StatusException(gnr::STATUS_FILE_READ_FAILED);
    case common::RangeRead::Short:
        gnrx::LogFormatter(gnr::LOG_ERROR, SHORT_READ) % uri % bytes.size() % wanted;
        throw gnrx::StatusException(gnr::STATUS_FILE_READ_FAILED);
    }
    // The stream owns the bytes read, so it stays usable after input goes out of scope at the end
    // of this call.
    return new std::istringstream(std::move(bytes), std::ios_base::in | std::ios_base::binary);
}

void ShapeBufferAdaptor::destroyStream(std::istream* stream) const {
    delete stream;
}

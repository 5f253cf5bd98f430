/*
 * Serves an embedded resource as a stream of its own: the URI path is parsed for an offset and a
 * size, the nested URI is opened, and that byte range is copied into memory. GLTFAdaptorFactory
 * decides from the URI alone whether createStream applies, and destroyStream releases what
 * createStream allocated. The failures found here are thrown as a StatusException, so no null
 * stream is returned. Nothing is kept between calls.
 */
#include "gltf/GLTFAdaptor.h"

#include "common/RangeRead.h"
#include "common/ScopedURIStream.h"

#include "gnrx/LogFormatter.h"
#include "gnrx/StatusException.h"
#include "gnrx/URI.h"
#include "util/base/StringConversion.h"

#include <sstream>
#include <stdexcept>
#include <string_view>

namespace gltf {

namespace {

const wchar_t* const PATH_TOO_SHORT = L"Resource path is too short: %1%";
const wchar_t* const PATH_SYNTAX = L"Resource path does not follow offset/size/name syntax: %1%";
const wchar_t* const PATH_NUMBERS = L"Could not extract offset/size of embedded resource from %1%: %2%";
const wchar_t* const SEEK_FAILED = L"Error while seeking to embedded resource data at URI %1%";
const wchar_t* const READ_FAILED = L"Error while reading from URI %1%";
const wchar_t* const SHORT_READ = L"Error while reading from URI %1%. Read %2% bytes instead of %3% bytes.";
const char* const NEGATIVE_VALUE = "negative value";

[[noreturn]] void failPath(const wchar_t* format, const std::wstring& path) {
    gnrx::LogFormatter(gnr::LOG_ERROR, format) % path;
    throw gnrx::StatusException(gnr::STATUS_ILLEGAL_VALUE);
}

[[noreturn]] void failNumbers(const std::wstring& path, const char* reason) {
    gnrx::LogFormatter(gnr::LOG_ERROR, PATH_NUMBERS) % path % reason;
    throw gnrx::StatusException(gnr::STATUS_ILLEGAL_VALUE);
}

} // namespace

// Splits without copying, then converts the first two pieces. "/128/64/img" gives offset 128 and
// size 64. "/128/64/" passes too, with an empty name, while "/128/64" has two pieces and
// "/1/2/a/b" has four, so both fail.
ResourceRange parseResourcePath(const std::wstring& path) {
    if (path.size() < 2)
        failPath(PATH_TOO_SHORT, path);
    // After the first character, whatever it is: pieces between runs of "/"; a run at the start or
    // the end still bounds an empty piece.
    const std::wstring_view rest = std::wstring_view(path).substr(1);
    std::wstring_view pieces[3];
    std::size_t count = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = rest.find(L'/', start);
        // Tested before the store, so a fourth piece fails here instead of being written beyond
        // the array.
        if (count == 3)
            failPath(PATH_SYNTAX, path);
        pieces[count++] =
            rest.substr(start, slash == std::wstring_view::npos ? std::wstring_view::npos : slash - start);
        if (slash == std::wstring_view::npos)
            break;
        start = rest.find_first_not_of(L'/', slash);
        if (start == std::wstring_view::npos)
            start = rest.size(); // a trailing run: one empty piece follows
    }
    if (count != 3)
        failPath(PATH_SYNTAX, path);
    ResourceRange range;
    try {
        // A negative offset passes here and is turned down by createStream as a failed seek; a
        // negative size is refused below, before it can be cast to unsigned.
        range.offset = util::stoi(std::wstring(pieces[0]));
        range.size = util::stoi(std::wstring(pieces[1]));
    } catch (const std::logic_error& e) {
        failNumbers(path, e.what());
    }
    if (range.size < 0)
        failNumbers(path, NEGATIVE_VALUE);
    return range;
}

gnrx::ExtensionFactory* makeAdaptorFactory() {
    return new GLTFAdaptorFactory;
}

} // namespace gltf

bool GLTFAdaptorFactory::canHandleURI(gnrx::URIPtr uri) const {
    return uri != nullptr && uri->isComposite() && uri->getScheme() == gltf::EMBEDDED_SCHEME;
}

std::istream* GLTFAdaptor::createStream(gnrx::URIPtr uri) const {
    using namespace gltf;
    if (uri == nullptr)
        throw gnrx::StatusException(gnr::STATUS_INVALID_URI);
    const ResourceRange range = parseResourcePath(uri->getPath());
    const common::ScopedURIStream input(uri->getNestedURI());
    std::istream& source = input.stream();
    if (range.offset >= 0)
        source.seekg(std::streamoff(range.offset), std::ios_base::beg);
    // The offset is tested first: when it is negative no seek was made, and fail() would tell
    // nothing about it.
    if (range.offset < 0 || source.fail()) {
        gnrx::LogFormatter(gnr::LOG_ERROR, SEEK_FAILED) % uri;
        throw gnrx::StatusException(gnr::STATUS_FILE_SEEK_FAILED);
    }
    // The buffer grows with the bytes that come, never by the size the URI claims.
    std::string bytes;
    const auto wanted = static_cast<std::uint64_t>(range.size);
    switch (common::readRange(source, wanted, bytes)) {
    case common::RangeRead::Complete:
        break;
    case common::RangeRead::Failed:
        gnrx::LogFormatter(gnr::LOG_ERROR, READ_FAILED) % uri;
        throw gnrx::StatusException(gnr::STATUS_UNSPECIFIED_ERROR);
    case common::RangeRead::Short:
        gnrx::LogFormatter(gnr::LOG_ERROR, SHORT_READ) % uri % bytes.size() % wanted;
        throw gnrx::StatusException(gnr::STATUS_UNSPECIFIED_ERROR);
    }
    // The stream owns its bytes, so it does not depend on the outer resource after the return.
    return new std::istringstream(std::move(bytes), std::ios_base::in | std::ios_base::binary);
}

void GLTFAdaptor::destroyStream(std::istream* stream) const {
    delete stream;
}

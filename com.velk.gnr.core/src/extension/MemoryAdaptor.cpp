/*
 * Serves a memory block as an input stream without copying it. createStream reads address and size
 * from the URI, narrows them by the fragment's offset and length, and wraps the remaining range in
 * a stream whose buffer points straight into the block. Bad fragments are logged and thrown as a
 * status exception before any stream exists. The stream is allocated with new and goes back
 * through destroyStream.
 */
#include "extension/MemoryAdaptor.h"

#include "constants/RuleFileConstants.h"

#include "gnrx/LogFormatter.h"
#include "gnrx/StatusException.h"
#include "gnrx/URIUtils.h"

#include <istream>
#include <stdexcept>
#include <streambuf>

namespace core {

namespace {

// A read-only, seekable buffer over a byte range it does not own.
class RangeBuffer final : public std::streambuf {
public:
    RangeBuffer(const char* begin, std::size_t size) {
        char* first = const_cast<char*>(begin); // never written: the buffer has no put area
        // The whole range is the get area from the start, so the inherited underflow reports the
        // end of the data once it is used up.
        setg(first, first, first + size);
    }

protected:
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode which) override {
        if ((which & std::ios_base::in) == 0)
            return pos_type(off_type(-1));
        off_type base = 0;
        if (direction == std::ios_base::cur)
            base = gptr() - eback();
        else if (direction == std::ios_base::end)
            base = egptr() - eback();
        // Positions count from the start of the range, and the end itself is allowed. With 10
        // bytes, -3 from the end gives 7, while 11 from the beginning fails and leaves the read
        // position alone.
        const off_type target = base + offset;
        if (target < 0 || target > egptr() - eback())
            return pos_type(off_type(-1));
        setg(eback(), eback() + target, egptr());
        return pos_type(target);
    }
    // Seeking to an absolute position comes through here; the inherited version would always fail.
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override {
        return seekoff(off_type(position), std::ios_base::beg, which);
    }
};

class MemoryStream final : public std::istream {
public:
    // The base is built before mBuffer exists, so it starts with no buffer; rdbuf then attaches it
    // and clears the error state that the null buffer had set.
    MemoryStream(const char* begin, std::size_t size) : std::istream(nullptr), mBuffer(begin, size) { rdbuf(&mBuffer); }

private:
    RangeBuffer mBuffer;
};

[[noreturn]] void invalidFragment(const char* message) {
    gnrx::LogFormatter(gnr::LOG_ERROR, message);
    throw gnrx::StatusException(gnr::STATUS_INVALID_URI, message);
}

// The item read as std::stoi reads it (leading blanks and a sign allowed, trailing text ignored).
int fragmentInteger(const gnrx::URIPtr& uri, const wchar_t* key, const char* message) {
    const std::wstring text = uri->getFragmentValue(key);
    try {
        // " 12abc" gives 12, while "abc" and 99999999999 both end as an invalid fragment, the
        // latter because it does not fit an int.
        return std::stoi(text);
    } catch (const std::logic_error&) { // invalid_argument and out_of_range
        invalidFragment(message);
    }
}

constexpr const char* RANGE_MESSAGE =
    "Invalid URI fragments, 'off' and 'len' must select a range inside the memory block.";

} // namespace

int MemoryAdaptor::fragmentOffset(const gnrx::URIPtr& uri) {
    if (!uri->hasFragment())
        return 0;
    return fragmentInteger(uri, L"off", "Invalid URI fragments, expected 'off' with integer value.");
}

std::int64_t MemoryAdaptor::fragmentLength(const gnrx::URIPtr& uri, std::uint64_t blockSize) {
    if (!uri->hasFragment())
        return static_cast<std::int64_t>(blockSize);
    return fragmentInteger(uri, L"len", "Invalid URI fragments, expected 'len' with integer value.");
}

std::istream* MemoryAdaptor::createStream(gnrx::URIPtr uri) const {
    const void* data = nullptr;
    std::uint64_t size = 0;
    gnrx::URIUtils::parseMemoryURI(uri, data, size);
    const int offset = fragmentOffset(uri);
    const std::int64_t length = fragmentLength(uri, size);
    // The range must stay inside the block; a length beyond its end is cut there.
    if (offset < 0 || static_cast<std::uint64_t>(offset) > size || length < 0)
        invalidFragment(RANGE_MESSAGE);
    // The checks above keep the offset within the size, so this cannot wrap. For a block of 100
    // bytes, off=90 and len=20 leave 10 bytes; off=100 gives an empty stream.
    const std::uint64_t available = size - static_cast<std::uint64_t>(offset);
    const std::uint64_t count = std::min<std::uint64_t>(available, static_cast<std::uint64_t>(length));
    return new MemoryStream(static_cast<const char*>(data) + offset, static_cast<std::size_t>(count));
}

void MemoryAdaptor::destroyStream(std::istream* stream) const {
    delete stream;
}

MemoryAdaptorFactory::MemoryAdaptorFactory()
    : mID(constants::MEMORY_ADAPTOR.id), mName(constants::MEMORY_ADAPTOR.name),
      mDescription(constants::MEMORY_ADAPTOR.description) {}

gnrx::Extension* MemoryAdaptorFactory::create() const {
    return new MemoryAdaptor();
}

bool MemoryAdaptorFactory::canHandleURI(gnrx::URIPtr uri) const {
    // The null test has to come before the scheme is read.
    return uri != nullptr && uri->getScheme() == gnrx::URI::SCHEME_MEMORY;
}

} // namespace core

#include "common/RangeRead.h"

#include <algorithm>

namespace common {

namespace {

constexpr std::uint64_t READ_CHUNK = std::uint64_t(1) << 20;

// The bytes from the position to the end of a seekable stream, left where it was; none for a
// stream that cannot tell.
std::uint64_t bytesAhead(std::istream& source) {
    const std::istream::pos_type here = source.tellg();
    if (here == std::istream::pos_type(-1))
        return 0;
    source.seekg(0, std::ios_base::end);
    const std::istream::pos_type end = source.tellg();
    source.clear();
    source.seekg(here);
    return end == std::istream::pos_type(-1) || end < here ? 0 : std::uint64_t(end - here);
}

} // namespace

RangeRead readRange(std::istream& source, std::uint64_t size, std::string& out) {
    out.clear();
    // Room for what the stream holds of the range, so that the chunks are not copied again as the
    // buffer grows; a claimed size beyond the stream's end allocates nothing more.
    out.reserve(std::size_t(std::min(size, bytesAhead(source))));
    while (out.size() < size) {
        const std::size_t used = out.size();
        const std::size_t chunk = std::size_t(std::min(READ_CHUNK, size - used));
        out.resize(used + chunk);
        source.read(out.data() + used, std::streamsize(chunk));
        const std::size_t got = std::size_t(source.gcount());
        out.resize(used + got);
        if (got < chunk)
            return source.bad() || !source.eof() ? RangeRead::Failed : RangeRead::Short;
    }
    return RangeRead::Complete;
}

} // namespace common

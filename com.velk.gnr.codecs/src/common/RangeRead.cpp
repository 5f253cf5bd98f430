#include "common/RangeRead.h"

#include <algorithm>

namespace common {

namespace {

constexpr std::uint64_t READ_CHUNK = std::uint64_t(1) << 20;

} // namespace

RangeRead readRange(std::istream& source, std::uint64_t size, std::string& out) {
    out.clear();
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

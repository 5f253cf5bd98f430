#include "scenelayer/Writer.h"

namespace i3s {

Writer::~Writer() = default;

bool Writer::writeTextPlain(const std::wstring& path, const std::string& text) {
    return writeText(path, text, StatisticsList());
}

std::uint64_t Writer::writeBinaryPlain(const std::wstring& path, const std::uint8_t* data, std::uint64_t size,
                                       bool compress) {
    return writeBinary(path, data, size, compress, StatisticsList());
}

} // namespace i3s

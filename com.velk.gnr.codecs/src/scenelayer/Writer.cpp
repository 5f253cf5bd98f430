/*
 * Supplies the shared defaults of a writer, which all end in the virtual writeText and writeBinary
 * of the concrete class.
 */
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

void Writer::writeProduced(std::uint64_t /*weight*/, MemberProducer produce) {
    // The loop keeps the returned list alive until its last member is written.
    for (const ProducedMember& m : produce())
        writeBinary(m.path, m.bytes.data(), m.bytes.size(), m.compress, m.statistics);
}

} // namespace i3s

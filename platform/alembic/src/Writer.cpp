/*
 * Appends length-prefixed data blocks and counted groups to a stream and hands back their
 * positions, which callers store in later groups. Children are therefore written before their
 * parents, and the root's position goes to close. Positions count from where the container starts
 * in the stream. After a failed write nothing more is appended, and close returns false.
 */
#include "ogawa/Writer.h"

#include <array>
#include <bit>
#include <cstring>
#include <vector>

static_assert(std::endian::native == std::endian::little, "the container is written little-endian");

namespace ogawa {

Writer::Writer(std::ostream& out) : out_(out) {
    const std::streamoff pos = out_.tellp();
    if (pos < 0 || !out_.good()) {
        good_ = false;
        return;
    }
    start_ = pos;
    const std::array<unsigned char, HEADER_SIZE> header{'O', 'g', 'a', 'w', 'a', 0x00, 0x00, 0x01};
    put(header.data(), header.size());
}

void Writer::put(const void* bytes, std::size_t n) {
    if (!good_ || n == 0)
        return;
    out_.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(n));
    if (!out_.good()) {
        good_ = false;
        return;
    }
    end_ += n;
}

// The parts become one block behind a single 8-byte size. The first block of a container, right
// after the 16-byte header, returns 16 with DATA_BIT set. If the parts hold no bytes at all,
// nothing is written.
std::uint64_t Writer::writeData(std::span<const std::span<const std::byte>> parts) {
    std::uint64_t size = 0;
    for (const auto& part : parts)
        size += part.size();
    if (size == 0)
        return EMPTY_DATA;
    const std::uint64_t pos = end_;
    put(&size, sizeof size);
    for (const auto& part : parts)
        put(part.data(), part.size());
    return DATA_BIT | pos;
}

std::uint64_t Writer::writeData(std::span<const std::byte> bytes) {
    const std::span<const std::byte> parts[1] = {bytes};
    return writeData(parts);
}

std::uint64_t Writer::writeGroup(std::span<const std::uint64_t> children) {
    if (children.empty())
        return EMPTY_GROUP;
    const std::uint64_t pos = end_;
    const std::uint64_t count = children.size();
    put(&count, sizeof count);
    put(children.data(), children.size_bytes());
    return pos;
}

bool Writer::seekTo(std::uint64_t offset) {
    const std::streamoff at = start_ + static_cast<std::streamoff>(offset);
    out_.seekp(at);
    // A stream over an output that cannot seek may answer without moving: ask where it is.
    return out_.good() && out_.tellp() == at;
}

bool Writer::close(std::uint64_t rootGroup) {
    if (closed_)
        return closeResult_;
    closed_ = true;
    if (!good_)
        return closeResult_ = false;
    // Flushing first brings out errors of buffered blocks before the header is touched. Each later
    // step runs only if those before it succeeded, so a failed root patch leaves byte 5 at zero.
    out_.flush();
    bool ok = out_.good() && seekTo(8);
    if (ok)
        ok = out_.write(reinterpret_cast<const char*>(&rootGroup), sizeof rootGroup).good();
    if (ok)
        ok = out_.flush().good();
    // The frozen byte goes last, once everything else reached the stream.
    if (ok)
        ok = seekTo(5);
    if (ok) {
        const char frozen = static_cast<char>(0xff);
        ok = out_.write(&frozen, 1).good();
    }
    // Flushed before the seek back: a stream buffer's seek may drop a failing flush's result.
    if (ok)
        ok = out_.flush().good();
    if (ok)
        ok = seekTo(end_);
    if (ok)
        ok = out_.flush().good();
    good_ = ok;
    return closeResult_ = good_;
}

} // namespace ogawa

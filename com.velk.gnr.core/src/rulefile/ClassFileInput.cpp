/*
 * Reads the big-endian numbers and byte blocks of a class file from a stream. Every reader goes
 * through one exact-count helper, which turns a short read into the SRB status exception, so
 * callers get complete values or none and need no checks of their own.
 */
#include "rulefile/ClassFileInput.h"

#include "gnrx/StatusException.h"

#include <algorithm>
#include <istream>

namespace srb {

namespace {

constexpr std::size_t kChunkSize = 64 * 1024;

void readExactly(std::istream& in, char* target, std::size_t count) {
    in.read(target, static_cast<std::streamsize>(count));
    // gcount is the number of bytes really delivered by the read just made, so it must be tested
    // before any further read.
    if (static_cast<std::size_t>(in.gcount()) != count)
        failSRB("Reading SRB failed: the file is truncated (it ends inside an item).");
}

} // namespace

void failSRB(const std::string& message) {
    throw gnrx::StatusException(gnr::STATUS_SRB_ERROR, message);
}

std::uint8_t readU1(std::istream& in) {
    char c = 0;
    readExactly(in, &c, 1);
    return static_cast<std::uint8_t>(c);
}

std::uint16_t readU2(std::istream& in) {
    unsigned char b[2];
    readExactly(in, reinterpret_cast<char*>(b), 2);
    return static_cast<std::uint16_t>((b[0] << 8) | b[1]);
}

std::uint32_t readU4(std::istream& in) {
    unsigned char b[4];
    readExactly(in, reinterpret_cast<char*>(b), 4);
    return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
}

std::int32_t readS4(std::istream& in) {
    return static_cast<std::int32_t>(readU4(in));
}

std::uint64_t readU8(std::istream& in) {
    // A statement of its own fixes the order; within one expression the two reads could be
    // evaluated either way round.
    const std::uint64_t high = readU4(in);
    return (high << 32) | readU4(in);
}

std::vector<std::uint8_t> readBytes(std::istream& in, std::size_t count) {
    std::vector<std::uint8_t> bytes;
    while (bytes.size() < count) {
        // For a count of 150000 the chunks are 65536, 65536 and 18928 bytes.
        const std::size_t chunk = std::min(kChunkSize, count - bytes.size());
        const std::size_t start = bytes.size();
        bytes.resize(start + chunk);
        readExactly(in, reinterpret_cast<char*>(bytes.data() + start), chunk);
    }
    return bytes;
}

} // namespace srb

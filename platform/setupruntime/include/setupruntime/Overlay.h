#pragma once

#include <array>
#include <cstdint>
#include <string>

// The data appended to the setup program's ELF image (the overlay):
//   +0   2 bytes   not read
//   +2   8 bytes   payload length (little-endian)
//   +10  8 bytes   second length: the runtime archive's length; must not be 0
//   +18            the payload (a 7z archive), then the runtime archive (a 7z archive)
// and at the end of the file a trailer of TRAILER_SIZE bytes: TRAILER_MAGIC, then the SHA-256 of
// the bytes from the overlay start up to the trailer.
namespace setupruntime {

inline constexpr std::size_t OVERLAY_HEADER_SIZE = 18;
inline constexpr char TRAILER_MAGIC[16] = {'S', 'E', 'T', 'U', 'P', '-', 'S', 'H',
                                           'A', '2', '5', '6', '-', 'v', '1', '\n'};
inline constexpr std::size_t TRAILER_SIZE = sizeof(TRAILER_MAGIC) + 32;

struct OverlayHeader {
    std::uint64_t overlayStart = 0;
    std::uint64_t payloadLength = 0;
    std::uint64_t secondLength = 0;
    std::uint64_t fileSize = 0;

    std::uint64_t payloadStart() const { return overlayStart + OVERLAY_HEADER_SIZE; }
    // Where the runtime archive search begins: behind the payload.
    std::uint64_t searchStart() const { return payloadStart() + payloadLength; }
    // The end of the appended archives: the trailer's start.
    std::uint64_t dataEnd() const { return fileSize - TRAILER_SIZE; }
};

// The end of the ELF image in `fd`: the largest end among the section data that occupies the file
// (not NOBITS), the section header table, the segments and the program header table. 0 when the
// file is no readable ELF64 image.
std::uint64_t elfImageEnd(int fd);

// Reads the overlay header of the program file `fd`. False for a file that is no ELF image, has
// nothing appended, is cut short, or has a payload length or second length of 0, or a payload
// that does not fit in front of the trailer.
bool readOverlayHeader(int fd, OverlayHeader& header);

// The SHA-256 of [from, to) of `fd`; false on a read error.
bool sha256OfRange(int fd, std::uint64_t from, std::uint64_t to, std::array<unsigned char, 32>& digest);

// Whether the trailer is there and its digest matches the overlay's bytes.
bool trailerMatches(int fd, const OverlayHeader& header);

// The trailer for the given digest.
std::string makeTrailer(const std::array<unsigned char, 32>& digest);

} // namespace setupruntime

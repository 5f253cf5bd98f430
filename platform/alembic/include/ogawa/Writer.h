#pragma once
// Writer of the Ogawa container: a tree of groups and data blocks appended to a seekable stream.
// Data blocks are written when they are given; a group is written once its child list is
// complete, so children always precede the group that lists them. Only the 16-byte header is
// patched, at close. Little-endian throughout.
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <span>

namespace ogawa {

// Child references: the top bit marks a data block; 0 is the empty group, DATA_BIT the empty data.
inline constexpr std::uint64_t DATA_BIT = 0x8000000000000000ULL;
inline constexpr std::uint64_t EMPTY_GROUP = 0;
inline constexpr std::uint64_t EMPTY_DATA = DATA_BIT;
inline constexpr std::size_t HEADER_SIZE = 16;

class Writer {
public:
    // Writes the header (frozen byte 0x00, root position 0) at the stream's current position, which
    // every position in the container is relative to. The stream must support tellp and seekp.
    explicit Writer(std::ostream& out);
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    // Leaves an unclosed container unfrozen (frozen byte 0x00): it has no root.
    ~Writer() = default;

    // Appends a data block made of the concatenated parts and returns its reference (EMPTY_DATA
    // when the parts hold no byte; nothing is written then).
    std::uint64_t writeData(std::span<const std::span<const std::byte>> parts);
    std::uint64_t writeData(std::span<const std::byte> bytes);
    // Appends a group listing the references and returns its position (EMPTY_GROUP when empty).
    std::uint64_t writeGroup(std::span<const std::uint64_t> children);

    // Patches the root position into the header and, only when every byte reached a good stream,
    // sets the frozen byte to 0xff. Returns whether the container is complete: false when a write
    // or a flush failed or a seek did not land where it was sent (nothing is written then at the
    // wrong place). Closing again returns the first result and writes nothing.
    bool close(std::uint64_t rootGroup);

    // False once a write failed; later writes are skipped, never retried.
    bool good() const { return good_; }
    bool closed() const { return closed_; }
    // Bytes written so far, header included.
    std::uint64_t size() const { return end_; }

private:
    void put(const void* bytes, std::size_t n);
    // Moves the put position to the offset from the container's start; true when it is there.
    bool seekTo(std::uint64_t offset);

    std::ostream& out_;
    std::streamoff start_ = 0;
    std::uint64_t end_ = 0;
    bool good_ = true;
    bool closed_ = false;
    bool closeResult_ = false;
};

} // namespace ogawa

#pragma once

#include <array>
#include <cstdint>

namespace util {

// The MD5 message digest (RFC 1321), used as the content key of cached data and textures.
class MD5Hash {
public:
    using Digest = std::array<std::uint8_t, 16>;

    MD5Hash();
    virtual ~MD5Hash();

    // Feeds length bytes. Whole blocks are compressed straight from the caller's memory; only
    // a partial block is copied.
    void update(const std::uint8_t* data, std::uint32_t length);
    // Pads, appends the bit count and writes the 16 digest bytes. The state is spent afterwards.
    void finalize(std::uint8_t* out);
    // The compression function on one 64-byte block.
    void transform(const std::uint8_t* block);

    // MD5 of length bytes at data into out (16 bytes).
    static void digest(const void* data, std::uint32_t length, std::uint8_t* out);
    static Digest digest(const void* data, std::uint32_t length);

private:
    std::uint8_t mBuffer[64] = {};
    std::uint32_t mCount[2] = {0, 0}; // bits fed so far, low word first
    std::uint32_t mState[4];
};

} // namespace util

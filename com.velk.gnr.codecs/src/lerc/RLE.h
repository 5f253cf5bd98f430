#pragma once

// Run-length coding of byte arrays: blocks of literal bytes and blocks of one repeated byte,
// each opened by a signed 16-bit count, closed by the end marker -32768.

#include "Defines.h"

#include <cstddef>
#include <memory>

namespace LercNS {
inline namespace gnrcodecs {

class RLE {
public:
    explicit RLE(int minNumEven = 5) : m_minNumEven(minNumEven) {}
    virtual ~RLE() = default;

    // Exact length of the stream encode() writes for the array; 0 for no array or no bytes.
    std::size_t computeNumBytes(const Byte* arr, std::size_t numBytes) const;

    // Writes the stream into a new array of computeNumBytes() bytes. With verify set, the
    // stream is decoded again and must give the input back.
    bool encode(const Byte* arr, std::size_t numBytes, std::unique_ptr<Byte[]>& arrRLE, std::size_t& numBytesRLE,
                bool verify) const;

    // Decodes a stream of at most numBytesRLE bytes into arr, which holds arrSize bytes. Fails
    // when a block reaches past either buffer or the end marker is missing. The decoded length
    // and the stream bytes used are reported when asked for.
    static bool decode(const Byte* arrRLE, std::size_t numBytesRLE, Byte* arr, std::size_t arrSize,
                       std::size_t* numBytesDecoded = nullptr, std::size_t* numBytesUsed = nullptr);

private:
    template <typename Sink> void walk(const Byte* arr, std::size_t numBytes, Sink& sink) const;

    int m_minNumEven;
};

} // namespace gnrcodecs
} // namespace LercNS

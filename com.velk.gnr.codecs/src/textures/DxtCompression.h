#pragma once

// Texture to DDS image compressed as DXT3 at production quality, with a full chain of mipmaps
// whose alpha keeps the top level's coverage, through NVIDIA Texture Tools 2.0 (which neither
// builds such a chain nor scales alpha to coverage: the chain is built here and handed over).

#include "textures/ByteBuffer.h"

#include "gnrx/Texture.h"

#include <nvtt/nvtt.h>

#include <cstdint>
#include <vector>

namespace textures {

// One level of BGRA bytes.
struct MipLevel {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> bgra;
};

// Fraction of the pixels whose alpha (byte 3 of 4) over 255 exceeds 0.5.
double alphaCoverage(const std::uint8_t* bgra, std::size_t pixels);

// Level 0 (the bytes, width x height x 4) and every box-filtered level down to 1 x 1: floor(log2 max(w,
// h)) + 1 levels, each side halved (rounded down, at least 1). With keepCoverage, the alpha of
// each lower level is scaled (clamped to 255) to the factor whose coverage comes closest to level
// 0's.
std::vector<MipLevel> buildMipChain(std::vector<std::uint8_t> bgra, std::uint32_t width, std::uint32_t height,
                                    bool keepCoverage);

// The DDS image (header and every level, DXT3) in one buffer of the compressor's estimate plus
// 128 bytes. std::domain_error "Couldn't create a nvtt-surface from the data." when the
// compressor refuses a level, "Couldn't write the dxt header for the given texture." when no
// header byte was written, "Couldn't write the dxt content for the given texture and mipmap
// level." for any other failure, a refused write included.
ByteBuffer compressLevels(const std::vector<MipLevel>& levels);

// compressLevels in one compressor call on the calling thread.
ByteBuffer compressLevelsWhole(const std::vector<MipLevel>& levels);

// The same bytes as compressLevelsWhole, with every level of at least minPixels pixels cut into
// stripes of whole block rows compressed on `threads` threads (the header from the compressor's
// run over a chain of zeros of the same sizes, once per chain of sizes in the process). Chains below minPixels, and any
// refusal, take the whole call. compressLevels uses up to 8 threads from 256 x 256 pixels on.
ByteBuffer compressLevelsInStripes(const std::vector<MipLevel>& levels, unsigned threads, std::size_t minPixels);

// compressLevels of the chain that keeps the coverage, from a copy of the bytes.
ByteBuffer compressBGRA(const std::uint8_t* bgra, std::uint32_t width, std::uint32_t height);

// The texture as BGRA bytes (RGB8 with alpha 255), rows reversed when flipped, compressed.
// std::invalid_argument "No way to convert texture to dxt format" for formats other than RGB8
// and RGBA8.
ByteBuffer toDxtBuffer(const gnrx::Texture& texture, bool flip);

} // namespace textures

// Writes the compressor's output into a ByteBuffer it does not own, from its start on; a write
// that does not fit is refused whole and remembered.
class MemoryOutputHandler : public nvtt::OutputHandler {
public:
    explicit MemoryOutputHandler(ByteBuffer& buffer) : mBuffer(buffer) {}
    ~MemoryOutputHandler() override = default;

    void beginImage(int size, int width, int height, int depth, int face, int miplevel) override;
    bool writeData(const void* data, int size) override;
    void endImage() {}

    std::uint64_t offset() const { return mOffset; }
    bool refused() const { return mRefused; }

private:
    ByteBuffer& mBuffer;
    std::uint64_t mOffset = 0;
    bool mRefused = false;
};

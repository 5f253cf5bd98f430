#include "textures/DxtCompression.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace textures {

namespace {

constexpr std::size_t DDS_HEADER_SIZE = 128;
// Alpha above 0.5 of 255: a byte of 128 or more.
constexpr unsigned int COVERED_ALPHA = 128;

// Destination index i covers source indices [first[i], first[i + 1]).
std::vector<std::uint32_t> boxSpans(std::uint32_t from, std::uint32_t to) {
    std::vector<std::uint32_t> first(to + 1);
    for (std::uint32_t i = 0; i <= to; ++i)
        first[i] = std::uint32_t(std::uint64_t(i) * from / to);
    return first;
}

MipLevel boxDown(const MipLevel& source) {
    MipLevel level;
    level.width = std::max<std::uint32_t>(1, source.width / 2);
    level.height = std::max<std::uint32_t>(1, source.height / 2);
    level.bgra.resize(std::size_t(level.width) * level.height * 4);
    const std::vector<std::uint32_t> xs = boxSpans(source.width, level.width);
    const std::vector<std::uint32_t> ys = boxSpans(source.height, level.height);
    const std::size_t stride = std::size_t(source.width) * 4;
    std::uint8_t* out = level.bgra.data();
    for (std::uint32_t y = 0; y < level.height; ++y) {
        for (std::uint32_t x = 0; x < level.width; ++x) {
            std::uint32_t sum[4] = {0, 0, 0, 0};
            for (std::uint32_t sy = ys[y]; sy < ys[y + 1]; ++sy) {
                const std::uint8_t* row = source.bgra.data() + sy * stride;
                for (std::uint32_t sx = xs[x]; sx < xs[x + 1]; ++sx)
                    for (int c = 0; c < 4; ++c)
                        sum[c] += row[std::size_t(sx) * 4 + c];
            }
            const std::uint32_t count = (ys[y + 1] - ys[y]) * (xs[x + 1] - xs[x]);
            for (int c = 0; c < 4; ++c)
                *out++ = std::uint8_t((sum[c] + count / 2) / count);
        }
    }
    return level;
}

// Scales the level's alpha by the factor whose coverage comes closest to `target` (a fraction).
// The outcomes are finite: a factor s lifts exactly the alphas a >= v to COVERED_ALPHA or more,
// v = 127.5 / s + 0.5, so the search runs over v, keeping s = 1 (v = 128) on a tie.
void scaleAlphaToCoverage(MipLevel& level, double target) {
    const std::size_t pixels = std::size_t(level.width) * level.height;
    std::size_t histogram[256] = {};
    for (std::size_t k = 0; k < pixels; ++k)
        ++histogram[level.bgra[k * 4 + 3]];
    const double wanted = target * double(pixels);
    // atLeast[v]: pixels of alpha >= v.
    std::size_t atLeast[257] = {};
    for (int v = 255; v >= 0; --v)
        atLeast[v] = atLeast[v + 1] + histogram[v];
    unsigned int best = COVERED_ALPHA;
    double bestDistance = std::fabs(double(atLeast[COVERED_ALPHA]) - wanted);
    for (unsigned int v = 1; v <= 256; ++v) {
        const double distance = std::fabs(double(atLeast[v]) - wanted);
        if (distance < bestDistance) {
            best = v;
            bestDistance = distance;
        }
    }
    if (best == COVERED_ALPHA)
        return;
    const double factor = 127.5 / (double(best) - 0.5);
    std::uint8_t scaled[256];
    for (unsigned int a = 0; a < 256; ++a)
        scaled[a] = std::uint8_t(std::min(255.0, std::floor(double(a) * factor + 0.5)));
    for (std::size_t k = 0; k < pixels; ++k)
        level.bgra[k * 4 + 3] = scaled[level.bgra[k * 4 + 3]];
}

[[noreturn]] void contentFailed() {
    throw std::domain_error("Couldn't write the dxt content for the given texture and mipmap level.");
}

} // namespace

double alphaCoverage(const std::uint8_t* bgra, std::size_t pixels) {
    if (pixels == 0)
        return 0.0;
    std::size_t covered = 0;
    for (std::size_t k = 0; k < pixels; ++k)
        covered += bgra[k * 4 + 3] >= COVERED_ALPHA ? 1 : 0;
    return double(covered) / double(pixels);
}

std::vector<MipLevel> buildMipChain(std::vector<std::uint8_t> bgra, std::uint32_t width, std::uint32_t height,
                                    bool keepCoverage) {
    std::vector<MipLevel> levels(1);
    levels[0].width = width;
    levels[0].height = height;
    levels[0].bgra = std::move(bgra);
    const double coverage = alphaCoverage(levels[0].bgra.data(), std::size_t(width) * height);
    while (levels.back().width > 1 || levels.back().height > 1) {
        MipLevel next = boxDown(levels.back());
        if (keepCoverage)
            scaleAlphaToCoverage(next, coverage);
        levels.push_back(std::move(next));
    }
    return levels;
}

ByteBuffer compressLevels(const std::vector<MipLevel>& levels) {
    if (levels.empty() || levels[0].width == 0 || levels[0].height == 0 ||
        levels[0].width > std::uint32_t(std::numeric_limits<int>::max()) ||
        levels[0].height > std::uint32_t(std::numeric_limits<int>::max()))
        throw std::domain_error("Couldn't create a nvtt-surface from the data.");
    nvtt::InputOptions input;
    input.setTextureLayout(nvtt::TextureType_2D, int(levels[0].width), int(levels[0].height), 1);
    input.setFormat(nvtt::InputFormat_BGRA_8UB);
    input.setMipmapGeneration(true, int(levels.size()) - 1);
    for (std::size_t k = 0; k < levels.size(); ++k) {
        const MipLevel& level = levels[k];
        if (!input.setMipmapData(level.bgra.data(), int(level.width), int(level.height), 1, 0, int(k)))
            throw std::domain_error("Couldn't create a nvtt-surface from the data.");
    }
    nvtt::CompressionOptions compression;
    compression.setFormat(nvtt::Format_DXT3);
    compression.setQuality(nvtt::Quality_Production);
    nvtt::Compressor compressor;
    const int estimate = compressor.estimateSize(input, compression);
    if (estimate < 0)
        contentFailed();
    ByteBuffer buffer(std::size_t(estimate) + DDS_HEADER_SIZE);
    MemoryOutputHandler handler(buffer);
    nvtt::OutputOptions output;
    output.setOutputHandler(&handler);
    const bool processed = compressor.process(input, compression, output);
    if (handler.offset() == 0)
        throw std::domain_error("Couldn't write the dxt header for the given texture.");
    // NVTT 2.0 does not look at a refused write of level data: the handler remembers it.
    if (!processed || handler.refused())
        contentFailed();
    return buffer;
}

ByteBuffer compressBGRA(const std::uint8_t* bgra, std::uint32_t width, std::uint32_t height) {
    return compressLevels(
        buildMipChain(std::vector<std::uint8_t>(bgra, bgra + std::size_t(width) * height * 4), width, height, true));
}

ByteBuffer toDxtBuffer(const gnrx::Texture& texture, bool flip) {
    const gnrx::Texture::PixelFormat format = texture.getFormat();
    if (format != gnrx::Texture::RGB8 && format != gnrx::Texture::RGBA8)
        throw std::invalid_argument("No way to convert texture to dxt format");
    const std::uint32_t width = texture.getWidth();
    const std::uint32_t height = texture.getHeight();
    const std::size_t channels = format == gnrx::Texture::RGBA8 ? 4 : 3;
    std::vector<std::uint8_t> bgra(std::size_t(width) * height * 4);
    const std::uint8_t* source = texture.getBuffer();
    for (std::uint32_t i = 0; i < height; ++i) {
        const std::uint8_t* in = source + std::size_t(i) * width * channels;
        std::uint8_t* out = bgra.data() + std::size_t(flip ? height - 1 - i : i) * width * 4;
        for (std::uint32_t j = 0; j < width; ++j, in += channels, out += 4) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            out[3] = channels == 4 ? in[3] : 255;
        }
    }
    return compressLevels(buildMipChain(std::move(bgra), width, height, true));
}

} // namespace textures

void MemoryOutputHandler::beginImage(int, int, int, int, int, int) {}

bool MemoryOutputHandler::writeData(const void* data, int size) {
    if (size < 0 || mOffset + std::uint64_t(size) > mBuffer.size()) {
        mRefused = true;
        return false;
    }
    std::memcpy(mBuffer.data() + mOffset, data, std::size_t(size));
    mOffset += std::uint64_t(size);
    return true;
}

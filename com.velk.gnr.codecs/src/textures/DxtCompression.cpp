/*
 * Compresses BGRA pixels to DXT3 with all their mip levels, into one buffer that starts with a
 * header. toDxtBuffer and compressBGRA build the levels with buildMipChain and pass them to
 * compressLevels. From there compressLevelsInStripes cuts large levels into stripes, compresses
 * them on several threads and joins the pieces behind a header from chainHeader. Small chains, and
 * stripes that fail or don't add up, go to compressLevelsWhole, which compresses the chain in one
 * call. In both cases the compressor's output reaches its buffer through MemoryOutputHandler.
 */
#include "textures/DxtCompression.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

namespace textures {

namespace {

constexpr std::size_t DDS_HEADER_SIZE = 128;
// Chains whose top level has at least this many pixels are compressed on several threads.
constexpr std::size_t PARALLEL_PIXELS = 256 * 256;
// Alpha above 0.5 of 255: a byte of 128 or more.
constexpr unsigned int COVERED_ALPHA = 128;

// Destination index i covers source indices [first[i], first[i + 1]).
std::vector<std::uint32_t> boxSpans(std::uint32_t from, std::uint32_t to) {
    std::vector<std::uint32_t> first(to + 1);
    // The spans join without gaps and end at the last source index: 5 to 2 gives 0, 2, 5, so boxes
    // of 2 and 3 pixels. The product is taken in 64 bits so that large sides don't overflow.
    for (std::uint32_t i = 0; i <= to; ++i)
        first[i] = std::uint32_t(std::uint64_t(i) * from / to);
    return first;
}

// Halves both sides, rounding down but not below 1, and gives each pixel the average of its source
// box. Alpha is averaged like the colours and doesn't weight them.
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
            // Half the count is added to round to the nearest value: a sum of 10 over 4 pixels
            // gives (10 + 2) / 4 = 3.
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
    // With the alphas counted once, each threshold tried below costs one lookup instead of a pass
    // over the pixels.
    std::size_t histogram[256] = {};
    for (std::size_t k = 0; k < pixels; ++k)
        ++histogram[level.bgra[k * 4 + 3]];
    const double wanted = target * double(pixels);
    // atLeast[v]: pixels of alpha >= v.
    std::size_t atLeast[257] = {};
    // Runs downwards because each entry builds on the one above it. atLeast[256] stays 0 and
    // stands for a factor that leaves no pixel covered.
    for (int v = 255; v >= 0; --v)
        atLeast[v] = atLeast[v + 1] + histogram[v];
    unsigned int best = COVERED_ALPHA;
    double bestDistance = std::fabs(double(atLeast[COVERED_ALPHA]) - wanted);
    // Starts at 1 because no factor can lift an alpha of 0. The strict comparison below lets a
    // threshold replace 128 only when it comes closer.
    for (unsigned int v = 1; v <= 256; ++v) {
        const double distance = std::fabs(double(atLeast[v]) - wanted);
        if (distance < bestDistance) {
            best = v;
            bestDistance = distance;
        }
    }
    if (best == COVERED_ALPHA)
        return;
    // Places the cut between best - 1 and best. For best = 64 the factor is 127.5 / 63.5, about
    // 2.008: alpha 64 becomes 129 and is covered, 63 becomes 126 and is not.
    const double factor = 127.5 / (double(best) - 0.5);
    std::uint8_t scaled[256];
    // The cap at 255 has to come before the cast: with a factor of 2.008, alpha 200 gives more
    // than 401, which doesn't fit a byte.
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
    // No pixels count as no coverage, which avoids dividing by zero.
    if (pixels == 0)
        return 0.0;
    std::size_t covered = 0;
    for (std::size_t k = 0; k < pixels; ++k)
        covered += bgra[k * 4 + 3] >= COVERED_ALPHA ? 1 : 0;
    return double(covered) / double(pixels);
}

// Returns the given image and the levels below it down to 1 x 1: 8 x 2 is followed by 4 x 1, 2 x 1
// and 1 x 1. Each level is made from the one before it, after that one's alpha has been scaled.
std::vector<MipLevel> buildMipChain(std::vector<std::uint8_t> bgra, std::uint32_t width, std::uint32_t height,
                                    bool keepCoverage) {
    std::vector<MipLevel> levels(1);
    levels[0].width = width;
    levels[0].height = height;
    levels[0].bgra = std::move(bgra);
    // Measured on the full-size image and used as the target for all the smaller levels. Averaging
    // changes how many pixels reach the alpha threshold, so without it cut-out shapes would thin
    // out or fill up in the smaller levels.
    const double coverage = alphaCoverage(levels[0].bgra.data(), std::size_t(width) * height);
    while (levels.back().width > 1 || levels.back().height > 1) {
        MipLevel next = boxDown(levels.back());
        if (keepCoverage)
            scaleAlphaToCoverage(next, coverage);
        levels.push_back(std::move(next));
    }
    return levels;
}

namespace {

// DXT3 (BC2) at production quality: the one compression written here.
void useDxt3(nvtt::CompressionOptions& compression) {
    compression.setFormat(nvtt::Format_DXT3);
    compression.setQuality(nvtt::Quality_Production);
}

// The compressor sets up tables of its own on its first block of several colours: that block comes
// out differently from the same block compressed later, and threads starting at once would set
// them up together. One block of a colour ramp, once per process, before any image.
class DiscardingOutput : public nvtt::OutputHandler {
public:
    void beginImage(int, int, int, int, int, int) override {}
    // Returning true tells the compressor that the data was taken, so the warm-up runs to its end.
    bool writeData(const void*, int) override { return true; }
};

void prepareCompressor() {
    static std::once_flag once;
    // call_once also holds back other callers until the first has finished, so none of them goes
    // on to compress while the tables are being set up.
    std::call_once(once, [] {
        std::uint8_t ramp[4 * 4 * 4];
        // Gives sixteen pixels of different colours, as a block of one colour would not set up the
        // tables. The cast keeps the low byte: i = 7 gives 259, stored as 3.
        for (std::size_t i = 0; i < sizeof ramp; ++i)
            ramp[i] = static_cast<std::uint8_t>(i * 37);
        nvtt::InputOptions input;
        input.setTextureLayout(nvtt::TextureType_2D, 4, 4, 1);
        input.setFormat(nvtt::InputFormat_BGRA_8UB);
        input.setMipmapGeneration(false);
        input.setMipmapData(ramp, 4, 4, 1, 0, 0);
        nvtt::CompressionOptions compression;
        useDxt3(compression);
        DiscardingOutput discard;
        nvtt::OutputOptions output;
        output.setOutputHandler(&discard);
        nvtt::Compressor().process(input, compression, output);
    });
}

} // namespace

ByteBuffer compressLevelsWhole(const std::vector<MipLevel>& levels) {
    // NVTT takes the sides as int, so larger values would not survive the casts below.
    if (levels.empty() || levels[0].width == 0 || levels[0].height == 0 ||
        levels[0].width > std::uint32_t(std::numeric_limits<int>::max()) ||
        levels[0].height > std::uint32_t(std::numeric_limits<int>::max()))
        throw std::domain_error("Couldn't create a nvtt-surface from the data.");
    prepareCompressor();
    nvtt::InputOptions input;
    input.setTextureLayout(nvtt::TextureType_2D, int(levels[0].width), int(levels[0].height), 1);
    input.setFormat(nvtt::InputFormat_BGRA_8UB);
    // NVTT is given the index of the last level, so a chain of 4 levels passes 3. The loop then
    // hands over the pixels of every level, which keeps the alpha scaling done in buildMipChain.
    input.setMipmapGeneration(true, int(levels.size()) - 1);
    for (std::size_t k = 0; k < levels.size(); ++k) {
        const MipLevel& level = levels[k];
        if (!input.setMipmapData(level.bgra.data(), int(level.width), int(level.height), 1, 0, int(k)))
            throw std::domain_error("Couldn't create a nvtt-surface from the data.");
    }
    nvtt::CompressionOptions compression;
    useDxt3(compression);
    nvtt::Compressor compressor;
    const int estimate = compressor.estimateSize(input, compression);
    if (estimate < 0)
        contentFailed();
    // The estimate covers the level data alone, so room for the header is added. The buffer can't
    // grow later, and the handler refuses what goes beyond it.
    ByteBuffer buffer(std::size_t(estimate) + DDS_HEADER_SIZE);
    MemoryOutputHandler handler(buffer);
    nvtt::OutputOptions output;
    output.setOutputHandler(&handler);
    const bool processed = compressor.process(input, compression, output);
    // The header is written first, so an offset of 0 means that not even the header got through.
    if (handler.offset() == 0)
        throw std::domain_error("Couldn't write the dxt header for the given texture.");
    // NVTT 2.0 does not look at a refused write of level data: the handler remembers it.
    if (!processed || handler.refused())
        contentFailed();
    return buffer;
}

namespace {

// The level data (no header) of `rows` rows of the level from row `first` on, or nothing when the
// compressor refuses them.
std::optional<ByteBuffer> compressRows(const MipLevel& level, std::uint32_t first, std::uint32_t rows) {
    prepareCompressor();
    nvtt::InputOptions input;
    input.setTextureLayout(nvtt::TextureType_2D, int(level.width), int(rows), 1);
    input.setFormat(nvtt::InputFormat_BGRA_8UB);
    input.setMipmapGeneration(false);
    // Points at the stripe's first row inside the level: with a width of 8 and first = 4 that is
    // byte 4 * 8 * 4 = 128.
    if (!input.setMipmapData(level.bgra.data() + std::size_t(first) * level.width * 4, int(level.width), int(rows), 1,
                             0, 0))
        return std::nullopt;
    nvtt::CompressionOptions compression;
    useDxt3(compression);
    nvtt::Compressor compressor;
    const int estimate = compressor.estimateSize(input, compression);
    if (estimate < 0)
        return std::nullopt;
    ByteBuffer buffer{std::size_t(estimate)};
    MemoryOutputHandler handler(buffer);
    nvtt::OutputOptions output;
    // Without headers the stripes are bare block data and can be joined end to end.
    output.setOutputHeader(false);
    output.setOutputHandler(&handler);
    // The size has to match exactly: a shorter result would leave zero bytes at the end of the
    // stripe, in the middle of the joined image.
    if (!compressor.process(input, compression, output) || handler.refused() || handler.offset() != buffer.size())
        return std::nullopt;
    return buffer;
}

// The header the compressor writes for a chain of given level sizes, and the size of the whole
// image.
struct ChainHeader {
    std::array<std::uint8_t, DDS_HEADER_SIZE> bytes{};
    std::size_t size = 0;
};

// The header depends only on the sizes of the levels: made once per chain shape, from a chain of
// zeros of those sizes.
ChainHeader chainHeader(const std::vector<MipLevel>& levels) {
    static std::mutex mutex;
    static std::map<std::vector<std::pair<std::uint32_t, std::uint32_t>>, ChainHeader> headers;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> key;
    // All the level sizes go into the key, so chains with the same top level but a different
    // number of levels have entries of their own.
    for (const MipLevel& level : levels)
        key.emplace_back(level.width, level.height);
    {
        // The lock is released before the slow compression below. Two threads may then make the
        // same header at once; emplace keeps the first one and returns it to both.
        std::lock_guard lock(mutex);
        const auto found = headers.find(key);
        if (found != headers.end())
            return found->second;
    }
    std::vector<MipLevel> zeros(levels.size());
    for (std::size_t k = 0; k < levels.size(); ++k) {
        zeros[k].width = levels[k].width;
        zeros[k].height = levels[k].height;
        zeros[k].bgra.assign(std::size_t(levels[k].width) * levels[k].height * 4, 0);
    }
    const ByteBuffer image = compressLevelsWhole(zeros);
    ChainHeader header;
    // The image holds at least these bytes, because compressLevelsWhole adds DDS_HEADER_SIZE to an
    // estimate that it has checked not to be negative.
    std::memcpy(header.bytes.data(), image.data(), DDS_HEADER_SIZE);
    header.size = image.size();
    std::lock_guard lock(mutex);
    return headers.emplace(std::move(key), header).first->second;
}

} // namespace

ByteBuffer compressLevelsInStripes(const std::vector<MipLevel>& levels, unsigned threads, std::size_t minPixels) {
    // One thread or a small top level isn't worth cutting up. An empty chain or a side beyond the
    // int range goes the same way, to get the error from compressLevelsWhole.
    if (threads < 2 || levels.empty() || std::size_t(levels[0].width) * levels[0].height < minPixels ||
        levels[0].width > std::uint32_t(std::numeric_limits<int>::max()) ||
        levels[0].height > std::uint32_t(std::numeric_limits<int>::max()))
        return compressLevelsWhole(levels);

    // Blocks are compressed one by one, so stripes of whole block rows give the same bytes.
    struct Stripe {
        std::size_t level;
        std::uint32_t first, rows;
        std::optional<ByteBuffer> data;
    };
    std::vector<Stripe> stripes;
    for (std::size_t k = 0; k < levels.size(); ++k) {
        const MipLevel& level = levels[k];
        if (level.bgra.size() != std::size_t(level.width) * level.height * 4)
            return compressLevelsWhole(levels);
        const bool split = std::size_t(level.width) * level.height >= minPixels;
        const std::uint32_t blockRows = (level.height + 3) / 4;
        // Block rows per stripe, rounded up, times 4 pixel rows. A height of 1000 has 250 block
        // rows; 8 threads give (250 + 7) / 8 = 32, so 128 pixel rows a stripe: seven stripes cover
        // 896 and the eighth takes the last 104. A level below minPixels stays in one piece.
        const std::uint32_t perStripe = split ? (blockRows + threads - 1) / threads * 4 : level.height;
        for (std::uint32_t first = 0; first < level.height; first += perStripe)
            stripes.push_back({k, first, std::min(perStripe, level.height - first), std::nullopt});
    }
    // Made before the threads start, so that an exception from it doesn't meet running threads
    // that would still have to be joined.
    const ChainHeader header = chainHeader(levels);
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        // fetch_add gives out each index once, so a stripe is written by one thread only and needs
        // no lock. A thread that finishes early draws the next stripe, which evens out the load.
        for (std::size_t i; (i = next.fetch_add(1)) < stripes.size();)
            stripes[i].data = compressRows(levels[stripes[i].level], stripes[i].first, stripes[i].rows);
    };
    std::vector<std::thread> pool;
    // Counts from 1 because the calling thread does its share in work() below: 8 threads mean 7 in
    // the pool.
    for (unsigned t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    // The stripes may be read only after all the threads have been joined.
    for (std::thread& t : pool)
        t.join();

    std::size_t size = DDS_HEADER_SIZE;
    for (const Stripe& stripe : stripes) {
        // Any refusal: the whole chain once more, for its own message.
        if (!stripe.data)
            return compressLevelsWhole(levels);
        size += stripe.data->size();
    }
    // header.size is the size of a whole image of the same shape. If the stripes add up to
    // something else, they don't fit the layout that the header describes.
    if (size != header.size)
        return compressLevelsWhole(levels);
    ByteBuffer buffer{size};
    std::memcpy(buffer.data(), header.bytes.data(), DDS_HEADER_SIZE);
    std::size_t at = DDS_HEADER_SIZE;
    // Joined in the order they were cut, level by level and from the first row down, whichever
    // thread finished first.
    for (const Stripe& stripe : stripes) {
        std::memcpy(buffer.data() + at, stripe.data->data(), stripe.data->size());
        at += stripe.data->size();
    }
    return buffer;
}

ByteBuffer compressLevels(const std::vector<MipLevel>& levels) {
    // hardware_concurrency may return 0 when the number isn't known; max turns that into 1, which
    // leads to compressLevelsWhole. Larger machines are held to 8 threads.
    return compressLevelsInStripes(levels, std::min(8u, std::max(1u, std::thread::hardware_concurrency())),
                                   PARALLEL_PIXELS);
}

ByteBuffer compressBGRA(const std::uint8_t* bgra, std::uint32_t width, std::uint32_t height) {
    // The chain owns its pixels, so the caller's are copied; bgra must hold width * height * 4
    // bytes.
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
        // Source rows are read as tightly packed, width * channels bytes each.
        const std::uint8_t* in = source + std::size_t(i) * width * channels;
        // With flip the rows are stored in reverse: at a height of 4, source row 0 goes to row 3.
        std::uint8_t* out = bgra.data() + std::size_t(flip ? height - 1 - i : i) * width * 4;
        for (std::uint32_t j = 0; j < width; ++j, in += channels, out += 4) {
            // Red and blue change places, since the compressor is told to expect BGRA. Pixels
            // without an alpha channel become opaque.
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            out[3] = channels == 4 ? in[3] : 255;
        }
    }
    return compressLevels(buildMipChain(std::move(bgra), width, height, true));
}

} // namespace textures

// The start of a level needs no action: the data is stored piece after piece, whatever level it
// belongs to.
void MemoryOutputHandler::beginImage(int, int, int, int, int, int) {}

bool MemoryOutputHandler::writeData(const void* data, int size) {
    // A piece that doesn't fit is refused whole: with 100 bytes left, 128 bytes copy nothing and
    // mOffset stays. A smaller piece may still be stored afterwards, so the callers have to ask
    // refused() before they use the buffer.
    if (size < 0 || mOffset + std::uint64_t(size) > mBuffer.size()) {
        mRefused = true;
        return false;
    }
    std::memcpy(mBuffer.data() + mOffset, data, std::size_t(size));
    mOffset += std::uint64_t(size);
    return true;
}

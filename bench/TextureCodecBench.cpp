// The LERC and DXT texture codecs on 2048 x 2048 textures, each beside the bare library call on
// the same pixels: Lerc2 FLOAT32 (maximum error 0.01) and GREY8 encoded by LercEncoder against
// gnr_lerc_computeCompressedSize + gnr_lerc_encode (and gnr_lerc_encode alone into a buffer sized
// beforehand), decoded by LercDecoder from a stream (and by its float conversion alone, without the
// stream and the texture) against gnr_lerc_decode; DXT3 of RGBA8 by
// DxtEncoder (its own coverage-keeping mip chain) against NVTT's Compressor::process building its
// own chain.
#include "textures/DxtEncoder.h"
#include "textures/LercEncoder.h"

#include "lerc/LercCApi.h"

#include "gnr/AttributeMapBuilder.h"
#include "gnr/SimpleOutputCallbacks.h"
#include "gnrtest/NullCallbacks.h"
#include "gnrx/GNRUtils.h"
#include "gnrx/Texture.h"
#include "gnrx/URIUtils.h"

#include <benchmark/benchmark.h>
#include <nvtt/nvtt.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace {

constexpr std::uint32_t SIZE = 2048;
// The cast comes before the multiplication so that the product is formed as size_t: 4,194,304
// pixels.
constexpr std::size_t PIXELS = std::size_t(SIZE) * SIZE;

// Output callbacks that count the bytes and keep nothing.
class CountingOutput : public gnrtest::NullOutputCallbacks {
public:
    // Grows over all iterations, so the benchmarks divide it by the iteration count at the end.
    std::uint64_t bytes = 0;
    std::uint64_t open(const wchar_t*, gnr::ContentType, const wchar_t*, StringEncoding, OpenMode,
                       gnr::Status* status) override {
        *status = gnr::STATUS_OK;
        // Every stream gets the same handle; write() ignores it and adds all streams to one total.
        return 1;
    }
    gnr::Status write(std::uint64_t, const std::uint8_t*, size_t size) override {
        bytes += size;
        return gnr::STATUS_OK;
    }
};

using Options = std::unique_ptr<const gnr::AttributeMap, gnrx::GNRUtils::ObjectDestroyer>;

// The builder is destroyed on return, while the map it created passes to the caller. An encoder
// receives only a raw pointer to the map, so the caller must keep the Options alive as long as the
// encoder.
Options lerc2Options(double maxError) {
    std::unique_ptr<gnr::AttributeMapBuilder, gnrx::GNRUtils::ObjectDestroyer> b(gnr::AttributeMapBuilder::create());
    b->setString(L"lercVersion", L"LERC_V2");
    b->setFloat(L"textureMaxError", maxError);
    return Options(b->createAttributeMap());
}

// A smooth elevation-like field with noise, as floats, and its quantised bytes.
struct Pixels {
    // The vectors have their full size before the constructor body runs, because it assigns by
    // index.
    std::vector<float> floats = std::vector<float>(PIXELS);
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(PIXELS);
    std::vector<std::uint8_t> rgba = std::vector<std::uint8_t>(PIXELS * 4);

    Pixels() {
        // The fixed seed gives the same noise on each run, so compressed sizes can be compared
        // between runs.
        std::mt19937 random(2048);
        std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
        for (std::uint32_t y = 0; y < SIZE; ++y)
            for (std::uint32_t x = 0; x < SIZE; ++x) {
                const std::size_t k = std::size_t(y) * SIZE + x;
                const float v = 300.0f + 40.0f * std::sin(float(x) * 0.01f) * std::cos(float(y) * 0.013f);
                floats[k] = v + noise(random);
                // Taken from the field before the noise. The field lies within 260 to 340, so the
                // low byte runs from 4 to 84 (300 gives 44) and the bytes stay as smooth as the
                // field, without a jump from 255 to 0.
                bytes[k] = std::uint8_t(int(v) & 255);
                rgba[k * 4 + 0] = std::uint8_t(x);
                rgba[k * 4 + 1] = std::uint8_t(y);
                rgba[k * 4 + 2] = bytes[k];
                // The exclusive or gives alpha that changes from pixel to pixel and covers 0 to
                // 255; x = 5, y = 3 gives 6. Mip levels and alpha blocks thus have real variation
                // to deal with.
                rgba[k * 4 + 3] = std::uint8_t((x ^ y) & 255);
            }
    }
    // The first call builds the field, later calls return the same object. Its vectors must not be
    // changed, since every benchmark reads them.
    static Pixels& get() {
        static Pixels pixels;
        return pixels;
    }
};

// The source must hold PIXELS times the bytes per pixel of the format, 16,777,216 bytes for RGBA8.
// The texture is given a separate heap copy because the static vectors free their own storage.
std::shared_ptr<gnrx::Texture> texture(gnrx::Texture::PixelFormat format, const void* pixels) {
    const std::size_t size = PIXELS * gnrx::Texture::getBytesPerPixel(format);
    auto* copy = new std::uint8_t[size];
    std::memcpy(copy, pixels, size);
    return gnrx::TextureBuilder().createTexture(gnrx::URIUtils::createFileURI(L"/bench/t.raw"), SIZE, SIZE, format,
                                                copy);
}

// This function, formatOf and errorOf must agree on the type code: 6 gives floats, FLOAT32 and
// 0.01; any other code gives bytes, GREY8 and 0. A new code needs a branch in all three.
const void* pixelsOf(unsigned type) {
    return type == 6 ? static_cast<const void*>(Pixels::get().floats.data())
                     : static_cast<const void*>(Pixels::get().bytes.data());
}

gnrx::Texture::PixelFormat formatOf(unsigned type) {
    return type == 6 ? gnrx::Texture::FLOAT32 : gnrx::Texture::GREY8;
}

double errorOf(unsigned type) {
    // An error of 0 makes LERC keep the integer bytes exactly; the floats may each deviate by up
    // to 0.01.
    return type == 6 ? 0.01 : 0.0;
}

// Asks for the size first and then encodes into a buffer of that size. It is both the timed work
// of BM_LercBareSizeAndEncode and the source of input for the decoding benchmarks. A status other
// than 0 from either call throws.
std::vector<std::uint8_t> bareBlob(unsigned type) {
    unsigned size = 0;
    // One band, and no validity mask, which means that all pixels are valid.
    if (gnr_lerc_computeCompressedSize(pixelsOf(type), type, SIZE, SIZE, 1, nullptr, errorOf(type), &size) != 0)
        throw std::runtime_error("size");
    std::vector<std::uint8_t> blob(size);
    unsigned written = 0;
    if (gnr_lerc_encode(pixelsOf(type), type, SIZE, SIZE, 1, nullptr, errorOf(type), blob.data(), size, &written) != 0)
        throw std::runtime_error("encode");
    return blob;
}

void BM_LercCodecEncode(benchmark::State& state) {
    const unsigned type = unsigned(state.range(0));
    const auto t = texture(formatOf(type), pixelsOf(type));
    const Options options = lerc2Options(errorOf(type));
    CountingOutput out;
    for (auto _ : state) {
        // The encoder is constructed per iteration and so counted, while the texture and the
        // options are made once before the loop.
        LercEncoder encoder(textures::LERC_ENCODER_ID, options.get(), &out);
        encoder.encode({t});
    }
    // The average per iteration, so the figure does not depend on how many iterations the library
    // chose.
    state.counters["bytes"] = double(out.bytes) / double(state.iterations());
}

void BM_LercBareSizeAndEncode(benchmark::State& state) {
    const unsigned type = unsigned(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(bareBlob(type).data());
}

void BM_LercBareEncodeOnly(benchmark::State& state) {
    const unsigned type = unsigned(state.range(0));
    // Encoding the same pixels with the same error once beforehand yields a buffer of the right
    // size; the loop then overwrites it, with neither the size pass nor an allocation in the time.
    std::vector<std::uint8_t> blob = bareBlob(type);
    for (auto _ : state) {
        unsigned written = 0;
        gnr_lerc_encode(pixelsOf(type), type, SIZE, SIZE, 1, nullptr, errorOf(type), blob.data(), unsigned(blob.size()),
                        &written);
        benchmark::DoNotOptimize(written);
    }
}

void BM_LercCodecDecode(benchmark::State& state) {
    const std::vector<std::uint8_t> blob = bareBlob(unsigned(state.range(0)));
    // Built from the iterator range, so zero bytes within the blob do not cut it short.
    const std::string bytes(blob.begin(), blob.end());
    for (auto _ : state) {
        // Reading uses up a stream, so each iteration needs a new one; copying the blob into it is
        // part of the measured time.
        std::istringstream in(bytes);
        std::vector<std::shared_ptr<gnrx::Content>> results;
        std::wstring warnings;
        LercDecoder().decode(results, in, nullptr, L"file:/bench/t.lerc", nullptr, warnings);
        benchmark::DoNotOptimize(results.front().get());
    }
}

// The decoder's own work without the stream and the texture (whose creation digests the pixels).
void BM_LercCodecDecodeFloats(benchmark::State& state) {
    // The blob is encoded once before the loop, so only decoding is timed. For GREY8 the result is
    // still floats, whereas BM_LercBareDecode writes plain bytes.
    const std::vector<std::uint8_t> blob = bareBlob(unsigned(state.range(0)));
    for (auto _ : state) {
        textures::LercFloats floats = textures::decodeLercFloats(blob.data(), blob.size(), true);
        benchmark::DoNotOptimize(floats.floats.get());
    }
}

void BM_LercBareDecode(benchmark::State& state) {
    const unsigned type = unsigned(state.range(0));
    const std::vector<std::uint8_t> blob = bareBlob(type);
    for (auto _ : state) {
        // One validity byte per pixel. The vector is zeroed in every iteration, which counts as
        // part of the bare decode.
        std::vector<unsigned char> valid(PIXELS);
        // Four bytes per value for FLOAT32 and one for GREY8, so 16 MiB or 4 MiB. The size must
        // follow the type passed to the decoder, which writes one value per pixel.
        std::unique_ptr<std::uint8_t[]> values(new std::uint8_t[PIXELS * (type == 6 ? 4 : 1)]);
        gnr_lerc_decode(blob.data(), unsigned(blob.size()), valid.data(), SIZE, SIZE, 1, type, values.get());
        benchmark::DoNotOptimize(values.get());
    }
}

void BM_DxtCodecEncode(benchmark::State& state) {
    const auto t = texture(gnrx::Texture::RGBA8, Pixels::get().rgba.data());
    CountingOutput out;
    for (auto _ : state) {
        DxtEncoder encoder(textures::DXT_ENCODER_ID, nullptr, &out);
        encoder.encode({t});
    }
    state.counters["bytes"] = double(out.bytes) / double(state.iterations());
}

struct DiscardingHandler : nvtt::OutputHandler {
    std::uint64_t bytes = 0;
    // Image boundaries are ignored, so the bytes of all mip levels go into one sum.
    void beginImage(int, int, int, int, int, int) override {}
    bool writeData(const void*, int size) override {
        bytes += std::uint64_t(size);
        // Returning false would tell NVTT that writing failed.
        return true;
    }
};

// NVTT alone: BGRA level 0, its own box-filtered chain, DXT3 at production quality.
void BM_DxtBareNvttProcess(benchmark::State& state) {
    // A copy, because the swap below must not alter the pixels shared with BM_DxtCodecEncode.
    std::vector<std::uint8_t> bgra = Pixels::get().rgba;
    for (std::size_t k = 0; k < PIXELS; ++k)
        std::swap(bgra[k * 4], bgra[k * 4 + 2]);
    DiscardingHandler handler;
    for (auto _ : state) {
        nvtt::InputOptions input;
        // The layout has to come before the pixels, as it sets up the image that setMipmapData
        // fills. All this setup is repeated per iteration and counted.
        input.setTextureLayout(nvtt::TextureType_2D, SIZE, SIZE);
        input.setFormat(nvtt::InputFormat_BGRA_8UB);
        input.setMipmapData(bgra.data(), SIZE, SIZE);
        input.setMipmapFilter(nvtt::MipmapFilter_Box);
        nvtt::CompressionOptions compression;
        // DXT3 takes 16 bytes per block of 4 x 4 pixels, so level 0 needs 4,194,304 bytes and the
        // full chain down to 1 x 1 needs 5,592,432, any header aside.
        compression.setFormat(nvtt::Format_DXT3);
        compression.setQuality(nvtt::Quality_Production);
        nvtt::OutputOptions output;
        output.setOutputHandler(&handler);
        nvtt::Compressor().process(input, compression, output);
    }
    state.counters["bytes"] = double(handler.bytes) / double(state.iterations());
}

} // namespace

// Type codes: 6 FLOAT32, 1 GREY8 (UInt8).
BENCHMARK(BM_LercCodecEncode)->Arg(6)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LercBareSizeAndEncode)->Arg(6)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LercBareEncodeOnly)->Arg(6)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LercCodecDecode)->Arg(6)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LercCodecDecodeFloats)->Arg(6)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LercBareDecode)->Arg(6)->Arg(1)->Unit(benchmark::kMillisecond);
// A fixed count of three replaces the library's own choice, and the NVTT benchmark uses the same,
// so both averages rest on equally many passes.
BENCHMARK(BM_DxtCodecEncode)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DxtBareNvttProcess)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();

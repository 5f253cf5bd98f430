// A windowless view's frame: a 1920 x 1080 PNG as the engine's screencast sends it, decoded into
// the BGRA array Java receives, beside libpng decoding the same frame alone (its own RGBA).
#include "browserengine/PngFrame.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <cstring>
#include <vector>

namespace {

constexpr int WIDTH = 1920;
constexpr int HEIGHT = 1080;

// A page-like frame: flat areas, gradients and some text-like noise, encoded losslessly.
std::vector<std::uint8_t> frame() {
    // The cast makes the product a size_t from the start; the frame takes 1920 * 1080 * 4 =
    // 8,294,400 bytes.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(WIDTH) * HEIGHT * 4);
    std::uint32_t noise = 12345;
    for (int y = 0; y < HEIGHT; ++y) {
        for (int x = 0; x < WIDTH; ++x) {
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * WIDTH + x) * 4];
            // A linear congruential step that wraps modulo 2^32, so every run encodes the same
            // frame. The test below uses the top four bits, as the low bits of such a generator
            // repeat quickly.
            noise = noise * 1664525u + 1013904223u;
            // Text covers 14 of every 40 rows and 500 of every 600 columns; there 5 of 16 noise
            // values give a dark pixel.
            const bool text = y % 40 < 14 && x % 600 < 500 && (noise >> 28) < 5;
            p[0] = text ? 20 : static_cast<std::uint8_t>(y < 120 ? 40 : 255);
            p[1] = text ? 20 : static_cast<std::uint8_t>(y < 120 ? 80 : 255 - x / 16);
            p[2] = text ? 20 : static_cast<std::uint8_t>(y < 120 ? 160 : 255);
            p[3] = 255;
        }
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = WIDTH;
    image.height = HEIGHT;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With no buffer this call just works out the size needed. The second call writes the data and
    // sets size to the bytes used, to which the vector is then cut.
    png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr);
    std::vector<std::uint8_t> png(size);
    png_image_write_to_memory(&image, png.data(), &size, 0, rgba.data(), 0, nullptr);
    png.resize(size);
    return png;
}

// Encoded once, before either timed loop, so both benchmarks decode the same bytes.
const std::vector<std::uint8_t>& encoded() {
    static const std::vector<std::uint8_t> png = frame();
    return png;
}

void BM_FrameToBGRA(benchmark::State& state) {
    const auto& png = encoded();
    // Kept across iterations so that the pixel storage can be reused.
    std::vector<std::uint8_t> pixels;
    int w = 0;
    int h = 0;
    for (auto _ : state) {
        browserengine::decodePngFrame(png.data(), png.size(), w, h, pixels);
        benchmark::DoNotOptimize(pixels.data());
    }
    // Counts decoded pixel bytes rather than PNG bytes, as the libpng benchmark does, so the two
    // rates compare directly.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * WIDTH * HEIGHT * 4);
}

void BM_LibpngAlone(benchmark::State& state) {
    const auto& png = encoded();
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(WIDTH) * HEIGHT * 4);
    for (auto _ : state) {
        // A fresh struct for each decode, since it carries the read state from the begin call to
        // the finish call.
        png_image image;
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, png.data(), png.size());
        // Must come between the two calls: begin sets the format found in the file, and finish
        // converts to whatever stands here.
        image.format = PNG_FORMAT_RGBA;
        png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * WIDTH * HEIGHT * 4);
}

BENCHMARK(BM_FrameToBGRA)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibpngAlone)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

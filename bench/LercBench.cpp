// LERC encoding and decoding through the C functions beside zlib (compress2 at level 6 and
// uncompress of the same raw bytes) on seeded 1024 x 1024 rasters: a sum of sines (periods 180 to
// 700 pixels) plus uniform noise. UInt8 lossless (10..230, noise +-2), Int16 lossless (0..3000,
// noise +-2), Float32 (0..300, noise +-0.05) at maxZError 0.01 and 0; each also with 30% of its
// pixels invalid in discs (zlib then gets the invalid pixels as 0 and the validity bytes
// appended).
//
// Throughput is MB/s of pixel bytes (width x height x type size). Counters: blob_bpp and
// zlib_bpp (bytes per pixel), size_vs_zlib (LERC bytes / zlib bytes) and speed_vs_zlib (LERC
// throughput / zlib throughput on the same raster, zlib timed once per raster). Times behind the
// ratios are the thread's CPU time, as Google Benchmark's rates are, so that other load on the
// machine disturbs them less.
#include "lerc/LercCApi.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <numbers>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// rasters() generates the test images and prepare() encodes and compresses each of them once,
// before main registers the benchmarks. After that the stored rasters are just read: the encoders
// start from the pixels, the decoders from the stored blobs, and the LERC benchmarks divide the
// zlib times kept in the raster by their own. Images are square, so width and height are the same
// number in every call.
constexpr int SIZE = 1024;
constexpr std::size_t PIXELS = std::size_t(SIZE) * SIZE;

// The fields up to valid are given when the raster is listed in rasters(); the rest stay empty or
// zero until prepare() fills them. Benchmarks hold pointers to these objects, so they must stay
// where they are once registered.
struct Raster {
    std::string name;
    unsigned dataType; // 1 UInt8, 2 Int16, 6 Float32
    std::size_t pixelSize;
    double maxZError;
    std::vector<unsigned char> data;  // pixels, invalid ones 0
    std::vector<unsigned char> valid; // empty: all valid
    // Made by prepare():
    std::vector<unsigned char> blob = {}; // the LERC blob
    std::vector<unsigned char> zlibInput = {};
    std::vector<unsigned char> zlibBlob = {};
    double zlibCompressSeconds = 0;
    double zlibUncompressSeconds = 0;
};

// -4 .. 4: four waves of periods 180 to 700 pixels in different directions.
double waves(int i, int j) {
    constexpr double tau = 2 * std::numbers::pi;
    // The periods 517 and 700 are measured along a row or column; across the slanted wave fronts
    // they are shorter by the square root of 2, about 366 and 495 pixels.
    return std::sin(tau * j / 180.0) + std::sin(tau * i / 333.0 + 1.0) + std::sin(tau * (i + j) / 517.0 + 2.0) +
           std::sin(tau * (i - j) / 700.0 + 0.5);
}

// 30% of the pixels invalid in random discs.
std::vector<unsigned char> discMask(std::mt19937& gen) {
    std::vector<unsigned char> valid(PIXELS, 1);
    std::size_t invalid = 0;
    std::uniform_int_distribution<int> pos(0, SIZE - 1), radius(10, 60);
    // Tested between discs, not within one, so the share ends at or slightly above 30% (314 572
    // pixels): the last disc, of radius 60 at most, can add up to about 11 300 pixels.
    while (invalid < PIXELS * 3 / 10) {
        const int ci = pos(gen), cj = pos(gen), r = radius(gen);
        // The ranges are cut at the raster's edges, since a disc's centre may lie closer to an
        // edge than its radius.
        for (int i = std::max(0, ci - r); i <= std::min(SIZE - 1, ci + r); ++i)
            for (int j = std::max(0, cj - r); j <= std::min(SIZE - 1, cj + r); ++j)
                if ((i - ci) * (i - ci) + (j - cj) * (j - cj) <= r * r && valid[std::size_t(i) * SIZE + j]) {
                    // A pixel is counted when it first turns invalid, so overlapping discs do not
                    // count it twice.
                    valid[std::size_t(i) * SIZE + j] = 0;
                    ++invalid;
                }
    }
    return valid;
}

template <class T>
std::vector<unsigned char> makePixels(double lo, double hi, double noise, std::mt19937& gen,
                                      const std::vector<unsigned char>& valid) {
    std::uniform_real_distribution<double> jitter(-noise, noise);
    // The amplitude leaves room for the noise. For 10 to 230 with noise 2, mid is 120 and amp 108,
    // so the waves span 12 to 228 and the noise widens that to 10 to 230; the clamp below hardly
    // ever has to act.
    const double mid = (lo + hi) / 2, amp = (hi - lo) / 2 - noise;
    std::vector<unsigned char> bytes(PIXELS * sizeof(T));
    T* px = reinterpret_cast<T*>(bytes.data());
    for (int i = 0; i < SIZE; ++i)
        for (int j = 0; j < SIZE; ++j) {
            const std::size_t k = std::size_t(i) * SIZE + j;
            // The noise is drawn for invalid pixels too, so the generator advances equally with
            // and without a mask.
            double v = std::clamp(mid + amp * waves(i, j) / 4 + jitter(gen), lo, hi);
            // The conversion to an integer type would cut off the fraction: 119.7 has to become
            // 120, not 119.
            if constexpr (std::is_integral_v<T>)
                v = std::round(v);
            px[k] = valid.empty() || valid[k] ? T(v) : T(0);
        }
    return bytes;
}

// CPU time of the calling thread in seconds.
double threadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Mean thread CPU time of a call, repeated until at least half a second has passed and at least
// three calls were made. A call of 0.3 s therefore runs three times, although two already exceed
// the half second.
template <class F> double secondsPerCall(F&& f) {
    int calls = 0;
    const double start = threadSeconds();
    do {
        f();
        ++calls;
    } while (threadSeconds() - start < 0.5 || calls < 3);
    return (threadSeconds() - start) / calls;
}

void prepare(Raster& r) {
    // A null mask tells the LERC functions that all pixels are valid; the encode and decode
    // benchmarks follow the same convention.
    const unsigned char* vb = r.valid.empty() ? nullptr : r.valid.data();
    unsigned size = 0;
    if (gnr_lerc_computeCompressedSize(r.data.data(), r.dataType, SIZE, SIZE, 1, vb, r.maxZError, &size) != 0)
        throw std::runtime_error("size computation failed: " + r.name);
    // The computed size serves as both the buffer's capacity and the blob's length, from which
    // blob_bpp and size_vs_zlib are derived.
    r.blob.resize(size);
    unsigned written = 0;
    if (gnr_lerc_encode(r.data.data(), r.dataType, SIZE, SIZE, 1, vb, r.maxZError, r.blob.data(), size, &written) != 0)
        throw std::runtime_error("encode failed: " + r.name);

    r.zlibInput = r.data;
    // Appends nothing for an unmasked raster. A masked UInt8 raster doubles to 2 097 152 bytes,
    // while the reported rates still count its 1 048 576 pixel bytes.
    r.zlibInput.insert(r.zlibInput.end(), r.valid.begin(), r.valid.end());
    uLongf zlibSize = compressBound(uLong(r.zlibInput.size()));
    r.zlibBlob.resize(zlibSize);
    r.zlibCompressSeconds = secondsPerCall([&] {
        // compress2 reads this as the room available and overwrites it with the compressed length,
        // so it is set again before each call; otherwise the second call would be offered just the
        // first one's result size.
        zlibSize = compressBound(uLong(r.zlibInput.size()));
        compress2(r.zlibBlob.data(), &zlibSize, r.zlibInput.data(), uLong(r.zlibInput.size()), 6);
    });
    // Cut to the real length only after the timing, because the repeated calls above need the full
    // bound.
    r.zlibBlob.resize(zlibSize);
    std::vector<unsigned char> back(r.zlibInput.size());
    r.zlibUncompressSeconds = secondsPerCall([&] {
        uLongf n = uLongf(back.size());
        uncompress(back.data(), &n, r.zlibBlob.data(), uLong(r.zlibBlob.size()));
    });
    // The return codes of compress2 and uncompress are not looked at; this comparison is what
    // detects a failure of either.
    if (back != r.zlibInput)
        throw std::runtime_error("zlib round trip failed: " + r.name);
}

// Built on the first call and kept until the program ends. main hands out pointers to the
// elements, so nothing may be added to or removed from the vector afterwards.
std::vector<Raster>& rasters() {
    static std::vector<Raster> all = [] {
        std::vector<Raster> out;
        std::mt19937 gen(2026);
        // One mask for all the masked rasters, so their validity pattern is the same across data
        // types.
        const std::vector<unsigned char> mask = discMask(gen);
        for (bool masked : {false, true}) {
            const std::vector<unsigned char> valid = masked ? mask : std::vector<unsigned char>{};
            const std::string suffix = masked ? "_masked" : "";
            out.push_back({"u8_lossless" + suffix, 1, 1, 0, makePixels<std::uint8_t>(10, 230, 2, gen, valid), valid});
            out.push_back({"i16_lossless" + suffix, 2, 2, 0, makePixels<std::int16_t>(0, 3000, 2, gen, valid), valid});
            // Both float rasters use these same pixels, so their results differ through maxZError
            // alone.
            const auto f32 = makePixels<float>(0, 300, 0.05, gen, valid);
            out.push_back({"f32_e0.01" + suffix, 6, 4, 0.01, f32, valid});
            out.push_back({"f32_e0" + suffix, 6, 4, 0, f32, valid});
        }
        for (Raster& r : out)
            prepare(r);
        return out;
    }();
    return all;
}

void setCounters(benchmark::State& state, const Raster& r, double lercSeconds, double zlibSeconds) {
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(PIXELS * r.pixelSize));
    state.counters["blob_bpp"] = double(r.blob.size()) / PIXELS;
    state.counters["zlib_bpp"] = double(r.zlibBlob.size()) / PIXELS;
    state.counters["size_vs_zlib"] = double(r.blob.size()) / double(r.zlibBlob.size());
    // Both times cover the same pixel bytes, so the throughput ratio is the inverted ratio of
    // times: zlib at 0.030 s against LERC at 0.010 s gives 3. Above 1 LERC is faster, while
    // size_vs_zlib below 1 means its blob is smaller.
    state.counters["speed_vs_zlib"] = zlibSeconds / lercSeconds;
}

void lercEncode(benchmark::State& state, Raster* r) {
    const unsigned char* vb = r->valid.empty() ? nullptr : r->valid.data();
    // Encoding the same pixels with the same settings needs the size prepare() computed, so the
    // buffer is allocated once, ahead of the timing.
    std::vector<unsigned char> out(r->blob.size());
    const double start = threadSeconds();
    for (auto _ : state) {
        unsigned written = 0;
        if (gnr_lerc_encode(r->data.data(), r->dataType, SIZE, SIZE, 1, vb, r->maxZError, out.data(),
                            unsigned(out.size()), &written) != 0)
            state.SkipWithError("encode failed");
        benchmark::DoNotOptimize(out.data());
    }
    // Read right after the loop, so the buffers' allocation is left out; divided by the iteration
    // count it is the time per call that zlib's is compared with.
    const double seconds = threadSeconds() - start;
    setCounters(state, *r, seconds / double(state.iterations()), r->zlibCompressSeconds);
}

void lercDecode(benchmark::State& state, Raster* r) {
    std::vector<unsigned char> pixels(r->data.size());
    // Empty for an unmasked raster, which makes the mask pointer below null; otherwise the decoder
    // also writes out the validity bytes.
    std::vector<unsigned char> valid(r->valid.size());
    unsigned char* vb = valid.empty() ? nullptr : valid.data();
    const double start = threadSeconds();
    for (auto _ : state) {
        if (gnr_lerc_decode(r->blob.data(), unsigned(r->blob.size()), vb, SIZE, SIZE, 1, r->dataType, pixels.data()) !=
            0)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(pixels.data());
    }
    const double seconds = threadSeconds() - start;
    setCounters(state, *r, seconds / double(state.iterations()), r->zlibUncompressSeconds);
}

// Repeats the call prepare() timed, at the same level 6, so that zlib gets a row of its own. The
// level has to match there, since zlib_bpp and the speed ratio come from prepare().
void zlibCompress(benchmark::State& state, Raster* r) {
    std::vector<unsigned char> out(compressBound(uLong(r->zlibInput.size())));
    for (auto _ : state) {
        uLongf n = uLongf(out.size());
        compress2(out.data(), &n, r->zlibInput.data(), uLong(r->zlibInput.size()), 6);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(PIXELS * r->pixelSize));
    state.counters["zlib_bpp"] = double(r->zlibBlob.size()) / PIXELS;
}

void zlibUncompress(benchmark::State& state, Raster* r) {
    std::vector<unsigned char> out(r->zlibInput.size());
    for (auto _ : state) {
        // Capacity going in, decompressed length coming out, hence a fresh value per call.
        uLongf n = uLongf(out.size());
        uncompress(out.data(), &n, r->zlibBlob.data(), uLong(r->zlibBlob.size()));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(PIXELS * r->pixelSize));
}

} // namespace

// A main of its own, because the benchmarks are registered at run time from the raster list. All
// rasters are prepared first, including zlib's repeated timing, even when a filter later selects
// just a few benchmarks.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    for (Raster& r : rasters()) {
        // A LERC row is followed by the zlib row for the same raster. The pointer passed along
        // stays valid because the rasters are static; the library copies the temporary name.
        benchmark::RegisterBenchmark(("lerc_encode/" + r.name).c_str(), lercEncode, &r)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("zlib_compress/" + r.name).c_str(), zlibCompress, &r)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("lerc_decode/" + r.name).c_str(), lercDecode, &r)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("zlib_uncompress/" + r.name).c_str(), zlibUncompress, &r)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

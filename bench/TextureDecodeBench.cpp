// The GDAL texture decoder on 2048 x 2048 rasters (RGB PNG, RGB JPEG, one-band Float32 GeoTIFF),
// on its direct path (a local file opened in place) and its memory path (the stream's bytes as an
// in-memory file), beside GDAL's own read: GDALOpenEx and one RasterIO into the same interleaved,
// flipped layout.
#include "textures/GDALRegistration.h"
#include "textures/GDALTextureDecoder.h"

#include "gnrx/ExtensionManager.h"

#include "RecordingManager.h"
#include "gnrx/Texture.h"

#include <benchmark/benchmark.h>
#include <gdal.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int SIZE = 2048;

struct Files {
    fs::path dir = fs::temp_directory_path() / ("gnr-texture-bench-" + std::to_string(getpid()));
    fs::path png = dir / "rgb.png";
    fs::path jpeg = dir / "rgb.jpg";
    fs::path tiff = dir / "float.tif";

    static Files& get() {
        static Files files;
        return files;
    }
    Files() {
        static codecstest::RecordingManager manager;
        registerGDALTextureDecoders(manager);
        fs::create_directories(dir);
        write(png, "PNG", 3, GDT_Byte);
        write(jpeg, "JPEG", 3, GDT_Byte);
        write(tiff, "GTiff", 1, GDT_Float32);
    }
    ~Files() {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    static void write(const fs::path& path, const char* driver, int bands, GDALDataType type) {
        GDALDatasetH mem = GDALCreate(GDALGetDriverByName("MEM"), "", SIZE, SIZE, bands, type, nullptr);
        std::vector<float> row(SIZE);
        for (int b = 1; b <= bands; ++b)
            for (int y = 0; y < SIZE; ++y) {
                for (int x = 0; x < SIZE; ++x)
                    row[x] = static_cast<float>((x * 7 + y * 3 + b * 50) % 256) + (x % 5) * 0.1f;
                if (GDALRasterIO(GDALGetRasterBand(mem, b), GF_Write, 0, y, SIZE, 1, row.data(), SIZE, 1, GDT_Float32,
                                 0, 0) != CE_None)
                    throw std::runtime_error("write failed");
            }
        GDALClose(GDALCreateCopy(GDALGetDriverByName(driver), path.c_str(), mem, FALSE, nullptr, nullptr, nullptr));
        GDALClose(mem);
    }
};

const fs::path& fileOf(int which) {
    Files& files = Files::get();
    return which == 0 ? files.png : which == 1 ? files.jpeg : files.tiff;
}

// memory: the same file behind a URI with a query, which is no plain file: its stream is read.
void BM_Decoder(benchmark::State& state) {
    const fs::path& file = fileOf(static_cast<int>(state.range(0)));
    const bool memory = state.range(1) != 0;
    const std::wstring key = L"file:" + file.wstring() + (memory ? L"?flipH=true" : L"");
    for (auto _ : state) {
        std::ifstream in(file, std::ios::binary);
        GDALTextureDecoder decoder;
        std::vector<std::shared_ptr<gnrx::Content>> results;
        std::wstring warnings;
        decoder.decode(results, in, nullptr, key, nullptr, warnings);
        benchmark::DoNotOptimize(results.front().get());
    }
}

// GDAL alone: open, one interleaved, flipped read into a zeroed buffer of the texture's layout.
void BM_GDALRead(benchmark::State& state) {
    const fs::path& file = fileOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        GDALDatasetH dataset = GDALOpenEx(file.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
        const int bands = GDALGetRasterCount(dataset);
        const GDALDataType type = bands == 1 ? GDT_Float32 : GDT_Byte;
        const GSpacing pixel = bands == 1 ? 4 : 3;
        const GSpacing line = pixel * SIZE;
        std::unique_ptr<std::uint8_t[]> pixels(new std::uint8_t[line * SIZE]());
        int bandMap[3] = {1, 2, 3};
        if (GDALDatasetRasterIOEx(dataset, GF_Read, 0, 0, SIZE, SIZE, pixels.get() + (SIZE - 1) * line, SIZE, SIZE,
                                  type, bands, bandMap, pixel, -line, bands == 1 ? 4 : 1, nullptr) != CE_None)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(pixels.get());
        GDALClose(dataset);
    }
}

// What every decode pays after the read: the runtime's texture creation over the pixels (it digests
// them), for the RGB8 and the FLOAT32 layout.
void BM_CreateTexture(benchmark::State& state) {
    const bool rgb = state.range(0) != 2;
    const std::size_t bytes = std::size_t(SIZE) * SIZE * (rgb ? 3 : 4);
    const gnrx::URIPtr uri = gnrx::URI::create(L"memory://bench/t.png");
    for (auto _ : state) {
        std::unique_ptr<std::uint8_t[]> pixels(new std::uint8_t[bytes]);
        std::fill_n(pixels.get(), bytes, std::uint8_t(7));
        gnrx::TextureBuilder builder;
        auto texture = builder.createTexture(uri, SIZE, SIZE, rgb ? gnrx::Texture::RGB8 : gnrx::Texture::FLOAT32,
                                             pixels.release());
        benchmark::DoNotOptimize(texture.get());
    }
}

// range(0): 0 PNG, 1 JPEG, 2 Float32 GeoTIFF; range(1): 0 direct, 1 memory.
BENCHMARK(BM_Decoder)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GDALRead)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateTexture)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

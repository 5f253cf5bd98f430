// Reading shape buffers: a 1,000,000-triangle multipatch (1,000 strips of 1,002 points with
// normals and UVs, two blocks with a texture each) read into a record, and read and decoded
// into a mesh, beside GDAL's OGRCreateFromShapeBin on the same bytes.
#include "shapebuffer/ShapeBufferTestSupport.h"

#include "shapebuffer/ShapeBufferDecoder.h"

#include "gnr/Runtime.h"
#include "gnrx/Mesh.h"

#include <benchmark/benchmark.h>
#include <ogr_geometry.h>

#include <memory>
#include <vector>

// Exported by libgdal; its header is not installed.
OGRErr OGRCreateFromShapeBin(GByte* shape, OGRGeometry** geometry, int bytes);

namespace {

using namespace sbtest;
namespace mpr = common::mpr;

constexpr std::size_t STRIPS = 1000;
constexpr std::size_t STRIP_POINTS = 1002;
constexpr double TRIANGLES = double(STRIPS * (STRIP_POINTS - 2));

const std::vector<std::uint8_t>& recordBytes() {
    static const std::vector<std::uint8_t> bytes = [] {
        std::vector<Part> parts;
        for (std::size_t s = 0; s < STRIPS; ++s) {
            Part strip{mpr::PART_TRIANGLE_STRIP, {}, {}, std::uint32_t(s % 2)};
            for (std::size_t i = 0; i < STRIP_POINTS; ++i) {
                const double x = double(i / 2), y = double(s) + double(i % 2);
                strip.points.push_back({x, y, 0.01 * x});
                strip.uvs.push_back({float(x / STRIP_POINTS), float(y / STRIPS)});
            }
            parts.push_back(std::move(strip));
        }
        const MultiPatchRecord record =
            makeRecord(parts, true,
                       blocks(block(props(std::make_unique<mpr::MaterialPropertyColor>(200, 100, 50),
                                          makeTexture(4, mpr::TC_JPEG, jpgaData(4096, 1024), 64, 64))),
                              block(props(makeTexture(3, mpr::TC_JPEG, std::vector<std::uint8_t>(4096, 7), 64, 64)))));
        return serialize(record);
    }();
    return bytes;
}

void ensureRuntime() {
    static const gnr::Object* runtime = gnr::init(nullptr, 0, gnr::LOG_FATAL);
    (void)runtime;
}

void BM_ReadRecord(benchmark::State& state) {
    const auto& bytes = recordBytes();
    for (auto _ : state) {
        const MultiPatchRecord record{std::span<const std::uint8_t>(bytes)};
        benchmark::DoNotOptimize(record.points.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
    state.counters["triangles/s"] = benchmark::Counter(TRIANGLES * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadRecord)->Unit(benchmark::kMillisecond);

void BM_ReadAndDecodeMesh(benchmark::State& state) {
    ensureRuntime();
    const auto& bytes = recordBytes();
    for (auto _ : state) {
        const MultiPatchRecord record{std::span<const std::uint8_t>(bytes)};
        std::wstring warnings;
        const auto mesh = shapebuffer::decodeMesh(record, nullptr, L"bench.shapebuffer", nullptr, warnings);
        if (mesh == nullptr || mesh->getFaceCount() != std::size_t(TRIANGLES))
            state.SkipWithError("unexpected mesh");
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
    state.counters["triangles/s"] = benchmark::Counter(TRIANGLES * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadAndDecodeMesh)->Unit(benchmark::kMillisecond);

void BM_GDALCreateFromShapeBin(benchmark::State& state) {
    std::vector<std::uint8_t> bytes = recordBytes();
    for (auto _ : state) {
        OGRGeometry* geometry = nullptr;
        if (OGRCreateFromShapeBin(bytes.data(), &geometry, int(bytes.size())) != OGRERR_NONE)
            state.SkipWithError("GDAL refused the record");
        delete geometry;
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
    state.counters["triangles/s"] = benchmark::Counter(TRIANGLES * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GDALCreateFromShapeBin)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

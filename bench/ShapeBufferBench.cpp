// Reading shape buffers: a 1,000,000-triangle multipatch (1,000 strips of 1,002 points with
// normals and UVs, two blocks with a texture each) read into a record, and read and decoded
// into a mesh, beside GDAL's OGRCreateFromShapeBin on the same bytes.
// Writing: the multipatch writer on a mesh of 1,000,000 triangles with UVs and normals, beside
// GDAL's OGRWriteMultiPatchToShapeBin on the same triangles (a TIN; GDAL writes neither normals
// nor UVs); the texture encoder cache's hits and misses.
#include "shapebuffer/ShapeBufferTestSupport.h"

#include "shapebuffer/ShapeBufferDecoder.h"
#include "shapebuffer/ShapeBufferWriters.h"
#include "shapebuffer/TextureEncoderCache.h"

#include "gnr/Runtime.h"
#include "gnrx/Geometry.h"
#include "gnrx/GeometryBuilder.h"
#include "gnrx/Mesh.h"
#include "gnrx/MeshBuilder.h"
#include "gnrx/Texture.h"
#include "gnrx/URI.h"

#include <cstring>
#include <string>

#include <benchmark/benchmark.h>
#include <ogr_geometry.h>

#include <memory>
#include <vector>

// Exported by libgdal; its header is not installed.
OGRErr OGRCreateFromShapeBin(GByte* shape, OGRGeometry** geometry, int bytes);
// On success the library allocates the buffer and the caller releases it with CPLFree. The
// signature is repeated by hand, so it has to match the library's.
OGRErr OGRWriteMultiPatchToShapeBin(const OGRGeometry* geometry, GByte** shape, int* bytes);

namespace {

using namespace sbtest;
namespace mpr = common::mpr;

constexpr std::size_t STRIPS = 1000;
constexpr std::size_t STRIP_POINTS = 1002;
// A strip of n points makes n - 2 triangles: 1,000 x (1,002 - 2) = 1,000,000. It is a double for
// the rate counters; the value is a whole number, so the cast back for the face count check is
// exact.
constexpr double TRIANGLES = double(STRIPS * (STRIP_POINTS - 2));

// Serialized once and shared by the three reading benchmarks, so they work on identical input and
// the building cost stays out of their loops.
const std::vector<std::uint8_t>& recordBytes() {
    static const std::vector<std::uint8_t> bytes = [] {
        std::vector<Part> parts;
        for (std::size_t s = 0; s < STRIPS; ++s) {
            // The last value alternates 0, 1, 0, 1 over the strips, in step with the two blocks
            // passed to makeRecord below.
            Part strip{mpr::PART_TRIANGLE_STRIP, {}, {}, std::uint32_t(s % 2)};
            for (std::size_t i = 0; i < STRIP_POINTS; ++i) {
                // Integer division makes the zigzag of a strip: points 0 to 3 are (0, s), (0, s +
                // 1), (1, s), (1, s + 1). Each strip covers the band between y = s and y = s + 1,
                // beside the next one.
                const double x = double(i / 2), y = double(s) + double(i % 2);
                strip.points.push_back({x, y, 0.01 * x});
                // Both coordinates stay within 0 to 1: x ends at 500, so u stays just under 0.5,
                // and v reaches 1 on the far edge of the last strip.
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

// The static initializer calls init on the first call only; later calls do nothing. The returned
// object is held for the rest of the process, and the cast to void just marks the variable as
// used.
void ensureRuntime() {
    static const gnr::Object* runtime = [] {
        const wchar_t* paths[] = {GNR_CODECS_PLUGIN};
        return gnr::init(paths, 1, gnr::LOG_FATAL);
    }();
    (void)runtime;
}

void BM_ReadRecord(benchmark::State& state) {
    const auto& bytes = recordBytes();
    for (auto _ : state) {
        // The span only points at the static bytes, which outlive the record. Building and
        // destroying the record both fall inside the timed iteration.
        const MultiPatchRecord record{std::span<const std::uint8_t>(bytes)};
        benchmark::DoNotOptimize(record.points.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
    // kIsRate divides by the elapsed time, so the value passed must be the total over all
    // iterations, not the count for one.
    state.counters["triangles/s"] =
        benchmark::Counter(TRIANGLES * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadRecord)->Unit(benchmark::kMillisecond);

void BM_ReadAndDecodeMesh(benchmark::State& state) {
    // Called ahead of the loop so that loading the codecs is not timed.
    ensureRuntime();
    const auto& bytes = recordBytes();
    for (auto _ : state) {
        const MultiPatchRecord record{std::span<const std::uint8_t>(bytes)};
        std::wstring warnings;
        const auto mesh = shapebuffer::decodeMesh(record, nullptr, L"bench.shapebuffer", nullptr, warnings);
        // Checks that decoding gave one face per strip triangle, 1,000,000 in all. Otherwise the
        // run is reported as an error instead of a plausible time for the wrong work.
        if (mesh == nullptr || mesh->getFaceCount() != std::size_t(TRIANGLES))
            state.SkipWithError("unexpected mesh");
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
    state.counters["triangles/s"] =
        benchmark::Counter(TRIANGLES * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadAndDecodeMesh)->Unit(benchmark::kMillisecond);

void BM_GDALCreateFromShapeBin(benchmark::State& state) {
    // A copy, because GDAL takes a non-const pointer and the shared bytes are const.
    std::vector<std::uint8_t> bytes = recordBytes();
    for (auto _ : state) {
        // Starts as null in each iteration, so the delete below has no effect if no geometry was
        // made. The caller owns the result, and freeing it is part of the measured time.
        OGRGeometry* geometry = nullptr;
        if (OGRCreateFromShapeBin(bytes.data(), &geometry, int(bytes.size())) != OGRERR_NONE)
            state.SkipWithError("GDAL refused the record");
        delete geometry;
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
    state.counters["triangles/s"] =
        benchmark::Counter(TRIANGLES * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GDALCreateFromShapeBin)->Unit(benchmark::kMillisecond);

// 500 x 1,000 unit quads in the plane y = 0, each two triangles with UVs and one normal.
constexpr std::size_t GRID_X = 1000, GRID_Z = 500;
constexpr double WRITE_TRIANGLES = double(2 * GRID_X * GRID_Z);

// Built once and used by both writing benchmarks, so they get the same triangles.
const std::shared_ptr<gnrx::Geometry>& gridGeometry() {
    static const std::shared_ptr<gnrx::Geometry> geometry = [] {
        gnrx::MeshBuilder b;
        std::vector<double> vertices, uvs;
        for (std::size_t z = 0; z <= GRID_Z; ++z)
            for (std::size_t x = 0; x <= GRID_X; ++x) {
                // The height rises by 0.01 per step along either axis: x = 1000, z = 500 gives y =
                // 15. Depth runs towards negative z.
                vertices.insert(vertices.end(), {double(x), 0.01 * double(x + z), -double(z)});
                uvs.insert(uvs.end(), {double(x) / GRID_X, double(z) / GRID_Z});
            }
        b.addVertexCoords(vertices);
        b.addUVCoords(0, uvs);
        b.addNormalCoords(std::vector<double>{0, 1, 0});
        // Rows hold GRID_X + 1 = 1,001 vertices, so at(2, 1) = 1,003. UVs are appended in the same
        // order as vertices, which lets one index serve for both.
        const auto at = [](std::size_t x, std::size_t z) { return std::uint32_t(z * (GRID_X + 1) + x); };
        for (std::size_t z = 0; z < GRID_Z; ++z)
            for (std::size_t x = 0; x < GRID_X; ++x) {
                const std::vector<std::uint32_t> t1{at(x, z), at(x + 1, z), at(x + 1, z + 1)};
                const std::vector<std::uint32_t> t2{at(x, z), at(x + 1, z + 1), at(x, z + 1)};
                // The three zeros point the corners at the single normal added above, and the
                // triangle's own vertex indices are passed again for UV set 0.
                b.addFace(t1, {}, 0, {0, 0, 0}, {t1});
                b.addFace(t2, {}, 0, {0, 0, 0}, {t2});
            }
        gnrx::GeometryBuilder g;
        g.addMesh(b.createSharedAndReset());
        return g.createSharedAndReset();
    }();
    return geometry;
}

void BM_WriteMultiPatch(benchmark::State& state) {
    const std::vector<std::shared_ptr<gnrx::Material>> materials;
    // Holds raw pointers: the geometry is kept alive by its static owner and the empty material
    // list by this function, so both outlast the loop.
    const shapebuffer::InstanceGeometry instances[] = {{gridGeometry().get(), &materials}};
    std::size_t bytes = 0;
    for (auto _ : state) {
        const shapebuffer::WrittenRecord record = shapebuffer::writeMultiPatch(instances, {});
        // Kept for the throughput figure after the loop. The input doesn't change, so the last
        // record's size stands for all of them.
        bytes = record.bytes.size();
        benchmark::DoNotOptimize(record.bytes.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes));
    state.counters["triangles/s"] =
        benchmark::Counter(WRITE_TRIANGLES * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WriteMultiPatch)->Unit(benchmark::kMillisecond);

// The same triangles as a TIN, in the record's axes.
void BM_GDALWriteMultiPatchToShapeBin(benchmark::State& state) {
    // Static, so the million-triangle conversion happens once, even when the library calls this
    // function again with more iterations.
    static const std::unique_ptr<OGRTriangulatedSurface> tin = [] {
        auto surface = std::make_unique<OGRTriangulatedSurface>();
        const auto& mesh = *gridGeometry()->getMeshes().front();
        const double* v = mesh.getVertexCoords().data();
        for (std::uint32_t f = 0; f < mesh.getFaceCount(); ++f) {
            const std::uint32_t* i = mesh.getFaceVertexIndices(f);
            OGRPoint p[3];
            // Turns y-up into z-up as (x, -z, y): (3, 0.05, -2) becomes (3, 2, 0.05). That is a
            // pure rotation, so the index 2 - k, which takes the corners last to first, reverses
            // the winding.
            for (int k = 0; k < 3; ++k)
                p[k] = OGRPoint(v[3 * i[2 - k]], -v[3 * i[2 - k] + 2], v[3 * i[2 - k] + 1]);
            OGRTriangle triangle(p[0], p[1], p[2]);
            // The surface stores its own copy, so passing a local triangle is fine.
            surface->addGeometry(&triangle);
        }
        return surface;
    }();
    int bytes = 0;
    for (auto _ : state) {
        // GDAL allocates a new buffer per call. Freeing it in the loop keeps memory flat and
        // counts towards the time; CPLFree accepts null if the write failed.
        GByte* shape = nullptr;
        if (OGRWriteMultiPatchToShapeBin(tin.get(), &shape, &bytes) != OGRERR_NONE)
            state.SkipWithError("GDAL refused the TIN");
        CPLFree(shape);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes));
    state.counters["triangles/s"] =
        benchmark::Counter(WRITE_TRIANGLES * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GDALWriteMultiPatchToShapeBin)->Unit(benchmark::kMillisecond);

// The URI differs for each i, while the fill byte repeats after 256 values: 0 and 256 have equal
// pixels under different URIs.
std::shared_ptr<gnrx::Texture> benchTexture(int i) {
    gnrx::TextureBuilder builder;
    auto* pixels = new std::uint8_t[64 * 64 * 4];
    std::memset(pixels, i & 0xff, 64 * 64 * 4);
    return builder.createTexture(gnrx::URI::create(L"memory://" + std::to_wstring(i) + L"/t.raw"), 64, 64,
                                 gnrx::Texture::RGBA8, pixels);
}

// range(0) 1: one texture again and again (hits); 51: 51 textures in turn (every access misses).
void BM_TextureCache(benchmark::State& state) {
    ensureRuntime();
    std::vector<std::shared_ptr<gnrx::Texture>> textures;
    for (int i = 0; i < state.range(0); ++i)
        textures.push_back(benchTexture(i));
    // A new cache for each run, so the encode count below starts from nothing.
    shapebuffer::JPEGEncoderCache cache(nullptr);
    std::size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(cache.encodeTexture(textures[k]).data);
        // With one texture k stays 0; with 51 the other 50 are requested before a texture comes
        // round again.
        k = (k + 1) % textures.size();
    }
    // A plain total, not divided by iterations: set beside the iteration count, it shows how many
    // lookups had to encode.
    state.counters["encodes"] = double(cache.encodeCount());
    state.counters["lookups/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TextureCache)->ArgName("textures")->Arg(1)->Arg(51);

} // namespace

BENCHMARK_MAIN();

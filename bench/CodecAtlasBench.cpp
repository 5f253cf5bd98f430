// The codec library's texture atlas, gzip members and oriented boxes, each beside a reference:
//
//   gnr_codec_atlas_bench [benchmark options]
//
// - BM_CreateAtlasTextures: the channel atlases of 64 PBR materials with 512 x 512 RGB textures,
//   diffuse only (/1) or in every channel (/4); bytes per second count the diffuse source
//   pixels, as the runtime's atlas benchmark counts them. Needs the codecs plug-in's RAW encoder
//   for the resizing.
// - BM_PackEqualCells: the power-of-two packer laying out that many 4 x 4 cells in a 256 x 256
//   atlas (4097: one more than fits, which opens a second atlas); BM_PackMixedSizes: 3000 sizes of
//   1 to 64 texels a side in 2048 x 2048 atlases.
// - BM_GzipCompress against BM_Compress2: 64 MiB of mixed text and noise at level 6.
// - BM_OrientedBox against BM_CGALOrientedBox: 100 000 points of a rotated box cloud; the counters
//   give each box's quality (half its surface).

#include "CodecsRuntime.h"
#include "common/atlas/AtlasPacker.h"
#include "common/atlas/AtlasTextures.h"

#include "gnr/API.h"
#include "gnrx/MaterialBuilder.h"
#include "gnrx/ShaderBuilder.h"
#include "gnrx/Texture.h"
#include "gnrx/URIUtils.h"

#include "util/OrientedBoundingBox.h"
#include "util/TexturePacker.h"
#include "util/base/GzipCompress.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/optimal_bounding_box.h>
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

namespace {

using common::TextureAtlas::AtlasEntry;

using Runtime = bench::CodecsRuntime;

// Makes a square RGB texture with every byte set to `value`. The same pixel buffer backs both the
// memory URI and the texture, and the name travels as a query of the URI.
std::shared_ptr<gnrx::Texture> filled(std::uint32_t side, std::uint8_t value, const std::wstring& name) {
    // Widening before the multiplication keeps the product out of 32-bit arithmetic. A side of 512
    // gives 786,432 bytes.
    const std::size_t size = static_cast<std::size_t>(side) * side * 3;
    auto* pixels = new std::uint8_t[size];
    std::memset(pixels, value, size);
    const gnrx::URIPtr uri = gnrx::URIUtils::addQuery(gnrx::URIUtils::createMemoryURI(pixels, size, L".raw"),
                                                      gnrx::URI::QUERY_TEXTURE_NAME, name);
    return gnrx::TextureBuilder().createTextureAndReset(uri, side, side, gnrx::Texture::RGB8, pixels);
}

void BM_CreateAtlasTextures(benchmark::State& state) {
    // Static, so the runtime starts on the first call and is shared by the later calls, including
    // those for the other argument.
    static Runtime runtime;
    if (runtime.handle == nullptr) {
        state.SkipWithError("the runtime did not start");
        return;
    }
    constexpr std::uint32_t side = 512;
    constexpr int count = 64;
    gnrx::ShaderBuilder shaderBuilder;
    shaderBuilder.setName(L"QuarnelPBRShader");
    const auto shader = shaderBuilder.createSharedAndReset();
    // The entries are built once before the timed loop, and each iteration packs the same ones.
    std::vector<AtlasEntry> entries;
    for (int i = 0; i < count; ++i) {
        gnrx::MaterialBuilder builder(shader);
        const std::wstring n = std::to_wstring(i);
        // Appending the material's number gives each texture a name of its own, such as
        // diffuseMap0 and diffuseMap1.
        const auto set = [&](const wchar_t* key, std::uint8_t value) {
            // The fill values differ between neighbouring materials and channels. The largest, 63
            // * 3 + 5 = 194, still fits a byte.
            builder.setTextureArray(key, {filled(side, value, key + n)}, {L""});
        };
        set(L"diffuseMap", static_cast<std::uint8_t>(i * 3));
        if (state.range(0) == 4) {
            set(L"occlusionMap", static_cast<std::uint8_t>(i * 3 + 1));
            set(L"roughnessMap", static_cast<std::uint8_t>(i * 3 + 2));
            set(L"metallicMap", static_cast<std::uint8_t>(i * 3 + 3));
            set(L"emissiveMap", static_cast<std::uint8_t>(i * 3 + 4));
            set(L"normalMap", static_cast<std::uint8_t>(i * 3 + 5));
        }
        // The box is the unit square, flat in the third axis.
        const double lo[3] = {0, 0, 0};
        const double hi[3] = {1, 1, 0};
        entries.push_back(AtlasEntry{builder.createSharedAndReset(), gnrx::BoundingBox(lo, hi), 1.0, 1});
    }
    // An exception thrown while packing or building the textures is reported as this benchmark's
    // error, so the remaining benchmarks still run.
    try {
        for (auto _ : state) {
            // Building the input and packing are inside the timed loop, so the figure covers the
            // whole way from entries to finished textures.
            const common::TextureAtlas::AtlasInput input = common::TextureAtlas::createAtlasInput(entries);
            common::TextureAtlas::SingleAtlasPacker packer;
            packer.texelSize = 1e-9;
            const auto layouts = packer.pack(input);
            // Only the first layout is turned into textures, so the time covers one atlas set.
            const auto textures =
                common::TextureAtlas::createAtlasTextures(layouts[0], input.views, entries, false, L"bench_");
            benchmark::DoNotOptimize(textures.textures[0].get());
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    // One iteration counts 64 * 512 * 512 * 3 = 50,331,648 bytes for either argument. The
    // additional channels of /4 therefore show up as a lower rate, not as more bytes.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(count) * side * side * 3);
}

// Built on first use, outside the timed loops, and shared by both compressors. The fixed seed
// gives the same bytes in every run.
const std::vector<std::uint8_t>& gzipInput() {
    static const std::vector<std::uint8_t> input = [] {
        std::vector<std::uint8_t> bytes(64u << 20);
        std::mt19937 random(7);
        // Blocks of 4096 bytes alternate, one of noise and then two of text. The text repeats
        // every 16 bytes, and its characters shift by 0 to 6 from one 64 KiB stretch to the next.
        // The noise hardly compresses, so the ratio cannot fall much below a third.
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = (i / 4096) % 3 == 0 ? static_cast<std::uint8_t>(random())
                                           : static_cast<std::uint8_t>("geometry buffer "[i % 16] + (i / 65536) % 7);
        return bytes;
    }();
    return input;
}

void BM_GzipCompress(benchmark::State& state) {
    const std::vector<std::uint8_t>& input = gzipInput();
    std::vector<std::uint8_t> out;
    for (auto _ : state) {
        util::gzipCompress(input.data(), static_cast<std::uint32_t>(input.size()), out);
        benchmark::DoNotOptimize(out.data());
    }
    // Compressed size over input size, so smaller is better; `out` still holds the last run's
    // result.
    state.counters["ratio"] = static_cast<double>(out.size()) / input.size();
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(input.size()));
}

void BM_Compress2(benchmark::State& state) {
    const std::vector<std::uint8_t>& input = gzipInput();
    // compressBound gives the worst-case size, so the output has room even for input that does not
    // compress.
    std::vector<std::uint8_t> out(compressBound(input.size()));
    uLongf size = 0;
    for (auto _ : state) {
        // compress2 reads `size` as the room available and overwrites it with the compressed
        // length, so it has to be set again before each run.
        size = static_cast<uLongf>(out.size());
        compress2(out.data(), &size, input.data(), input.size(), 6);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["ratio"] = static_cast<double>(size) / input.size();
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(input.size()));
}

const std::vector<double>& cloud() {
    static const std::vector<double> points = [] {
        std::mt19937 random(11);
        std::uniform_real_distribution<double> u(-1.0, 1.0);
        // The angles in radians about x, y and z. The matrix below applies them in that order, so
        // the box lines up with no coordinate axis.
        const double a = 0.6, b = 0.9, c = 0.3;
        const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b), cc = std::cos(c),
                     sc = std::sin(c);
        const double r[3][3] = {{cb * cc, sa * sb * cc - ca * sc, ca * sb * cc + sa * sc},
                                {cb * sc, sa * sb * sc + ca * cc, ca * sb * sc - sa * cc},
                                {-sb, sa * cb, ca * cb}};
        std::vector<double> xyz;
        for (int i = 0; i < 100000; ++i) {
            // Half extents of 8, 3 and 1 before the rotation, which make a box of 16 x 6 x 2.
            const double p[3] = {8.0 * u(random), 3.0 * u(random), 1.0 * u(random)};
            for (int k = 0; k < 3; ++k)
                xyz.push_back(r[k][0] * p[0] + r[k][1] * p[1] + r[k][2] * p[2]);
        }
        return xyz;
    }();
    return points;
}

// The timed loop shared by both packing benchmarks. The results are declared outside it so that
// the atlas count of the last run can be read afterwards.
void pack(benchmark::State& state, std::uint32_t side, const std::vector<util::PackSize>& sizes) {
    const util::TexturePackerI3s packer;
    std::vector<util::PackedAtlas> atlases;
    std::vector<util::PackedSlot> slots;
    for (auto _ : state) {
        packer.pack(side, side, sizes, atlases, slots);
        benchmark::DoNotOptimize(slots.data());
    }
    state.counters["atlases"] = static_cast<double>(atlases.size());
}

void BM_PackEqualCells(benchmark::State& state) {
    pack(state, 256, std::vector<util::PackSize>(static_cast<std::size_t>(state.range(0)), util::PackSize{4, 4, 1}));
}

void BM_PackMixedSizes(benchmark::State& state) {
    // The fixed seed gives the same 3000 sizes in every run, which keeps the time and the atlas
    // count comparable.
    std::mt19937 random(5);
    std::uniform_int_distribution<std::uint32_t> side(1, 64);
    std::vector<util::PackSize> sizes;
    for (int i = 0; i < 3000; ++i) {
        const std::uint32_t w = side(random);
        sizes.push_back({w, side(random), 1});
    }
    // Prepared once before the timed loop, so the figure covers the packing alone.
    util::TexturePackerI3s().prepareSizes(sizes);
    pack(state, 2048, sizes);
}

void BM_OrientedBox(benchmark::State& state) {
    const std::vector<double>& points = cloud();
    util::OrientedBoundingBox box;
    for (auto _ : state) {
        // The points are a flat x, y, z array, so the count is a third of its length.
        box = util::computeOrientedBoundingBox(points.data(), static_cast<std::int32_t>(points.size() / 3));
        benchmark::DoNotOptimize(box);
    }
    state.counters["quality"] = util::boxQuality(box);
}

void BM_CGALOrientedBox(benchmark::State& state) {
    using K = CGAL::Exact_predicates_inexact_constructions_kernel;
    const std::vector<double>& xyz = cloud();
    // The conversion to CGAL points happens before the loop and is not part of the time.
    std::vector<K::Point_3> points;
    for (std::size_t i = 0; i < xyz.size(); i += 3)
        points.emplace_back(xyz[i], xyz[i + 1], xyz[i + 2]);
    std::array<K::Point_3, 8> corners;
    for (auto _ : state) {
        // Only the hull's points can touch the box, so CGAL may reduce the cloud to its hull
        // first. That step is part of the measured time.
        CGAL::oriented_bounding_box(points, corners, CGAL::parameters::use_convex_hull(true));
        benchmark::DoNotOptimize(corners);
    }
    // Corners 0-1, 0-3 and 0-5 are three edges of the box.
    const double d1 = std::sqrt(CGAL::to_double(CGAL::squared_distance(corners[0], corners[1])));
    const double d2 = std::sqrt(CGAL::to_double(CGAL::squared_distance(corners[0], corners[3])));
    const double d3 = std::sqrt(CGAL::to_double(CGAL::squared_distance(corners[0], corners[5])));
    // Half the surface from the three edge lengths, the measure the other box reports. The
    // unrotated 16 x 6 x 2 box gives 96 + 12 + 32 = 140, so a result near that is a tight fit.
    state.counters["quality"] = d1 * d2 + d2 * d3 + d3 * d1;
}

// Argument: 1 for diffuse textures only (the runtime atlas benchmark's textures), 4 for a
// texture in every channel.
BENCHMARK(BM_CreateAtlasTextures)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
// An atlas holds 64 * 64 = 4096 cells, so the arguments stand for a quarter full, exactly full and
// one too many.
BENCHMARK(BM_PackEqualCells)->Arg(1024)->Arg(4096)->Arg(4097)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PackMixedSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GzipCompress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compress2)->Unit(benchmark::kMillisecond);
// Reported in microseconds, while the CGAL peer is in milliseconds; mind the factor of 1000 when
// comparing the two.
BENCHMARK(BM_OrientedBox)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CGALOrientedBox)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

// Writing and reading a 1-million-triangle geometry record set as binary FBX 7.5 through the
// record layer (memory stream), beside zlib's compress2 and uncompress of the same arrays at the
// same level. The set: a 708 x 708 grid (Vertices: 502,681 points), 1,000,000 triangles in
// PolygonVertexIndex, normals by polygon vertex (9,000,000 doubles), UVs by vertex with their
// index array. Throughput is MB/s of the arrays' raw bytes.
#include "fbxrec/RecordReader.h"
#include "fbxrec/RecordWriter.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace {

using namespace fbxrec;

// Measures how fast the record layer writes and reads one geometry as binary FBX, with plain zlib
// calls on the same arrays as the yardstick. geometrySet() builds the record tree once, on first
// use, and the four benchmarks share it read-only. The record rows work on the tree, while the
// zlib rows walk the list of raw arrays that points into it. Throughput is based on the raw size
// in all four, so their figures can be compared directly whatever the compression level.
struct GeometrySet {
    std::vector<Record> records;
    // The pointers do not own anything: they refer to the vectors inside records, which must not
    // be changed or copied elsewhere while this list is in use.
    std::vector<std::pair<const void*, std::size_t>> arrays; // raw bytes of every array
    std::size_t rawBytes = 0;
};

const GeometrySet& geometrySet() {
    // Initialised by a lambda that runs once, so the cost falls on whichever benchmark asks first,
    // before its loop starts.
    static const GeometrySet set = [] {
        constexpr int n = 708; // (n - 1)^2 * 2 >= 1,000,000 triangles; the last ones are dropped
        constexpr std::size_t triangles = 1000000;
        std::vector<double> vertices, uvs;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                vertices.insert(vertices.end(), {x * 0.1, std::sin(x * 0.01) * std::cos(y * 0.01), y * 0.1});
                // Dividing by n - 1 spreads the coordinates over 0 to 1 inclusive, with x = 707
                // giving exactly 1.
                uvs.insert(uvs.end(), {x / double(n - 1), y / double(n - 1)});
            }
        std::vector<std::int32_t> polygons;
        polygons.reserve(triangles * 3);
        for (int y = 0; y + 1 < n && polygons.size() < triangles * 3; ++y)
            for (int x = 0; x + 1 < n && polygons.size() < triangles * 3; ++x) {
                const std::int32_t a = y * n + x, b = a + 1, c = a + n, d = c + 1;
                // FBX marks the last corner of a polygon by storing its index complemented. In the
                // first cell, with a = 0, b = 1, c = 708, d = 709, the triangles become 0, 1, -710
                // and 0, 709, -709. A minus sign would not do, since index 0 has no negative.
                polygons.insert(polygons.end(), {a, b, ~d});
                if (polygons.size() < triangles * 3)
                    polygons.insert(polygons.end(), {a, d, ~c});
            }
        std::vector<double> normals(polygons.size() * 3);
        for (std::size_t i = 0; i < polygons.size(); ++i) {
            // Sine and cosine of one angle keep the normals at unit length. The pattern repeats
            // every 977 corners, which is 977 x 24 = 23,448 bytes and so within deflate's 32 KiB
            // window: the array varies but can still be compressed.
            const double t = static_cast<double>(i % 977) * 0.001;
            normals[3 * i] = std::sin(t);
            normals[3 * i + 1] = std::cos(t);
            normals[3 * i + 2] = 0.0;
        }
        std::vector<std::int32_t> uvIndex(polygons.size());
        // Undoes the end mark, so -710 gives 709 again. UVs were created in vertex order, which
        // lets the vertex index serve as UV index. This has to happen before polygons is moved
        // into its record below.
        for (std::size_t i = 0; i < polygons.size(); ++i)
            uvIndex[i] = polygons[i] < 0 ? ~polygons[i] : polygons[i];

        GeometrySet s;
        Record geometry("Geometry", {std::int64_t(1), std::string("grid\0\1Geometry", 15), "Mesh"});
        geometry.children.emplace_back("Vertices", std::vector<Property>{std::move(vertices)});
        geometry.children.emplace_back("PolygonVertexIndex", std::vector<Property>{std::move(polygons)});
        geometry.children.emplace_back("LayerElementNormal", std::vector<Property>{std::int32_t(0)},
                                       std::vector<Record>{Record("MappingInformationType", {"ByPolygonVertex"}),
                                                           Record("ReferenceInformationType", {"Direct"}),
                                                           Record("Normals", {std::move(normals)})});
        geometry.children.emplace_back("LayerElementUV", std::vector<Property>{std::int32_t(0)},
                                       std::vector<Record>{Record("MappingInformationType", {"ByPolygonVertex"}),
                                                           Record("ReferenceInformationType", {"IndexToDirect"}),
                                                           Record("UV", {std::move(uvs)}),
                                                           Record("UVIndex", {std::move(uvIndex)})});
        s.records = {Record("Objects", {}, {std::move(geometry)})};
        // Runs only once the tree is in its final place, because building s.records from a braced
        // list copies the records, and addresses taken earlier would belong to the temporaries.
        // The lambda receives itself as a parameter in order to recurse.
        auto collect = [&](const Record& r, auto& self) -> void {
            // Only arrays of doubles and of 32-bit integers count towards the raw size; ids, names
            // and other single values are left out.
            for (const Property& p : r.properties) {
                if (const auto* d = p.get<std::vector<double>>())
                    s.arrays.emplace_back(d->data(), d->size() * 8);
                if (const auto* i = p.get<std::vector<std::int32_t>>())
                    s.arrays.emplace_back(i->data(), i->size() * 4);
            }
            for (const Record& c : r.children)
                self(c, self);
        };
        collect(s.records[0], collect);
        for (const auto& a : s.arrays)
            s.rawBytes += a.second;
        // Returning moves or elides the set. A moved vector keeps its heap storage, so the
        // pointers in arrays remain valid.
        return s;
    }();
    return set;
}

void BM_WriteBinary75(benchmark::State& state) {
    const GeometrySet& set = geometrySet();
    WriteOptions options;
    options.compressionLevel = static_cast<int>(state.range(0));
    std::size_t fileSize = 0;
    for (auto _ : state) {
        MemoryStream out;
        // Room for the raw size is set aside at once, so the stream does not regrow and copy its
        // buffer while the output stays below that size.
        out.bytes().reserve(set.rawBytes);
        writeBinary(out, set.records, options);
        fileSize = out.bytes().size();
        benchmark::DoNotOptimize(out.bytes().data());
    }
    // Counts raw bytes, not the bytes of the file, so a higher compression level does not lower
    // the rate merely by producing less output.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * set.rawBytes));
    state.counters["file_MB"] = static_cast<double>(fileSize) / 1e6;
}

void BM_ReadBinary75(benchmark::State& state) {
    const GeometrySet& set = geometrySet();
    WriteOptions options;
    options.compressionLevel = static_cast<int>(state.range(0));
    MemoryStream out;
    // Written once outside the loop; the level given as argument decides how the input was packed,
    // not how it is read.
    writeBinary(out, set.records, options);
    for (auto _ : state) {
        Document doc = readBinary(out.bytes());
        benchmark::DoNotOptimize(doc.records.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * set.rawBytes));
}

void BM_ZlibCompress2(benchmark::State& state) {
    const GeometrySet& set = geometrySet();
    std::vector<Bytef> scratch;
    std::size_t packedTotal = 0;
    for (auto _ : state) {
        // Reset in each pass, so the counter shows the size of one packed set rather than a sum
        // over the iterations.
        packedTotal = 0;
        for (const auto& [data, size] : set.arrays) {
            // In and out parameter: the buffer's capacity on entry, the packed size on return, so
            // it is set again for every array. compressBound is the worst case, which rules out a
            // failure for lack of room.
            uLongf packed = compressBound(static_cast<uLong>(size));
            // The buffer is shared by the arrays and the passes; shrinking a vector keeps its
            // capacity, so after the first pass nothing is allocated here.
            scratch.resize(packed);
            if (compress2(scratch.data(), &packed, static_cast<const Bytef*>(data), static_cast<uLong>(size),
                          static_cast<int>(state.range(0))) != Z_OK)
                throw std::runtime_error("compress2 failed");
            packedTotal += packed;
        }
        benchmark::DoNotOptimize(scratch.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * set.rawBytes));
    state.counters["packed_MB"] = static_cast<double>(packedTotal) / 1e6;
}

void BM_ZlibUncompress(benchmark::State& state) {
    const GeometrySet& set = geometrySet();
    std::vector<std::vector<Bytef>> packed;
    for (const auto& [data, size] : set.arrays) {
        uLongf n = compressBound(static_cast<uLong>(size));
        std::vector<Bytef> p(n);
        compress2(p.data(), &n, static_cast<const Bytef*>(data), static_cast<uLong>(size),
                  static_cast<int>(state.range(0)));
        // Cuts the worst-case buffer down to the bytes actually produced, because uncompress is
        // later given this size as its input length.
        p.resize(n);
        packed.push_back(std::move(p));
    }
    for (auto _ : state) {
        for (std::size_t i = 0; i < packed.size(); ++i) {
            // Into a fresh buffer each time, as a reader allocates its arrays.
            std::vector<Bytef> out(set.arrays[i].second);
            // A zlib stream does not tell its unpacked length, so it comes from the array at the
            // same position in set.arrays; packed must keep that order.
            uLongf n = static_cast<uLongf>(out.size());
            if (uncompress(out.data(), &n, packed[i].data(), static_cast<uLong>(packed[i].size())) != Z_OK)
                throw std::runtime_error("uncompress failed");
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * set.rawBytes));
}

} // namespace

// Arguments: the deflate level (1, the writer's default, and 6).
BENCHMARK(BM_WriteBinary75)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond)->UseRealTime();
// Wall-clock time is used for the rates, so work done on other threads would be reflected in them,
// while the CPU time of the calling thread would leave it out.
BENCHMARK(BM_ReadBinary75)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZlibCompress2)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZlibUncompress)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();

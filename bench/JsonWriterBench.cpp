// The JSON writer's number text against std::to_chars (shortest) on a million coordinate-like
// doubles, and web scene geometry JSON of a million-triangle mesh: with base64 against
// util::encodeBase64 over the same bytes, plain against the writer's number text alone over the
// same numbers. Bytes per second are those of the text written.

#include "common/JsonWriter.h"
#include "webscene/WebSceneGeometry.h"

#include "gnrx/Mesh.h"
#include "util/base/Base64.h"

#include <benchmark/benchmark.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// The coordinates and the mesh are built on the first call of their accessor and then shared as
// read-only input; the benchmarks call the accessors ahead of their timed loops, so building is
// not measured. An iteration produces one whole text, adds its length to a running sum, and the
// sum becomes the byte rate, so a writer and its counterpart compare by output even where their
// texts differ in length.
constexpr std::size_t VALUES = 1000000;
// Must be even, since the strip is built from pairs: with 3 triangles there would be 2 columns
// (vertices 0 to 3), and the third triangle would refer to vertices 4 and 5.
constexpr std::uint32_t TRIANGLES = 1000000;

const std::vector<double>& coordinates() {
    static const std::vector<double> values = [] {
        // The fixed seed gives both number benchmarks the same values, and repeats them from run
        // to run with the same standard library.
        std::mt19937_64 random(42);
        std::uniform_real_distribution<double> coordinate(-2000.0, 2000.0);
        std::vector<double> v(VALUES);
        for (double& x : v)
            x = coordinate(random);
        return v;
    }();
    return values;
}

// A grid strip of triangles, two per quad, with a normal and a UV pair per vertex; two material
// runs.
const std::shared_ptr<gnrx::Mesh>& mesh() {
    static const std::shared_ptr<gnrx::Mesh> m = [] {
        auto payload = std::make_unique<gnrx::Mesh::Payload>();
        // One column more than there are quads: 1 000 000 triangles make 500 000 quads between 500
        // 001 columns.
        const std::uint32_t columns = TRIANGLES / 2 + 1;
        std::vector<double> vertices, normals, uvs;
        for (std::uint32_t c = 0; c < columns; ++c)
            for (std::uint32_t r = 0; r < 2; ++r) {
                // Appended column by column with two rows each, so the vertex at column c and row
                // r has index 2c + r. The face indices below rely on this order.
                vertices.insert(vertices.end(), {c * 0.37, r * 1.13, 0.01 * c});
                normals.insert(normals.end(), {0.0, 0.0, 1.0});
                // The conversion to double keeps c / columns from being an integer division, which
                // would give 0 for every column.
                uvs.insert(uvs.end(), {c / double(columns), double(r)});
            }
        payload->coords = {vertices, normals, uvs, {0, 0, 1, 1}};
        std::vector<std::unique_ptr<gnrx::Mesh::FaceRecord>> faces;
        faces.reserve(TRIANGLES);
        for (std::uint32_t t = 0; t < TRIANGLES; ++t) {
            const std::uint32_t c = t / 2;
            auto face = std::make_unique<gnrx::Mesh::FaceRecord>();
            // The two triangles of a quad share the diagonal from 2c to 2c + 3 and wind the same
            // way: t = 0 gives 0, 2, 3 and t = 1 gives 0, 3, 1; t = 2 moves on to the next quad
            // with 2, 4, 5.
            face->vertexIndices = t % 2 == 0 ? std::vector<std::uint32_t>{2 * c, 2 * c + 2, 2 * c + 3}
                                             : std::vector<std::uint32_t>{2 * c, 2 * c + 3, 2 * c + 1};
            // Normals and UVs were appended in step with the vertices, so one index list serves
            // all three.
            face->normalIndices = face->vertexIndices;
            face->uvIndices = {face->vertexIndices};
            face->textureRegionIndices = {0};
            // The material changes once, at triangle 500 000, which makes the two runs.
            face->materialIndex = t < TRIANGLES / 2 ? 0 : 1;
            faces.push_back(std::move(face));
        }
        return gnrx::Mesh::Payload::build(std::move(payload), faces);
    }();
    return m;
}

void BM_JsonWriterDouble(benchmark::State& state) {
    const std::vector<double>& values = coordinates();
    std::size_t bytes = 0;
    for (auto _ : state) {
        // A new writer per iteration keeps the growth of its output inside the measurement, as the
        // fresh string does in BM_ToCharsShortest.
        JsonWriter writer;
        writer.StartArray();
        for (const double v : values)
            writer.Double(v);
        writer.EndArray();
        bytes += writer.getSize();
        benchmark::DoNotOptimize(writer.getString());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_JsonWriterDouble)->Unit(benchmark::kMillisecond);

// The same values with their shortest round-trip text, comma-separated into one string.
void BM_ToCharsShortest(benchmark::State& state) {
    const std::vector<double>& values = coordinates();
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text;
        // Far less than the text of a million numbers, so the string still has to grow many times
        // while it is timed.
        text.reserve(256);
        text.push_back('[');
        // The shortest form of a double takes at most 24 characters, so to_chars cannot run out of
        // room and its error code is not looked at.
        char buffer[32];
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (i != 0)
                text.push_back(',');
            // to_chars writes no terminating zero; the length comes from the returned end pointer.
            const char* end = std::to_chars(buffer, buffer + sizeof buffer, values[i]).ptr;
            text.append(buffer, static_cast<std::size_t>(end - buffer));
        }
        text.push_back(']');
        bytes += text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_ToCharsShortest)->Unit(benchmark::kMillisecond);

// Shared body of the two geometry benchmarks, which differ in the base64 flag alone. Whichever
// benchmark asks for the mesh first builds it here, before the loop starts.
void writeGeometry(benchmark::State& state, bool base64) {
    const std::shared_ptr<gnrx::Mesh>& m = mesh();
    std::size_t bytes = 0;
    for (auto _ : state) {
        JsonWriter writer;
        writeWebSceneGeometry(m, "mesh", base64, writer, false, nullptr);
        bytes += writer.getSize();
        benchmark::DoNotOptimize(writer.getString());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void BM_WebSceneGeometryBase64(benchmark::State& state) {
    writeGeometry(state, true);
}
BENCHMARK(BM_WebSceneGeometryBase64)->Unit(benchmark::kMillisecond);

// The bytes the base64 form encodes (indices of each list, coordinates as floats), encoded once.
void BM_EncodeBase64SameBytes(benchmark::State& state) {
    const std::shared_ptr<gnrx::Mesh>& m = mesh();
    // Indices and floats are both four bytes wide, so one word buffer can hold them all and its
    // byte count is the size times 4.
    std::vector<std::uint32_t> words;
    for (std::uint32_t f = 0; f < m->getFaceCount(); ++f)
        words.insert(words.end(), m->getFaceVertexIndices(f), m->getFaceVertexIndices(f) + 3);
    words.insert(words.end(), words.begin(), words.end()); // normal indices
    const std::size_t uvStart = words.size();
    words.insert(words.end(), words.begin(), words.begin() + static_cast<std::ptrdiff_t>(uvStart / 2));
    // The coordinate lists follow the indices and are narrowed to float before their bits are
    // taken, so a coordinate counts 4 bytes here, not the 8 of the mesh's doubles.
    for (const auto* coords : {&m->getVertexCoords(), &m->getVertexNormalsCoords(), &m->getUVCoords(0)})
        for (const double v : *coords)
            words.push_back(std::bit_cast<std::uint32_t>(static_cast<float>(v)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = util::encodeBase64(words.data(), words.size() * 4);
        // Counts the characters produced, not the bytes read: base64 turns three bytes into four
        // characters.
        bytes += text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_EncodeBase64SameBytes)->Unit(benchmark::kMillisecond);

void BM_WebSceneGeometryPlain(benchmark::State& state) {
    writeGeometry(state, false);
}
BENCHMARK(BM_WebSceneGeometryPlain)->Unit(benchmark::kMillisecond);

// The plain form's numbers alone: every index list with std::to_chars and every coordinate with
// the writer's number text, comma-separated into one buffer.
void BM_NumberTextSameNumbers(benchmark::State& state) {
    const std::shared_ptr<gnrx::Mesh>& m = mesh();
    std::vector<std::uint32_t> indices;
    for (std::uint32_t f = 0; f < m->getFaceCount(); ++f)
        indices.insert(indices.end(), m->getFaceVertexIndices(f), m->getFaceVertexIndices(f) + 3);
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text;
        text.reserve(256);
        // Sized for the writer's doubles and used for the indices too, which need at most ten
        // digits.
        char buffer[JsonWriter::MAX_NUMBER_TEXT];
        // The vertex, normal and UV index lists of this mesh are equal, so the one collected list
        // is written three times.
        for (int list = 0; list < 3; ++list)
            for (const std::uint32_t i : indices) {
                text.append(buffer,
                            static_cast<std::size_t>(std::to_chars(buffer, buffer + sizeof buffer, i).ptr - buffer));
                text.push_back(',');
            }
        for (const auto* coords : {&m->getVertexCoords(), &m->getVertexNormalsCoords(), &m->getUVCoords(0)})
            for (const double v : *coords) {
                // formatDouble returns the end of the text it wrote, so the difference to the
                // buffer's start is the length to append.
                text.append(buffer, static_cast<std::size_t>(JsonWriter::formatDouble(buffer, v) - buffer));
                text.push_back(',');
            }
        bytes += text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_NumberTextSameNumbers)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

// Scene layer package export of a district, beside the OBJ export of the same generation: 10,000
// buildings (10 x 10 lots extruded to 12, facades projected, textured with one JPEG and split into
// floors that report their index, a coloured roof, a reported height) derived by gnr::generate
// and written through file output into a temporary folder, with the encoder's defaults.
//
// Each run is a child process of its own (this program started again with --run=<encoder>), so
// that "peak_rss_mb" is that run's peak: the shapes, the generation and the export. The time is
// the generate call's. "nodes" is the package's node count ("nodeCount" of its metadata.json).
//
//     build/release/bench/gnr_i3s_export_bench
#include "BenchChild.h"
#include "gnr/API.h"
#include "gnr/AttributeMapBuilder.h"
#include "gnr/FileOutputCallbacks.h"
#include "gnr/InitialShape.h"
#include "gnr/ResolveMapBuilder.h"
#include "gnrtest/OwnedObject.h"

#include <archive.h>
#include <archive_entry.h>
#include <benchmark/benchmark.h>

#include <cstdio> // before jpeglib.h, which needs FILE
#include <jpeglib.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using gnrtest::Owned;

constexpr int BUILDINGS = 10000;
constexpr int ROW = 100; // lots per row, 15 apart

const wchar_t* const I3S_ID = L"com.velk.gnr.codecs.I3SEncoder";
const wchar_t* const OBJ_ID = L"com.velk.gnr.codecs.OBJEncoder";

// A 256 x 256 facade texture: bands of wall and window.
bool writeFacadeJpeg(const fs::path& file) {
    FILE* out = std::fopen(file.c_str(), "wb");
    if (out == nullptr)
        return false;
    jpeg_compress_struct c{};
    jpeg_error_mgr errors{};
    c.err = jpeg_std_error(&errors);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, out);
    c.image_width = c.image_height = 256;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 85, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<JSAMPLE> row(256 * 3);
    while (c.next_scanline < c.image_height) {
        const unsigned y = c.next_scanline;
        for (unsigned x = 0; x < 256; ++x) {
            const bool window = (x % 64) > 16 && (x % 64) < 48 && (y % 64) > 20 && (y % 64) < 52;
            row[3 * x] = JSAMPLE(window ? 60 : 190);
            row[3 * x + 1] = JSAMPLE(window ? 80 : 170);
            row[3 * x + 2] = JSAMPLE(window ? 110 : 140);
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    return std::fclose(out) == 0;
}

// "nodeCount" of the package's metadata.json; 0 when there is none.
std::uint64_t nodeCount(const fs::path& package) {
    archive* a = archive_read_new();
    archive_read_support_format_zip(a);
    std::uint64_t count = 0;
    if (archive_read_open_filename(a, package.c_str(), 1 << 16) == ARCHIVE_OK) {
        archive_entry* entry = nullptr;
        while (archive_read_next_header(a, &entry) == ARCHIVE_OK) {
            if (std::strcmp(archive_entry_pathname(entry), "metadata.json") != 0)
                continue;
            std::string text(static_cast<std::size_t>(archive_entry_size(entry)), '\0');
            if (archive_read_data(a, text.data(), text.size()) == static_cast<la_ssize_t>(text.size())) {
                const std::size_t key = text.find("\"nodeCount\"");
                if (key != std::string::npos)
                    count = std::strtoull(text.c_str() + text.find(':', key) + 1, nullptr, 10);
            }
            break;
        }
    }
    archive_read_free(a);
    return count;
}

// What one run measured, as the child prints it.
struct RunResult {
    double seconds = 0;
    std::uintmax_t bytes = 0;
    std::uint64_t nodes = 0;
    double peakRssMB = 0;
    int status = -1; // the generate status; -1 when the child did not report
};

// The child: one generation of the district with `encoder` into <dir>/out; prints the result.
int runOnce(const wchar_t* encoder, const fs::path& dir) {
    fs::create_directories(dir);
    fs::copy_file(GNR_OBJEXPORT_RULES, dir / "rules.srb", fs::copy_options::overwrite_existing);
    if (!writeFacadeJpeg(dir / "facade.jpg"))
        return 2;
    const std::wstring ruleFile = L"file:" + (dir / "rules.srb").wstring();
    const std::wstring adaptors = GNR_ADAPTORS_PLUGIN, codecs = GNR_CODECS_PLUGIN;
    const wchar_t* paths[] = {adaptors.c_str(), codecs.c_str()};
    Owned<const gnr::Object> runtime(gnr::init(paths, 2, gnr::LOG_ERROR));
    if (!runtime)
        return 3;
    Owned<gnr::ResolveMapBuilder> files(gnr::ResolveMapBuilder::create());
    files->addEntry(L"facade.jpg", (L"file:" + (dir / "facade.jpg").wstring()).c_str(), true);
    const Owned<const gnr::ResolveMap> map(files->createResolveMapAndReset());
    Owned<gnr::AttributeMapBuilder> b(gnr::AttributeMapBuilder::create());
    const Owned<const gnr::AttributeMap> noAttributes(b->createAttributeMap());

    std::vector<Owned<const gnr::InitialShape>> shapes;
    std::vector<const gnr::InitialShape*> pointers;
    for (int s = 0; s < BUILDINGS; ++s) {
        const double x = 15.0 * (s % ROW), z = 15.0 * (s / ROW);
        const double vertices[] = {x, 0, z, x + 10, 0, z, x + 10, 0, z + 10, x, 0, z + 10};
        const std::uint32_t indices[] = {0, 3, 2, 1};
        const std::uint32_t counts[] = {4};
        Owned<gnr::InitialShapeBuilder> builder(gnr::InitialShapeBuilder::create());
        const std::wstring name = L"building" + std::to_wstring(s);
        builder->setAttributes(ruleFile.c_str(), L"Default$TexturedBuilding", s, name.c_str(), noAttributes.get(),
                               map.get());
        builder->setGeometry(vertices, 12, indices, 4, counts, 1);
        shapes.emplace_back(builder->createInitialShapeAndReset());
        pointers.push_back(shapes.back().get());
    }

    const Owned<const gnr::EncoderInfo> info(gnr::createEncoderInfo(encoder));
    const gnr::AttributeMap* validated = nullptr;
    if (info)
        info->createValidatedOptionsAndStates(nullptr, &validated);
    const Owned<const gnr::AttributeMap> options(validated);
    const fs::path out = dir / "out";
    fs::create_directories(out);
    Owned<gnr::FileOutputCallbacks> output(
        gnr::FileOutputCallbacks::create(out.wstring().c_str(), gnr::SimpleOutputCallbacks::SE_UTF8));
    const gnr::AttributeMap* optionPointers[] = {options.get()};
    const wchar_t* encoders[] = {encoder};
    // As the application generates: with a cache, so that the facade texture loads once.
    Owned<gnr::CacheObject> cache(gnr::CacheObject::create(gnr::CacheObject::CACHE_TYPE_DEFAULT));
    const auto start = std::chrono::steady_clock::now();
    const gnr::Status status = gnr::generate(pointers.data(), pointers.size(), nullptr, encoders, 1, optionPointers,
                                             output.get(), cache.get(), nullptr);
    output.reset();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    RunResult r;
    r.seconds = seconds;
    r.status = static_cast<int>(status);
    for (const auto& e : fs::recursive_directory_iterator(out))
        if (e.is_regular_file()) {
            r.bytes += e.file_size();
            if (e.path().extension() == ".slpk")
                r.nodes += nodeCount(e.path());
        }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    r.peakRssMB = double(usage.ru_maxrss) / 1024.0;
    std::printf("%.6f %ju %llu %.1f %d\n", r.seconds, r.bytes, static_cast<unsigned long long>(r.nodes), r.peakRssMB,
                r.status);
    return 0;
}

// This program again, as a child running one generation; its result.
RunResult runChild(const char* encoderName, const fs::path& dir) {
    RunResult r;
    const std::optional<std::string> line =
        benchchild::runSelf({std::string("--run=") + encoderName, "--dir=" + dir.string()});
    unsigned long long nodes = 0;
    std::uintmax_t bytes = 0;
    if (line &&
        std::sscanf(line->c_str(), "%lf %ju %llu %lf %d", &r.seconds, &bytes, &nodes, &r.peakRssMB, &r.status) == 5) {
        r.bytes = bytes;
        r.nodes = nodes;
    }
    return r;
}

void runExport(benchmark::State& state, const char* encoderName) {
    const fs::path dir = fs::temp_directory_path() / ("gnr-i3s-district-bench-" + std::to_string(getpid()));
    RunResult last;
    for (auto _ : state) {
        fs::remove_all(dir);
        last = runChild(encoderName, dir);
        if (last.status != static_cast<int>(gnr::STATUS_OK)) {
            state.SkipWithError(last.status < 0 ? "the run did not finish"
                                                : gnr::getStatusDescription(static_cast<gnr::Status>(last.status)));
            break;
        }
        state.SetIterationTime(last.seconds);
    }
    if (std::getenv("GNR_I3S_BENCH_KEEP") == nullptr)
        fs::remove_all(dir);
    state.counters["buildings/s"] = double(BUILDINGS) / last.seconds;
    state.counters["MB/s"] = double(last.bytes) / 1e6 / last.seconds;
    state.counters["MB"] = double(last.bytes) / 1e6;
    state.counters["nodes"] = double(last.nodes);
    state.counters["peak_rss_mb"] = last.peakRssMB;
}

// The peer first: the OBJ encoder on the same generation.
void OBJExport(benchmark::State& state) {
    runExport(state, "obj");
}
BENCHMARK(OBJExport)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void I3SExport(benchmark::State& state) {
    runExport(state, "i3s");
}
BENCHMARK(I3SExport)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strncmp(argv[1], "--run=", 6) == 0 && std::strncmp(argv[2], "--dir=", 6) == 0) {
        const std::string encoder = argv[1] + 6;
        if (encoder != "i3s" && encoder != "obj")
            return 2;
        return runOnce(encoder == "i3s" ? I3S_ID : OBJ_ID, argv[2] + 6);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

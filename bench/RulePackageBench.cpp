// Reading a whole rule package through the 7-Zip resolve-map provider and stream adaptor, the
// way the runtime does (the map, then one stream per item), against one sequential extraction
// of the same archive with libarchive in this process.
//
//   bench_rule_package [benchmark options]
//
// At start a package of 400 items (solid LZMA2, written with libarchive) is made in a temporary
// folder, with one copy per benchmark thread. Each iteration forgets what the store knows of the
// thread's package first, so every iteration pays for one full decompression. The counter
// "ratio" is the time through the adaptors over that of a plain extraction of the same package
// run by the same thread just before it (outside the timed part), so that the load of the
// machine cancels out: 1 means no overhead. With 16 threads each reads its own package; a time
// per iteration no longer than the single thread's shows that packages are read in parallel.

#include "PackageStore.h"
#include "SevenZip.h"
#include "gnrarchive/LocaleGuard.h"

#include "gnr/ResolveMap.h"
#include "gnrx/URIUtils.h"

#include <archive.h>
#include <archive_entry.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int ITEMS = 400;
constexpr int MAX_THREADS = 16;

// Text-like content that compresses as rule files and assets do (about 3:1).
std::string itemContent(std::mt19937& random, std::size_t size) {
    static const std::vector<std::string> words{
        "shape", "extrude",         "split", "comp", "color", "texture", "roof", "facade", "window",
        "door",  "setupProjection", "0.25",  "1.5",  "(",     ")",       "{",    "}",      "\n"};
    std::string text;
    while (text.size() < size) {
        text += words[random() % words.size()];
        text += random() % 7 == 0 ? std::to_string(random() % 100000) : " ";
    }
    text.resize(size);
    return text;
}

void writePackage(const fs::path& path) {
    UTF8LocaleGuard locale;
    archive* a = archive_write_new();
    archive_write_set_format_7zip(a);
    archive_write_set_format_option(a, "7zip", "compression", "lzma2");
    if (archive_write_open_filename(a, path.c_str()) != ARCHIVE_OK)
        throw std::runtime_error(archive_error_string(a));
    std::mt19937 random(42);
    for (int i = 0; i < ITEMS; ++i) {
        const std::string bytes = itemContent(random, 4096 + random() % 28672);
        const std::string name = "assets/folder" + std::to_string(i % 20) + "/item" + std::to_string(i) + ".txt";
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname_utf8(entry, name.c_str());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_entry_set_size(entry, static_cast<la_int64_t>(bytes.size()));
        archive_write_header(a, entry);
        archive_write_data(a, bytes.data(), bytes.size());
        archive_entry_free(entry);
    }
    archive_write_close(a);
    archive_write_free(a);
}

// Every item's bytes, in one pass; the total read.
std::size_t extractWithLibarchive(const fs::path& path) {
    UTF8LocaleGuard locale;
    archive* a = archive_read_new();
    archive_read_support_format_7zip(a);
    if (archive_read_open_filename(a, path.c_str(), 64 * 1024) != ARCHIVE_OK)
        throw std::runtime_error(archive_error_string(a));
    std::size_t total = 0;
    std::vector<char> buffer(64 * 1024);
    archive_entry* entry = nullptr;
    while (archive_read_next_header(a, &entry) == ARCHIVE_OK) {
        std::string bytes;
        for (la_ssize_t n; (n = archive_read_data(a, buffer.data(), buffer.size())) > 0;)
            bytes.append(buffer.data(), static_cast<std::size_t>(n));
        total += bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    archive_read_free(a);
    return total;
}

// Resolve map, then every item through the stream adaptor; the total read.
std::size_t readThroughTheAdaptor(const fs::path& path) {
    const gnrx::URIPtr packageURI = gnrx::URIUtils::createFileURI(gnrx::URIUtils::percentEncode(path.wstring()));
    gnr::ResolveMap* map = SevenZipResolveMapProvider().createResolveMap(packageURI);
    if (map == nullptr)
        throw std::runtime_error("no map");
    std::size_t count = 0;
    gnr::Status status = gnr::STATUS_OK;
    const wchar_t* const* keys = map->getKeys(&count, &status);
    SevenZipStreamAdaptor adaptor;
    std::size_t total = 0;
    std::vector<char> buffer(64 * 1024);
    for (std::size_t i = 0; i < count; ++i) {
        std::istream* stream = adaptor.createStream(gnrx::URI::create(map->getString(keys[i], &status)));
        while (stream->read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || stream->gcount() > 0)
            total += static_cast<std::size_t>(stream->gcount());
        adaptor.destroyStream(stream);
    }
    map->destroy();
    return total;
}

struct Fixture {
    fs::path folder;
    std::vector<fs::path> packages;
    std::size_t bytes = 0;

    Fixture() {
        folder = fs::temp_directory_path() / ("gnr-rule-package-bench-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        writePackage(folder / "p0.rpk");
        packages.push_back(folder / "p0.rpk");
        for (int t = 1; t < MAX_THREADS; ++t) {
            packages.push_back(folder / ("p" + std::to_string(t) + ".rpk"));
            fs::copy_file(packages[0], packages.back(), fs::copy_options::overwrite_existing);
        }
        bytes = extractWithLibarchive(packages[0]);
    }
    ~Fixture() {
        adaptors::forgetAllPackages();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

Fixture& fixture() {
    static Fixture instance;
    return instance;
}

void BM_PlainExtraction(benchmark::State& state) {
    const fs::path& package = fixture().packages[static_cast<std::size_t>(state.thread_index())];
    for (auto _ : state)
        benchmark::DoNotOptimize(extractWithLibarchive(package));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fixture().bytes));
}

void BM_RulePackage(benchmark::State& state) {
    const fs::path& package = fixture().packages[static_cast<std::size_t>(state.thread_index())];
    double seconds = 0;
    double plainSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        adaptors::forgetPackage(package.string());
        const auto plainStart = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(extractWithLibarchive(package));
        plainSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - plainStart).count();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const std::size_t total = readThroughTheAdaptor(package);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (total != fixture().bytes)
            state.SkipWithError("the adaptor read other bytes than libarchive");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fixture().bytes));
    state.counters["ratio"] = benchmark::Counter(seconds / plainSeconds, benchmark::Counter::kAvgThreads);
}

} // namespace

BENCHMARK(BM_PlainExtraction)->Unit(benchmark::kMillisecond)->UseRealTime()->Threads(1)->Threads(16);
BENCHMARK(BM_RulePackage)->Unit(benchmark::kMillisecond)->UseRealTime()->Threads(1)->Threads(16);

BENCHMARK_MAIN();

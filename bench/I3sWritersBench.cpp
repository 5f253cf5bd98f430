// The scene layer package writer: 10,000 pre-gzipped members of 1 KiB to 1 MiB (about 1.4 GiB)
// stored through PackageWriter and streamed to counting callbacks, beside a bare minizip loop
// that stores the same members with the same entry flags into a temporary file and reads it
// back through one 50 MiB buffer.

#include "scenelayer/PackageWriter.h"

#include "gnr/SimpleOutputCallbacks.h"
#include "gnrtest/NullCallbacks.h"

#include <minizip/zip.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <vector>

#include <sys/resource.h>

namespace {

constexpr int MEMBERS = 10000;

struct Members {
    std::vector<std::uint8_t> pool; // random bytes: gzip output does not compress further
    std::vector<std::size_t> sizes;
    std::vector<std::wstring> names;
    std::vector<std::string> narrowNames;
    std::uint64_t total = 0;

    // The pool is 1 MiB, and each member is a prefix of it, so no size may exceed 1 << 20.
    Members() : pool(1 << 20) {
        std::mt19937 rng(7);
        for (auto& b : pool)
            b = static_cast<std::uint8_t>(rng());
        for (int i = 0; i < MEMBERS; ++i) {
            // Log-uniform between 1 KiB and 1 MiB, in a scrambled order.
            const double u = static_cast<double>((i * 7919) % MEMBERS) / MEMBERS;
            // The size is 1024 x 1024^u with u below 1, so it stays under the pool size. As 7919
            // and 10,000 have no common factor, u takes each of its 10,000 values once; member
            // 5000 gets u = 0.5 and 32 KiB.
            sizes.push_back(static_cast<std::size_t>(1024.0 * std::pow(1024.0, u)));
            total += sizes.back();
            names.push_back(L"nodes/" + std::to_wstring(i) + L"/geometries/0.bin.gz");
            // Copies character by character, which is correct because the names are plain ASCII.
            narrowNames.emplace_back(names.back().begin(), names.back().end());
        }
    }
};

// Both benchmarks call this before their loop, so filling the pool is not timed.
const Members& members() {
    static const Members m;
    return m;
}

class CountingOutput : public gnrtest::NullOutputCallbacks {
public:
    std::uint64_t bytes = 0;
    // Hands out the same handle, 1, for each open; write ignores it. The status pointer may be
    // null.
    std::uint64_t open(const wchar_t*, gnr::ContentType, const wchar_t*, StringEncoding, OpenMode,
                       gnr::Status* status = nullptr) override {
        if (status != nullptr)
            *status = gnr::STATUS_OK;
        return 1;
    }
    gnr::Status write(std::uint64_t, const std::uint8_t*, size_t size) override {
        bytes += size;
        return gnr::STATUS_OK;
    }
};

// The rate counts member bytes, not the bytes of the archive. The peak belongs to the process, so
// the second benchmark reports at least that of the first.
void reportCounters(benchmark::State& state, std::uint64_t perIteration) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * perIteration));
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    state.counters["peakRSS_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_PackageWriter(benchmark::State& state) {
    const Members& m = members();
    for (auto _ : state) {
        // Declared before the writer, which keeps a pointer to it, so it is destroyed after it.
        CountingOutput out;
        i3s::PackageWriter writer(L"bench.slpk", &out, false);
        writer.open();
        for (int i = 0; i < MEMBERS; ++i)
            writer.writeBinaryPlain(m.names[i], m.pool.data(), m.sizes[i], false);
        // Closed before the count is read, so that output made on closing is included.
        writer.close();
        benchmark::DoNotOptimize(out.bytes);
    }
    reportCounters(state, m.total);
}
BENCHMARK(BM_PackageWriter)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BareMinizip(benchmark::State& state) {
    const Members& m = members();
    const std::string path = (std::filesystem::temp_directory_path() / "i3s-writers-bench.zip").string();
    // Allocated once outside the loop, so its cost is not timed.
    std::vector<std::uint8_t> buffer(i3s::PackageWriter::STREAM_BUFFER_SIZE);
    for (auto _ : state) {
        zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
        for (int i = 0; i < MEMBERS; ++i) {
            zip_fileinfo info{};
            // Method 0 and level 0 store the data uncompressed. The last 0 leaves out zip64 for
            // the entry, which is enough for members below 1 MiB.
            zipOpenNewFileInZip64(zip, m.narrowNames[i].c_str(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 0);
            zipWriteInFileInZip(zip, m.pool.data(), static_cast<unsigned>(m.sizes[i]));
            zipCloseFileInZip(zip);
        }
        // Writes the central directory; the file is complete only after this and can then be read
        // back.
        zipClose(zip, nullptr);
        CountingOutput out;
        std::FILE* f = std::fopen(path.c_str(), "rb");
        // The last block is usually shorter than the buffer, so n is passed on and not the buffer
        // size. A read of 0 ends the loop.
        for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0;)
            out.write(1, buffer.data(), n);
        std::fclose(f);
        std::remove(path.c_str());
        benchmark::DoNotOptimize(out.bytes);
    }
    reportCounters(state, m.total);
}
BENCHMARK(BM_BareMinizip)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();

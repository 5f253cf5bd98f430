// Scene layer package export end to end: the OBJ export bench's 1,000 initial shapes of 1,000
// triangles with UVs, each kept as a leaf, exported by gnr::generate into counting output
// callbacks (the packages are built in a temporary file and streamed to them). Beside it, in the
// same run and into the same callbacks, the OBJ export of the same shapes. "finish_ms" is the
// time from the first entity opened to the end of the call: the share of the encoder's finish
// (the tree, its levels of detail, gzip and the archive); "peak_rss_mb" the process's peak after
// the run (the OBJ run goes first).
//
//     build/release/bench/gnr_i3s_export_bench
#include "ExportBenchWorld.h"

#include "gnr/API.h"
#include "gnr/AttributeMapBuilder.h"
#include "gnr/SimpleOutputCallbacks.h"
#include "gnrtest/NullCallbacks.h"
#include "gnrtest/OwnedObject.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cwchar>
#include <string>
#include <vector>

namespace {

using namespace exportbench;
using gnrtest::Owned;
using Clock = std::chrono::steady_clock;

World& theWorld() {
    static World world("i3s", "GNR_I3S_BENCH_KEEP", {"obj"});
    return world;
}

// Output that counts what it is given and notes when the first entity opens.
class CountingOutput : public gnrtest::NullCallbacks<gnr::SimpleOutputCallbacks> {
public:
    std::wstring firstError;
    gnr::Status generateError(size_t, gnr::Status, const wchar_t* message) override {
        if (firstError.empty() && message != nullptr)
            firstError = message;
        return gnr::STATUS_OK;
    }

    std::uintmax_t bytes = 0;
    Clock::time_point firstOpen{};
    bool opened = false;

    bool canSeek() override { return false; }
    std::uint64_t open(const wchar_t*, gnr::ContentType, const wchar_t*, StringEncoding, OpenMode,
                       gnr::Status* status) override {
        if (!opened) {
            opened = true;
            firstOpen = Clock::now();
        }
        if (status != nullptr)
            *status = gnr::STATUS_OK;
        return ++mHandles;
    }
    gnr::Status write(std::uint64_t, const std::uint8_t*, size_t size) override {
        bytes += size;
        return gnr::STATUS_OK;
    }
    gnr::Status write(std::uint64_t, const wchar_t* text) override {
        bytes += std::wcslen(text);
        return gnr::STATUS_OK;
    }
    gnr::Status seek(std::uint64_t, std::int64_t, SeekOrigin) override { return gnr::STATUS_OK; }
    std::uint64_t tell(std::uint64_t, gnr::Status* status) override {
        if (status != nullptr)
            *status = gnr::STATUS_OK;
        return 0;
    }
    gnr::Status close(std::uint64_t, const std::uint64_t*, size_t) override { return gnr::STATUS_OK; }
    gnr::Status openSRLError(const wchar_t*) override { return gnr::STATUS_OK; }
    gnr::Status openSRLPrint(const wchar_t*) override { return gnr::STATUS_OK; }
    gnr::Status openSRLReport(const wchar_t*) override { return gnr::STATUS_OK; }
    gnr::Status closeSRLError() override { return gnr::STATUS_OK; }
    gnr::Status closeSRLPrint() override { return gnr::STATUS_OK; }
    gnr::Status closeSRLReport() override { return gnr::STATUS_OK; }

    std::uint64_t handles() const { return mHandles; }

private:
    std::uint64_t mHandles = 0;
};

double peakRssMB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

void runExport(benchmark::State& state, const wchar_t* encoder, const gnr::AttributeMap* options) {
    if (!theWorld().runtime) {
        state.SkipWithError("the runtime did not start");
        return;
    }
    const World& world = theWorld();
    double seconds = 0, finishSeconds = 0;
    std::uintmax_t bytes = 0;
    std::uint64_t entities = 0;
    for (auto _ : state) {
        CountingOutput output;
        const gnr::AttributeMap* optionPointers[] = {options};
        const wchar_t* encoders[] = {encoder};
        const auto start = Clock::now();
        const gnr::Status status = gnr::generate(world.pointers.data(), world.pointers.size(), nullptr, encoders, 1,
                                                 optionPointers, &output, nullptr, nullptr);
        const auto end = Clock::now();
        if (status != gnr::STATUS_OK) {
            const std::string why = std::string(gnr::getStatusDescription(status)) + " " +
                                    std::string(output.firstError.begin(), output.firstError.end());
            state.SkipWithError(why.c_str());
            break;
        }
        seconds += std::chrono::duration<double>(end - start).count();
        if (output.opened)
            finishSeconds += std::chrono::duration<double>(end - output.firstOpen).count();
        bytes = output.bytes;
        entities = output.handles();
    }
    const double runs = double(state.iterations());
    state.counters["export_ms"] = seconds / runs * 1e3;
    state.counters["finish_ms"] = finishSeconds / runs * 1e3;
    state.counters["bytes"] = double(bytes);
    state.counters["outputs"] = double(entities);
    state.counters["MB/s"] = benchmark::Counter(double(bytes) / 1e6 * runs, benchmark::Counter::kIsRate);
    state.counters["shapes/s"] = benchmark::Counter(double(SHAPES) * runs, benchmark::Counter::kIsRate);
    state.counters["triangles/s"] = benchmark::Counter(double(TRIANGLES) * runs, benchmark::Counter::kIsRate);
    state.counters["peak_rss_mb"] = peakRssMB();
}

// The peer, first: OBJ with its defaults into the same counting output.
void OBJExport(benchmark::State& state) {
    theWorld(); // the runtime, before the options are validated
    const auto options = validatedOptions(L"com.velk.gnr.codecs.OBJEncoder", {});
    runExport(state, L"com.velk.gnr.codecs.OBJEncoder", options.get());
}
BENCHMARK(OBJExport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void I3SExport(benchmark::State& state) {
    theWorld();
    const auto options = validatedOptions(L"com.velk.gnr.codecs.I3SEncoder", {});
    runExport(state, L"com.velk.gnr.codecs.I3SEncoder", options.get());
}
BENCHMARK(I3SExport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

BENCHMARK_MAIN();

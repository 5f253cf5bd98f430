// The table decoder on a CSV of about 10 MB (120,000 rows of 8 numeric cells, CR LF line ends):
// the decode (text reading, delimiter detection, splitting) and the first getFloats, which
// converts every cell.
//
//   gnr_csv_bench [benchmark options]
//
// Bytes processed are the CSV's size for both, so the rates compare directly.

#include "decoders/CSVDecoder.h"

#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

namespace {

const std::string& csvText() {
    static const std::string text = [] {
        std::string t;
        t.reserve(11u << 20);
        for (int row = 0; row < 120000; ++row) {
            for (int column = 0; column < 8; ++column) {
                if (column > 0)
                    t += ',';
                t += std::to_string(row * 8 + column);
                t += '.';
                t += std::to_string((row + column) % 1000);
            }
            t += "\r\n";
        }
        return t;
    }();
    return text;
}

std::shared_ptr<gnrx::Content> decode() {
    std::istringstream stream(csvText());
    std::vector<std::shared_ptr<gnrx::Content>> results;
    std::wstring warnings;
    core::CSVDecoder().decode(results, stream, nullptr, L"bench.csv", nullptr, warnings);
    return results.front();
}

void decodeCSV(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(decode());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * csvText().size()));
}

void getFloats(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        const auto table = std::static_pointer_cast<gnrx::Table>(decode());
        state.ResumeTiming();
        benchmark::DoNotOptimize(table->getFloats());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * csvText().size()));
}

BENCHMARK(decodeCSV)->Unit(benchmark::kMillisecond);
BENCHMARK(getFloats)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

// Report accumulation as the reporting strategies drive it, through the extension interface only:
// 2 000 shapes of 8 reports each (6 float keys, a bool, a string) appended into one group, and the
// summarizing finish of 20 groups of 2 000 reports.
#include "gnrx/ReportsAccumulator.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int SHAPES = 2000;

std::vector<std::shared_ptr<gnrx::Reports>> shapeReports() {
    // All shapes share these key objects and the one string value, so equal keys are also the same
    // pointer.
    std::vector<gnrx::Reports::Key> keys;
    for (int k = 0; k < 8; ++k)
        keys.push_back(std::make_shared<const std::wstring>(L"key" + std::to_wstring(k)));
    const auto value = std::make_shared<const std::wstring>(L"value");
    std::vector<std::shared_ptr<gnrx::Reports>> out;
    for (int s = 0; s < SHAPES; ++s) {
        auto r = std::make_shared<gnrx::Reports>();
        // Values differ by shape and key: shape 3 with key 2 gives 3.5.
        for (int k = 0; k < 6; ++k)
            r->floats.emplace_back(keys[k], s * 0.5 + k);
        r->bools.emplace_back(keys[6], s % 3 == 0);
        r->strings.emplace_back(keys[7], value);
        out.push_back(std::move(r));
    }
    return out;
}

void BM_AppendingAddOneGroup(benchmark::State& state) {
    const auto shapes = shapeReports();
    for (auto _ : state) {
        // The accumulator and the map are new in each iteration, so their creation is timed along
        // with the 2,000 additions and the finish.
        const auto acc = gnrx::AppendingReportsAccumulator::create();
        gnrx::ReportsMap collection;
        for (const auto& r : shapes)
            acc->add(collection, 1, r);
        acc->finish(collection);
        benchmark::DoNotOptimize(collection);
    }
    state.SetItemsProcessed(state.iterations() * SHAPES);
}
BENCHMARK(BM_AppendingAddOneGroup)->Unit(benchmark::kMicrosecond);

void BM_SummarizingFinish(benchmark::State& state) {
    const auto shapes = shapeReports();
    const auto acc = gnrx::SummarizingReportsAccumulator::create();
    gnrx::ReportsMap filled;
    // Shapes are dealt out in turn, shape 47 to group 7, which gives each group 100 shapes with
    // 800 reports.
    for (int s = 0; s < SHAPES; ++s)
        acc->add(filled, static_cast<std::uint32_t>(s % 20), shapes[s]);
    for (auto _ : state) {
        // finish works on a copy, so filled itself is never passed to it; the copying is part of
        // the measured time.
        gnrx::ReportsMap collection = filled;
        acc->finish(collection);
        benchmark::DoNotOptimize(collection);
    }
    // Counts single reports, 16,000 per iteration, whereas the appending benchmark counts shapes;
    // the two rates differ by that factor of 8.
    state.SetItemsProcessed(state.iterations() * SHAPES * 8);
}
BENCHMARK(BM_SummarizingFinish)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

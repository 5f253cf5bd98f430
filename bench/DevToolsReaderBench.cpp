// The Chromium engine's reader on long messages: an evaluation's reply of 1 to 64 MB (a frame's
// size) from an in-process child, timed from the first byte written to the queued result.
#include "browserengine/ChromiumEngine.h"
#include "browserenginetest/PipeChild.h"

#include <benchmark/benchmark.h>

#include <string>
#include <thread>

namespace {

void BM_LongReply(benchmark::State& state) {
    browserenginetest::PipeChild child;
    browserengine::ChromiumEngine engine;
    if (!engine.attach(child.commandFd(), child.replyFd(), browserengine::Settings{}, [](std::int64_t) {}) ||
        engine.createBrowser(browserengine::BrowserSpec{}) != 1) {
        state.SkipWithError("the engine did not attach");
        return;
    }
    child.setAnswering(false);
    const std::string value(static_cast<std::size_t>(state.range(0)) << 20, 'a');
    int count = 0;
    for (auto _ : state) {
        browserengine::EvaluationRequest request;
        request.key = static_cast<std::uint64_t>(++count);
        engine.evaluate(1, request);
        const unsigned long long id = child.waitFor("Runtime.evaluate", count);
        child.message("{\"id\":" + std::to_string(id) + ",\"result\":{\"result\":{\"value\":\"" + value + "\"}}}");
        for (;;) {
            const auto e = engine.nextEvent();
            if (e && e->kind == browserengine::Event::Kind::EVALUATION_RESULT) {
                benchmark::DoNotOptimize(e->text.size());
                break;
            }
            if (!e) {
                std::this_thread::yield();
            }
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(value.size()));
    child.endReplies();
    engine.stop();
}
BENCHMARK(BM_LongReply)->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();

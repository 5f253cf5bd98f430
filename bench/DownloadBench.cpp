// A 256 MiB loopback download through CWinInetHelper::Download, beside the curl command-line tool
// fetching the same URL from the same server.
#include <TervixFileHelperLibEx/WinInet.h>

#include "gnrtest/TempDir.h"
#include "webtest/WebServer.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

constexpr std::int64_t SIZE = 256ll << 20;

struct Fixture {
    gnrtest::TempDir dir;
    helpertest::WebServer server{dir.path(), [] {
                                     helpertest::WebServer::Options o;
                                     o.routes = {{"*", {{"size", SIZE}}}};
                                     return o;
                                 }()};
    std::string url() const { return "http://127.0.0.1:" + std::to_string(server.port()) + "/file"; }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_Download(benchmark::State& state) {
    Fixture& f = fixture();
    const std::string address = f.url();
    const std::u16string url(address.begin(), address.end());
    const std::u16string file = (f.dir / "download.bin").u16string();
    for (auto _ : state) {
        TervixFileHelperLibEx::CWinInetHelper helper;
        if (helper.Download(nullptr, u"bench", url.c_str(), u"", 0, file.c_str(), nullptr, false) != 1)
            state.SkipWithError("download failed");
    }
    state.SetBytesProcessed(state.iterations() * SIZE);
}
BENCHMARK(BM_Download)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CurlTool(benchmark::State& state) {
    Fixture& f = fixture();
    const std::string command = "curl -s --http1.0 -o '" + (f.dir / "curl.bin").string() + "' " + f.url();
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("curl failed");
    }
    state.SetBytesProcessed(state.iterations() * SIZE);
}
BENCHMARK(BM_CurlTool)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();

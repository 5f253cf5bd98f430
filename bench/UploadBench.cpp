// A 256 MiB loopback upload through CWinInetHelper::Upload (the item form in one request), beside
// the curl command-line tool posting the same form to the same server.
#include <TervixFileHelperLibEx/WinInet.h>

#include "gnrtest/TempDir.h"
#include "webtest/WebServer.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A whole multiple of the 1 MiB block written below, so the file reaches exactly this size after
// 256 writes; the byte rates of both benches rely on it.
constexpr std::int64_t SIZE = 256ll << 20;

// The order of the members matters: the server's initializer reads dir.path(), so dir must be
// built first, and it is also destroyed after the server.
struct Fixture {
    gnrtest::TempDir dir;
    helpertest::WebServer server{
        dir.path(), [] {
            helpertest::WebServer::Options o;
            o.routes = {{"*", {{"discard_body", true}, {"body", R"({"id":"b","success":true})"}}}};
            return o;
        }()};
    std::string url() const { return "http://127.0.0.1:" + std::to_string(server.port()) + "/addItem?f=json"; }
    std::string file() const { return (dir / "package.lpk").string(); }
    Fixture() {
        std::vector<char> block(1 << 20);
        // Bytes step by 7 modulo 256, so index 37 gives 259, stored as 3; as 7 is odd, the pattern
        // repeats only after 256 bytes.
        for (std::size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<char>(i * 7);
        // The stream closes when the constructor ends, so the file is complete before a bench asks
        // for its path.
        std::ofstream out(file(), std::ios::binary);
        for (std::int64_t done = 0; done < SIZE; done += static_cast<std::int64_t>(block.size()))
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
};

// Built on the first call and then shared, so both benches post the same file to the same port,
// and writing it stays outside the timed loops.
Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_Upload(benchmark::State& state) {
    Fixture& f = fixture();
    const std::string address = f.url();
    // Widening char by char is exact for ASCII text, which the loopback address is.
    const std::u16string url(address.begin(), address.end());
    const std::string path = f.file();
    const std::u16string file(path.begin(), path.end());
    for (auto _ : state) {
        TervixFileHelperLibEx::CWinInetHelper helper;
        // Fresh null pointers for each pass, since both strings are freed at its end;
        // SysFreeString accepts null.
        BSTR error = nullptr, id = nullptr;
        // Any result but 1 counts as a failure. SkipWithError does not leave the loop body, so the
        // two strings are still freed on that path.
        if (helper.Upload(nullptr, u"bench", url.c_str(), u"", file.c_str(), u"", 0, 0, 0, 0, true, false,
                          TervixFileHelperLibEx::velkUploadTypeLayerPackage, u"tags", u"snippet", u"description",
                          u"access", nullptr, &error, &id) != 1)
            state.SkipWithError("upload failed");
        SysFreeString(error);
        SysFreeString(id);
    }
    state.SetBytesProcessed(state.iterations() * SIZE);
}
BENCHMARK(BM_Upload)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same fields and file part (curl adds its own boundary and the file's headers).
void BM_CurlTool(benchmark::State& state) {
    Fixture& f = fixture();
    std::string command = "curl -s --http1.0 -o /dev/null";
    for (const char* field :
         {"name=package", "type=Layer Package", "typeKeywords=Data,Layer Package,Hollund,Vessmar,Tervix Ostreva,lpk",
          "description=description", "snippet=snippet", "extent=", "accessInformation=access",
          "spatialReference=", "overwrite=true", "loadFrom=on", "MAX_FILE_SIZE=500000"})
        command += std::string(" -F '") + field + "'";
    // The @ makes curl send the file's content rather than its name. Single quotes keep the shell
    // from treating the ? in the address as a wildcard.
    command += " -F 'file=@" + f.file() + ";type=application/x-zip-compressed' -F 'title=package' -F 'tags=tags' '" +
               f.url() + "'";
    // Each pass also pays for starting a shell and a curl process, a fixed cost spread over the
    // 256 MiB.
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("curl failed");
    }
    state.SetBytesProcessed(state.iterations() * SIZE);
}
// Wall time is needed here because the transfer runs in a child process, whose CPU time is not
// counted as this thread's.
BENCHMARK(BM_CurlTool)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();

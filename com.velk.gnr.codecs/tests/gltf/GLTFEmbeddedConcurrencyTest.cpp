// The glTF resolve-map provider and stream adaptor hold no state: eight threads list and read
// the same GLB at once, each with the whole answer.
#include "GLTFEmbeddedTestSupport.h"

#include "gnrtest/TempDir.h"

#include <atomic>
#include <thread>

namespace {

using namespace gltftest;

// Workers only tally their successes in an atomic, and the main thread makes the one assertion
// after they finish.
TEST(GLTFEmbeddedConcurrency, ListAndServeTheSameGLB) {
    ensureWorld();
    gnrtest::TempDir dir;
    std::vector<std::uint8_t> bin(4096);
    // Adding i / 256 keeps the pattern from repeating every 256 bytes: byte 0 is 0 but byte 256 is
    // 1, so bytes read from a wrong offset show up.
    for (std::size_t i = 0; i < bin.size(); ++i)
        bin[i] = static_cast<std::uint8_t>(i * 13 + i / 256);
    json document = {{"asset", {{"version", "2.0"}}}, {"buffers", {{{"byteLength", bin.size()}}}}};
    for (int i = 0; i < 4; ++i) {
        // Each length differs, 700 to 703, and the last range ends at 3703, inside the 4096 bytes.
        document["bufferViews"].push_back({{"buffer", 0}, {"byteOffset", 1000 * i}, {"byteLength", 700 + i}});
        document["images"].push_back({{"bufferView", i}, {"mimeType", i % 2 == 0 ? "image/png" : "image/jpeg"}});
    }
    const std::string glb = glbOf(document, bin);
    writeFile(dir / "tree.glb", glb);
    const gnrx::URIPtr uri = fileURIOf(dir / "tree.glb");
    // The binary data starts after the 12-byte header, two 8-byte chunk headers and the JSON text.
    const std::size_t base = jsonChunkLength(glb) + 28;

    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int round = 0; round < 10; ++round) {
                const GLTFResolveMapProvider provider;
                objtest::Owned<const gnr::ResolveMap> map(provider.createResolveMap(uri));
                const auto entries = entriesOf(map.get());
                bool ok = entries.size() == 4;
                for (int i = 0; ok && i < 4; ++i) {
                    const std::wstring key = L"img" + std::to_wstring(i);
                    // The count check comes first because at() throws on a missing key, and an
                    // exception leaving a thread ends the process.
                    ok = entries.count(key) == 1 &&
                         served(gnrx::URI::create(entries.at(key))) == glb.substr(base + 1000 * i, 700 + i);
                }
                if (ok)
                    ++good;
            }
        });
    // The threads hold references to these locals, so they must finish before the scope ends.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(good.load(), 80);
}

} // namespace

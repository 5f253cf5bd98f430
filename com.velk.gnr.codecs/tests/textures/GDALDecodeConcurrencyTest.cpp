// Texture decodes on many threads at once: each decode's GDAL messages reach only its own warning
// text, and no in-memory file outlives its decode.
#include "HandWrittenImages.h"
#include "TextureTestSupport.h"

#include <cpl_string.h>
#include <cpl_vsi.h>

#include <thread>

namespace {

using namespace texturetest;

TEST(GDALDecodeConcurrency, WarningsStayWithTheirDecode) {
    // This finishes on the main thread before the first worker starts, so no decode overlaps it.
    registeredDecoders();
    constexpr int THREADS = 16;
    constexpr int ROUNDS = 8;
    // Index 0 gives "gnRa" and 15 gives "gnRp"; no name is contained in another, so a substring
    // search tells the files apart.
    auto chunkName = [](int i) { return std::string("gnR") + static_cast<char>('a' + i); };
    std::vector<std::vector<std::uint8_t>> files;
    for (int i = 0; i < THREADS; ++i)
        files.push_back(pngWithBadChunk(static_cast<std::uint32_t>(8 + i), 5, chunkName(i)));
    std::vector<std::vector<std::wstring>> warnings(THREADS);
    // Both result vectors reach their full outer size before the threads start, and thread i
    // writes just its own elements, so no lock is needed.
    std::vector<std::uint32_t> widths(THREADS * ROUNDS, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < THREADS; ++i)
        threads.emplace_back([&, i] {
            for (int round = 0; round < ROUNDS; ++round) {
                std::wstring text;
                const auto texture = decodeBytes(files[i], L"memory://" + std::to_wstring(i) + L"/image.png", &text);
                // A failed decode leaves 0, which matches none of the expected widths 8 to 23.
                widths[i * ROUNDS + round] = texture != nullptr ? texture->getWidth() : 0;
                warnings[i].push_back(text);
            }
        });
    // The results may be read once every thread has been joined.
    for (std::thread& t : threads)
        t.join();
    for (int i = 0; i < THREADS; ++i) {
        for (int round = 0; round < ROUNDS; ++round) {
            EXPECT_EQ(widths[i * ROUNDS + round], static_cast<std::uint32_t>(8 + i));
            const std::wstring& text = warnings[i][round];
            // Each text must name its own chunk and none of the other fifteen.
            for (int other = 0; other < THREADS; ++other) {
                const std::string name = chunkName(other);
                const bool present = text.find(std::wstring(name.begin(), name.end())) != std::wstring::npos;
                EXPECT_EQ(present, other == i) << i << ": " << std::string(text.begin(), text.end());
            }
        }
    }
    char** left = VSIReadDir("/vsimem/");
    EXPECT_EQ(CSLCount(left), 0);
    CSLDestroy(left);
}

} // namespace

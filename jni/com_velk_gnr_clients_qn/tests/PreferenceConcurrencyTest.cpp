/*
 * Runs eight writer threads and one reader against a single preference store. The writers set and
 * read back four entries, while the reader keeps building attributes and render options from the
 * same store until the writers are done.
 */
#include "src/PreferenceStore.h"

#include "RecordingSetter.h"

#include "renderer/Renderer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Writers set entries to one of two values while a reader builds attributes and render options:
// every value read is one of the two (no torn value), and TSan sees no race.
TEST(BridgePreferenceConcurrency, WritersAndOptionBuildersShareTheStore) {
    qnbridge::PreferenceStore store;
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    for (int t = 0; t < 8; ++t) {
        writers.emplace_back([&store, t] {
            for (int i = 0; i < 2000; ++i) {
                const bool odd = (i + t) % 2 != 0;
                // The two values differ in both 32-bit halves, so a mix of them would show up in
                // the read below. In the render options the larger one is narrowed to its low
                // half, 1.
                store.setLong("texmaxwidth", odd ? 0x100000001LL : 2048);
                store.setDouble("pivot_line_width", odd ? 0.5 : 2.0);
                store.setBool("disable_gl_mipmaps", odd);
                store.setLong("max_derivation_depth", odd ? 5000 : 1024);
                const std::int64_t w = store.getLong("texmaxwidth");
                EXPECT_TRUE(w == 0x100000001LL || w == 2048);
                const double p = store.getDouble("pivot_line_width");
                EXPECT_TRUE(p == 0.5 || p == 2.0);
            }
        });
    }
    std::thread reader([&] {
        while (!stop.load()) {
            qntest::RecordingSetter setter;
            store.buildPreferenceAttributes(setter);
            for (const std::wstring& call : setter.calls) {
                // 1024 is the default of this entry and produces no call; the other three entries
                // written here have no attribute key.
                EXPECT_EQ(call, L"int /srlenv/maxDerivationDepth=5000");
            }
            RenderOptions* options = store.createRenderOptions();
            EXPECT_TRUE(options->texMaxWidth == 1 || options->texMaxWidth == 2048);
            EXPECT_TRUE(options->pivotLineWidth == 0.5f || options->pivotLineWidth == 2.0f);
            qnbridge::releaseRenderOptions(options);
        }
    });
    // The writers end first, so the reader overlaps with all their work. It must be joined too
    // before the store it refers to goes away.
    for (std::thread& w : writers) {
        w.join();
    }
    stop = true;
    reader.join();
}

} // namespace

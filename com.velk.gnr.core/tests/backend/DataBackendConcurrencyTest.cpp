// Decodes of one kind are serialised process-wide; a cache makes them happen once.
#include "BackendTestSupport.h"

#include "gnr/CacheObject.h"
#include "gnrtest/OverlapProbe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

using backendtest::BackendTest;
namespace DataBackend = gnrx::DataBackend;

// Doubles as the size of the per-thread vectors below, so the index passed to each call is a valid
// slot in them.
constexpr int kThreads = 16;

class BackendConcurrency : public BackendTest {
protected:
    // Runs `call` on kThreads threads released together.
    template <typename Call> void onAllThreads(Call call) {
        // Each thread spins on this flag until all of them have been started; without it an early
        // thread could finish its call before a late one exists, and the calls would hardly
        // overlap.
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i)
            threads.emplace_back([&, i] {
                while (!go)
                    std::this_thread::yield();
                call(i);
            });
        go = true;
        for (std::thread& t : threads)
            t.join();
    }
};

TEST_F(BackendConcurrency, OneKeyWithACacheDecodesOnce) {
    gnr::CacheObject* cache = gnr::CacheObject::create(gnr::CacheObject::CACHE_TYPE_DEFAULT);
    script.warnings = L"w";
    std::vector<std::shared_ptr<gnrx::Geometry>> results(kThreads);
    // One slot per thread: the threads write distinct elements and the vectors are read after the
    // join, so no lock is needed.
    std::vector<std::wstring> warnings(kThreads);
    onAllThreads(
        [&](int i) { results[i] = DataBackend::resolveGeometry(cache, L"test:/one.tst", nullptr, &warnings[i]); });
    // One of the 16 calls decodes; the other 15 get the same geometry and its warnings replayed.
    EXPECT_EQ(script.decodes, 1);
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_NE(results[i], nullptr);
        EXPECT_EQ(results[i], results[0]);
        EXPECT_EQ(warnings[i], L"w");
    }
    cache->destroy();
}

TEST_F(BackendConcurrency, WithoutACacheDecodesRunOneAfterAnother) {
    // The first decode stays inside until the second arrives or is shown to be held back.
    gnrtest::OverlapProbe probe;
    script.during = [&probe](const std::wstring&) { probe.section(); };
    std::shared_ptr<gnrx::Table> first;
    std::thread firstThread([&] { first = DataBackend::resolveTable(nullptr, L"test:/one.tst", nullptr, nullptr); });
    // Returns once the first decode is inside the probe, so the resolve below starts while that
    // one is still running and would overlap it if nothing held it back.
    probe.waitForFirst();
    const std::shared_ptr<gnrx::Table> second = DataBackend::resolveTable(nullptr, L"test:/one.tst", nullptr, nullptr);
    firstThread.join();

    EXPECT_FALSE(probe.overlapped());
    EXPECT_EQ(script.decodes, 2);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(second, first);
}

} // namespace

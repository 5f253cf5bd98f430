// Concurrent starts of the runtime. Like every life-cycle scenario this test needs a new runtime:
// CTest runs it in a process of its own (one CTest entry per test).
#include "gnr/API.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(RuntimeStartConcurrency, ExactlyOneOfConcurrentStartsSucceeds) {
    constexpr int THREADS = 8;
    std::vector<const gnr::Object*> handles(THREADS, nullptr);
    std::vector<gnr::Status> statuses(THREADS, gnr::STATUS_OK);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < THREADS; ++i)
        threads.emplace_back([&, i] {
            while (!go.load())
                std::this_thread::yield();
            handles[i] = gnr::init(nullptr, 0, gnr::LOG_NO, &statuses[i]);
            // Queries race with the start: each sees the runtime either new or running.
            wchar_t buffer[256];
            size_t size = 256;
            gnr::Status status = gnr::STATUS_OK;
            gnr::listDecoderIds(buffer, &size, &status);
            EXPECT_TRUE(status == gnr::STATUS_OK || status == gnr::STATUS_NOT_INITIALIZED) << status;
        });
    go.store(true);
    for (std::thread& thread : threads)
        thread.join();

    int started = 0;
    for (int i = 0; i < THREADS; ++i) {
        if (handles[i] != nullptr) {
            ++started;
            EXPECT_EQ(statuses[i], gnr::STATUS_OK);
            handles[i]->destroy();
        } else {
            EXPECT_EQ(statuses[i], gnr::STATUS_ALREADY_INITIALIZED);
        }
    }
    EXPECT_EQ(started, 1);
}

} // namespace

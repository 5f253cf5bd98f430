#include "EngineThread.h"
#include "MainMessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

// Pump requests from any thread and natives' calls from several threads meet on the engine
// thread: every call runs once, in its caller's wait, and the pump keeps its timer on that thread.
TEST(DozovoEngineThreadConcurrency, RequestsAndCallsFromManyThreads) {
    std::atomic<int> work{0};
    std::atomic<int> calls{0};
    {
        dozovo::EngineThread thread;
        client::MainMessageLoopExternalPump* pump = nullptr;
        ASSERT_TRUE(thread.call([&] { pump = new client::MainMessageLoopExternalPump(thread, [&] { ++work; }); }));
        std::vector<std::thread> callers;
        for (int t = 0; t < 4; ++t) {
            callers.emplace_back([&, t] {
                for (int i = 0; i < 200; ++i) {
                    pump->OnScheduleMessagePumpWork((i + t) % 3 == 0 ? 0 : (i % 40));
                    int seen = 0;
                    EXPECT_TRUE(thread.call([&] {
                        seen = 1;
                        ++calls;
                    }));
                    EXPECT_EQ(seen, 1);
                }
            });
        }
        for (std::thread& c : callers) {
            c.join();
        }
        ASSERT_TRUE(thread.call([&] {
            EXPECT_TRUE(thread.onHostThread());
            delete pump;
        }));
        thread.stop();
    }
    EXPECT_EQ(calls.load(), 800);
    EXPECT_GT(work.load(), 0);
}

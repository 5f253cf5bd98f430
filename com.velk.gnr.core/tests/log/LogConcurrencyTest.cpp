#include "LogTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

TEST(LogConcurrency, RecordsFromManyThreadsArriveCompleteAndOneAtATime) {
    gnr::setLogLevel(gnr::LOG_TRACE);
    logtest::RecordingHandler handler;
    logtest::Registration registration(&handler);
    constexpr int kThreads = 8;
    constexpr int kRecords = 1000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kRecords; ++i)
                gnr::log((L"thread " + std::to_wstring(t) + L" record " + std::to_wstring(i)).c_str(), gnr::LOG_INFO);
        });
    }
    for (auto& thread : threads)
        thread.join();

    EXPECT_FALSE(handler.overlapped());
    ASSERT_EQ(handler.records().size(), static_cast<size_t>(kThreads * kRecords));
    std::map<std::wstring, int> seen;
    for (const auto& record : handler.records())
        ++seen[record.first];
    EXPECT_EQ(seen.size(), static_cast<size_t>(kThreads * kRecords));
    EXPECT_EQ(seen.count(L"thread 7 record 999"), 1u);
}

/*
 * Logs from several threads at once and checks what a registered handler receives: complete
 * records, in calls that do not overlap. Each test sets the global level first, since it is shared
 * by the whole process, and keeps its handler registered through a scoped Registration. Worker
 * threads are joined before the records are read. The last test parks records in HeldRecords on
 * the workers and hands them over later with emit().
 */
#include "LogTestSupport.h"

#include "gnrtest/OverlapProbe.h"
#include "log/LogImpl.h"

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

    ASSERT_EQ(handler.records().size(), static_cast<size_t>(kThreads * kRecords));
    std::map<std::wstring, int> seen;
    for (const auto& record : handler.records())
        ++seen[record.first];
    // Equal counts alone would miss one record lost and another doubled; 8 * 1000 = 8000 distinct
    // texts among 8000 records means that each arrived exactly once.
    EXPECT_EQ(seen.size(), static_cast<size_t>(kThreads * kRecords));
    EXPECT_EQ(seen.count(L"thread 7 record 999"), 1u);
}

namespace {

// Holds the first record inside the handler until a second one arrives (or is shown to be held
// back), so an unserialised sink is caught every time.
class ProbeHandler final : public logtest::RecordingHandler {
public:
    void handleLogEvent(const wchar_t* message, gnr::LogLevel level) override {
        probe.section();
        RecordingHandler::handleLogEvent(message, level);
    }
    gnrtest::OverlapProbe probe;
};

} // namespace

TEST(LogConcurrency, HandlerReceivesOneRecordAtATime) {
    gnr::setLogLevel(gnr::LOG_TRACE);
    ProbeHandler handler;
    logtest::Registration registration(&handler);
    std::thread first([] { gnr::log(L"first", gnr::LOG_INFO); });
    // Without this wait the main thread might log before the new one has run, and the order
    // checked below would depend on scheduling.
    handler.probe.waitForFirst();
    gnr::log(L"second", gnr::LOG_INFO);
    first.join();

    EXPECT_FALSE(handler.probe.overlapped());
    ASSERT_EQ(handler.records().size(), 2u);
    EXPECT_EQ(handler.records()[0].first, L"first");
    EXPECT_EQ(handler.records()[1].first, L"second");
}

// Records held on worker threads reach the handler only when emitted, in each holder's order and
// at the level filter of that moment; a thread without a hold logs as usual meanwhile.
TEST(LogConcurrency, HeldRecordsOfWorkerThreadsArriveInTheOrderTheyAreEmitted) {
    gnr::setLogLevel(gnr::LOG_TRACE);
    logtest::RecordingHandler handler;
    logtest::Registration registration(&handler);
    constexpr int kTasks = 6;
    // Sized before the threads start, so no element moves while a worker uses its own one.
    std::vector<LogImpl::HeldRecords> held(kTasks);
    std::vector<std::thread> threads;
    for (int t = 0; t < kTasks; ++t) {
        threads.emplace_back([t, &held] {
            const LogImpl::HoldRecords hold(held[t]);
            for (int i = 0; i < 3; ++i)
                gnr::log((L"task " + std::to_wstring(t) + L" record " + std::to_wstring(i)).c_str(), gnr::LOG_INFO);
            // Passes the level in force here, but emit() runs after the level has risen to info,
            // so this text is missing from the expected list.
            gnr::log(L"debug", gnr::LOG_DEBUG);
        });
    }
    for (auto& thread : threads)
        thread.join();
    gnr::log(L"not held", gnr::LOG_INFO);
    ASSERT_EQ(handler.records().size(), 1u);
    EXPECT_EQ(handler.records()[0].first, L"not held");

    gnr::setLogLevel(gnr::LOG_INFO);
    // Going from task 5 down to task 0 shows that arrival follows the order of the emit() calls
    // and not the task numbers.
    for (int t = kTasks - 1; t >= 0; --t)
        held[t].emit();
    held[0].emit(); // emitted once
    std::vector<std::wstring> expected{L"not held"};
    for (int t = kTasks - 1; t >= 0; --t)
        for (int i = 0; i < 3; ++i)
            expected.push_back(L"task " + std::to_wstring(t) + L" record " + std::to_wstring(i));
    std::vector<std::wstring> got;
    for (const auto& record : handler.records())
        got.push_back(record.first);
    EXPECT_EQ(got, expected);
    gnr::setLogLevel(gnr::LOG_TRACE);
}

#include "RecordingLogger.h"

#include "org_tarnwick_util/Log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace tarnwicktest {
namespace {

// Eight threads log and write console output while another replaces the default logger and
// toggles disableLogger/enableLogger. Each replaced default logger dies as soon as no call uses
// it: a call still using one after that would be counted by the journal (and seen by the
// sanitizers).
TEST(LogConcurrency, RecordsNeverReachADestroyedLogger) {
    auto journal = std::make_shared<Journal>();
    Log::setDefaultLogger(std::make_shared<RecordingLogger>("root 0", journal));
    std::atomic<bool> stop{false};
    std::atomic<int> replacements{0};

    std::thread replacer([&] {
        for (int i = 1; i <= 400; ++i) {
            Log::setDefaultLogger(std::make_shared<RecordingLogger>("root " + std::to_string(i), journal));
            if (i % 2 == 0) {
                Log::disableLogger();
            } else {
                Log::enableLogger();
            }
            replacements.fetch_add(1);
            std::this_thread::yield();
        }
        Log::enableLogger();
        stop.store(true);
    });

    std::vector<std::thread> loggers;
    for (int t = 0; t < 8; ++t) {
        loggers.emplace_back([&, t] {
            int round = 0;
            while (!stop.load() || round < 50) {
                // A fresh Log each round takes its logger from whichever default is current.
                Log log("thread " + std::to_string(t));
                log.error(false, "e %d", round);
                log.warning(true, "w %d", round);
                log.info(false, "i %d", round);
                Log::consoleOut("out", "%d %d", t, round);
                Log::consoleErr("err", "%d %d", t, round);
                ++round;
            }
        });
    }
    replacer.join();
    for (std::thread& t : loggers) {
        t.join();
    }

    EXPECT_EQ(replacements.load(), 400);
    EXPECT_EQ(journal->recordsToDeadLoggers(), 0);
    EXPECT_FALSE(journal->records().empty());
    // Only the current default logger is left: every per-name logger died with its Log.
    EXPECT_EQ(journal->liveLoggers(), 1u);
}

} // namespace
} // namespace tarnwicktest

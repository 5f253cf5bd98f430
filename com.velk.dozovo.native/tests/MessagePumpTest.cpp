#include "MainMessageLoop.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

using client::MainMessageLoop;
using client::MainMessageLoopExternalPump;

namespace {

constexpr std::int64_t PLACEHOLDER = MainMessageLoopExternalPump::TIMER_PLACEHOLDER;

// A host with a clock of its own: posted work waits until runPosted(), the timer fires in
// advance() once its time has come.
class FakeHost : public client::PumpHost {
public:
    void bind(MainMessageLoopExternalPump* pump) override { mPump = pump; }
    void postWork(std::int64_t delayMs) override { posted.push_back(delayMs); }
    void postTask(std::function<void()> task) override { task(); }
    void setTimer(std::int64_t delayMs) override {
        timer = delayMs;
        due = now + delayMs;
    }
    void killTimer() override {
        ++kills;
        timer.reset();
    }
    bool onHostThread() const override { return true; }

    // Delivers what was posted so far, in order.
    void runPosted() {
        std::deque<std::int64_t> batch;
        batch.swap(posted);
        for (std::int64_t delay : batch) {
            if (mPump != nullptr) {
                mPump->OnScheduleWork(delay);
            }
        }
    }
    void advance(std::int64_t ms) {
        now += ms;
        if (timer && now >= due && mPump != nullptr) {
            timer.reset();
            mPump->OnTimerTimeout();
        }
    }

    std::deque<std::int64_t> posted;
    std::optional<std::int64_t> timer;
    int kills = 0;

private:
    MainMessageLoopExternalPump* mPump = nullptr;
    std::int64_t now = 0;
    std::int64_t due = 0;
};

struct Pumped {
    FakeHost host;
    int work = 0;
    std::function<void()> during; // runs inside the engine work
    MainMessageLoopExternalPump pump{host, [this] {
                                         ++work;
                                         if (during) {
                                             during();
                                         }
                                     }};
};

struct DelayCase {
    std::int64_t delay;
    std::optional<std::int64_t> timer; // set by the request
    int work;                          // done at once
};

} // namespace

TEST(DozovoMessagePump, ARequestWorksAtOnceOrSetsATimerOfAtMost33ms) {
    const DelayCase cases[] = {
        {100, 33, 0}, {10, 10, 0},          {33, 33, 0},           {34, 33, 0},
        {1, 1, 0},    {0, std::nullopt, 1}, {-5, std::nullopt, 1}, {PLACEHOLDER, 33, 0},
    };
    for (const DelayCase& c : cases) {
        SCOPED_TRACE(c.delay);
        Pumped p;
        p.pump.OnScheduleMessagePumpWork(c.delay);
        ASSERT_EQ(p.host.posted, std::deque<std::int64_t>{c.delay}); // only posted, from any thread
        p.host.runPosted();
        EXPECT_EQ(p.host.timer, c.timer);
        EXPECT_EQ(p.work, c.work);
        EXPECT_EQ(p.pump.IsTimerPending(), c.timer.has_value());
        if (c.work > 0) {
            // Idle afterwards: the pump asks itself for the placeholder, which sets the 33 ms timer.
            EXPECT_EQ(p.host.posted, std::deque<std::int64_t>{PLACEHOLDER});
            p.host.runPosted();
            EXPECT_EQ(p.host.timer, 33);
        }
    }
}

TEST(DozovoMessagePump, ThePlaceholderKeepsAPendingTimer) {
    Pumped p;
    p.pump.OnScheduleWork(10);
    const int kills = p.host.kills;
    p.pump.OnScheduleWork(PLACEHOLDER);
    EXPECT_EQ(p.host.timer, 10);
    EXPECT_EQ(p.host.kills, kills);
    // Any other request replaces it.
    p.pump.OnScheduleWork(20);
    EXPECT_EQ(p.host.timer, 20);
}

TEST(DozovoMessagePump, ATimeoutWorksAndReArmsAtTheIdlePeriod) {
    Pumped p;
    p.pump.OnScheduleWork(10);
    p.host.advance(9);
    EXPECT_EQ(p.work, 0);
    p.host.advance(1);
    EXPECT_EQ(p.work, 1);
    EXPECT_FALSE(p.pump.IsTimerPending());
    EXPECT_EQ(p.host.posted, std::deque<std::int64_t>{PLACEHOLDER});
    p.host.runPosted();
    EXPECT_EQ(p.host.timer, 33);
    p.host.advance(33);
    EXPECT_EQ(p.work, 2);
}

TEST(DozovoMessagePump, ARequestDuringTheWorkIsRepostedNotNested) {
    Pumped p;
    int depth = 0;
    int deepest = 0;
    p.during = [&] {
        ++depth;
        deepest = std::max(deepest, depth);
        if (p.work == 1) {
            p.pump.OnScheduleWork(0); // as a nested dispatch of a work message would
        }
        --depth;
    };
    p.pump.OnScheduleWork(0);
    EXPECT_EQ(p.work, 1);
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(std::count(p.host.posted.begin(), p.host.posted.end(), 0), 1);
    p.host.runPosted();
    EXPECT_EQ(p.work, 2); // the repost works once more, at once
}

TEST(DozovoMessagePump, NoTimerFiresAfterThePumpIsDeleted) {
    FakeHost host;
    int work = 0;
    {
        MainMessageLoopExternalPump pump(host, [&] { ++work; });
        EXPECT_EQ(MainMessageLoop::Get(), &pump);
        pump.OnScheduleWork(100);
        ASSERT_TRUE(host.timer.has_value());
    }
    EXPECT_FALSE(host.timer.has_value());
    EXPECT_EQ(MainMessageLoop::Get(), nullptr);
    host.advance(1000);
    host.runPosted();
    EXPECT_EQ(work, 0);
}

#pragma once

#include "browserengine/Engine.h"

#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace browserengine {

// An engine in the calling process for tests: every call is recorded by name, start can be made
// to fail, and events are injected by the test (each followed by a request for immediate work,
// as a real engine asks).
class FakeEngine : public Engine {
public:
    bool start(const Settings& settings, ScheduleWork schedule) override;
    void stop() override;
    void doMessageLoopWork() override;
    std::optional<Event> nextEvent() override;
    bool running() const override;

    // Scripting.
    void failStart(bool fail);
    void inject(const Event& event);
    // Asks for work as the engine would (from any thread).
    void requestWork(std::int64_t delayMs);

    // Recording.
    std::vector<std::string> calls() const; // "start", "stop", "work", in call order
    Settings settings() const;              // of the last start
    int workCount() const;

private:
    void record(const char* name);

    mutable std::mutex mMutex;
    std::vector<std::string> mCalls;
    std::deque<Event> mEvents;
    Settings mSettings;
    ScheduleWork mSchedule;
    bool mFailStart = false;
    bool mRunning = false;
    int mWork = 0;
};

} // namespace browserengine

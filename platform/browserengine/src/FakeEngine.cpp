#include "browserengine/FakeEngine.h"

namespace browserengine {

void FakeEngine::record(const char* name) {
    mCalls.emplace_back(name);
}

bool FakeEngine::start(const Settings& settings, ScheduleWork schedule) {
    std::lock_guard lock(mMutex);
    record("start");
    mSettings = settings;
    if (mFailStart) {
        return false;
    }
    mSchedule = std::move(schedule);
    mRunning = true;
    return true;
}

void FakeEngine::stop() {
    ScheduleWork schedule;
    {
        std::lock_guard lock(mMutex);
        record("stop");
        mRunning = false;
        schedule = std::move(mSchedule);
        mSchedule = nullptr;
    }
}

void FakeEngine::doMessageLoopWork() {
    std::lock_guard lock(mMutex);
    // Counted, not recorded: the pump works every 33 ms while idle.
    ++mWork;
}

std::optional<Event> FakeEngine::nextEvent() {
    std::lock_guard lock(mMutex);
    if (mEvents.empty()) {
        return std::nullopt;
    }
    Event event = mEvents.front();
    mEvents.pop_front();
    return event;
}

bool FakeEngine::running() const {
    std::lock_guard lock(mMutex);
    return mRunning;
}

void FakeEngine::failStart(bool fail) {
    std::lock_guard lock(mMutex);
    mFailStart = fail;
}

void FakeEngine::inject(const Event& event) {
    {
        std::lock_guard lock(mMutex);
        mEvents.push_back(event);
        if (event.kind == Event::Kind::ENGINE_EXITED) {
            mRunning = false;
        }
    }
    requestWork(0);
}

void FakeEngine::requestWork(std::int64_t delayMs) {
    ScheduleWork schedule;
    {
        std::lock_guard lock(mMutex);
        schedule = mSchedule;
    }
    if (schedule) {
        schedule(delayMs);
    }
}

std::vector<std::string> FakeEngine::calls() const {
    std::lock_guard lock(mMutex);
    return mCalls;
}

Settings FakeEngine::settings() const {
    std::lock_guard lock(mMutex);
    return mSettings;
}

int FakeEngine::workCount() const {
    std::lock_guard lock(mMutex);
    return mWork;
}

} // namespace browserengine

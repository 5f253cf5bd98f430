#pragma once

#include "MainMessageLoop.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace dozovo {

// The thread that runs the engine: posted work and tasks in order, and the pump's single timer.
// It is attached to the Java VM (as a daemon, so it never holds up the VM's exit) for its whole
// life, when a VM exists.
class EngineThread : public client::PumpHost {
public:
    // Time a native waits for its work on this thread before it answers its failure value.
    static constexpr std::chrono::milliseconds CALL_TIMEOUT{60000};

    EngineThread();
    ~EngineThread() override; // stops and joins

    void bind(client::MainMessageLoopExternalPump* pump) override;
    void postWork(std::int64_t delayMs) override;
    void postTask(std::function<void()> task) override;
    void setTimer(std::int64_t delayMs) override;
    void killTimer() override;
    bool onHostThread() const override;

    // Runs `task` on this thread and waits for it, at most `timeout` for it to begin; on this
    // thread it runs inline. False when it did not run (timed out before it began, or stopped).
    bool call(const std::function<void()>& task, std::chrono::milliseconds timeout = CALL_TIMEOUT);

    // Runs what is queued, then ends the thread. From the thread itself it only asks it to end.
    void stop();

private:
    void loop();

    mutable std::mutex mMutex;
    std::condition_variable mChanged;
    std::deque<std::function<void()>> mQueue;
    std::optional<std::chrono::steady_clock::time_point> mTimer;
    client::MainMessageLoopExternalPump* mPump = nullptr;
    bool mStopping = false;
    std::thread::id mId;
    std::thread mThread;
};

} // namespace dozovo

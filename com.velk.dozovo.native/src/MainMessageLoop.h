#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace client {

// The process's message loop as the engine's host sees it. Construction makes the object the
// current loop, destruction clears it.
class MainMessageLoop {
public:
    MainMessageLoop();
    virtual ~MainMessageLoop();
    MainMessageLoop(const MainMessageLoop&) = delete;
    MainMessageLoop& operator=(const MainMessageLoop&) = delete;

    // The current loop, or null.
    static MainMessageLoop* Get();

    virtual int Run() = 0;
    virtual void Quit() = 0;
    virtual void PostTask(std::function<void()> task) = 0;
    virtual bool RunsTasksOnCurrentThread() const = 0;
    virtual void SetCurrentModalDialog(void* window) = 0;
};

class MainMessageLoopExternalPump;

// What the pump needs of the thread that runs it. postWork and postTask may be called from any
// thread; the host later calls the pump's OnScheduleWork (with the delay) or runs the task on its
// own thread, in the order posted. The single timer calls OnTimerTimeout there when it expires.
class PumpHost {
public:
    virtual ~PumpHost() = default;
    virtual void bind(MainMessageLoopExternalPump* pump) = 0;
    virtual void postWork(std::int64_t delayMs) = 0;
    virtual void postTask(std::function<void()> task) = 0;
    virtual void setTimer(std::int64_t delayMs) = 0;
    virtual void killTimer() = 0;
    virtual bool onHostThread() const = 0;
};

// Pumps an engine that has no message loop of its own: work at once when asked with a delay of 0
// or less, otherwise a timer of at most MAX_TIMER_DELAY_MS, and while idle at that period. Only
// OnScheduleMessagePumpWork may be called off the host's thread.
class MainMessageLoopExternalPump : public MainMessageLoop {
public:
    static constexpr std::int64_t MAX_TIMER_DELAY_MS = 1000 / 30;
    static constexpr std::int64_t TIMER_PLACEHOLDER = 2147483647;

    // `work` is one slice of the engine's message-loop work.
    MainMessageLoopExternalPump(PumpHost& host, std::function<void()> work);
    ~MainMessageLoopExternalPump() override;

    int Run() override;
    void Quit() override;
    void PostTask(std::function<void()> task) override;
    bool RunsTasksOnCurrentThread() const override;
    void SetCurrentModalDialog(void* window) override;

    virtual void OnScheduleMessagePumpWork(std::int64_t delayMs);
    virtual void SetTimer(std::int64_t delayMs);
    virtual void KillTimer();
    virtual bool IsTimerPending() const;

    // Called by the host on its thread.
    void OnScheduleWork(std::int64_t delayMs);
    void OnTimerTimeout();

private:
    void DoWork();
    bool PerformMessageLoopWork();

    PumpHost& mHost;
    std::function<void()> mWork;
    bool is_active_ = false;
    bool reentrancy_detected_ = false;
    bool timer_pending_ = false;
    std::mutex mQuitMutex;
    std::condition_variable mQuitChanged;
    bool mQuit = false;
};

} // namespace client

#include "MainMessageLoop.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace client {

namespace {
std::atomic<MainMessageLoop*> g_main_message_loop{nullptr};
} // namespace

MainMessageLoop::MainMessageLoop() {
    g_main_message_loop = this;
}

MainMessageLoop::~MainMessageLoop() {
    MainMessageLoop* expected = this;
    g_main_message_loop.compare_exchange_strong(expected, nullptr);
}

MainMessageLoop* MainMessageLoop::Get() {
    return g_main_message_loop;
}

MainMessageLoopExternalPump::MainMessageLoopExternalPump(PumpHost& host, std::function<void()> work)
    : mHost(host), mWork(std::move(work)) {
    mHost.bind(this);
}

MainMessageLoopExternalPump::~MainMessageLoopExternalPump() {
    KillTimer();
    mHost.bind(nullptr);
}

int MainMessageLoopExternalPump::Run() {
    {
        std::unique_lock lock(mQuitMutex);
        mQuitChanged.wait(lock, [this] { return mQuit; });
        mQuit = false;
    }
    KillTimer();
    // Let the engine finish what it queued while shutting down.
    for (int i = 0; i < 10; ++i) {
        mWork();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
}

void MainMessageLoopExternalPump::Quit() {
    std::lock_guard lock(mQuitMutex);
    mQuit = true;
    mQuitChanged.notify_all();
}

void MainMessageLoopExternalPump::PostTask(std::function<void()> task) {
    mHost.postTask(std::move(task));
}

bool MainMessageLoopExternalPump::RunsTasksOnCurrentThread() const {
    return mHost.onHostThread();
}

void MainMessageLoopExternalPump::SetCurrentModalDialog(void*) {}

void MainMessageLoopExternalPump::OnScheduleMessagePumpWork(std::int64_t delayMs) {
    mHost.postWork(delayMs);
}

void MainMessageLoopExternalPump::SetTimer(std::int64_t delayMs) {
    timer_pending_ = true;
    mHost.setTimer(delayMs);
}

void MainMessageLoopExternalPump::KillTimer() {
    if (timer_pending_) {
        mHost.killTimer();
        timer_pending_ = false;
    }
}

bool MainMessageLoopExternalPump::IsTimerPending() const {
    return timer_pending_;
}

void MainMessageLoopExternalPump::OnScheduleWork(std::int64_t delayMs) {
    if (delayMs == TIMER_PLACEHOLDER && IsTimerPending()) {
        return;
    }
    KillTimer();
    if (delayMs <= 0) {
        DoWork();
    } else {
        SetTimer(std::min(delayMs, MAX_TIMER_DELAY_MS));
    }
}

void MainMessageLoopExternalPump::OnTimerTimeout() {
    KillTimer();
    DoWork();
}

void MainMessageLoopExternalPump::DoWork() {
    const bool wasReentrant = PerformMessageLoopWork();
    if (wasReentrant) {
        OnScheduleMessagePumpWork(0);
    } else if (!IsTimerPending()) {
        OnScheduleMessagePumpWork(TIMER_PLACEHOLDER);
    }
}

bool MainMessageLoopExternalPump::PerformMessageLoopWork() {
    if (is_active_) {
        reentrancy_detected_ = true;
        return false;
    }
    reentrancy_detected_ = false;
    is_active_ = true;
    mWork();
    is_active_ = false;
    return reentrancy_detected_;
}

} // namespace client

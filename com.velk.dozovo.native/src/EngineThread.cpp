#include "EngineThread.h"

#include "EnvGuard.h"

#include <memory>

namespace dozovo {

EngineThread::EngineThread() {
    std::unique_lock lock(mMutex);
    mThread = std::thread([this] { loop(); });
    mId = mThread.get_id();
}

EngineThread::~EngineThread() {
    stop();
}

void EngineThread::bind(client::MainMessageLoopExternalPump* pump) {
    std::lock_guard lock(mMutex);
    mPump = pump;
    if (pump == nullptr) {
        mTimer.reset();
    }
}

void EngineThread::postWork(std::int64_t delayMs) {
    postTask([this, delayMs] {
        client::MainMessageLoopExternalPump* pump = nullptr;
        {
            std::lock_guard lock(mMutex);
            pump = mPump;
        }
        if (pump != nullptr) {
            pump->OnScheduleWork(delayMs);
        }
    });
}

void EngineThread::postTask(std::function<void()> task) {
    std::lock_guard lock(mMutex);
    if (mStopping) {
        return;
    }
    mQueue.push_back(std::move(task));
    mChanged.notify_all();
}

void EngineThread::setTimer(std::int64_t delayMs) {
    std::lock_guard lock(mMutex);
    mTimer = std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs);
    mChanged.notify_all();
}

void EngineThread::killTimer() {
    std::lock_guard lock(mMutex);
    mTimer.reset();
}

bool EngineThread::onHostThread() const {
    return std::this_thread::get_id() == mId;
}

bool EngineThread::call(const std::function<void()>& task, std::chrono::milliseconds timeout) {
    if (onHostThread()) {
        task();
        return true;
    }
    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        bool started = false;
        bool done = false;
        bool abandoned = false;
    };
    auto shared = std::make_shared<Shared>();
    // The task runs only while the caller still waits for it: it refers to the caller's frame.
    postTask([shared, &task] {
        {
            std::lock_guard lock(shared->mutex);
            if (shared->abandoned) {
                return;
            }
            shared->started = true;
        }
        try {
            task();
        } catch (...) {
        }
        std::lock_guard lock(shared->mutex);
        shared->done = true;
        shared->changed.notify_all();
    });
    std::unique_lock lock(shared->mutex);
    if (!shared->changed.wait_for(lock, timeout, [&] { return shared->started; })) {
        shared->abandoned = true;
        return false;
    }
    shared->changed.wait(lock, [&] { return shared->done; });
    return true;
}

void EngineThread::stop() {
    {
        std::lock_guard lock(mMutex);
        mStopping = true;
        mChanged.notify_all();
    }
    if (onHostThread()) {
        mThread.detach();
        return;
    }
    if (mThread.joinable()) {
        mThread.join();
    }
}

void EngineThread::loop() {
    const ThreadAttachment attachment;
    std::unique_lock lock(mMutex);
    for (;;) {
        if (!mQueue.empty()) {
            std::function<void()> task = std::move(mQueue.front());
            mQueue.pop_front();
            lock.unlock();
            task();
            lock.lock();
            continue;
        }
        if (mStopping) {
            break;
        }
        if (mTimer && std::chrono::steady_clock::now() >= *mTimer) {
            mTimer.reset();
            client::MainMessageLoopExternalPump* pump = mPump;
            lock.unlock();
            if (pump != nullptr) {
                pump->OnTimerTimeout();
            }
            lock.lock();
            continue;
        }
        if (mTimer) {
            mChanged.wait_until(lock, *mTimer);
        } else {
            mChanged.wait(lock);
        }
    }
}

} // namespace dozovo

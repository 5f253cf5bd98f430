#pragma once

// The SDK worker: one thread per process on which the scene SDK starts, exports meshes and scenes,
// collects garbage and shuts down. A poster hands a task over and blocks until the worker has run
// it, so a task reads like a plain call that happens on the worker thread.

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "util/base/TestSeam.h"

namespace unreal {

// True keeps the worker running; false marks the last task it runs (the stop task).
using SdkTask = std::function<bool()>;

class SdkWorker {
public:
    SdkWorker(const SdkWorker&) = delete;
    SdkWorker& operator=(const SdkWorker&) = delete;
    // A worker whose thread still runs is stopped (stop task) and joined first, so neither a
    // replacing start nor process exit ends the process.
    ~SdkWorker();

    // Makes a new worker with its thread the process-wide one (releasing the one before) and runs
    // FDatasmithExporterManager::Initialize on it before returning. A thread the platform refuses
    // is a std::system_error (resource_unavailable_try_again).
    static void start();

    // Queues a copy of task and returns once the worker has run it; an exception the task threw is
    // rethrown here. Throws std::logic_error "SdkWorker::run: worker stopped" after the stop task
    // and "SdkWorker::run: called on the worker thread" from the worker itself.
    void run(const SdkTask& task);

    // Joins the thread when it is joinable (after the stop task).
    void join();

    bool stopped() const;
    std::thread::id threadId() const { return mThread.get_id(); }

private:
    // What a poster waits for; it lives on the poster's stack.
    struct Completion {
        bool done = false;
        std::exception_ptr error;
    };
    struct Entry {
        SdkTask task;
        Completion* completion;
    };

    SdkWorker() = default;
    void loop();
    void takeTask(Entry& entry);

    std::deque<Entry> mTasks;
    std::mutex mQueueMutex;
    std::condition_variable mTaskAvailable;
    std::thread mThread;
    std::condition_variable mTaskDone;
    mutable std::mutex mRunMutex;
    bool mStopped = false; // guarded by mRunMutex
};

// The process-wide worker; empty until the first start.
extern std::unique_ptr<SdkWorker> gSdkWorker;
// The process-wide worker; std::logic_error when none was started (encoders come from a live
// factory).
SdkWorker& sdkWorker();

} // namespace unreal

namespace testseams {
// Called first in SdkWorker::start; what it throws passes as a failed start.
GNR_TEST_SEAM void unrealSdkWorkerStart();
} // namespace testseams

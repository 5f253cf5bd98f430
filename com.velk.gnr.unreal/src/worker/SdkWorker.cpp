/*
 * Gives the SDK one thread of its own: a poster queues a task with a pointer to its completion,
 * wakes the worker and sleeps until the task has run. The queue mutex covers the deque, while the
 * run mutex covers the stop flag and the completions and is held for as long as a task executes.
 * Where both are held, the run mutex is taken first. A worker must be started before tasks are
 * posted, and a task that returns false ends the loop.
 */
#include "worker/SdkWorker.h"

#include "datasmith/DatasmithExport.h"

#include <stdexcept>
#include <system_error>

namespace unreal {

std::unique_ptr<SdkWorker> gSdkWorker;

void SdkWorker::start() {
    if (&testseams::unrealSdkWorkerStart != nullptr)
        testseams::unrealSdkWorkerStart();
    std::unique_ptr<SdkWorker> worker(new SdkWorker());
    try {
        worker->mThread = std::thread(&SdkWorker::loop, worker.get());
    } catch (const std::system_error&) {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                "SdkWorker::start: cannot create the worker thread");
    }
    SdkWorker& current = *worker;
    // Releases the previous worker before Initialize is posted to the new one.
    gSdkWorker = std::move(worker);
    current.run([] {
        FDatasmithExporterManager::Initialize();
        return true;
    });
}

SdkWorker::~SdkWorker() {
    if (!mThread.joinable())
        return;
    if (std::this_thread::get_id() == mThread.get_id()) {
        // Released by one of its own tasks: it cannot join itself.
        mThread.detach();
        return;
    }
    if (!stopped())
        run([] { return false; });
    mThread.join();
}

bool SdkWorker::stopped() const {
    std::lock_guard lock(mRunMutex);
    return mStopped;
}

void SdkWorker::run(const SdkTask& task) {
    if (std::this_thread::get_id() == mThread.get_id())
        throw std::logic_error("SdkWorker::run: called on the worker thread");
    Completion completion;
    std::unique_lock runLock(mRunMutex);
    if (mStopped)
        throw std::logic_error("SdkWorker::run: worker stopped");
    {
        std::lock_guard queueLock(mQueueMutex);
        // The completion is on this stack frame, so run must not return before the worker has set
        // done.
        mTasks.push_back(Entry{task, &completion});
    }
    mTaskAvailable.notify_one();
    // Waiting gives up the run mutex, which the worker needs to execute the task; done is set
    // under that mutex, so the wake-up cannot be missed.
    mTaskDone.wait(runLock, [&completion] { return completion.done; });
    runLock.unlock();
    if (completion.error)
        std::rethrow_exception(completion.error);
}

void SdkWorker::join() {
    if (mThread.joinable())
        mThread.join();
}

void SdkWorker::takeTask(Entry& entry) {
    std::unique_lock lock(mQueueMutex);
    mTaskAvailable.wait(lock, [this] { return !mTasks.empty(); });
    entry = std::move(mTasks.front());
    mTasks.pop_front();
}

void SdkWorker::loop() {
    for (;;) {
        Entry entry;
        takeTask(entry);
        bool keepRunning = true;
        {
            std::lock_guard runLock(mRunMutex);
            try {
                keepRunning = entry.task();
            } catch (...) {
                // keepRunning is still true here, so a task that throws does not stop the worker.
                entry.completion->error = std::current_exception();
            }
            entry.completion->done = true;
            if (!keepRunning) {
                // Tasks queued behind the stop task are never run: their posters learn it at once.
                mStopped = true;
                std::lock_guard queueLock(mQueueMutex);
                for (Entry& left : mTasks) {
                    left.completion->error =
                        std::make_exception_ptr(std::logic_error("SdkWorker::run: worker stopped"));
                    left.completion->done = true;
                }
                mTasks.clear();
            }
        }
        // All posters share this condition variable and each checks its own completion. The poster
        // may already have returned, so entry.completion must not be touched from here on.
        mTaskDone.notify_all();
        entry.task = nullptr;
        if (!keepRunning)
            return;
    }
}

SdkWorker& sdkWorker() {
    if (!gSdkWorker)
        throw std::logic_error("unreal encoder: no SDK worker (encoders come from a live factory)");
    return *gSdkWorker;
}

} // namespace unreal

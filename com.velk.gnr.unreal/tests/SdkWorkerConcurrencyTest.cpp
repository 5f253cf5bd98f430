// The SDK worker: start-up, many posters, failing tasks, stop and restart, and process exit.
#include "worker/SdkWorker.h"

#include "datasmith/DatasmithExport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using unreal::gSdkWorker;
using unreal::SdkWorker;

namespace {

// What the factory's destructor does: shut the SDK down on the worker, stop it, join it.
void endWorker() {
    // Tests may end the worker themselves before TearDown does it again; posting to a stopped
    // worker would throw, so the second call does nothing.
    if (!gSdkWorker || gSdkWorker->stopped())
        return;
    // Shutdown has to come before the stop task, because nothing can be posted after that.
    gSdkWorker->run([] {
        FDatasmithExporterManager::Shutdown();
        return true;
    });
    gSdkWorker->run([] { return false; });
    gSdkWorker->join();
}

class SdkWorkerConcurrency : public ::testing::Test {
protected:
    // The recorded calls are process-wide, so they are cleared to let counts such as
    // initializeCount cover one test only.
    void SetUp() override { datasmith::resetSdkCalls(); }
    void TearDown() override { endWorker(); }
};

} // namespace

TEST_F(SdkWorkerConcurrency, StartReturnsAfterInitializeRanOnTheWorker) {
    SdkWorker::start();
    const datasmith::SdkCalls calls = datasmith::sdkCalls();
    EXPECT_EQ(calls.initializeCount, 1);
    EXPECT_EQ(calls.sdkThread, gSdkWorker->threadId());
    EXPECT_NE(calls.sdkThread, std::this_thread::get_id());
    // The SDK's thread-bound operations work from tasks.
    gSdkWorker->run([] {
        CollectGarbage(0, true);
        return true;
    });
    EXPECT_EQ(datasmith::sdkCalls().collectGarbage.size(), 1u);
}

TEST_F(SdkWorkerConcurrency, EightPostersEachReturnAfterTheirOwnTask) {
    SdkWorker::start();
    constexpr int POSTERS = 8, TASKS = 1000;
    const std::thread::id worker = gSdkWorker->threadId();
    std::atomic<int> running{0}, overlaps{0}, offWorker{0}, ran{0}, early{0};
    std::vector<std::thread> posters;
    for (int p = 0; p < POSTERS; ++p)
        posters.emplace_back([&] {
            for (int t = 0; t < TASKS; ++t) {
                // A plain bool is enough: the worker writes it before it sets done under the run
                // mutex, and the poster reads it after run has returned.
                bool mine = false;
                gSdkWorker->run([&] {
                    // fetch_add returns the count before the addition, so anything but 0 means
                    // that another task was executing at the same time.
                    if (running.fetch_add(1) != 0)
                        ++overlaps;
                    if (std::this_thread::get_id() != worker)
                        ++offWorker;
                    mine = true;
                    ++ran;
                    running.fetch_sub(1);
                    return true;
                });
                if (!mine)
                    ++early;
            }
        });
    for (auto& poster : posters)
        poster.join();
    // 8 posters with 1000 tasks each make 8000 runs, none lost and none run twice.
    EXPECT_EQ(ran.load(), POSTERS * TASKS);
    EXPECT_EQ(early.load(), 0);
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(offWorker.load(), 0);
}

TEST_F(SdkWorkerConcurrency, ThrowingTaskRethrowsOnItsPosterAndTheNextTaskRuns) {
    SdkWorker::start();
    try {
        gSdkWorker->run([]() -> bool { throw std::runtime_error("task failed"); });
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "task failed");
    }
    bool next = false;
    // The assignment yields true, which also keeps the worker running.
    gSdkWorker->run([&] { return next = true; });
    EXPECT_TRUE(next);
}

TEST_F(SdkWorkerConcurrency, RunIsRefusedAfterStopAndOnTheWorker) {
    SdkWorker::start();
    std::string message;
    gSdkWorker->run([&] {
        try {
            // A nested post would wait for a task that only this blocked thread could execute, so
            // it is refused. The exception is caught inside the task, as it would otherwise be
            // rethrown by the outer run.
            gSdkWorker->run([] { return true; });
        } catch (const std::logic_error& e) {
            message = e.what();
        }
        return true;
    });
    EXPECT_EQ(message, "SdkWorker::run: called on the worker thread");

    endWorker();
    // endWorker joins the thread but keeps the object, so gSdkWorker can still be asked.
    EXPECT_TRUE(gSdkWorker->stopped());
    EXPECT_EQ(datasmith::sdkCalls().shutdownCount, 1);
    try {
        gSdkWorker->run([] { return true; });
        ADD_FAILURE() << "no exception";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "SdkWorker::run: worker stopped");
    }
}

TEST_F(SdkWorkerConcurrency, StartAgainAfterStopAndWhileTheFirstThreadRuns) {
    SdkWorker::start();
    endWorker();
    SdkWorker::start(); // replaces a stopped, joined worker
    const std::thread::id second = gSdkWorker->threadId();
    SdkWorker::start(); // replaces a running worker: stopped and joined on release
    // The new thread is created before the old one is joined, so the ids differ even on a platform
    // that reuses the ids of finished threads.
    EXPECT_NE(gSdkWorker->threadId(), second);
    // One Initialize for each of the three starts.
    EXPECT_EQ(datasmith::sdkCalls().initializeCount, 3);
    bool ran = false;
    gSdkWorker->run([&] { return ran = true; });
    EXPECT_TRUE(ran);
}

TEST_F(SdkWorkerConcurrency, ProcessExitWithTheWorkerRunningExitsCleanly) {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    // Output still buffered at the fork would be copied into the child and written a second time
    // when it exits.
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeFds[0]);
        dup2(pipeFds[1], STDERR_FILENO);
        SdkWorker::start();
        // std::exit destroys static objects, gSdkWorker among them, while its thread still waits
        // for tasks. Destroying a std::thread that is still joinable would call std::terminate.
        std::exit(0);
    }
    // With the parent's write end closed, read reports the end of the data once the child has
    // exited.
    close(pipeFds[1]);
    std::string stderrText;
    char buffer[256];
    // The pipe is drained before waitpid, so a child that writes a lot cannot block on a full pipe
    // while the parent waits for it.
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        stderrText.append(buffer, static_cast<size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << stderrText;
    EXPECT_EQ(WEXITSTATUS(status), 0) << stderrText;
    EXPECT_EQ(stderrText.find("terminate called"), std::string::npos) << stderrText;
}

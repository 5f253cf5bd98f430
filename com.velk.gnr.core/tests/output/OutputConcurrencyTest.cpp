/*
 * Puts one callbacks object under load from sixteen threads and checks afterwards that no block
 * was lost, mixed up or torn. The worker threads only count failures; the contents are compared on
 * the main thread after all of them have been joined. The order in which threads open blocks is
 * not fixed, so the checks rely on text that identifies its block, not on a sequence. File and
 * memory callbacks share one writer routine, while the test of a single shared name has its own
 * loop.
 */
#include "OutputTestSupport.h"

#include "gnr/FileOutputCallbacks.h"
#include "gnr/MemoryOutputCallbacks.h"
#include "gnrtest/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using gnr::SimpleOutputCallbacks;

namespace {

// Together with kRounds this gives 320 blocks and as many report lines. Both numbers must fit the
// columns of a report line, 3 and 5 characters wide, or countReportLines no longer sees lines of
// 20 bytes.
constexpr int kThreads = 16;
constexpr int kRounds = 20;

// Each thread opens, writes and closes blocks of its own on the shared callbacks.
template <typename Callbacks> void runWriters(Callbacks& out, std::atomic<int>& failures) {
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop goes on changing it. The
        // callbacks and the counter are captured by reference, which works because the threads are
        // joined before this function returns.
        threads.emplace_back([&out, &failures, t] {
            for (int round = 0; round < kRounds; ++round) {
                // Thread 3 in round 7 uses t3/r7.txt. The name is also the text written, so a
                // block can be checked against its own name.
                const std::wstring name = L"t" + std::to_wstring(t) + L"/r" + std::to_wstring(round) + L".txt";
                gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
                const auto handle = out.open(L"test.Encoder", gnr::CT_STRING, name.c_str(),
                                             SimpleOutputCallbacks::SE_UTF8, SimpleOutputCallbacks::ALWAYS, &status);
                // The first failing call ends the chain, so a round counts as one failure at most
                // and a handle from a failed open is not used.
                if (status != gnr::STATUS_OK || out.write(handle, name.c_str()) != gnr::STATUS_OK ||
                    out.srlReportBool(t, round, L"k", true) != gnr::STATUS_OK || out.close(handle) != gnr::STATUS_OK)
                    ++failures;
            }
        });
    }
    // Destroying a thread that has not been joined would terminate the program.
    for (auto& thread : threads)
        thread.join();
}

// Report lines are 20 bytes each; all must be whole.
size_t countReportLines(const std::string& report) {
    // A length that is not a multiple of 20 means a line is cut or damaged, and 0 then makes the
    // caller's comparison fail.
    if (report.size() % 20 != 0)
        return 0;
    size_t lines = 0;
    // The first 10 bytes hold the two number columns and differ from line to line, so the
    // comparison starts at byte 10, where the key begins.
    for (size_t at = 0; at < report.size(); at += 20)
        if (report.compare(at + 10, 10, "'k' true\r\n") == 0)
            ++lines;
    return lines;
}

} // namespace

TEST(OutputCallbacksConcurrency, FileBlocksOfSixteenThreads) {
    gnrtest::TempDir dir;
    outputtest::FileOutputPtr out(
        gnr::FileOutputCallbacks::create(dir.path().wstring().c_str(), SimpleOutputCallbacks::SE_UTF8));
    ASSERT_EQ(out->openSRLReport(L"SRLReport.txt"), gnr::STATUS_OK);
    std::atomic<int> failures = 0;
    runWriters(*out, failures);
    // The report is closed before its file is read below; the writers have already closed their
    // own blocks.
    EXPECT_EQ(out->closeSRLReport(), gnr::STATUS_OK);
    EXPECT_EQ(failures.load(), 0);
    for (int t = 0; t < kThreads; ++t)
        for (int round = 0; round < kRounds; ++round) {
            const std::string name = "t" + std::to_string(t) + "/r" + std::to_string(round) + ".txt";
            // A missing file reads as an empty string, so a lost block fails here as well.
            EXPECT_EQ(outputtest::readFile(dir / name), name);
        }
    // Every report line arrived whole.
    EXPECT_EQ(countReportLines(outputtest::readFile(dir / "SRLReport.txt")), size_t(kThreads * kRounds));
}

// Sixteen threads opening one name: every block gets a file of its own.
TEST(OutputCallbacksConcurrency, OneNameFromSixteenThreads) {
    gnrtest::TempDir dir;
    outputtest::FileOutputPtr out(
        gnr::FileOutputCallbacks::create(dir.path().wstring().c_str(), SimpleOutputCallbacks::SE_UTF8));
    std::atomic<int> failures = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&out, &failures, t] {
            for (int round = 0; round < kRounds; ++round) {
                // Unique for each open: thread 3 in round 7 writes 3 * 20 + 7 = 67, and the range
                // is 0 to 319.
                const std::wstring text = std::to_wstring(t * kRounds + round);
                gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
                const auto handle = out->open(L"test.Encoder", gnr::CT_GEOMETRY, L"-1_model",
                                              SimpleOutputCallbacks::SE_UTF8, SimpleOutputCallbacks::ALWAYS, &status);
                if (status != gnr::STATUS_OK || out->write(handle, text.c_str()) != gnr::STATUS_OK ||
                    out->close(handle) != gnr::STATUS_OK)
                    ++failures;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    // There are 320 files and 320 possible values, so if no value repeats, every one has arrived.
    std::vector<bool> seen(kThreads * kRounds, false);
    for (int i = 0; i < kThreads * kRounds; ++i) {
        // The first open gets the plain name and later ones a running suffix, from -1_model_1 to
        // -1_model_319, with no number left out.
        const std::string name = i == 0 ? "-1_model" : "-1_model_" + std::to_string(i);
        const std::string text = outputtest::readFile(dir / name);
        // Stops the test here, as std::stoi throws on empty text.
        ASSERT_FALSE(text.empty()) << name;
        const int value = std::stoi(text);
        // Must come before value is used as an index into seen.
        ASSERT_TRUE(value >= 0 && value < kThreads * kRounds) << name;
        EXPECT_FALSE(seen[value]) << name;
        seen[value] = true;
    }
}

TEST(OutputCallbacksConcurrency, MemoryBlocksOfSixteenThreads) {
    outputtest::MemoryOutputPtr out(gnr::MemoryOutputCallbacks::create(SimpleOutputCallbacks::SE_UTF8));
    // Opened before the threads start, so the report is block 0 and the blocks of the writers
    // begin at 1.
    ASSERT_EQ(out->openSRLReport(L"SRLReport.txt"), gnr::STATUS_OK);
    std::atomic<int> failures = 0;
    runWriters(*out, failures);
    EXPECT_EQ(failures.load(), 0);
    ASSERT_EQ(out->getNumBlocks(), size_t(kThreads * kRounds + 1));
    for (size_t i = 1; i < out->getNumBlocks(); ++i) {
        const std::wstring name = out->getBlockName(i);
        // Copying each wide character into a char keeps the name intact because the names are
        // plain ASCII.
        EXPECT_EQ(outputtest::memoryBlock(*out, i), std::string(name.begin(), name.end()));
    }
    EXPECT_EQ(countReportLines(outputtest::memoryBlock(*out, 0)), size_t(kThreads * kRounds));
}

/*
 * Checks that a TempDir exists while its object lives and is gone afterwards: at normal scope
 * exit, during stack unwinding and with several threads creating directories at once. Paths are
 * copied out of the objects because they are examined after the destructors have run.
 */
#include "gnrtest/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

TEST(TempDir, IsCreatedEmptyAndRemovedWithItsContents) {
    fs::path kept;
    {
        gnrtest::TempDir dir;
        kept = dir.path();
        ASSERT_TRUE(fs::is_directory(kept));
        EXPECT_TRUE(fs::is_empty(kept));
        fs::create_directories(dir / "a" / "b");
        std::ofstream(dir / "a" / "b" / "file.txt") << "content";
    }
    EXPECT_FALSE(fs::exists(kept));
}

TEST(TempDir, EachDirectoryIsUnique) {
    gnrtest::TempDir a, b;
    EXPECT_NE(a.path(), b.path());
}

TEST(TempDir, IsRemovedWhenTheTestFails) {
    fs::path kept;
    // A fatal assertion returns from the lambda early, as it would from a failing test body.
    auto failingBody = [&] {
        gnrtest::TempDir dir;
        kept = dir.path();
        std::ofstream(dir / "x") << 1;
        // Unwinding destroys dir before EXPECT_THROW catches the exception.
        throw std::runtime_error("test failed");
    };
    EXPECT_THROW(failingBody(), std::runtime_error);
    // An empty path does not exist either, so without this check the next one could pass for
    // nothing.
    EXPECT_FALSE(kept.empty());
    EXPECT_FALSE(fs::exists(kept));
}

TEST(TempDirConcurrency, EightThreadsCreateDistinctDirectories) {
    std::mutex mutex;
    std::set<fs::path> seen;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            // Keep every directory alive until the thread ends, so names must differ at once.
            std::vector<std::unique_ptr<gnrtest::TempDir>> dirs;
            for (int i = 0; i < 50; ++i) {
                dirs.push_back(std::make_unique<gnrtest::TempDir>());
                std::ofstream(*dirs.back() / "f") << i;
                // Taken after the directory is made, so creation itself runs in parallel and only
                // the shared set is serialised.
                std::lock_guard lock(mutex);
                EXPECT_TRUE(seen.insert(dirs.back()->path()).second) << dirs.back()->path();
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(seen.size(), 400u);
    for (const auto& p : seen)
        EXPECT_FALSE(fs::exists(p)) << p;
}

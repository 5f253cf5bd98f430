/*
 * Runs getUniqueId and the creation and editing of equal URIs on eight threads at once. Each
 * worker writes only to its own slot of a vector sized before the threads start, and the main
 * thread reads the slots after joining them, so the tests need no lock of their own.
 */
#include "gnrx/URI.h"
#include "gnrx/URIUtils.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

using gnrx::URI;
namespace URIUtils = gnrx::URIUtils;

namespace {
constexpr int kThreads = 8;
}

TEST(URIConcurrency, UniqueIdsNeverRepeat) {
    constexpr int kPerThread = 5000;
    std::vector<std::vector<std::uint64_t>> ids(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&ids, t] {
            // The slot index t is captured by value, because the loop variable changes while the
            // workers run; ids is not resized, so its slots stay in place.
            ids[t].reserve(kPerThread);
            for (int i = 0; i < kPerThread; ++i)
                ids[t].push_back(URIUtils::getUniqueId());
        });
    for (auto& thread : threads)
        thread.join();

    std::unordered_set<std::uint64_t> seen;
    // insert reports false in second for an id drawn earlier, by the same thread or another.
    for (const auto& list : ids)
        for (std::uint64_t id : list)
            EXPECT_TRUE(seen.insert(id).second) << id;
    EXPECT_EQ(seen.size(), std::size_t{kThreads} * kPerThread);
}

TEST(URIConcurrency, EqualPartsCreatedAndDroppedTogether) {
    constexpr int kRounds = 2000;
    std::vector<std::thread> threads;
    std::vector<int> failures(kThreads, 0);
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&failures, t] {
            for (int i = 0; i < kRounds; ++i) {
                // Every thread makes the same few values, so parts are shared and released
                // while other threads look them up.
                const std::wstring name = L"/a" + std::to_wstring(i % 7) + L".obj";
                auto uri = URI::create(L"rpk:file:/C:/city.rpk!/rules" + name + L"?width=4");
                auto edited = URIUtils::replaceExtension(uri, L"png");
                if (!uri->isComposite() || uri->getPath() != L"/rules" + name || uri->getScheme() != L"rpk" ||
                    uri->getQueryValue(L"width") != L"4" || edited->getExtension() != L".png")
                    ++failures[t];
            }
        });
    for (auto& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(failures[t], 0) << "thread " << t;
}

// One map with a downstream map read by many threads at once: lookups, the key array, and
// searches that fill and evict the search cache.
#include "ResolveTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using resolvetest::Entries;
using resolvetest::makeMap;
using resolvetest::MapGuard;

TEST(ResolveMapConcurrency, ReadersShareOneMapAndItsDownstream) {
    Entries downstreamEntries;
    Entries ownEntries;
    // Each downstream file gets two keys with one value, an absolute and a relative one, which
    // makes 100 keys; the 50 own keys bring the total to 150. Own keys 0, 10, 20, 30 and 40 share
    // one value.
    for (int i = 0; i < 50; ++i) {
        const std::wstring n = std::to_wstring(i);
        downstreamEntries.emplace_back(L"/City/assets/d" + n + L".jpg", L"file:/d" + n + L".jpg");
        downstreamEntries.emplace_back(L"assets/d" + n + L".jpg", L"file:/d" + n + L".jpg");
        ownEntries.emplace_back(L"/City/o" + n + L".png",
                                L"file:/o" + (i % 10 == 0 ? std::wstring(L"x") : n) + L".png");
    }
    // Declared before the map that refers to it, so it is destroyed after that map.
    const MapGuard downstream(makeMap(downstreamEntries));
    const MapGuard map(makeMap(ownEntries, downstream.get()));
    const gnrx::ResolveMap& m = resolvetest::ext(map.get());

    constexpr int kThreads = 16;
    std::vector<std::thread> threads;
    // One counter per thread, sized before the threads start: no two threads write the same
    // element and the vector never reallocates under them.
    std::vector<int> failures(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&m, &failures, t] {
            for (int round = 0; round < 40; ++round) {
                const int i = (t * 7 + round) % 50;
                const std::wstring n = std::to_wstring(i);
                // This key exists only downstream, so the lookup has to pass through the upper
                // map.
                const gnrx::URIPtr d = m.resolveKey(L"assets/d" + n + L".jpg");
                if (d == nullptr || d->getText() != L"file:/d" + n + L".jpg")
                    ++failures[t];
                if (m.resolveKey(L"/City/o" + n + L".png") == nullptr)
                    ++failures[t];
                std::size_t count = 0;
                if (m.getKeys(&count) == nullptr || count != 150)
                    ++failures[t];
                // 80 distinct queries: the cache of 64 evicts while others read it.
                const std::wstring query = L"Name=d" + std::to_wstring((t + round) % 80) + L".jpg";
                // The two keys of d12 share a value and fold into "/City/assets/d12.jpg;". From 50
                // on no key has the name, so the answer is empty.
                const std::wstring expected =
                    (t + round) % 80 < 50 ? L"/City/assets/d" + std::to_wstring((t + round) % 80) + L".jpg;" : L"";
                if (m.searchKey(L"City", query) != expected)
                    ++failures[t];
                if (m.findKeys(d).size() != 2)
                    ++failures[t];
            }
        });
    }
    // Joining makes the threads' writes visible here and ends their use of the map before the
    // guards release it.
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(failures[t], 0) << "thread " << t;
}

} // namespace

// One cache shared by many threads: every use counted, every blob deleted once.
#include "CacheTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using cachetest::CachePtr;
using cachetest::DeathLog;
using cachetest::makeCache;
using cachetest::RecordingBlob;

TEST(CacheConcurrency, ThreadsShareEntriesAndFlushesDeleteEachBlobOnce) {
    constexpr int kThreads = 8;
    constexpr int kKeys = 50;
    for (const auto variant : {gnr::CacheObject::CACHE_TYPE_DEFAULT, gnr::CacheObject::CACHE_TYPE_NONREDUNDANT}) {
        DeathLog log;
        std::atomic<int> made{0};
        {
            CachePtr cache = makeCache(variant);
            std::vector<std::thread> threads;
            for (int t = 0; t < kThreads; ++t) {
                threads.emplace_back([&, t] {
                    for (int k = 0; k < kKeys; ++k) {
                        const std::wstring key = L"key" + std::to_wstring(k);
                        const auto type = static_cast<gnr::ContentType>(k % 4); // texture layer among them
                        if (type == gnr::CT_TEXTURE) {
                            const std::string bytes = "bytes" + std::to_string(k % 2);
                            cache->insertPersistentBlobAndLock(static_cast<gnr::ContentType>(0), key.c_str(),
                                                               bytes.data(), bytes.size());
                            cache->insertPersistentBlobAndLock(static_cast<gnr::ContentType>(1), key.c_str(),
                                                               bytes.data(), bytes.size());
                        }
                        if (cache->getTransientBlob(type, key.c_str()) == nullptr) {
                            // The blob is not touched once filed: the threads do not serialise
                            // their inserts under one key, so another insert may re-point the key
                            // and thread 0's flush then deletes this entry while it is counted.
                            auto* blob = new RecordingBlob(++made, log);
                            void* const mine = blob->asBlob();
                            if (cache->insertAndGetTransientBlob(type, key.c_str(), mine) != mine)
                                delete blob;
                        }
                        cache->releaseTransientBlob(type, key.c_str());
                        if (type == gnr::CT_TEXTURE) {
                            size_t size = 0;
                            cache->getPersistentBlob(static_cast<gnr::ContentType>(1), key.c_str(), &size);
                            cache->releasePersistentBlob(static_cast<gnr::ContentType>(1), key.c_str());
                            cache->unlockPersistentBlob(static_cast<gnr::ContentType>(0), key.c_str());
                            cache->unlockPersistentBlob(static_cast<gnr::ContentType>(1), key.c_str());
                        }
                        if (t == 0 && k % 10 == 0)
                            cache->flushAll();
                        if (t == 1)
                            cache->toXMLText();
                    }
                });
            }
            for (std::thread& thread : threads)
                thread.join();
            for (int k = 0; k < kKeys; k += 4)
                EXPECT_FALSE(cache->persistentState(0, L"key" + std::to_wstring(k + 3)));
        }
        // Every blob made was deleted exactly once: by a flush, by destruction, or by its maker.
        std::vector<int> deaths = log.deaths();
        std::sort(deaths.begin(), deaths.end());
        ASSERT_EQ(deaths.size(), static_cast<std::size_t>(made.load()));
        for (std::size_t i = 0; i < deaths.size(); ++i)
            EXPECT_EQ(deaths[i], static_cast<int>(i) + 1);
    }
}

} // namespace

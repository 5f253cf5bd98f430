/*
 * Gives the cache tests blobs whose deletion can be observed, and a cache handle that cleans up
 * after itself. A blob writes its id to a shared log when its destructor runs, whoever deletes it.
 * The pool reads that log at its end to free the blobs no cache has deleted. The log must
 * therefore outlive the blobs, and a pool must be declared before the cache that uses its blobs.
 * The log takes its mutex on each access because deletions may come from several threads.
 */
#pragma once

#include "cache/DefaultCache.h"
#include "cache/TransientBlob.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace cachetest {

// Records, in order, which blobs were deleted.
class DeathLog {
public:
    void add(int id) {
        const std::lock_guard<std::mutex> lock(mMutex);
        mDeaths.push_back(id);
    }
    std::vector<int> deaths() const {
        const std::lock_guard<std::mutex> lock(mMutex);
        return mDeaths;
    }
    bool died(int id) const {
        const std::lock_guard<std::mutex> lock(mMutex);
        for (const int d : mDeaths)
            if (d == id)
                return true;
        return false;
    }

private:
    mutable std::mutex mMutex;
    std::vector<int> mDeaths;
};

class RecordingBlob final : public core::TransientBlob {
public:
    RecordingBlob(int id, DeathLog& log, std::function<void()> onDeath = {})
        : mId(id), mLog(log), mOnDeath(std::move(onDeath)) {}
    // The hook runs before the id is logged, so during the hook died() still answers false for
    // this blob.
    ~RecordingBlob() override {
        if (mOnDeath)
            mOnDeath();
        mLog.add(mId);
    }
    int id() const { return mId; }

private:
    int mId;
    DeathLog& mLog;
    std::function<void()> mOnDeath;
};

// Makes numbered blobs and frees, at the end, those no cache deleted (entries a destroyed cache
// still counted as in use are dropped without their blobs).
class BlobPool {
public:
    // The pool remembers the blob but hands out the pointer from asBlob, the form the cache takes.
    // Ids must be unique within a pool because they key the map.
    void* make(int id, std::function<void()> onDeath = {}) {
        auto* blob = new RecordingBlob(id, log, std::move(onDeath));
        mBlobs[id] = blob;
        return blob->asBlob();
    }
    void* get(int id) const { return mBlobs.at(id)->asBlob(); }
    static int idOf(void* blob) {
        return blob == nullptr ? 0 : static_cast<RecordingBlob*>(core::TransientBlob::fromBlob(blob))->id();
    }
    ~BlobPool() {
        for (auto& [id, blob] : mBlobs)
            if (!log.died(id))
                delete blob;
    }

    DeathLog log;

private:
    std::map<int, RecordingBlob*> mBlobs;
};

// A cache is ended through its own destroy(), so the unique_ptr needs this deleter in place of a
// plain delete.
struct CacheDeleter {
    void operator()(core::DefaultCache* cache) const {
        if (cache != nullptr)
            cache->destroy();
    }
};
using CachePtr = std::unique_ptr<core::DefaultCache, CacheDeleter>;

inline CachePtr makeCache(gnr::CacheObject::CacheType type) {
    return CachePtr(static_cast<core::DefaultCache*>(gnr::CacheObject::create(type)));
}

} // namespace cachetest

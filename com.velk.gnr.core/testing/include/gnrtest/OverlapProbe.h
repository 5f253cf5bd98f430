#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace gnrtest {

// Shows whether something serialises two calls, without depending on thread scheduling. Both
// calls run `section()` inside the code under test. The first to get there stays inside until
// the second arrives, or until `hold` has passed; the second thread starts its call only once the
// first is inside (`waitForFirst()`). Without serialisation the second call therefore always
// enters while the first is still inside (overlapped() turns true); with it, the second is held
// back until the first leaves.
class OverlapProbe {
public:
    explicit OverlapProbe(std::chrono::milliseconds hold = std::chrono::milliseconds(500)) : mHold(hold) {}

    void section() {
        std::unique_lock lock(mMutex);
        if (++mInside > 1)
            mOverlapped = true;
        if (!mFirstInside) {
            mFirstInside = true;
            mChanged.notify_all();
            mChanged.wait_for(lock, mHold, [this] { return mSecondArrived; });
        } else {
            mSecondArrived = true;
            mChanged.notify_all();
        }
        --mInside;
    }

    // Returns once the first call is inside section().
    void waitForFirst() {
        std::unique_lock lock(mMutex);
        mChanged.wait(lock, [this] { return mFirstInside; });
    }

    bool overlapped() const {
        std::lock_guard lock(mMutex);
        return mOverlapped;
    }

private:
    const std::chrono::milliseconds mHold;
    mutable std::mutex mMutex;
    std::condition_variable mChanged;
    int mInside = 0;
    bool mFirstInside = false;
    bool mSecondArrived = false;
    bool mOverlapped = false;
};

} // namespace gnrtest

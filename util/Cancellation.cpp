/*
 * Keeps one flag pointer per thread, which scopes exchange and restore and the checks read.
 */
#include "util/Cancellation.h"

#include <utility>

namespace util {

namespace {

thread_local const std::atomic<bool>* tFlag = nullptr;

} // namespace

CancelScope::CancelScope(const std::atomic<bool>* flag) : mSaved(std::exchange(tFlag, flag)) {}

CancelScope::~CancelScope() {
    tFlag = mSaved;
}

bool cancelRequested() {
    const std::atomic<bool>* flag = tFlag;
    // Relaxed order suffices to poll the flag, as no other data is read on the strength of it.
    return flag != nullptr && flag->load(std::memory_order_relaxed);
}

void throwIfCancelled() {
    if (cancelRequested())
        throw Cancelled();
}

} // namespace util

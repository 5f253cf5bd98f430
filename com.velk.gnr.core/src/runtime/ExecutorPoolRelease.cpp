/*
 * Passes what takeInstance() yields straight to destroy(), keeping no pointer itself.
 */
#include "runtime/ExecutorPoolRelease.h"

#include "generate/ExecutorPool.h"

namespace runtime {

void releaseExecutorPool() noexcept {
    core::ExecutorPool::destroy(core::ExecutorPool::takeInstance());
}

} // namespace runtime

#include "runtime/ExecutorPoolRelease.h"

namespace runtime {

void releaseExecutorPool() noexcept {
    // No generation has worker pools yet, so no pool was ever created.
}

} // namespace runtime

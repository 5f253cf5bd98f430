#pragma once

namespace runtime {

// Shut-down: takes the process-wide pool of idle worker pools out of its slot, if one was ever
// created, and destroys it, ending its worker threads.
void releaseExecutorPool() noexcept;

} // namespace runtime

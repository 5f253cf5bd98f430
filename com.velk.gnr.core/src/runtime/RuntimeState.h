#pragma once

#include <cstdint>

// The process-wide runtime state. It is read and written only under a lock of its own,
// which is held for that single access and never across other work.
namespace runtime {

enum class State : std::int32_t {
    NEW = 0,         // after the library is loaded; stays after a failed gnr::init
    INITIALIZED = 1, // after a successful gnr::init
    SHUT_DOWN = 2    // after the library handle was destroyed; there is no way back
};

State readState();
void writeState(State state);

// The state test of every entry point that needs a running runtime: true only while the runtime
// is initialised. The state may change right after; callers must not rely on more.
bool isInitialized();

} // namespace runtime

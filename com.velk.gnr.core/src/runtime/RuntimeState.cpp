#include "runtime/RuntimeState.h"

#include <mutex>

namespace runtime {

namespace {

// Constant-initialised: exists before any code of the library runs and lives until unload.
constinit std::mutex runtimeStateLock;
constinit State currentState = State::NEW; // guarded by runtimeStateLock

} // namespace

State readState() {
    const std::lock_guard<std::mutex> lock(runtimeStateLock);
    return currentState;
}

void writeState(State state) {
    const std::lock_guard<std::mutex> lock(runtimeStateLock);
    currentState = state;
}

bool isInitialized() {
    return readState() == State::INITIALIZED;
}

} // namespace runtime

#include "runtime/RuntimeState.h"

#include "constants/ProcessLocks.h"

#include <mutex>

namespace runtime {

namespace {

constinit State currentState = State::NEW; // guarded by constants::runtimeStateLock

} // namespace

State readState() {
    const std::lock_guard<std::mutex> lock(constants::runtimeStateLock);
    return currentState;
}

void writeState(State state) {
    const std::lock_guard<std::mutex> lock(constants::runtimeStateLock);
    currentState = state;
}

bool isInitialized() {
    return readState() == State::INITIALIZED;
}

} // namespace runtime

#pragma once

#include <atomic>
#include <stdexcept>

namespace util {

// A request to stop one task early. The owner of the task holds the flag; the thread that runs
// the task installs it with a CancelScope, and long passes on that thread call throwIfCancelled
// between steps. Without a scope, and on helper threads a pass spreads its work over, nothing is
// ever cancelled.
class Cancelled : public std::runtime_error {
public:
    Cancelled() : std::runtime_error("cancelled") {}
};

// Installs the flag for the calling thread until destroyed (scopes nest: the outer one comes back).
class CancelScope {
public:
    explicit CancelScope(const std::atomic<bool>* flag);
    ~CancelScope();
    CancelScope(const CancelScope&) = delete;
    CancelScope& operator=(const CancelScope&) = delete;

private:
    const std::atomic<bool>* mSaved;
};

// True when the flag of the calling thread's scope is set.
bool cancelRequested();
// Throws Cancelled when the flag of the calling thread's scope is set.
void throwIfCancelled();

} // namespace util

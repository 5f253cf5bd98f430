/*
 * Keeps one hook under a mutex and calls a copy of it after the mutex is released, so a hook may
 * set another hook without waiting for itself.
 */
#include "PackageOpenProbe.h"

#include "PackageStore.h"

#include <mutex>
#include <utility>

namespace {

// Held just long enough to replace or copy the hook, not while the hook runs.
std::mutex gMutex;
std::function<void(const std::string&)> gHook; // guarded by gMutex

} // namespace

void adaptortest::setPackageOpenHook(std::function<void(const std::string&)> hook) {
    const std::lock_guard<std::mutex> lock(gMutex);
    gHook = std::move(hook);
}

void testseams::packageOpened(const std::string& path) {
    std::function<void(const std::string&)> hook;
    {
        const std::lock_guard<std::mutex> lock(gMutex);
        hook = gHook;
    }
    if (hook)
        hook(path);
}

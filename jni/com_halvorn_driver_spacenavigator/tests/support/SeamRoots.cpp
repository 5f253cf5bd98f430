// The definition of the driver's device-roots seam, with its setter: linked where a test calls
// useRoots.
#include "DeviceRoots.h"
#include "FakeHidTree.h"

#include <mutex>

namespace {

std::mutex gMutex;
std::optional<hidinput::DeviceRoots> gRoots;

} // namespace

namespace spacenavtest {

void useRoots(std::optional<hidinput::DeviceRoots> roots) {
    std::lock_guard<std::mutex> lock(gMutex);
    gRoots = std::move(roots);
}

} // namespace spacenavtest

namespace testseams {

void spaceNavigatorDeviceRoots(hidinput::DeviceRoots& roots) {
    std::lock_guard<std::mutex> lock(gMutex);
    if (gRoots) {
        roots = *gRoots;
    }
}

} // namespace testseams

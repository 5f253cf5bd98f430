#pragma once

#include "hidinput/DeviceList.h"
#include "util/base/TestSeam.h"

namespace testseams {
// Moves the sysfs folder and the device folder that init enumerates.
GNR_TEST_SEAM void spaceNavigatorDeviceRoots(hidinput::DeviceRoots& roots);
} // namespace testseams

namespace spacenavigator {

// Where init looks for devices: /sys/class/hidraw and /dev.
inline hidinput::DeviceRoots deviceRoots() {
    hidinput::DeviceRoots roots;
    if (&testseams::spaceNavigatorDeviceRoots != nullptr) {
        testseams::spaceNavigatorDeviceRoots(roots);
    }
    return roots;
}

} // namespace spacenavigator

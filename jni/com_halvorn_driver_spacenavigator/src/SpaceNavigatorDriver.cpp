// The natives of com.halvorn.driver.spacenavigator.SpaceNavigatorDriver: six-axis controllers read
// through hidraw. init opens every multi-axis controller and hands Java an id per device; Java
// polls a device with getDeviceEvent, which reads at most one pending report and decodes it.
#include "DeviceRegistry.h"
#include "DeviceRoots.h"
#include "ReportDecoder.h"

#include "org_tarnwick_util/ArrayElements.h"
#include "org_tarnwick_util/JNI.h"
#include "org_tarnwick_util/NativeGuard.h"

namespace {

constexpr std::uint16_t GENERIC_DESKTOP = 1;
constexpr std::uint16_t MULTI_AXIS_CONTROLLER = 8;

// The pending-exception check of the JNI support, for functions outside its class family.
struct PendingException : jni::detail::JNIBase {
    static void check() { handleExceptions(); }
};

bool isMultiAxisController(const hidinput::DeviceInfo& device) {
    return device.usage && device.usage->usagePage == GENERIC_DESKTOP && device.usage->usage == MULTI_AXIS_CONTROLLER;
}

// Appends the multi-axis controllers at index (element 0 of the handle array) + 1 of both arrays,
// counting them in element 0 of both. True when at least one was opened and every one found room.
bool registerDevices(jni::LongArrayElements& handles, jni::LongArrayElements& ids) {
    const std::optional<std::vector<hidinput::DeviceInfo>> devices =
        hidinput::listDevices(spacenavigator::deviceRoots());
    if (!devices) {
        return false;
    }
    bool opened = false;
    for (const hidinput::DeviceInfo& device : *devices) {
        if (!isMultiAxisController(device)) {
            continue;
        }
        // The arrays' lengths come from Java: nothing is written without room for it.
        if (handles.size() < 1 || ids.size() < 1) {
            return false;
        }
        const auto index = static_cast<std::int64_t>(static_cast<std::int32_t>(handles[0])) + 1;
        if (index < 1 || index >= handles.size() || index >= ids.size()) {
            return false;
        }
        const std::optional<spacenavigator::OpenedDevice> open = spacenavigator::openDevice(device);
        if (!open) {
            continue;
        }
        const auto at = static_cast<jsize>(index);
        handles[at] = static_cast<jlong>(open->id);
        ids[at] = static_cast<jlong>((static_cast<std::uint64_t>(open->vendor) << 32) | open->product);
        handles[0] += 1;
        ids[0] += 1;
        opened = true;
    }
    return opened;
}

} // namespace

extern "C" {

// The first argument (the window of the platform's input registration) is not read.
JNIEXPORT jboolean JNICALL Java_com_halvorn_driver_spacenavigator_SpaceNavigatorDriver_init(JNIEnv*, jclass, jlong,
                                                                                            jlongArray handleArray,
                                                                                            jlongArray idArray) {
    JNIEnv* e = jni::env();
    if (e == nullptr || handleArray == nullptr || idArray == nullptr) {
        return JNI_FALSE;
    }
    return jni::guardNative(e, static_cast<jboolean>(JNI_FALSE), [&]() -> jboolean {
        // Written back (mode 0) when these go, on every path: unchanged where nothing was found.
        jni::LongArrayElements handles(e, handleArray, 0);
        PendingException::check();
        jni::LongArrayElements ids(e, idArray, 0);
        PendingException::check();
        if (handles.data() == nullptr || ids.data() == nullptr) {
            return JNI_FALSE;
        }
        return registerDevices(handles, ids) ? JNI_TRUE : JNI_FALSE;
    });
}

JNIEXPORT void JNICALL
Java_com_halvorn_driver_spacenavigator_SpaceNavigatorDriver_getDeviceEvent(JNIEnv*, jclass, jintArray eventArray) {
    JNIEnv* e = jni::env();
    if (e == nullptr || eventArray == nullptr) {
        return;
    }
    jni::guardNative(e, [&] {
        jni::IntArrayElements event(e, eventArray, 0);
        PendingException::check();
        if (event.data() == nullptr || event.size() < static_cast<jsize>(spacenavigator::EVENT_ELEMENTS)) {
            return;
        }
        const std::uint64_t id = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(event[1])) << 32) |
                                 static_cast<std::uint32_t>(event[0]);
        event[0] = 0;
        event[1] = 0;
        std::uint8_t report[hidinput::MAX_REPORT_SIZE];
        std::size_t size = 0;
        if (spacenavigator::readReport(id, report, sizeof report, size)) {
            spacenavigator::decodeReport(report, size, event.data());
        }
    });
}

// Nothing to undo: the devices stay open for the process.
JNIEXPORT void JNICALL Java_com_halvorn_driver_spacenavigator_SpaceNavigatorDriver_terminate(JNIEnv*, jclass) {}

} // extern "C"

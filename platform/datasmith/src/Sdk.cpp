// Start-up, shut-down, garbage collection and the call record of the stand-in SDK.
#include "SdkState.h"
#include "datasmith/DatasmithExport.h"

#include <stdexcept>
#include <utility>

namespace {

// A local static is built on first use, so the record also works during static initialisation.
std::mutex& recordMutex() {
    static std::mutex mutex;
    return mutex;
}

// Hands out the record without locking; callers must hold recordMutex.
datasmith::SdkCalls& record() {
    static datasmith::SdkCalls calls;
    return calls;
}

} // namespace

namespace datasmith {

SdkCalls sdkCalls() {
    std::lock_guard lock(recordMutex());
    // The copy is finished before the lock is released.
    return record();
}

void resetSdkCalls() {
    std::lock_guard lock(recordMutex());
    record() = SdkCalls();
}

namespace detail {

// Takes and releases the mutex itself. Before any Initialize, or after resetSdkCalls, every thread
// is refused.
void requireSdkThread(const char* operation) {
    std::lock_guard lock(recordMutex());
    if (record().initializeCount == 0 || record().sdkThread != std::this_thread::get_id())
        throw std::logic_error(std::string("stand-in SDK: ") + operation + " called off the SDK thread");
}

void addPendingError(std::wstring error) {
    std::lock_guard lock(recordMutex());
    record().pendingErrors.push_back(std::move(error));
}

std::vector<std::wstring> takePendingErrors() {
    std::lock_guard lock(recordMutex());
    // Leaves an empty list behind, so each error is handed out once.
    return std::exchange(record().pendingErrors, {});
}

void recordExportFlag(bool flag) {
    std::lock_guard lock(recordMutex());
    record().exportFlags.push_back(flag);
}

} // namespace detail
} // namespace datasmith

bool FDatasmithExporterManager::Initialize() {
    std::lock_guard lock(recordMutex());
    ++record().initializeCount;
    // The latest caller becomes the SDK thread.
    record().sdkThread = std::this_thread::get_id();
    return true;
}

void FDatasmithExporterManager::Shutdown() {
    // Must precede the lock: the mutex is not recursive, and the check locks it too.
    datasmith::detail::requireSdkThread("Shutdown");
    std::lock_guard lock(recordMutex());
    ++record().shutdownCount;
}

void CollectGarbage(uint64_t objectFlags, bool fullPurge) {
    datasmith::detail::requireSdkThread("CollectGarbage");
    std::lock_guard lock(recordMutex());
    record().collectGarbage.emplace_back(objectFlags, fullPurge);
}

void FGenericPlatformString::LogBogusChars(const char* bytes, int32_t count) {
    std::lock_guard lock(recordMutex());
    // A null pointer or a count below 1 is recorded as an empty string, so the call still shows.
    record().bogusChars.emplace_back(bytes && count > 0 ? std::string(bytes, static_cast<size_t>(count))
                                                        : std::string());
}

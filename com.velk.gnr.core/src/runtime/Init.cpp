// Start-up and shut-down of the runtime.
#include "extension/ExtensionManagerImpl.h"
#include "log/LogImpl.h"
#include "runtime/BuiltinFactories.h"
#include "runtime/BuiltinShader.h"
#include "runtime/ExecutorPoolRelease.h"
#include "runtime/RuntimeState.h"
#include "support/ApiException.h"
#include "support/BufferProtocol.h"

#include "gnr/Runtime.h"
#include "gnr/Version.h"
#include "gnrx/LogFormatter.h"
#include "gnrx/StatusException.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace {

// Held by gnr::init for its whole run; constant-initialised.
constinit std::mutex globalInitLock;

// The manager that start-up created and shut-down destroys. A start that failed after creating
// its manager leaves it here (and as the manager instance) until the next start replaces it.
// Deliberately a plain pointer: a process that never shuts down keeps its manager to the end
// rather than calling into extension libraries during unload.
constinit std::atomic<core::ExtensionManagerImpl*> ownedManager{nullptr};

// The handle of a started runtime; destroying it shuts the runtime down. The caller destroys it
// only when no other entry point and no worker of a borrowed pool is still running: a running
// generation would return its pool into a destroyed executor pool and its extensions would use a
// deleted manager. This is not detected.
class LibraryHandle final : public gnr::Object {
public:
    const char* toXML(char* buffer, size_t* bufferSize, gnr::Status* status) const override {
        try {
            const gnr::Status result = util::copyToBuffer(std::string("<LibraryHandle />"), buffer, bufferSize);
            if (status != nullptr)
                *status = result;
        } catch (...) {
            util::handleApiExceptionToStatus("LibraryHandle::toXML", status);
        }
        return buffer;
    }

protected:
    ~LibraryHandle() override {
        try {
            // A handle of a start that failed at its last step is freed without shutting down.
            if (runtime::readState() == runtime::State::INITIALIZED)
                shutDown();
        } catch (...) {
            util::handleApiException("LibraryHandle::destroy");
        }
    }

private:
    static void shutDown() {
        runtime::releaseExecutorPool();
        // Unregisters the libraries, deletes the factories, clears the manager instance and
        // unloads the libraries.
        delete ownedManager.exchange(nullptr);
        runtime::writeState(runtime::State::SHUT_DOWN);
    }
};

void logVersion() {
    const gnr::Version* version = gnr::getVersion();
    gnrx::LogFormatter(gnr::LOG_INFO, "%s") % version->name;
    gnrx::LogFormatter(gnr::LOG_INFO, "Version: %d.%d.%d | Build Date: %s | Build Config: %s %s | OS: %s | ARCH: %s") %
        version->versionMajor % version->versionMinor % version->versionBuild % version->buildDate %
        version->buildConfig % version->buildToolchain % version->buildOS % version->buildArch;
}

const gnr::Object* start(const wchar_t* const* pluginPaths, size_t pluginPathCount, gnr::LogLevel logLevel) {
    LogImpl::setLevel(logLevel);
    // Checked before anything is logged or created: reading the paths would crash.
    if (pluginPaths == nullptr && pluginPathCount > 0)
        throw gnrx::StatusException(gnr::STATUS_ILLEGAL_VALUE);
    logVersion();

    // Published before the old manager goes, so its destructor leaves the instance alone.
    auto* manager = new core::ExtensionManagerImpl();
    gnrx::ExtensionManager::setInstance(manager);
    delete ownedManager.exchange(manager);

    runtime::registerBuiltinFactories(*manager);
    manager->addExtensionLibraries(pluginPaths, pluginPathCount);
    std::unique_ptr<gnr::Object, void (*)(const gnr::Object*)> handle(
        new LibraryHandle(), [](const gnr::Object* object) { object->destroy(); });
    runtime::initBuiltinShader();
    runtime::writeState(runtime::State::INITIALIZED);
    return handle.release();
}

} // namespace

namespace gnr {

const Object* init(const wchar_t* const* pluginPaths, size_t pluginPathCount, LogLevel logLevel, Status* status) {
    // Declared outside the try block, so the lock is still held while a failure is handled.
    std::unique_lock<std::mutex> initLock;
    try {
        initLock = std::unique_lock<std::mutex>(globalInitLock);
        if (runtime::readState() != runtime::State::NEW) {
            if (status != nullptr)
                *status = STATUS_ALREADY_INITIALIZED;
            return nullptr;
        }
        const Object* handle = start(pluginPaths, pluginPathCount, logLevel);
        if (status != nullptr)
            *status = STATUS_OK;
        return handle;
    } catch (...) {
        util::handleApiException("gnr::init", status);
        return nullptr;
    }
}

} // namespace gnr

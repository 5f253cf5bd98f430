#include "extension/ExtensionLibrary.h"

#include "gnr/Version.h"
#include "gnrx/ExtensionManager.h"
#include "gnrx/LogFormatter.h"
#include "util/base/StringConversion.h"

#include <array>
#include <filesystem>
#include <stdexcept>

namespace core {

namespace {

using RegisterFunction = void (*)(gnrx::ExtensionManager*);
using VersionFunction = int (*)();

constexpr std::array<const char*, 4> REQUIRED_FUNCTIONS = {"registerExtensionFactories", "unregisterExtensionFactories",
                                                           "getVersionMajor", "getVersionMinor"};

template <typename Function> Function function(util::ModuleHandle module, const char* name) {
    return reinterpret_cast<Function>(util::loadFunction(module, name));
}

} // namespace

ExtensionLibrary::ExtensionLibrary(const std::wstring& path)
    : mName(std::filesystem::path(util::toOSNarrow(path)).filename().string()) {
    if (!hasRequiredFunctions(path))
        throw std::invalid_argument("Library does not expose required functions.");
    try {
        mModule = util::loadLibrary(path, util::LOAD_FULL);
    } catch (const std::runtime_error& e) {
        gnrx::LogFormatter(gnr::LOG_ERROR, "failed to load library: ", e);
        mModule = nullptr;
    }
}

ExtensionLibrary::~ExtensionLibrary() {
    if (mModule == nullptr)
        return;
    try {
        util::unloadLibrary(mModule);
    } catch (const std::runtime_error& e) {
        gnrx::LogFormatter(gnr::LOG_ERROR, e);
    }
}

bool ExtensionLibrary::hasRequiredFunctions(const std::wstring& path) {
    util::ModuleHandle probe = nullptr;
    try {
        probe = util::loadLibrary(path, util::LOAD_PROBE);
    } catch (const std::runtime_error& e) {
        gnrx::LogFormatter(gnr::LOG_ERROR, "Failed to check for compatible extension library: ", e);
        return false;
    }
    bool complete = true;
    for (const char* name : REQUIRED_FUNCTIONS) {
        try {
            util::loadFunction(probe, name);
        } catch (const std::runtime_error&) {
            complete = false;
            break;
        }
    }
    try {
        util::unloadLibrary(probe);
    } catch (const std::runtime_error& e) {
        gnrx::LogFormatter(gnr::LOG_ERROR, "Failed to check for compatible extension library: ", e);
    }
    return complete;
}

bool ExtensionLibrary::checkVersion(int& major, int& minor) const {
    major = function<VersionFunction>(mModule, "getVersionMajor")();
    minor = function<VersionFunction>(mModule, "getVersionMinor")();
    const gnr::Version* version = gnr::getVersion();
    return major == version->versionMajor && minor == version->versionMinor;
}

void ExtensionLibrary::registerFactories(gnrx::ExtensionManager* manager) const {
    // Objects a library makes (extensions, decoded content, streams) may outlive its manager:
    // once its code has run, the library stays mapped until the process ends.
    util::pinLibrary(mModule);
    function<RegisterFunction>(mModule, "registerExtensionFactories")(manager);
}

void ExtensionLibrary::unregisterFactories(gnrx::ExtensionManager* manager) const {
    function<RegisterFunction>(mModule, "unregisterExtensionFactories")(manager);
}

} // namespace core

#pragma once

#include "util/base/DynamicLibrary.h"

#include <string>

namespace gnrx {
class ExtensionManager;
}

namespace core {

// One extension library loaded by the extension manager. The constructor refuses a file without
// the four exports (std::invalid_argument "Library does not expose required functions."); a
// library that then fails to load leaves the module null. The destructor releases the module;
// a library whose factories were registered stays mapped until the process ends (registration
// pins it), since objects it made may outlive the manager.
class ExtensionLibrary {
public:
    explicit ExtensionLibrary(const std::wstring& path);
    ExtensionLibrary(const ExtensionLibrary&) = delete;
    ExtensionLibrary& operator=(const ExtensionLibrary&) = delete;
    ~ExtensionLibrary();

    // The file name of the library, UTF-8.
    const std::string& getName() const { return mName; }
    util::ModuleHandle getModule() const { return mModule; }

    // True when the library answers the runtime's major and minor version; the library's own are
    // written to the out-parameters.
    bool checkVersion(int& major, int& minor) const;
    void registerFactories(gnrx::ExtensionManager* manager) const;
    void unregisterFactories(gnrx::ExtensionManager* manager) const;

    // Probes the file without running it: whether it defines the four exports. A mapping or
    // unmapping failure is logged at error level.
    static bool hasRequiredFunctions(const std::wstring& path);

private:
    std::string mName;
    util::ModuleHandle mModule = nullptr;
};

} // namespace core

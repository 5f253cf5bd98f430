#include "textures/GDALRegistration.h"

#include "textures/GDALDecodeErrors.h"
#include "textures/GDALDecoderFactory.h"

#include <gdal.h>
#include <gdal_frmts.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace {

// Registrations alive in this process: several extension managers may hold the factories, whose
// drivers must outlive all of them.
constinit std::mutex registrationMutex;
int registrationCount = 0;

std::shared_ptr<const GDALAllowedDrivers> makeAllowed(std::vector<std::string> names) {
    auto allowed = std::make_shared<GDALAllowedDrivers>();
    allowed->names = std::move(names);
    for (const std::string& name : allowed->names)
        allowed->list.push_back(name.c_str());
    allowed->list.push_back(nullptr);
    return allowed;
}

std::atomic<std::shared_ptr<const GDALAllowedDrivers>>& allowedDrivers() {
    static std::atomic<std::shared_ptr<const GDALAllowedDrivers>> allowed(makeAllowed({}));
    return allowed;
}

// GDAL keeps per-thread state; once a thread's thread-local objects are destroyed (a process
// exiting runs them before its static destructors, where a host may shut the runtime down),
// destroying the driver manager on that thread would touch freed memory. The sentinel, made on
// the registering thread, marks that moment.
thread_local bool threadStateGone = false;
struct ThreadStateSentinel {
    ~ThreadStateSentinel() { threadStateGone = true; }
    void touch() {}
};
thread_local ThreadStateSentinel threadStateSentinel;

void registerDrivers() {
#define GNR_GDAL_DRIVER(name) GDALRegister_##name();
#include "textures/GDALDrivers.def"
#undef GNR_GDAL_DRIVER
    // "/vsimem/" needs no install: GDAL's file manager has it from the start (and
    // VSIFileFromMemBuffer installs it when missing). VSIInstallMemFileHandler would replace the
    // live handler, dropping every in-memory file of the process and leaking the old handler.
}

} // namespace

void registerGDALTextureDecoders(gnrx::ExtensionManager& manager) {
    std::lock_guard lock(registrationMutex);
    threadStateSentinel.touch();
    ++registrationCount;
    CPLSetErrorHandler(globalGDALErrorHandler);
    if (GDALGetDriverCount() == 0)
        registerDrivers();
    std::vector<std::string> names;
    for (int i = GDALGetDriverCount() - 1; i >= 0; --i) {
        GDALDriverH driver = GDALGetDriver(i);
        if (driver == nullptr || !gdalDriverQualifies(driver))
            continue;
        const char* shortName = GDALGetDriverShortName(driver);
        // VRT datasets name other files and URLs; rule assets never open as VRT.
        if (std::strcmp(shortName, "VRT") == 0)
            continue;
        names.insert(names.begin(), shortName);
        auto factory = std::make_unique<GDALDecoderFactory>(driver);
        manager.addFactory(factory.get());
        factory.release(); // the manager owns it now
    }
    allowedDrivers().store(makeAllowed(std::move(names)));
}

void unregisterGDALTextureDecoders() {
    std::lock_guard lock(registrationMutex);
    if (registrationCount == 0)
        return;
    if (--registrationCount > 0)
        return;
    allowedDrivers().store(makeAllowed({}));
    // At exit the drivers go with the process.
    if (!threadStateGone && GDALGetDriverCount() > 0)
        GDALDestroyDriverManager();
}

std::shared_ptr<const GDALAllowedDrivers> gdalAllowedDecoderDrivers() {
    return allowedDrivers().load();
}

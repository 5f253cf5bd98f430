#include "textures/GDALRegistration.h"

#include "textures/GDALDecodeErrors.h"
#include "textures/GDALDecoderFactory.h"

#include <gdal.h>
#include <gdal_frmts.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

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

// The drivers of GDALDrivers.def, in its order: registered whatever another library of the
// process registered before (each GDALRegister_<name> is idempotent), and found by name when they
// were there already. Some register under another short name than their function's.
std::vector<GDALDriverH> ownDrivers;

void noteDrivers(int before, const char* name) {
    const int after = GDALGetDriverCount();
    for (int i = before; i < after; ++i)
        ownDrivers.push_back(GDALGetDriver(i));
    if (after > before)
        return;
    GDALDriverH driver = GDALGetDriverByName(name);
    if (driver == nullptr && std::strcmp(name, "Envisat") == 0)
        driver = GDALGetDriverByName("ESAT");
    if (driver == nullptr && std::strcmp(name, "IDRISI") == 0)
        driver = GDALGetDriverByName("RST");
    if (driver != nullptr && std::find(ownDrivers.begin(), ownDrivers.end(), driver) == ownDrivers.end())
        ownDrivers.push_back(driver);
}

// A later registration keeps the list of the first (a function may register several drivers,
// which a lookup by its name would miss).
void registerDrivers() {
    const bool noting = ownDrivers.empty();
#define GNR_GDAL_DRIVER(name)                                                                                          \
    {                                                                                                                  \
        const int before = GDALGetDriverCount();                                                                       \
        GDALRegister_##name();                                                                                         \
        if (noting)                                                                                                    \
            noteDrivers(before, #name);                                                                                \
    }
#include "textures/GDALDrivers.def"
#undef GNR_GDAL_DRIVER
    // "/vsimem/" needs no install: GDAL's file manager has it from the start (and
    // VSIFileFromMemBuffer installs it when missing). VSIInstallMemFileHandler would replace the
    // live handler, dropping every in-memory file of the process and leaking the old handler.
}

// Whether every registered driver is one of ours (another library's drivers keep the manager).
bool onlyOwnDrivers() {
    for (int i = 0; i < GDALGetDriverCount(); ++i)
        if (std::find(ownDrivers.begin(), ownDrivers.end(), GDALGetDriver(i)) == ownDrivers.end())
            return false;
    return true;
}

} // namespace

void registerGDALTextureDecoders(gnrx::ExtensionManager& manager) {
    std::lock_guard lock(registrationMutex);
    threadStateSentinel.touch();
    ++registrationCount;
    CPLSetErrorHandler(globalGDALErrorHandler);
    registerDrivers();
    std::vector<std::string> names;
    // Last registered first: the manager keeps the later of two factories sharing an id, which
    // is then the first registered driver's.
    for (int i = GDALGetDriverCount() - 1; i >= 0; --i) {
        GDALDriverH driver = GDALGetDriver(i);
        if (driver == nullptr || std::find(ownDrivers.begin(), ownDrivers.end(), driver) == ownDrivers.end() ||
            !gdalDriverQualifies(driver))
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
    // At exit the drivers go with the process; drivers another library registered keep the
    // manager alive.
    if (!threadStateGone && GDALGetDriverCount() > 0 && onlyOwnDrivers()) {
        ownDrivers.clear();
        GDALDestroyDriverManager();
    }
}

std::shared_ptr<const GDALAllowedDrivers> gdalAllowedDecoderDrivers() {
    return allowedDrivers().load();
}

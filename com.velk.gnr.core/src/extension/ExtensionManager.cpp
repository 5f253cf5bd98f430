#include "gnrx/ExtensionManager.h"

#include <atomic>

namespace gnrx {

namespace {

// Written at start-up and shutdown, read by worker threads through instance().
constinit std::atomic<ExtensionManager*> currentManager{nullptr};

} // namespace

ExtensionManager::ExtensionManager() = default;
ExtensionManager::~ExtensionManager() = default;

ExtensionManager* ExtensionManager::instance() {
    return currentManager.load(std::memory_order_acquire);
}

void ExtensionManager::setInstance(ExtensionManager* manager) {
    currentManager.store(manager, std::memory_order_release);
}

} // namespace gnrx

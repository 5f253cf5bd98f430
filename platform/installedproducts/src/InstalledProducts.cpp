#include "installedproducts/InstalledProducts.h"

#include <mutex>

namespace installedproducts {

namespace {

struct Factory {
    std::mutex mutex;
    std::function<std::unique_ptr<Component>()> make;
};

Factory& factory() {
    static Factory instance;
    return instance;
}

} // namespace

std::unique_ptr<Component> createComponent() {
    Factory& f = factory();
    std::lock_guard<std::mutex> lock(f.mutex);
    return f.make ? f.make() : nullptr;
}

void setComponentFactory(std::function<std::unique_ptr<Component>()> make) {
    Factory& f = factory();
    std::lock_guard<std::mutex> lock(f.mutex);
    f.make = std::move(make);
}

} // namespace installedproducts

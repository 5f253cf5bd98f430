#include "gnrtest/BuiltinGeometrySeam.h"

#include "assets/BuiltinAssets.h"

#include <map>
#include <mutex>
#include <utility>

namespace {

std::mutex gMutex;
std::map<std::wstring, std::shared_ptr<gnrx::Geometry>> gGeometries; // guarded by gMutex

} // namespace

void gnrtest::registerBuiltinGeometry(const std::wstring& name, std::shared_ptr<gnrx::Geometry> geometry) {
    const std::lock_guard<std::mutex> lock(gMutex);
    gGeometries[name] = std::move(geometry);
}

void gnrtest::clearBuiltinGeometries() {
    const std::lock_guard<std::mutex> lock(gMutex);
    gGeometries.clear();
}

std::shared_ptr<gnrx::Geometry> testseams::builtinGeometry(const std::wstring& name) {
    const std::lock_guard<std::mutex> lock(gMutex);
    const auto found = gGeometries.find(name);
    return found == gGeometries.end() ? nullptr : found->second;
}

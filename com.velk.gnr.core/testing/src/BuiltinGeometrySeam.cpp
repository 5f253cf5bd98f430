#include "gnrtest/BuiltinGeometrySeam.h"

#include "assets/BuiltinAssets.h"

#include <map>
#include <mutex>
#include <utility>

namespace {

std::mutex gMutex;
std::map<std::wstring, std::shared_ptr<gnrx::Geometry>> gGeometries; // guarded by gMutex
std::uint64_t gVerticesLeft = 0;                                     // guarded by gMutex
std::uint64_t gVertexLimit = 0;                                      // guarded by gMutex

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

void gnrtest::leaveBuiltinVertices(std::uint64_t left) {
    const std::lock_guard<std::mutex> lock(gMutex);
    gVerticesLeft = left;
    gVertexLimit = 0;
}

std::uint64_t testseams::builtinVertexLimit(std::uint64_t made) {
    const std::lock_guard<std::mutex> lock(gMutex);
    if (gVerticesLeft == 0)
        return 0;
    if (gVertexLimit == 0)
        gVertexLimit = made + gVerticesLeft;
    return gVertexLimit;
}

#include "assets/BuiltinAssets.h"

#include "constants/ProcessLocks.h"

#include <map>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace core {

namespace {

// Guarded by constants::builtinGeometryLock.
std::map<std::wstring, std::shared_ptr<gnrx::Geometry>>& geometries() {
    static std::map<std::wstring, std::shared_ptr<gnrx::Geometry>> table;
    return table;
}

bool isBuiltinScheme(const gnrx::URIPtr& uri) {
    return uri != nullptr && uri->getScheme() == gnrx::URI::SCHEME_BUILTIN;
}

} // namespace

bool BuiltinAssets::isBuiltinGeometry(const gnrx::URIPtr& uri) {
    if (!isBuiltinScheme(uri))
        return false;
    const std::lock_guard<std::mutex> lock(constants::builtinGeometryLock);
    return geometries().count(uri->getPath()) != 0;
}

std::shared_ptr<gnrx::Geometry> BuiltinAssets::getBuiltinGeometry(const gnrx::URIPtr& uri) {
    if (isBuiltinScheme(uri)) {
        const std::lock_guard<std::mutex> lock(constants::builtinGeometryLock);
        if (const auto found = geometries().find(uri->getPath()); found != geometries().end())
            return found->second;
    }
    throw std::invalid_argument("not a built-in geometry: '" + (uri == nullptr ? std::string() : uri->getTextUTF8()) +
                                "'");
}

void BuiltinAssets::registerGeometryForTesting(const std::wstring& name, std::shared_ptr<gnrx::Geometry> geometry) {
    const std::lock_guard<std::mutex> lock(constants::builtinGeometryLock);
    geometries()[name] = std::move(geometry);
}

void BuiltinAssets::clearGeometriesForTesting() {
    const std::lock_guard<std::mutex> lock(constants::builtinGeometryLock);
    geometries().clear();
}

} // namespace core

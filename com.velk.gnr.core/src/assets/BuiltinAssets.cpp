#include "assets/BuiltinAssets.h"

#include <stdexcept>

namespace core {

namespace {

bool isBuiltinScheme(const gnrx::URIPtr& uri) {
    return uri != nullptr && uri->getScheme() == gnrx::URI::SCHEME_BUILTIN;
}

std::shared_ptr<gnrx::Geometry> lookUp(const gnrx::URIPtr& uri) {
    if (!isBuiltinScheme(uri) || !testseams::builtinGeometry)
        return nullptr;
    return testseams::builtinGeometry(uri->getPath());
}

} // namespace

bool BuiltinAssets::isBuiltinGeometry(const gnrx::URIPtr& uri) {
    return lookUp(uri) != nullptr;
}

std::shared_ptr<gnrx::Geometry> BuiltinAssets::getBuiltinGeometry(const gnrx::URIPtr& uri) {
    if (std::shared_ptr<gnrx::Geometry> geometry = lookUp(uri))
        return geometry;
    throw std::invalid_argument("not a built-in geometry: '" + (uri == nullptr ? std::string() : uri->getTextUTF8()) +
                                "'");
}

} // namespace core

#include "assets/BuiltinAssets.h"

#include "extgeometry/GeometryImpl.h"
#include "shape/DefaultGeometry.h"

#include "gnrx/URIUtils.h"

#include <stdexcept>

namespace core {

namespace {

bool isBuiltinScheme(const gnrx::URIPtr& uri) {
    return uri != nullptr && uri->getScheme() == gnrx::URI::SCHEME_BUILTIN;
}

// Until the primitive assets exist, the cube is the geometry of a default shape, one object for
// the process, so that a default shape's geometry maps to the cube asset.
const std::shared_ptr<gnrx::Geometry>& cube() {
    static const std::shared_ptr<gnrx::Geometry> geometry =
        std::make_shared<GeometryImpl>(gnrx::URIUtils::createBuiltinURI(L"cube"), defaultShapeGeometry());
    return geometry;
}

std::shared_ptr<gnrx::Geometry> lookUp(const gnrx::URIPtr& uri) {
    if (!isBuiltinScheme(uri))
        return nullptr;
    if (testseams::builtinGeometry) {
        if (auto geometry = testseams::builtinGeometry(uri->getPath()))
            return geometry;
    }
    if (uri->getPath() == L"cube")
        return cube();
    return nullptr;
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

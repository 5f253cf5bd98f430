/*
 * Converts core geometries and trim planes into their extension counterparts and remembers the
 * results, so that asking again for the same core object gives the same extension object. The maps
 * are keyed by the address of the core object. Geometries enter the map by registration, which
 * unwraps the core geometry from the extension one, or on a first lookup that wraps the core one.
 * Trim planes are rebuilt as a small mesh on first request.
 */
#include "assets/GeometryConverter.h"

#include "assets/BuiltinAssets.h"
#include "extgeometry/GeometryImpl.h"
#include "material/MaterialImpl.h"

#include "gnrx/MaterialBuilder.h"
#include "gnrx/MeshBuilder.h"
#include "gnrx/URIUtils.h"

#include <stdexcept>

namespace core {

namespace {

const gnrx::URIPtr& cubeURI() {
    static const gnrx::URIPtr uri = gnrx::URIUtils::createBuiltinURI(L"cube");
    return uri;
}

// Gives access to the core geometry behind an extension one. A null pointer also fails the cast
// and so ends in the same std::invalid_argument.
const GeometryImpl& implOf(const std::shared_ptr<gnrx::Geometry>& geometry) {
    const auto* impl = dynamic_cast<const GeometryImpl*>(geometry.get());
    if (impl == nullptr)
        throw std::invalid_argument("not a geometry of this runtime");
    return *impl;
}

std::shared_ptr<gnrx::TrimPlane> convertTrimPlane(const util::TrimPlane& plane) {
    // Must come before the use of faces[0] below, the one face that is converted.
    if (plane.faces.empty())
        throw std::range_error("GNRX mesh violation: mesh must contain one face at least");
    gnrx::MeshBuilder builder;
    std::wstring name;
    // Widens byte by byte. Going through unsigned char keeps bytes above 127 positive where char
    // is signed: 0xE9 becomes 233 and not a negative value.
    for (const char c : plane.name)
        name.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    builder.setName(name);
    gnrx::MaterialBuilder materialBuilder(std::make_shared<MaterialImpl>());
    builder.addMaterial(materialBuilder.createSharedAndReset());
    std::vector<double> vertices;
    vertices.reserve(plane.vertices.size() * 3);
    for (const auto& v : plane.vertices) {
        vertices.push_back(v.x);
        vertices.push_back(v.y);
        vertices.push_back(v.z);
    }
    builder.addVertexCoords(vertices);
    builder.addFace(plane.faces[0].indices, {}, 0, {});
    builder.checkAndClean(nullptr);
    const std::shared_ptr<gnrx::Mesh> mesh = builder.createSharedAndReset();

    auto* payload = new gnrx::TrimPlane::Payload;
    // Six numbers: x, y, z of point A, then of point B.
    payload->origEdgeCoords = {plane.pointA.x, plane.pointA.y, plane.pointA.z,
                               plane.pointB.x, plane.pointB.y, plane.pointB.z};
    payload->horizontal = plane.isHorizontal;
    payload->vertical = plane.isVertical;
    payload->limited = plane.isLimited;
    payload->mesh = mesh;
    return std::make_shared<TrimPlaneImpl>(payload);
}

} // namespace

GeometryConverter::GeometryConverter() {
    const std::lock_guard<std::mutex> lock(mLock);
    // Seeding the map makes a later lookup of the core cube return the shared built-in geometry
    // with its URI, not a new one with an empty URI.
    const std::shared_ptr<gnrx::Geometry> cube = BuiltinAssets::getBuiltinGeometry(cubeURI());
    const util::GeometryPtr core = implOf(cube).getCoreGeometry(nullptr);
    mGeometries[core.get()] = cube;
}

GeometryConverter::~GeometryConverter() = default;

void GeometryConverter::registerGeometry(const std::shared_ptr<gnrx::Geometry>& geometry) {
    const std::lock_guard<std::mutex> lock(mLock);
    // Throws before the map is touched, so a refused geometry leaves the entries as they were.
    const util::GeometryPtr core = implOf(geometry).getCoreGeometry(nullptr);
    mGeometries[core.get()] = geometry;
}

std::shared_ptr<gnrx::Geometry> GeometryConverter::getGeometry(util::GeometryPtr core) {
    const std::lock_guard<std::mutex> lock(mLock);
    if (const auto it = mGeometries.find(core.get()); it != mGeometries.end())
        return it->second;
    // The new geometry is filed before it is returned, so a later call with this core geometry
    // takes the branch above.
    auto geometry = std::make_shared<GeometryImpl>(gnrx::URI::create(), core);
    mGeometries.emplace(core.get(), geometry);
    return geometry;
}

std::shared_ptr<gnrx::Geometry> GeometryConverter::findGeometry(const util::GeometryPtr& core) {
    const std::lock_guard<std::mutex> lock(mLock);
    // Uses find() because operator[] would add a null entry, which hasGeometry() would then count
    // as present.
    const auto it = mGeometries.find(core.get());
    return it != mGeometries.end() ? it->second : nullptr;
}

bool GeometryConverter::hasGeometry(util::GeometryPtr core) {
    const std::lock_guard<std::mutex> lock(mLock);
    return mGeometries.count(core.get()) != 0;
}

std::shared_ptr<gnrx::TrimPlane> GeometryConverter::getTrimPlane(const std::shared_ptr<util::TrimPlane>& trimPlane) {
    const std::lock_guard<std::mutex> lock(mLock);
    if (const auto it = mTrimPlanes.find(trimPlane.get()); it != mTrimPlanes.end())
        return it->second.converted;
    // If the conversion throws, as it does for a plane without faces, nothing is filed and the
    // next call tries again.
    auto converted = convertTrimPlane(*trimPlane);
    mTrimPlanes.emplace(trimPlane.get(), TrimPlaneEntry{trimPlane, converted});
    return converted;
}

} // namespace core

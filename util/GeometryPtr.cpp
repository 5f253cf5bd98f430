/*
 * Keeps the reference count of a geometry in step with the handles that point to it. Copying and
 * reset add a reference, moving hands the existing one over, and letting go runs through the
 * static release, which destroys the geometry when its count reaches 0.
 */
#include "util/GeometryPtr.h"

#include "util/Geometry.h"

#include <utility>

namespace util {

GeometryPtr::GeometryPtr(Geometry* geometry) : mGeometry(geometry) {
    if (mGeometry)
        mGeometry->addRef();
}

GeometryPtr::GeometryPtr(const GeometryPtr& other) : GeometryPtr(other.mGeometry) {}

GeometryPtr& GeometryPtr::operator=(const GeometryPtr& other) {
    reset(other.mGeometry);
    return *this;
}

GeometryPtr& GeometryPtr::operator=(GeometryPtr&& other) noexcept {
    // Without the self test, a handle moved onto itself could destroy the geometry it still holds.
    if (this != &other) {
        release(mGeometry);
        mGeometry = std::exchange(other.mGeometry, nullptr);
    }
    return *this;
}

GeometryPtr::~GeometryPtr() {
    release(mGeometry);
}

void GeometryPtr::reset(Geometry* geometry) {
    // Referenced first, so resetting to the geometry already held never destroys it.
    if (geometry)
        geometry->addRef();
    release(std::exchange(mGeometry, geometry));
}

void GeometryPtr::release(Geometry* geometry) {
    if (geometry && geometry->release() == 0)
        geometry->destroy();
}

} // namespace util

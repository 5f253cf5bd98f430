/*
 * Gives read access to a trim plane's flags, mesh and edge coordinates through a payload that it
 * owns; the payload must be non-null, and the returned coordinate reference ends with the plane.
 */
#include "gnrx/TrimPlane.h"

namespace gnrx {

TrimPlane::TrimPlane(Payload* payload) : mPayload(payload) {}
TrimPlane::~TrimPlane() {
    delete mPayload;
}

bool TrimPlane::isHorizontal() const {
    return mPayload->horizontal;
}
bool TrimPlane::isVertical() const {
    return mPayload->vertical;
}
bool TrimPlane::isLimited() const {
    return mPayload->limited;
}
std::shared_ptr<Mesh> TrimPlane::getMesh() const {
    return mPayload->mesh;
}
const std::vector<double>& TrimPlane::getOrigEdgeCoords() const {
    return mPayload->origEdgeCoords;
}

} // namespace gnrx

#pragma once

#include "util/BasicCubeMesh.h"
#include "util/Matrix.h"
#include "util/Vector3.h"

#include <array>
#include <memory>

class AttributeStore;

// A shape of a shape tree: here its scope and pivot, the fifteen values the scope matrices are
// built from, and the shared attribute store.
class Shape {
public:
    util::Vector3f scopeSize{1, 1, 1};
    util::Vector3f scopeTranslation{0, 0, 0};
    util::Vector3f scopeRotation{0, 0, 0}; // Euler degrees
    util::Vector3f pivotPosition{0, 0, 0};
    util::Vector3f pivotRotation{0, 0, 0}; // Euler degrees

    // T(scope translation) R(scope rotation) S(scope size): the unit cube onto the scope in
    // pivot coordinates. Size components closer to 0 than 1e-5 are pushed to +-1e-5 so that the
    // matrix stays invertible.
    void getScopeTrafo(util::Matrixf& out) const;
    // S(scope size), clamped the same way.
    void getScopeSizeTrafo(util::Matrixf& out) const;
    // The pivot frame times the scope matrix: the unit cube into object coordinates.
    void getScopeToWorldTrafo(util::Matrixf& out) const;
    // The extent (min x, y, z, max x, y, z) of the unit cube placed by the scope-to-world matrix;
    // the given cube is changed.
    void getWorldScopeBox(std::array<float, 6>& box, util::BasicCubeMesh& cube) const;

    std::shared_ptr<AttributeStore> getAttributes() const { return mAttributes; }
    void setAttributes(std::shared_ptr<AttributeStore> store) { mAttributes = std::move(store); }

private:
    std::shared_ptr<AttributeStore> mAttributes;
};

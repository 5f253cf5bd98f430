/*
 * Converts positions and orientations between the scope, pivot, object and world systems of a
 * shape. A chain holds one rigid transform per step outwards, and a conversion multiplies the
 * steps between the two systems, inverting the product when it goes inwards. The world step is a
 * rotation only: the object's origin is kept apart and is added or subtracted in convertPosition,
 * so chainTransform alone does not include it.
 */
#include "operations/CoordinateSystems.h"

#include "util/Vector3.h"

#include <algorithm>
#include <stdexcept>

namespace core::ops {

namespace {

using util::Matrixf;
using util::Vector3f;

// Position in the chain, innermost first.
int level(CoordSystem system) {
    switch (system) {
    case CoordSystem::Scope:
        return 0;
    case CoordSystem::Pivot:
        return 1;
    case CoordSystem::Object:
        return 2;
    case CoordSystem::World:
        return 3;
    }
    throw std::runtime_error("illegal GC::CoordSystem");
}

// The transform from the given level to the next one outwards; levels 0 to 2 have one.
const Matrixf& step(const CoordinateChain& chain, int fromLevel) {
    return fromLevel == 0 ? chain.scope : fromLevel == 1 ? chain.pivot : chain.world;
}

Matrixf rotationPart(Matrixf m) {
    // Elements 12 to 14 are the translation, as matrices are stored by columns.
    m.m[12] = m.m[13] = m.m[14] = 0.0f;
    return m;
}

} // namespace

CoordinateChain coordinateChain(const core::Shape& shape, const util::Matrixf& objectRotation,
                                const Triple& objectOrigin) {
    CoordinateChain chain;
    const float scopeFrame[6] = {shape.scopeTranslation.x, shape.scopeTranslation.y, shape.scopeTranslation.z,
                                 shape.scopeRotation.x,    shape.scopeRotation.y,    shape.scopeRotation.z};
    Matrixf::fromTranslationRotation(chain.scope, scopeFrame);
    shape.getPivotTrafo(chain.pivot);
    chain.world = objectRotation;
    chain.origin = objectOrigin;
    return chain;
}

CoordinateChain coordinateChain(const core::Shape& shape, const OperationContext& context) {
    return coordinateChain(shape, context.objectRotation(), context.objectOrigin());
}

CoordSystem coordSystemOf(std::int32_t number) {
    // Checked before the cast, so that no value outside the enumeration gets into the chain.
    if (number < 0 || number > 3)
        throw std::runtime_error("illegal GC::CoordSystem");
    return static_cast<CoordSystem>(number);
}

// Valid only for a rotation with a translation; a scale would come out wrong. The rotation is
// transposed, and the translation is turned back by it and negated. For a quarter turn from x to y
// with translation (5, 0, 0) the inverse translation is (0, 5, 0), which takes (5, 0, 0) back to
// the origin.
util::Matrixf rigidInverse(const util::Matrixf& m) {
    Matrixf r = Matrixf::identity();
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i)
            r.m[4 * j + i] = m.m[4 * i + j];
    }
    for (int i = 0; i < 3; ++i)
        r.m[12 + i] = -(r.m[i] * m.m[12] + r.m[4 + i] * m.m[13] + r.m[8 + i] * m.m[14]);
    return r;
}

util::Matrixf chainTransform(const CoordinateChain& chain, CoordSystem from, CoordSystem to) {
    const int a = level(from);
    const int b = level(to);
    Matrixf m = Matrixf::identity();
    // Always gathers outwards, from the inner system to the outer. World to Scope therefore builds
    // Scope to World from steps 0, 1 and 2 and inverts it at the end; equal systems run no step
    // and give the identity.
    for (int l = std::min(a, b); l < std::max(a, b); ++l) {
        Matrixf next;
        Matrixf::multiply(next, step(chain, l), m);
        m = next;
    }
    return a <= b ? m : rigidInverse(m);
}

Triple convertPosition(const CoordinateChain& chain, CoordSystem from, CoordSystem to, const Triple& point) {
    if (from == to)
        return point;
    Triple p = point;
    // The origin goes off before the narrowing to float. With an origin of 1000000, a coordinate
    // of 1000000.03 leaves 0.03, whereas a float of that size moves in steps of 0.0625 and would
    // lose it.
    if (from == CoordSystem::World) {
        for (int i = 0; i < 3; ++i)
            p[i] -= chain.origin[i];
    }
    const Vector3f in{static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
    Vector3f out;
    Matrixf::transformPoint(chainTransform(chain, from, to), in, out);
    Triple result{out.x, out.y, out.z};
    // Added after the float transform for the same reason.
    if (to == CoordSystem::World) {
        for (int i = 0; i < 3; ++i)
            result[i] += chain.origin[i];
    }
    return result;
}

Triple convertOrientation(const CoordinateChain& chain, CoordSystem from, CoordSystem to, const Triple& angles) {
    // Directions do not depend on where the systems lie, so the translation is dropped. Equal
    // systems take no shortcut here: the angles are read back from a matrix and can return as
    // another triple for the same rotation.
    Matrixf m = rotationPart(chainTransform(chain, from, to));
    if (angles[0] != 0.0 || angles[1] != 0.0 || angles[2] != 0.0) {
        Matrixf r;
        Matrixf::fromEulerAngles(r, static_cast<float>(angles[0]), static_cast<float>(angles[1]),
                                 static_cast<float>(angles[2]));
        Matrixf::multiplyInPlace(m, r);
    }
    const Vector3f a = Matrixf::getRotationAngles(m);
    return Triple{a.x, a.y, a.z};
}

} // namespace core::ops

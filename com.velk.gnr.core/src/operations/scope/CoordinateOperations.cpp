/*
 * Implements the rule functions that convert between the scope, pivot, object and world systems
 * and that move or turn the scope in them. Each call takes the current shape from the context and,
 * where systems differ, builds a coordinate chain from the shape's state at that moment.
 * Conversions and queries only read through the chain, while translate and rotate bring their
 * result back into pivot coordinates, in which the shape stores its scope translation and
 * rotation.
 */
#include "operations/scope/CoordinateOperations.h"

#include "derivation/DerivationContext.h"
#include "operations/CoordinateSystems.h"
#include "operations/OperationSupport.h"

#include "gnr/Callbacks.h"
#include "gnrx/StatusException.h"
#include "util/Matrix.h"
#include "util/Vector3.h"

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace core::ops {

namespace {

using util::Matrixf;
using util::Vector3f;
using Mode = srb::sel::Selector<"Mode">;
using System = srb::sel::Selector<"CoordSystem">;

enum class Kind { Orientation, Position };

Kind kindOf(srb::sel::Selector<"TypeSelector"> type) {
    using T = srb::sel::Selector<"TypeSelector">;
    if (type == T::of("orient"))
        return Kind::Orientation;
    if (type == T::of("pos"))
        return Kind::Position;
    throw std::runtime_error("illegal GC::TypeSelector");
}

Triple converted(OperationContext& context, System from, System to, srb::sel::Selector<"TypeSelector"> type,
                 const Triple& value) {
    // The type is checked first, so an unknown one throws before the systems are read or the
    // current shape is asked for.
    const Kind kind = kindOf(type);
    const CoordSystem a = coordSystemOf(from.value());
    const CoordSystem b = coordSystemOf(to.value());
    const CoordinateChain chain = coordinateChain(currentShape(context, "convert"), context);
    return kind == Kind::Position ? convertPosition(chain, a, b, value) : convertOrientation(chain, a, b, value);
}

Vector3f floats(double x, double y, double z) {
    return Vector3f{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}

Vector3f floats(const Triple& t) {
    return floats(t[0], t[1], t[2]);
}

Matrixf rotation(const Vector3f& angles) {
    Matrixf m;
    Matrixf::fromEulerAngles(m, angles.x, angles.y, angles.z);
    return m;
}

// Clears elements 12 to 14, the translation. The matrix is taken by value, so the caller's copy
// stays as it is.
Matrixf rotationPart(Matrixf m) {
    m.m[12] = m.m[13] = m.m[14] = 0.0f;
    return m;
}

// Applied to a vector, b acts first and then a; the order of factors in rotate depends on this.
Matrixf product(const Matrixf& a, const Matrixf& b) {
    Matrixf out;
    Matrixf::multiply(out, a, b);
    return out;
}

// The origin of the scope in world coordinates.
Triple worldOrigin(OperationContext& context, const char* what) {
    const CoordinateChain chain = coordinateChain(currentShape(context, what), context);
    return convertPosition(chain, CoordSystem::Scope, CoordSystem::World, Triple{0.0, 0.0, 0.0});
}

// The mode and system of translate and rotate: nothing to do (false) for a mode other than abs
// or rel or a system outside 0 to 3.
bool readModeAndSystem(Mode mode, System system, bool& absolute, CoordSystem& coordSystem) {
    absolute = mode == Mode::of("abs");
    if (!absolute && mode != Mode::of("rel"))
        return false;
    // The range is tested before coordSystemOf is called, so an unknown system makes translate and
    // rotate do nothing.
    const std::int32_t number = system.value();
    if (number < 0 || number > 3)
        return false;
    coordSystem = coordSystemOf(number);
    return true;
}

} // namespace

double convert(OperationContext& context, srb::sel::Selector<"CoordSelector"> component, System from, System to,
               srb::sel::Selector<"TypeSelector"> type, double x, double y, double z) {
    const std::int32_t axis = component.value();
    if (axis < 0 || axis > 2)
        throw std::runtime_error("illegal GC::CoordSelector");
    return converted(context, from, to, type, Triple{x, y, z})[static_cast<std::size_t>(axis)];
}

GC::FloatArrayPtr convert(OperationContext& context, System from, System to, srb::sel::Selector<"TypeSelector"> type,
                          const GC::FloatArrayPtr& values) {
    // A null array counts as empty: it gives the warning for short arrays and converts (0, 0, 0).
    // The values 4 and 5 alone are converted as (4, 5, 0).
    const std::size_t size = values ? values->size() : 0;
    if (size > 3)
        context.addSRLWarning(L"Array has size " + std::to_wstring(size) + L">3. Ignoring values.");
    else if (size < 3)
        context.addSRLWarning(L"Array has size " + std::to_wstring(size) + L"<3. Using 0 for missing values.");
    Triple in{0.0, 0.0, 0.0};
    for (std::size_t i = 0; i < size && i < 3; ++i)
        in[i] = values->elements()[i];
    const Triple out = converted(context, from, to, type, in);
    return GC::makeArray<double>(std::vector<double>{out[0], out[1], out[2]});
}

void translate(OperationContext& context, Mode mode, System system, double x, double y, double z) {
    bool absolute = false;
    CoordSystem from{};
    if (!readModeAndSystem(mode, system, absolute, from))
        return;
    core::Shape& shape = currentShape(context, "translate");
    const Vector3f v = floats(x, y, z);
    if (from == CoordSystem::Scope) {
        // Clearing the translation first makes the move start at the pivot origin; translateScope
        // then does the same step for both modes.
        if (absolute)
            shape.scopeTranslation = Vector3f{0, 0, 0};
        shape.translateScope(v);
        return;
    }
    const CoordinateChain chain = coordinateChain(shape, context);
    if (absolute) {
        // A point goes through the whole chain, including translations, and is narrowed to float
        // only afterwards. Near 500000 neighbouring floats are about 0.03 apart, so narrowing a
        // world coordinate first would lose precision.
        shape.scopeTranslation = floats(convertPosition(chain, from, CoordSystem::Pivot, Triple{x, y, z}));
        return;
    }
    Vector3f d;
    // A relative move is a direction, so the chain's translation must not enter. If the pivot
    // stands at x = 10 in the object, unrotated, then x = 12 in object coordinates sets the
    // translation to 2 in absolute mode but adds 12 in relative mode.
    Matrixf::transformVector(chainTransform(chain, from, CoordSystem::Pivot), v, d);
    shape.scopeTranslation = shape.scopeTranslation + d;
}

void rotate(OperationContext& context, Mode mode, System system, double x, double y, double z) {
    bool absolute = false;
    CoordSystem in{};
    if (!readModeAndSystem(mode, system, absolute, in))
        return;
    core::Shape& shape = currentShape(context, "rotate");
    const Vector3f angles = floats(x, y, z);
    if (in == CoordSystem::Pivot) {
        // Relative angles are added one by one to the stored ones, not composed as rotations; the
        // two differ once more than one axis is involved.
        shape.scopeRotation = absolute ? angles : shape.scopeRotation + angles;
        return;
    }
    const Matrixf r = rotation(angles);
    const Matrixf scope = rotation(shape.scopeRotation);
    Matrixf turned;
    if (in == CoordSystem::Scope) {
        // Multiplying on the right turns about the scope's own axes. The absolute flag plays no
        // part here.
        turned = product(scope, r);
    } else {
        // B turns pivot directions into those of the system (Rp for object, C Rp for world).
        const Matrixf b = rotationPart(chainTransform(coordinateChain(shape, context), CoordSystem::Pivot, in));
        // The rigid inverse is enough because b has had its translation removed and is used as a
        // pure rotation.
        const Matrixf back = rigidInverse(b);
        // Absolute mode solves b * turned = r, so the scope has orientation r as seen in the
        // chosen system: with a pivot turned 90 degrees about y, zero angles in object coordinates
        // give the scope -90 about y. Relative mode takes the scope into the system, turns it
        // there and brings it back.
        turned = absolute ? product(back, r) : product(product(back, r), product(b, scope));
    }
    shape.scopeRotation = Matrixf::getRotationAngles(turned);
}

double scopeElevation(OperationContext& context) {
    return worldOrigin(context, "scope$elevation")[1];
}

double getGeoCoord(OperationContext& context, srb::sel::Selector<"GeoCoordSelector"> selector) {
    // The shape is needed even for an unknown selector, since its world position is computed
    // before the selector is looked at.
    const Triple w = worldOrigin(context, "getGeoCoord");
    using G = srb::sel::Selector<"GeoCoordSelector">;
    gnr::Callbacks::CoordSelector coord;
    if (selector == G::of("X"))
        coord = gnr::Callbacks::CS_X;
    else if (selector == G::of("Y"))
        coord = gnr::Callbacks::CS_Y;
    else if (selector == G::of("lat"))
        coord = gnr::Callbacks::CS_LATITUDE;
    else if (selector == G::of("lon"))
        coord = gnr::Callbacks::CS_LONGITUDE;
    else
        throw std::runtime_error("illegal GC::GeoCoordSelector");
    core::DerivationContext* derivation = context.derivation();
    if (derivation == nullptr || derivation->callbacks == nullptr)
        throw std::runtime_error("getGeoCoord(): no generation callbacks to ask for coordinates");
    // Starts as OK, so a callback that leaves the status alone counts as successful.
    gnr::Status status = gnr::STATUS_OK;
    const double value = derivation->callbacks->srlGetCoord(static_cast<std::size_t>(derivation->initialShapeIndex),
                                                            coord, w[0], w[1], w[2], &status);
    if (status != gnr::STATUS_OK)
        throw gnrx::StatusException(status);
    return value;
}

} // namespace core::ops

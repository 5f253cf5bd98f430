/*
 * Turns a primitive call into the key of a built-in asset and hands that asset to insertAsset for
 * the current shape. Overloads without dimensions go through insertStretched and pass no size.
 * Cone, cylinder, disk and sphere with a radius go through placeBuiltinPrimitive, which scales the
 * size by the asset's real extent and shifts the scope first, while cube and quad pass their
 * dimensions straight on. Counts given by the caller pass checkedCount before a key is built, so a
 * refused count ends the operation before anything is inserted. Disks and quads also choose their
 * plane from the scope size, which is read before the insertion.
 */
#include "operations/insert/Primitives.h"

#include "constants/BuiltinAssetNames.h"
#include "operations/OperationSupport.h"
#include "operations/insert/Insert.h"

#include "util/Geometry.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

namespace core::ops {

namespace {

using util::Vector3f;

// Returns a reference, so placeBuiltinPrimitive can overwrite the one component picked by
// flatAxis; an index other than 0 or 1 gives z.
float& component(Vector3f& v, int i) {
    return i == 0 ? v.x : (i == 1 ? v.y : v.z);
}

// Works on the magnitude, so a mirrored scope axis of -3 is not thin while one of -0.00005 is.
bool thin(float size) {
    return std::fabs(size) < 1e-4f;
}

// The rounded count, or nullopt after the rule error naming `what`.
std::optional<std::int32_t> checkedCount(OperationContext& context, double value, const wchar_t* what,
                                         std::int32_t minimum) {
    // The minimum is tested against the rounded value: with rounding half to even, 2.5 sides
    // become 2 and are refused, while 3.5 become 4.
    const std::int32_t n = countFromFloat(value);
    if (n >= minimum)
        return n;
    context.addSRLError(std::wstring(L"Illegal number of ") + what + L": " + std::to_wstring(n) +
                        L", must be at least " + std::to_wstring(minimum) + L"! Keeping original geometry.");
    return std::nullopt;
}

std::optional<std::wstring> sidedKey(OperationContext& context, std::wstring_view prefix, double sides) {
    const std::optional<std::int32_t> n = checkedCount(context, sides, L"sides", 3);
    if (!n)
        return std::nullopt;
    return std::wstring(prefix) + std::to_wstring(*n);
}

// Sides are tested before divisions and the first failure returns, so a call with both counts bad
// reports one error. With 12 sides and 6 divisions the key ends in "12_6".
std::optional<std::wstring> sphereKey(OperationContext& context, double sides, double divisions) {
    const std::optional<std::int32_t> n = checkedCount(context, sides, L"sides", 3);
    if (!n)
        return std::nullopt;
    const std::optional<std::int32_t> d = checkedCount(context, divisions, L"divisions", 2);
    if (!d)
        return std::nullopt;
    return std::wstring(constants::BUILTIN_SPHERE_PREFIX) + std::to_wstring(*n) + L"_" + std::to_wstring(*d);
}

std::wstring_view diskPrefix(PrimitivePlane plane) {
    return plane == PrimitivePlane::XY   ? constants::BUILTIN_DISK_XY_PREFIX
           : plane == PrimitivePlane::YZ ? constants::BUILTIN_DISK_YZ_PREFIX
                                         : constants::BUILTIN_DISK_ZX_PREFIX;
}

std::wstring_view quadKey(PrimitivePlane plane) {
    return plane == PrimitivePlane::XY   ? constants::BUILTIN_QUAD_XY
           : plane == PrimitivePlane::YZ ? constants::BUILTIN_QUAD_YZ
                                         : constants::BUILTIN_QUAD_ZX;
}

// Index of the axis the plane lacks: z for xy, x for yz and y for zx. It must agree with the axis
// that planeSize leaves at 0.
int flatAxisOf(PrimitivePlane plane) {
    return plane == PrimitivePlane::XY ? 2 : plane == PrimitivePlane::YZ ? 0 : 1;
}

// A size (a, b) in the plane, 0 along its flat axis.
Vector3f planeSize(PrimitivePlane plane, float a, float b) {
    return plane == PrimitivePlane::XY   ? Vector3f{a, b, 0}
           : plane == PrimitivePlane::YZ ? Vector3f{0, a, b}
                                         : Vector3f{a, 0, b};
}

PrimitivePlane currentPlane(OperationContext& context) {
    return primitivePlaneOf(currentShape(context, "primitive").scopeSize);
}

// Fills the scope with the primitive.
void insertStretched(OperationContext& context, const std::wstring& key) {
    currentShape(context, "primitive");
    insertAsset(context, key, context.getGeometryAsset(key), std::nullopt, false, 1, std::nullopt);
}

} // namespace

// The test of y comes first, so a scope thin on y and on another axis still gives zx. Size (4, 0,
// 0) gives ZX, (0, 3, 5) gives YZ, (4, 3, 0) gives XY, and (0, 3, 0), thin on both x and z, falls
// back to ZX.
PrimitivePlane primitivePlaneOf(const Vector3f& s) {
    if (thin(s.y))
        return PrimitivePlane::ZX;
    if (thin(s.x))
        return thin(s.z) ? PrimitivePlane::ZX : PrimitivePlane::YZ;
    if (thin(s.z))
        return PrimitivePlane::XY;
    return PrimitivePlane::ZX;
}

// The asset is resolved and checked before the scope moves, so a missing or faceless asset returns
// without reaching translateScope.
void placeBuiltinPrimitive(OperationContext& context, const std::wstring& key, const Vector3f& size, int flatAxis) {
    core::Shape& shape = currentShape(context, "primitive");
    util::GeometryPtr asset = context.getGeometryAsset(key);
    if (!asset)
        return;
    if (asset->getFaceCount() == 0) {
        // Logged and left unplaced by insertAsset; its box means nothing.
        insertAsset(context, key, std::move(asset), size, true, flatAxis, std::nullopt);
        return;
    }
    const std::array<float, 6> box = asset->getBoundingBox();
    Vector3f m{box[0], box[1], box[2]};
    Vector3f e{box[3] - box[0], box[4] - box[1], box[5] - box[2]};
    // An extent of 1 lets the caller's size through unscaled on this axis, so a cone's height is
    // not multiplied by the asset's own height.
    component(e, flatAxis) = 1;
    Vector3f c{m.x + 0.5f, m.y + 0.5f, m.z + 0.5f};
    component(c, flatAxis) = 0;
    const Vector3f placed{size.x * e.x, size.y * e.y, size.z * e.z};
    // On the round axes this is the box centre times the size, because c - (1 - e) / 2 equals m +
    // e / 2. A polygon reaching from -0.25 to 0.5 in x has e.x = 0.75 and c.x = 0.25; with size.x
    // = 4 it is placed 3 wide and the scope moves by (0.25 - 0.125) * 4 = 0.5. Along the flat axis
    // c is 0 and e is 1, which makes the shift 0.
    shape.translateScope(Vector3f{(c.x - (1 - e.x) * 0.5f) * size.x, (c.y - (1 - e.y) * 0.5f) * size.y,
                                  (c.z - (1 - e.z) * 0.5f) * size.z});
    insertAsset(context, key, std::move(asset), placed, true, flatAxis, std::nullopt);
}

void primitiveCube(OperationContext& context) {
    insertStretched(context, std::wstring(constants::BUILTIN_CUBE));
}

// The dimensions go to insertAsset as they stand, without the extent scaling and scope shift that
// the round primitives get.
void primitiveCube(OperationContext& context, double width, double height, double depth) {
    currentShape(context, "primitiveCube");
    const std::wstring key(constants::BUILTIN_CUBE);
    insertAsset(context, key, context.getGeometryAsset(key),
                Vector3f{static_cast<float>(width), static_cast<float>(height), static_cast<float>(depth)}, true, 1,
                std::nullopt);
}

void primitiveCone(OperationContext& context) {
    insertStretched(context, std::wstring(constants::BUILTIN_CONE) + std::wstring(constants::DEFAULT_SEGMENTS_SUFFIX));
}

void primitiveCone(OperationContext& context, double sides) {
    if (const auto key = sidedKey(context, constants::BUILTIN_CONE_PREFIX, sides))
        insertStretched(context, *key);
}

void primitiveCone(OperationContext& context, double sides, double radius, double height) {
    if (const auto key = sidedKey(context, constants::BUILTIN_CONE_PREFIX, sides)) {
        // This is the diameter of the full circle, which placeBuiltinPrimitive reduces for a
        // polygon whose box does not fill it. Radius 2 gives 4 on x and z, and the height goes on
        // y, the flat axis.
        const auto d = static_cast<float>(2 * radius);
        placeBuiltinPrimitive(context, *key, Vector3f{d, static_cast<float>(height), d}, 1);
    }
}

void primitiveCylinder(OperationContext& context) {
    insertStretched(context,
                    std::wstring(constants::BUILTIN_CYLINDER) + std::wstring(constants::DEFAULT_SEGMENTS_SUFFIX));
}

void primitiveCylinder(OperationContext& context, double sides) {
    if (const auto key = sidedKey(context, constants::BUILTIN_CYLINDER_PREFIX, sides))
        insertStretched(context, *key);
}

void primitiveCylinder(OperationContext& context, double sides, double radius, double height) {
    if (const auto key = sidedKey(context, constants::BUILTIN_CYLINDER_PREFIX, sides)) {
        const auto d = static_cast<float>(2 * radius);
        placeBuiltinPrimitive(context, *key, Vector3f{d, static_cast<float>(height), d}, 1);
    }
}

// Without a vertex count 16 is used, and checkedCount is not needed.
void primitiveDisk(OperationContext& context) {
    insertStretched(context, std::wstring(diskPrefix(currentPlane(context))) + L"16");
}

void primitiveDisk(OperationContext& context, double vertices) {
    const PrimitivePlane plane = currentPlane(context);
    if (const auto n = checkedCount(context, vertices, L"vertices", 3))
        insertStretched(context, std::wstring(diskPrefix(plane)) + std::to_wstring(*n));
}

void primitiveDisk(OperationContext& context, double vertices, double radius) {
    // Kept in a local because the key, the size and the flat axis must all refer to the same
    // plane.
    const PrimitivePlane plane = currentPlane(context);
    if (const auto n = checkedCount(context, vertices, L"vertices", 3)) {
        const auto d = static_cast<float>(2 * radius);
        placeBuiltinPrimitive(context, std::wstring(diskPrefix(plane)) + std::to_wstring(*n), planeSize(plane, d, d),
                              flatAxisOf(plane));
    }
}

void primitiveQuad(OperationContext& context) {
    insertStretched(context, std::wstring(quadKey(currentPlane(context))));
}

// Width and length become x and y in the xy plane, y and z in yz, and x and z in zx.
void primitiveQuad(OperationContext& context, double width, double length) {
    const PrimitivePlane plane = currentPlane(context);
    const std::wstring key(quadKey(plane));
    insertAsset(context, key, context.getGeometryAsset(key),
                planeSize(plane, static_cast<float>(width), static_cast<float>(length)), true, flatAxisOf(plane),
                std::nullopt);
}

void primitiveSphere(OperationContext& context) {
    insertStretched(context,
                    std::wstring(constants::BUILTIN_SPHERE) + std::wstring(constants::DEFAULT_SPHERE_SEGMENTS_SUFFIX));
}

void primitiveSphere(OperationContext& context, double sides, double divisions) {
    if (const auto key = sphereKey(context, sides, divisions))
        insertStretched(context, *key);
}

// A sphere is round on all axes, yet index 1 is passed as the flat one, so its y size is taken
// unscaled and the scope is not shifted along y.
void primitiveSphere(OperationContext& context, double sides, double divisions, double radius) {
    if (const auto key = sphereKey(context, sides, divisions)) {
        const auto d = static_cast<float>(2 * radius);
        placeBuiltinPrimitive(context, *key, Vector3f{d, d, d}, 1);
    }
}

} // namespace core::ops

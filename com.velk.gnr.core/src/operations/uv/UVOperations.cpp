/*
 * Creates, changes and measures the texture coordinates of the current shape. Projection takes two
 * steps: setupProjection only stores a matrix for a set on the shape, and projectUV later applies
 * it to the mesh points. The context-level operations check the set index and then work on the
 * shape; those that edit coordinates first make its geometry unique, so that other holders of the
 * same geometry keep theirs. Tiling combines the helpers: it normalises the coordinates, works out
 * repeat counts and scales by them.
 */
#include "operations/uv/UVOperations.h"

#include "operations/OperationSupport.h"

#include "util/Geometry.h"
#include "util/Mesh.h"
#include "util/mesh/UVSets.h"
#include "util/polygon/UVUnwarper.h"

#include <cmath>
#include <utility>
#include <vector>

namespace core::ops {

namespace {

// The smallest tile size used as a divisor, and the size below which tileUV treats an axis as not
// given.
constexpr float SIZE_FLOOR = 1e-8f;
// Values up to this magnitude are treated as zero before dividing by them.
constexpr double DIVISOR_LIMIT = 1e-25;

// Per selector (scope$xy ... scope$zy, then the same for world$): the axes of u and v and the
// signed axis of the third row.
struct ProjectionAxes {
    int u;
    int v;
    int w;
    float wSign;
};
// Indexed by the selector modulo 6.
constexpr ProjectionAxes PROJECTION_AXES[6] = {
    {0, 1, 2, 1.0f},  // xy: +z
    {0, 2, 1, 1.0f},  // xz: +y
    {1, 0, 2, -1.0f}, // yx: -z
    {1, 2, 0, 1.0f},  // yz: +x
    {2, 0, 1, 1.0f},  // zx: +y
    {2, 1, 0, -1.0f}, // zy: -x
};

// Read-only access by axis number; everything other than 0 and 1 gives z.
float component(const util::Vector3f& v, int axis) {
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

// The tile offset as a length: REL of the scope size, FLT stretched like the FLT tile size.
double resolveOffset(UVScale offsetScale, double offset, double size, UVScale tileScale, double tile, double resolved) {
    if (offsetScale == UVScale::of("REL"))
        return offset * size;
    // Keeps the offset in proportion when the tile was stretched: if a tile of 3 was resolved to
    // 3.5, an offset of 1.5 becomes 1.5 * 3.5 / 3 = 1.75. Other combinations return the offset as
    // it is.
    if (offsetScale == UVScale::of("FLT") && tileScale == UVScale::of("FLT") && std::fabs(tile) > DIVISOR_LIMIT)
        return offset * (resolved / tile);
    return offset;
}

// Keeps the sign, so a mirrored tile stays mirrored, and moves sizes near zero out to 1e-8. Zero
// itself becomes positive, and NaN passes through.
float floorSize(float s) {
    if (s >= 0.0f && s < SIZE_FLOOR)
        return SIZE_FLOOR;
    if (s < 0.0f && s > -SIZE_FLOOR)
        return -SIZE_FLOOR;
    return s;
}

// The private geometry of the shape whose coordinates are about to change; null without one.
util::Geometry* uniqueGeometry(core::Shape& shape) {
    // Callers must handle the null result; most do so in their loop condition. The pointer is
    // borrowed from the shape and holds only while the shape keeps this geometry.
    if (!shape.geometry)
        return nullptr;
    util::Geometry::makeUnique(shape.geometry);
    return shape.geometry.get();
}

} // namespace

// Rounds to the nearest integer, so 1.2 means set 1 and -0.4 means set 0. index is written only on
// success, and a false result has already been reported under the given name.
bool checkUVSetIndex(OperationContext& context, const wchar_t* name, double value, std::size_t& index) {
    const double rounded = std::nearbyint(value);
    // Written as a negated range test so that NaN, which fails every comparison, is rejected too.
    if (!(rounded >= 0.0 && rounded < static_cast<double>(util::UV_SET_COUNT))) {
        context.addSRLWarning(std::wstring(name) + L": invalid uvset index " + fixedSix(rounded) +
                              L", ignoring operation");
        return false;
    }
    index = static_cast<std::size_t>(rounded);
    return true;
}

// Grows the list on demand. Setting set 3 on an empty list also creates sets 0 to 2 as identity.
void setProjection(core::Shape& shape, std::size_t uvSet, const util::Matrixf& projection) {
    if (shape.projectionMatrices.size() <= uvSet)
        shape.projectionMatrices.resize(uvSet + 1, util::Matrixf::identity());
    shape.projectionMatrices[uvSet] = projection;
}

// Changes no coordinates: the result is a matrix from object space to texture space, composed of
// the tile scaling, the axis choice and the anchor frame.
void setupProjection(OperationContext& context, double uvSet, PrjAxesSelector axes, UVScale widthScale, double width,
                     UVScale heightScale, double height, UVScale widthOffsetScale, double widthOffset,
                     UVScale heightOffsetScale, double heightOffset, double factor) {
    core::Shape& shape = currentShape(context, "setupProjection");
    std::size_t set = 0;
    if (!checkUVSetIndex(context, L"setupUV", uvSet, set))
        return;
    const int selector = axes.value();
    // Selectors outside the twelve known ones leave the shape unchanged without a warning.
    if (selector < 0 || selector >= 12)
        return;
    // Selector 9, for example, is entry 3 (yz) anchored in the world.
    const ProjectionAxes& pa = PROJECTION_AXES[selector % 6];
    const bool world = selector >= 6;

    const double w = resolveScaleValue(pa.u, shape.scopeSize, widthScale, width);
    const double h = resolveScaleValue(pa.v, shape.scopeSize, heightScale, height);
    const double wo =
        resolveOffset(widthOffsetScale, widthOffset, component(shape.scopeSize, pa.u), widthScale, width, w);
    const double ho =
        resolveOffset(heightOffsetScale, heightOffset, component(shape.scopeSize, pa.v), heightScale, height, h);
    // Floored because the code below divides by the tile sizes and takes remainders by them; a
    // zero would spread infinities and NaN through the matrix.
    const float tileW = floorSize(static_cast<float>(w));
    const float tileH = floorSize(static_cast<float>(h));

    // U = S x T: the tile into the unit square, shifted by the offsets taken modulo the tile.
    util::Matrixf u = util::Matrixf::identity();
    // A tile width of 2 gives 0.5, so a point 3 along the u axis lands at 1.5, the middle of the
    // second tile.
    u.m[0] = 1.0f / tileW;
    u.m[5] = 1.0f / tileH;
    u.m[10] = static_cast<float>(factor) / tileW;
    // Dropping whole tiles does not change a repeating pattern: an offset of 5 with a tile of 2
    // shifts by just 1.
    util::Matrixf::translateXYZ(u, static_cast<float>(-std::fmod(wo, static_cast<double>(tileW))),
                                static_cast<float>(-std::fmod(ho, static_cast<double>(tileH))), 0.0f);
    // A: rows picking the u axis, the v axis and the signed third axis.
    util::Matrixf a{};
    // Matrices are stored by columns, so the index is 4 * axis + row. For yz this sets m[4], m[9]
    // and, for the third row, m[2].
    a.m[4 * pa.u + 0] = 1.0f;
    a.m[4 * pa.v + 1] = 1.0f;
    a.m[4 * pa.w + 2] = pa.wSign;
    a.m[15] = 1.0f;
    util::Matrixf ua;
    util::Matrixf::multiply(ua, u, a);

    util::Matrixf frame = util::Matrixf::identity();
    if (world) {
        // Anchored at the world origin; the modulo keeps the translation small for floats.
        std::array<double, 3> o = context.objectOrigin();
        // Only the u and v axes repeat and may lose whole tiles; the third axis keeps its full
        // value. The remainder is taken in double, before narrowing to float would lose digits of
        // a large origin.
        o[pa.u] = std::fmod(o[pa.u], static_cast<double>(tileW));
        o[pa.v] = std::fmod(o[pa.v], static_cast<double>(tileH));
        util::Matrixf::translateXYZ(frame, static_cast<float>(o[0]), static_cast<float>(o[1]),
                                    static_cast<float>(o[2]));
        // Multiplied on the right, so a point is first rotated and then moved by the origin.
        util::Matrixf::multiplyInPlace(frame, context.objectRotation());
    } else {
        // Anchored at the scope origin along the scope axes: the inverse of pivot x scope frame.
        util::Matrixf f = util::Matrixf::identity();
        util::Matrixf::translate(f, shape.pivotPosition);
        util::Matrixf::rotateEuler(f, shape.pivotRotation);
        util::Matrixf::translate(f, shape.scopeTranslation);
        util::Matrixf::rotateEuler(f, shape.scopeRotation);
        frame = util::Matrixf::invertOrThrow(f);
    }
    util::Matrixf projection;
    // Applied from right to left: the frame brings the point to the anchor, then the axes are
    // picked and scaled to tiles.
    util::Matrixf::multiply(projection, ua, frame);
    setProjection(shape, set, projection);
}

void projectUV(OperationContext& context, double uvSet) {
    core::Shape& shape = currentShape(context, "projectUV");
    if (!hasPrimitives(shape.geometry.get()))
        return;
    std::size_t set = 0;
    if (!checkUVSetIndex(context, L"projectUV", uvSet, set))
        return;
    // A set without a stored projection gets the identity, so the object-space position is used as
    // it is.
    if (shape.projectionMatrices.size() <= set)
        shape.projectionMatrices.resize(set + 1, util::Matrixf::identity());
    // Works on a copy, so the stored projection can be applied again. Each step multiplies on the
    // right, so a mesh point passes through fit box, scope and pivot into object space before the
    // projection. A scope projection holds the inverse frame from the time of setup, so later
    // moves of the scope show up in the coordinates.
    util::Matrixf x = shape.projectionMatrices[set];
    util::Matrixf::translate(x, shape.pivotPosition);
    util::Matrixf::rotateEuler(x, shape.pivotRotation);
    util::Matrixf scope;
    shape.getScopeTrafo(scope);
    util::Matrixf::multiplyInPlace(x, scope);
    util::Matrixf::multiplyInPlace(x, shape.geometry->getFitTrafo());
    // Cannot be null here, since the shape was already found to have primitives.
    util::Geometry* geometry = uniqueGeometry(shape);
    for (std::size_t i = 0; i < geometry->getMeshCount(); ++i)
        util::mesh::projectUVs(geometry->getMesh(i), set, x);
}

// Takes an already checked set index. A shape without geometry is left alone.
void translateUVs(core::Shape& shape, std::size_t uvSet, float du, float dv) {
    util::Geometry* geometry = uniqueGeometry(shape);
    for (std::size_t i = 0; geometry != nullptr && i < geometry->getMeshCount(); ++i)
        util::mesh::translateUVs(geometry->getMesh(i), uvSet, du, dv);
}

void scaleUVs(core::Shape& shape, std::size_t uvSet, float su, float sv) {
    util::Geometry* geometry = uniqueGeometry(shape);
    for (std::size_t i = 0; geometry != nullptr && i < geometry->getMeshCount(); ++i)
        util::mesh::scaleUVs(geometry->getMesh(i), uvSet, su, sv);
}

// All or nothing across the meshes: on false, message comes from the mesh that failed and the
// coordinates are as before. A shape without geometry counts as success.
bool normalizeUVs(core::Shape& shape, std::size_t uvSet, int meshMode, bool collective, std::wstring& message) {
    util::Geometry* geometry = uniqueGeometry(shape);
    if (geometry == nullptr)
        return true;
    // The set's coordinates and every face's index list of it, as they were: a failing mesh puts
    // back the meshes normalised before it (and itself), so the geometry keeps every coordinate.
    struct Saved {
        std::vector<util::Vector2f> uvs;
        std::vector<util::CornerIndexList> indices;
    };
    std::vector<Saved> saved;
    saved.reserve(geometry->getMeshCount());
    for (std::size_t i = 0; i < geometry->getMeshCount(); ++i) {
        util::Mesh& mesh = geometry->getMesh(i);
        Saved s;
        s.uvs = mesh.uvSets[uvSet];
        s.indices.reserve(mesh.faces.size());
        for (const util::Mesh::Polygon& f : mesh.faces)
            s.indices.push_back(f.uvIndices[uvSet]);
        // Saved before the mesh is touched, so at a failure in mesh i the entries 0 to i all exist
        // and can be moved back.
        saved.push_back(std::move(s));
        if (util::mesh::normalizeUVs(mesh, uvSet, meshMode, collective ? 1 : 0, &message))
            continue;
        for (std::size_t j = 0; j <= i; ++j) {
            util::Mesh& restored = geometry->getMesh(j);
            restored.uvSets[uvSet] = std::move(saved[j].uvs);
            for (std::size_t k = 0; k < restored.faces.size(); ++k)
                restored.faces[k].uvIndices[uvSet] = std::move(saved[j].indices[k]);
        }
        return false;
    }
    return true;
}

double tileRepeatCount(std::size_t uvSet, int direction, const core::Shape& shape, UVScale scale, double value,
                       util::Triangulator* triangulator) {
    // The result is the factor for coordinates normalised to 0 to 1. A relative tile of 0.25 gives
    // 4 repeats; a zero size gives 0, which collapses the axis.
    if (scale == UVScale::of("REL"))
        return std::fabs(value) > DIVISOR_LIMIT ? 1.0 / value : 0.0;
    if (scale == UVScale::of("RATIO"))
        return 0.0;
    // Unknown scale kinds leave the coordinates unscaled, as does a shape without geometry.
    if (scale != UVScale::of("ABS") && scale != UVScale::of("FLT"))
        return 1.0;
    if (!shape.geometry)
        return 1.0;
    util::Matrixf sizeScale;
    shape.getScopeSizeTrafo(sizeScale);
    const util::UVUnwarper unwarper(*shape.geometry, sizeScale, uvSet, direction, triangulator);
    // Also covers an unwarper that found nothing to measure; without a length the axis stays as it
    // is.
    if (unwarper.minimum() >= unwarper.maximum())
        return 1.0;
    // A surface length of 10 with tiles of 4 gives 2.5 repeats under ABS. A negative size gives a
    // negative count, which mirrors the axis.
    double n =
        std::fabs(value) <= DIVISOR_LIMIT ? 1.0 : static_cast<double>(unwarper.maximum() - unwarper.minimum()) / value;
    if (scale == UVScale::of("FLT")) {
        // FLT adjusts the tile so that a whole number fits: 2.5 becomes 2, as halves round to even
        // by default. A length of 1 with tiles of 4 gives 0.25, rounds to 0 and is raised to one
        // tile.
        n = std::nearbyint(n);
        if (n == 0.0)
            n = 1.0;
    }
    return n;
}

void tileUV(OperationContext& context, double uvSet, UVScale widthScale, double width, UVScale heightScale,
            double height) {
    core::Shape& shape = currentShape(context, "tileUV");
    // A size of about zero means that this axis keeps its coordinates; if both are zero there is
    // nothing to do.
    const bool noWidth = std::fabs(width) < SIZE_FLOOR;
    const bool noHeight = std::fabs(height) < SIZE_FLOOR;
    if (noWidth && noHeight)
        return;
    if (!hasPrimitives(shape.geometry.get()))
        return;
    std::size_t set = 0;
    if (!checkUVSetIndex(context, L"tileUV", uvSet, set))
        return;
    float uMin = 0.0f, uMax = 0.0f;
    // Checked before normalising, so a set without coordinates in use gives a warning and not an
    // error.
    shape.geometry->getUVRange(set, 0, uMin, uMax);
    if (uMin > uMax) {
        context.addSRLWarning(L"tileUV: uvset " + std::to_wstring(set) + L" empty, ignoring operation.");
        return;
    }
    // Normalises only the axes that will be tiled: v alone without a width, u alone without a
    // height, otherwise both independently.
    const int meshMode = noWidth ? 3 : (noHeight ? 2 : 0);
    std::wstring message;
    if (!normalizeUVs(shape, set, meshMode, true, message)) {
        context.addSRLError(L"tileUV failed (normalize): " + message);
        return;
    }
    util::Triangulator& triangulator = context.getCachedTriangulator();
    // Both counts are measured before scaleUVs runs, because the unwarper reads the coordinates
    // that scaling changes.
    const double su = noWidth ? 1.0 : tileRepeatCount(set, 0, shape, widthScale, width, &triangulator);
    const double sv = noHeight ? 1.0 : tileRepeatCount(set, 1, shape, heightScale, height, &triangulator);
    scaleUVs(shape, set, static_cast<float>(su), static_cast<float>(sv));
}

void translateUV(OperationContext& context, double uvSet, double du, double dv) {
    core::Shape& shape = currentShape(context, "translateUV");
    std::size_t set = 0;
    if (!checkUVSetIndex(context, L"translateUV", uvSet, set))
        return;
    translateUVs(shape, set, static_cast<float>(du), static_cast<float>(dv));
}

void scaleUV(OperationContext& context, double uvSet, double su, double sv) {
    core::Shape& shape = currentShape(context, "scaleUV");
    std::size_t set = 0;
    if (!checkUVSetIndex(context, L"scaleUV", uvSet, set))
        return;
    scaleUVs(shape, set, static_cast<float>(su), static_cast<float>(sv));
}

// Turns counter-clockwise about the coordinate origin, not the centre of the texture patch. The
// angle is in degrees: 90 takes (1, 0) to (0, 1).
void rotateUV(OperationContext& context, double uvSet, double angle) {
    core::Shape& shape = currentShape(context, "rotateUV");
    std::size_t set = 0;
    if (!checkUVSetIndex(context, L"rotateUV", uvSet, set))
        return;
    const float a = static_cast<float>(angle) * util::DEG_TO_RAD_F;
    const float c = std::cos(a), s = std::sin(a);
    util::Geometry* geometry = uniqueGeometry(shape);
    for (std::size_t i = 0; geometry != nullptr && i < geometry->getMeshCount(); ++i) {
        // Both new values are computed from the old pair before the assignment, so v does not see
        // the rotated u.
        for (util::Vector2f& uv : geometry->getMesh(i).uvSets[set])
            uv = {uv.x * c - uv.y * s, uv.x * s + uv.y * c};
    }
}

void deleteUV(OperationContext& context, double uvSet) {
    core::Shape& shape = currentShape(context, "deleteUV");
    std::size_t set = 0;
    if (!checkUVSetIndex(context, L"deleteUV", uvSet, set))
        return;
    util::Geometry* geometry = uniqueGeometry(shape);
    for (std::size_t i = 0; geometry != nullptr && i < geometry->getMeshCount(); ++i)
        util::mesh::deleteUVs(geometry->getMesh(i), set);
}

// A pure query: it reads the geometry without making it unique and answers 0 whenever there is
// nothing to measure. An index outside the sets or a missing geometry gives that 0 without a
// warning.
double uvExtent(OperationContext& context, double uvSet, int direction, SurfaceParameterization space) {
    core::Shape& shape = currentShape(context, "geometry$du");
    const double rounded = std::nearbyint(uvSet);
    // Negative numbers stand for huge unsigned ones: beyond the sets as well.
    if (!(rounded >= 0.0 && rounded < static_cast<double>(util::UV_SET_COUNT)) || !shape.geometry)
        return 0.0;
    const auto set = static_cast<std::size_t>(rounded);
    const util::Geometry& geometry = *shape.geometry;
    // One mesh without the set makes the whole result 0, even if other meshes have coordinates.
    for (std::size_t i = 0; i < geometry.getMeshCount(); ++i) {
        if (geometry.getMesh(i).uvSets[set].empty()) {
            context.addSRLWarning(L"Mesh " + std::to_wstring(i) + L" has no texture coords on uv set " +
                                  std::to_wstring(set) + L", returning 0.");
            return 0.0;
        }
    }
    float lo = 0.0f, hi = 0.0f;
    geometry.getUVRange(set, direction, lo, hi);
    if (lo > hi)
        return 0.0;
    // Every other space gives the plain coordinate difference: a range from 0.5 to 2 returns 1.5.
    if (space != SurfaceParameterization::of("unitSpace"))
        return static_cast<double>(hi - lo);
    util::Matrixf sizeScale;
    shape.getScopeSizeTrafo(sizeScale);
    const util::UVUnwarper unwarper(geometry, sizeScale, set, direction, &context.getCachedTriangulator());
    // Without a range the bounds stay at the float limits, whose difference is no length.
    if (unwarper.empty())
        return 0.0;
    return static_cast<double>(unwarper.maximum() - unwarper.minimum());
}

void normalizeUV(OperationContext& context, double uvSet, UvNormalizeMode mode, UvNormalizeType type) {
    core::Shape& shape = currentShape(context, "normalizeUV");
    std::size_t set = 0;
    if (!checkUVSetIndex(context, L"normalizeUV", uvSet, set))
        return;
    // The mesh's modes: 0 both axes, 1 one common scale, 2 u only, 3 v only (-1: unknown).
    int meshMode = -1;
    if (mode == UvNormalizeMode::of("u"))
        meshMode = 2;
    else if (mode == UvNormalizeMode::of("v"))
        meshMode = 3;
    else if (mode == UvNormalizeMode::of("uv"))
        meshMode = 0;
    else if (mode == UvNormalizeMode::of("uvUniform"))
        meshMode = 1;
    const bool collective = type == UvNormalizeType::of("collectiveAllFaces");
    std::wstring message;
    // Reported as a warning, while tileUV treats the same failure as an error; in both cases the
    // old coordinates are back in place.
    if (!normalizeUVs(shape, set, meshMode, collective, message))
        context.addSRLWarning(L"normalizeUV failed: " + message);
}

} // namespace core::ops

#pragma once

// scatter: point children in the scope, on the surface or inside the volume of the current
// shape, uniform or by a truncated normal law around an anchor of the scope. Every draw comes
// from the current shape's generator in a fixed order, so equal seeds scatter equal points.
// Points are in pivot coordinates; normals (surface draws only) are those of the triangle hit.

#include "operations/OperationContext.h"
#include "rulefile/Selector.h"
#include "shape/Shape.h"
#include "shape/ShapeRandom.h"

#include "util/Vector3.h"

#include <cstdint>
#include <vector>

namespace util {
class Mesh;
}

namespace core::ops {

using ScatterDomain = srb::sel::Selector<"Domain">;
using ScatterMean = srb::sel::Selector<"ScatterMean">;
using ScatterScale = srb::sel::Selector<"Scale">;
using ScatterPoints = std::vector<util::Vector3f>;

namespace scatterrules {
// Redraws of one truncated normal value after the first before the run ends.
inline constexpr std::uint32_t MAX_SCOPE_REDRAWS = 10000;
// Tries of one normal volume point before the volume draw gives up.
inline constexpr std::uint32_t MAX_NORMAL_VOLUME_TRIES = 25;
// Tries of one uniform volume point before the volume draw gives up (a closed surface that
// encloses nothing would otherwise retry forever).
inline constexpr std::uint32_t MAX_UNIFORM_VOLUME_TRIES = 10000;
} // namespace scatterrules

// The worker of both entries. count is rounded half to even; zero, negative (NaN too) and
// counts above /srlenv/maxDerivationWidth warn and make nothing. The deviation is narrowed to
// float; with REL it scales by the scope size per axis.
void scatter(OperationContext& context, ScatterDomain domain, double count, bool uniform, ScatterMean mean,
             ScatterScale scale, double deviation, std::int32_t opSeq);

// The distributions; each empties its lists first and returns true when it produced its points.
bool distributeInScopeUniform(core::Shape& shape, std::uint64_t count, ScatterPoints& points);
bool distributeOnSurfaceUniform(OperationContext& context, core::Shape& shape, std::uint64_t count,
                                ScatterPoints& points, ScatterPoints& normals);
bool distributeInVolumeUniform(OperationContext& context, core::Shape& shape, std::uint64_t count,
                               ScatterPoints& points);
// Mean anchor and deviation resolved against the scope, then the normal draw of the domain
// (volume falls back to surface with a warning); false for a domain outside the table.
bool distributeNormal(OperationContext& context, core::Shape& shape, ScatterDomain domain, ScatterMean mean,
                      ScatterScale scale, float deviation, std::uint64_t count, ScatterPoints& points,
                      ScatterPoints& normals);
bool distributeInScopeNormal(core::Shape& shape, const util::Vector3f& mean, const util::Vector3f& deviation,
                             std::uint64_t count, ScatterPoints& points);
bool distributeOnSurfaceNormal(OperationContext& context, core::Shape& shape, const util::Vector3f& mean,
                               const util::Vector3f& deviation, std::uint64_t count, ScatterPoints& points,
                               ScatterPoints& normals);
bool distributeInVolumeNormal(OperationContext& context, core::Shape& shape, const util::Vector3f& mean,
                              const util::Vector3f& deviation, std::uint64_t count, ScatterPoints& points);

// A normal value within [0, size] (or [size, 0]); 0 without a draw for |size| <= 1e-8. After the
// first value and MAX_SCOPE_REDRAWS redraws, one more draw and util::RuntimeErrorST.
float normalRandInScope(core::ShapeRandom& random, float size, float mean, float deviation);

// The closest point of a triangle mesh (faces of three corners with unit normals) to q, in
// single precision: the hit of the line through q along a triangle's normal inside it, else the
// closest point of its edges. The first triangle (and edge) reaching the minimum wins. False for
// a mesh without triangles.
bool closestPointOnTriangleMesh(const util::Mesh& triangles, const util::Vector3f& q, util::Vector3f& point,
                                util::Vector3f& normal);

// One child per point: a seeded copy of the current shape on the shared "builtin:point"
// geometry, zero scope at the point, rotation 0 or (with normals) y along the normal; each runs
// opSeq through pushChildShape, inside one tracker level of kind 0.
void createPointShapes(OperationContext& context, const ScatterPoints& points, const ScatterPoints& normals,
                       std::int32_t opSeq);

} // namespace core::ops

#pragma once

// What every shape operation shares: the current shape, the non-empty geometry test, the
// scope-metric copy and its install, the Scale rule, counts from rule floats, "%f" text and the
// two ways of making child shapes.

#include "operations/OperationContext.h"
#include "rulefile/Selector.h"
#include "shape/Shape.h"

#include "util/GeometryPtr.h"
#include "util/Mesh.h"
#include "util/Vector3.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace util {
class Geometry;
}

namespace core::ops {

// The top of the context's shape stack; std::runtime_error naming `what` when it is empty.
core::Shape& currentShape(OperationContext& context, const char* what = "shape operation");

// True when some mesh of the geometry has a face, an edge or a point (false for null).
bool hasPrimitives(const util::Geometry* geometry);
// True when some mesh of the geometry has a face (false for null).
bool hasFaces(const util::Geometry* geometry);

// The scope-metric copy: the geometry's meshes through S(scope size) x fit transform, in scope
// coordinates (metres along the scope axes from the scope origin). Null without geometry.
util::GeometryPtr scopeMetricCopy(const core::Shape& shape);
// Installs a geometry given in scope coordinates and refits the scope to it
// (Shape::fitScopeToGeometry; a geometry without vertices keeps the scope).
void installScopeMetric(core::Shape& shape, util::GeometryPtr geometry);

// The geometry budget of the running derivation: "/srlenv/maxGeometryFaces" (0 when negative;
// core::DEFAULT_MAX_GEOMETRY_FACES without settings).
std::uint64_t geometryBudget(const OperationContext& context);
// The faces the budget counts: every face of every mesh, holes included (0 for null).
std::uint64_t budgetedFaces(const util::Geometry* geometry);
// Ends the rule run when an operation would give the current shape more faces than the geometry
// budget: a rule error (the context names the running built-in) with both counts, then
// std::runtime_error naming `operation`. Operations call it before building what they can
// count ahead; the built-in dispatch calls it for every geometry an operation installs.
void checkGeometryBudget(OperationContext& context, const std::string& operation, std::uint64_t faces);

// The Scale rule of one (mode, value) pair for a scope axis (0, 1, 2) against the scope size:
// ABS the value, REL size x value, FLT the size divided into the nearest whole number of parts
// (the signed size for |value| <= 1e-25), RATIO 0. A mode outside the table gives the value.
double resolveScaleValue(int axis, const util::Vector3f& size, srb::sel::Selector<"Scale"> mode, double value);

// A count or index passed as a rule float: the nearest integer, ties to even; NaN and values
// outside the int range give INT32_MIN.
std::int32_t countFromFloat(double value);

// printf's "%f": fixed notation with six decimals in the classic locale.
std::wstring fixedSix(double value);
std::string fixedSixNarrow(double value);

// Collects a mesh for addChildWithGeometry. bySlot: the list is sized to slotCount on first
// use and meshes of one slot are appended into one; otherwise a mesh of two or more non-hole
// faces is split into one mesh per face (holes kept with their face). Meshes passed in are
// consumed. A slot at or beyond slotCount throws std::out_of_range.
void addMeshToChildList(std::vector<std::unique_ptr<util::Mesh>>& list, std::unique_ptr<util::Mesh> mesh,
                        std::uint32_t slot, std::uint32_t slotCount, bool bySlot);

// Makes a child of the current shape holding the meshes (scope coordinates of the current
// shape; null entries are skipped) as the geometry `name`, its scope fitted to them (a geometry
// without vertices keeps the parent's scope), and runs operation sequence `opSeq` on it through
// pushChildShape. The child is destroyed afterwards.
void addChildWithGeometry(OperationContext& context, std::int32_t opSeq,
                          std::vector<std::unique_ptr<util::Mesh>> meshes, const std::string& name);

} // namespace core::ops

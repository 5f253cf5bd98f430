#pragma once

// 2D polygon booleans on an integer grid of 8192 units per metre. Only the operations that
// build, combine and measure outlines include this header; the boolean machinery of the
// polygon library stays in PolygonSet.cpp.

#include <boost/polygon/isotropy.hpp>
#include <boost/polygon/point_data.hpp>
#include <boost/polygon/polygon_data.hpp>
#include <boost/polygon/polygon_with_holes_data.hpp>

#include "util/base/TestSeam.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace util {
class Material;
class Mesh;
} // namespace util

namespace core {

using PolygonPoint = boost::polygon::point_data<std::int32_t>;
using PolygonWithHoles = boost::polygon::polygon_with_holes_data<std::int32_t>;
// Polygons with holes in integer units; rings are closed (the last point repeats the first).
using PolygonSet = std::vector<PolygonWithHoles>;
// A 2D point loop in metres: x, then y.
using PolygonLoop = std::vector<std::array<double, 2>>;

// The operations of combinePolygonSets; a value outside these means no operation.
enum class PolygonBooleanOp : int {
    Union = 0,
    Difference = 1, // first minus second
    Intersection = 2,
};

inline constexpr double POLYGON_UNITS_PER_METRE = 8192.0;
// Square units to square metres (2^-26).
inline constexpr double POLYGON_SQUARE_METRES_PER_UNIT = 1.0 / (8192.0 * 8192.0);
// The displacement amplitude of the retries, 0.001 m in units.
inline constexpr std::int32_t POLYGON_JITTER = 8;
// Largest magnitude of a coordinate in units: the library subtracts coordinates in 32 bits, so
// they stay within 2^30, less room for the jitter.
inline constexpr std::int32_t POLYGON_COORDINATE_LIMIT = (1 << 30) - 1024;

// Whether a coordinate in metres is finite and its rounded value in units lies within the limit.
bool isPolygonCoordinateInRange(double metres);

// A new set of one polygon: outer and the non-empty hole loops, each closed by a copy of its
// first point, coordinates rounded to units with ties to even. Orientation is left as given.
// Empty when outer has no points. util::RuntimeErrorST "Polygon coordinate out of range." when
// a coordinate fails isPolygonCoordinateInRange; nothing is made then.
std::unique_ptr<PolygonSet> makePolygonSet(const PolygonLoop& outer, const std::vector<PolygonLoop>* holes);

std::unique_ptr<PolygonSet> copyPolygonSet(const PolygonSet& set);

// The retry displacement: a linear congruential generator starting at 1234.
class PolygonJitterGenerator {
public:
    // The next displacement in [-jitter, +jitter].
    std::int32_t draw(std::int32_t jitter);

private:
    std::uint32_t mState = 1234;
};

// The union of the outer rings of set, each point but the closing one moved by (dx, dy) drawn
// from the generator; holes are dropped. Failures of the union propagate.
PolygonSet jitterPolygonSet(const PolygonSet& set, PolygonJitterGenerator& generator, std::int32_t jitter);

// Union, difference or intersection. A failure of the library (std::runtime_error) is retried
// once unchanged, then twice with the second operand jittered; after three failures the result
// is empty. Any other op returns a copy of first.
PolygonSet combinePolygonSets(const PolygonSet& first, const PolygonSet& second, PolygonBooleanOp op,
                              std::int32_t jitter);

// target = target united with other, jitter POLYGON_JITTER.
void unionPolygonSetInto(PolygonSet& target, const PolygonSet& other);

// A flat mesh at the given height: one face per ring (outer faces normal (0, 0, 1), holes
// (0, 0, -1)), vertices not shared, the hole table per polygon with holes, a shared copy of the
// material.
std::unique_ptr<util::Mesh> polygonSetToMesh(const std::string& name, const util::Material& material,
                                             const PolygonSet& set, float height);

// Per polygon the absolute outer area minus the absolute hole areas, summed, in square units.
double getPolygonSetArea(const PolygonSet& set);

} // namespace core

namespace testseams {
// Asked before each main boolean of combinePolygonSets (not the jitter unions) when a test
// defines it: true makes that boolean throw std::runtime_error "Boost.Polygon internal error.".
GNR_TEST_SEAM bool polygonBooleanFails();
} // namespace testseams

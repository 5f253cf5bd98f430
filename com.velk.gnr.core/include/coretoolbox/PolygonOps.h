#pragma once

// Polygon tools of the runtime library outside any derivation, for the JNI bridge. Every result
// is allocated here and must be released with deleteVector, so allocation and release stay in
// this library. The functions keep no state and may run on any thread.

#include "gnr/Export.h"

#include <cstdint>
#include <vector>

namespace CoreToolbox::PolygonOps {

// The ring of count (x, y, z) points, a horizontal polygon of a y-up system, offset by distance
// in the x-z plane at its mean height: one ring as (x, y, z) triples (the largest when the offset
// splits it). Never null; empty for a ring the straight skeleton cannot take.
GNR_API const std::vector<float>* computeOffset(float distance, const float* points, std::uint64_t count);

// The faces of the ring's straight skeleton (the ring counter-clockwise seen from +y), each as
// (x, y, z) triples followed by one +infinity. Never null; empty for unusable input.
GNR_API const std::vector<float>* computeSkeleton(const float* points, std::uint64_t count);

// The largest convex part (by area, the first on ties) of the ring of count (x, y) points, as
// (x, y) pairs in the ring's own orientation; null when the split fails or leaves no part. The
// split's std::runtime_error "splitToConvexPolygons() failed." propagates.
GNR_API const std::vector<float>* convexify(float* points, std::uint64_t count);

// Releases a result of the functions above; null is allowed.
GNR_API void deleteVector(const std::vector<float>* vector);

} // namespace CoreToolbox::PolygonOps

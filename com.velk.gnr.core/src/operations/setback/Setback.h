#pragma once

// The setback operation: children cut from the current shape's faces, one per child of the split
// node: the bands along the edges its selector picks, or for `remainder` what the bands leave.
// The current shape keeps its geometry.

#include "operations/OperationContext.h"
#include "operations/setback/SetbackFace.h"
#include "shape/SplitNode.h"
#include "values/GCArray.h"

#include "util/base/TestSeam.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace core::ops {

// Which per-edge list an array fills (the warnings differ).
enum class EdgeArrayKind { Distances, MaximumDistances };

// setbackFaces over the node's children; any exception leaving it adds the rule error "Setback
// failed." and is thrown on (no child of the call exists then).
void runSetback(OperationContext& context, const SetbackParameters& parameters, std::uint64_t uvSet,
                const GC::SplitNodeParent& node);
// The worker: per face the selectors of the children in child order, the bands and the
// remainder; every child gets its meshes as one shape, or with repeat one shape per band face,
// its geometry "from Setback". Only the first `remainder` child gets the remainder.
void setbackFaces(OperationContext& context, const SetbackParameters& parameters, std::uint64_t uvSet,
                  const std::vector<std::shared_ptr<GC::SplitNode>>& children);

// Warns when a per-edge array is shorter or longer than the current shape's edge count (all faces,
// hole faces included); the array is used as it is.
void validateEdgeArray(OperationContext& context, std::uint64_t arraySize, EdgeArrayKind kind);
// runSetback with the UV set rounded from a rule float; outside 0 to 9 the rule error "Illegal
// uvset %d! Keeping original geometry." and nothing else.
void setbackWithUVSet(OperationContext& context, const SetbackParameters& parameters, double uvSet,
                      const GC::SplitNodeParent& node);

// The rule entries: per-edge distances (an array) or one distance, with or without a UV set.
void setback(OperationContext& context, const GC::FloatArray& distances, const GC::SplitNodeParent& node);
void setback(OperationContext& context, const GC::FloatArray& distances, double uvSet, const GC::SplitNodeParent& node);
void setback(OperationContext& context, double distance, const GC::SplitNodeParent& node);
void setback(OperationContext& context, double distance, double uvSet, const GC::SplitNodeParent& node);

} // namespace core::ops

namespace testseams {
// Asked once per face record built by setbackFaces when a test defines it: true throws
// std::runtime_error "setback test failure" there.
GNR_TEST_SEAM bool setbackFaceFails();
} // namespace testseams

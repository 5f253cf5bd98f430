#pragma once

// shapeL, shapeU and shapeO: per face one band along the front edge and the left (L), right and
// left (U) or right, back and left (O) edges, each side with its own depth. The union of the
// bands goes to the first `shape` child, what is left to the first `remainder` child.

#include "operations/OperationContext.h"
#include "shape/SplitNode.h"

#include "util/base/TestSeam.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace core::ops {

// The worker: selectors (ids of `Setback`) in order with one distance each, no gap filling and no
// area search; children of other kinds than the first `shape` and first `remainder` get nothing.
// Exceptions pass unchanged (no rule error is added).
void shapeLUO(OperationContext& context, const std::vector<double>& distances,
              const std::vector<std::int32_t>& selectors, const std::vector<std::shared_ptr<GC::SplitNode>>& children);

void shapeL(OperationContext& context, double front, double left, const GC::SplitNodeParent& node);
void shapeU(OperationContext& context, double front, double right, double left, const GC::SplitNodeParent& node);
void shapeO(OperationContext& context, double front, double right, double back, double left,
            const GC::SplitNodeParent& node);

} // namespace core::ops

namespace testseams {
// Asked once per face record built by shapeLUO when a test defines it: true throws the band
// tracer's std::runtime_error "Setback failed, parallel lines!" there.
GNR_TEST_SEAM bool shapeLUOFaceFails();
} // namespace testseams

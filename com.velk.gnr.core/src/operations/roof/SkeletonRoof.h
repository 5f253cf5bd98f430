#pragma once

// Hip and gable roofs over every face of the current shape through the straight skeleton
// (util/cgal/Roof.h).
#include "operations/OperationContext.h"

#include "util/cgal/Roof.h"

namespace core::ops {

// Replaces the current shape's geometry by the geometry "Roof": per input mesh one mesh holding
// the input faces reversed (the bottom, at their former indices) followed by the roof faces; the
// scope turns to the first outer face's normal and is fitted to the result. value is the slope
// in degrees, or with byHeight the roof height. False with a rule warning, the shape unchanged,
// for a type code above 3, no face, a value out of range, a face of fewer than three corners or
// a polygon the skeleton cannot handle. Exceptions of the skeleton (cgal::SkeletonFailedRT) and
// of the frame inversion pass through; the shape is unchanged then too.
bool buildSkeletonRoof(OperationContext& context, cgal::RoofTypeCode type, double value, bool byHeight,
                       double overhangX, double overhangY);

} // namespace core::ops

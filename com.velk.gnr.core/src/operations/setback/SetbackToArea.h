#pragma once

// setbackToArea: the setback with one extra distance searched for every selected edge, so that
// the remainder of all faces together has a wanted area. The search itself is
// SetbackParameters::solveDistanceForArea, run by setbackFaces when the by-area flag is set.

#include "operations/OperationContext.h"
#include "shape/SplitNode.h"
#include "values/GCArray.h"

namespace core::ops {

namespace setbackrules {
// Wanted areas below this are refused.
inline constexpr double MIN_TARGET_AREA = 0.008;
// The final bracket width of the area search, sqrt(2) / 4096; the area tolerance is
// sqrt(target) times it.
inline constexpr double AREA_SEARCH_WIDTH = 0.00034526698300124393;
inline constexpr int AREA_SEARCH_STEPS = 50;
} // namespace setbackrules

// True for an area of at least 0.008; otherwise the rule error "Provided area %g too small
// (<%g). Keeping original geometry." and false.
bool checkSetbackArea(OperationContext& context, double area);

// The rule entries: the wanted area alone (every selected edge starts at 0), with per-edge base
// distances, with base and maximum distances, each with or without a UV set.
void setbackToArea(OperationContext& context, double area, const GC::SplitNodeParent& node);
void setbackToArea(OperationContext& context, double area, double uvSet, const GC::SplitNodeParent& node);
void setbackToArea(OperationContext& context, double area, const GC::FloatArray& distances,
                   const GC::FloatArray& maximumDistances, const GC::SplitNodeParent& node);
void setbackToArea(OperationContext& context, double area, const GC::FloatArray& distances,
                   const GC::FloatArray& maximumDistances, double uvSet, const GC::SplitNodeParent& node);
void setbackToArea(OperationContext& context, double area, const GC::FloatArray& distances,
                   const GC::SplitNodeParent& node);
void setbackToArea(OperationContext& context, double area, const GC::FloatArray& distances, double uvSet,
                   const GC::SplitNodeParent& node);

} // namespace core::ops

#pragma once

// Pyramid, hip and gable roofs on the top face of the current shape, built from one plane per
// edge cut against each other (the pyramid through taper).
#include "operations/OperationContext.h"
#include "rulefile/Selector.h"

#include "util/Geometry.h"
#include "util/Matrix.h"

#include <cstddef>
#include <cstdint>

namespace core::ops {

enum class PlaneRoofType : std::int32_t {
    PYRAMID = 0,
    HIP = 1,
    GABLE = 2,
};

struct TopFace {
    bool ok = false;
    std::size_t mesh = 0;
    std::size_t face = 0;
};

// Among the faces that are not holes (carried by trafo), the upward face (y the largest normal
// component and positive) of the highest mean y, the first on a tie; without one the first face.
// ok when the chosen face has three or more corners.
TopFace findTopFace(const util::Geometry& geometry, const util::Matrixf& trafo);

// The plane roof worker. type is a PlaneRoofType value (others are refused with "Roof : unknown
// type %d"); value the angle in degrees, or for the pyramid by height its height. The gable edges
// are gableIndex rem n and (gableIndex + 2) rem n; with checkIndex a shape that is not a single
// convex face without holes hands over to the skeleton gable. Overhangs apply to the gable only.
// False with a rule warning, the shape unchanged, when no roof was built (the skeleton's answer
// after a hand-over).
bool buildPlaneRoof(OperationContext& context, std::int32_t type, double value, bool byHeight, double overhangX,
                    double overhangY, std::int32_t gableIndex, bool checkIndex);

using RoofType = srb::sel::Selector<"RoofType">;
using RoofTypeGable = srb::sel::Selector<"RoofTypeGable">;
using RoofValueType = srb::sel::Selector<"RoofValueType">;

// A rule float as an index truncated toward zero; NaN and values outside the int range give
// INT32_MIN.
std::int32_t truncatedIndex(double value);

// roof(type, angle): gable with gable index 0, hip, or (any other value) pyramid by angle.
void roof(OperationContext& context, RoofType type, double angle);
// roof(gable, angle, index): the plane gable on the truncated index, no index check.
void roof(OperationContext& context, RoofTypeGable type, double angle, double index);
// roofGable(angle, overhangX, overhangY, even, index): the plane gable with overhangs and the
// index check; even is not used.
void roofGable(OperationContext& context, double angle, double overhangX, double overhangY, bool even, double index);
void roofPyramid(OperationContext& context, RoofValueType valueType, double value);

} // namespace core::ops

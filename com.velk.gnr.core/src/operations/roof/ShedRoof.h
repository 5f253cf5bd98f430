#pragma once

// Shed and ridge roofs: per face of the current shape at most two planes rising from the face's
// near and far sides (in the face's frame), the face lifted onto them with walls around it.
#include "operations/OperationContext.h"
#include "rulefile/Selector.h"

#include <cstdint>
#include <optional>

namespace core::ops {

// farAngle rises from the largest y of the face frame, nearAngle from the smallest (degrees; 90
// means no plane on that side); turnDegrees (0 or 180) turns the frame about the face normal,
// which swaps the sides. With an edge the frame's x axis runs along that edge of each face,
// else along the scope's x axis. With a height the planes are sized to reach it. The geometry
// becomes "Roof": per mesh the faces reversed, then the roof faces, then the walls. False with
// a rule warning, the shape unchanged, for an angle below 1e-10 or above 90, both 90, a height
// not above 0 or no face. A face narrower than 1e-10 across its frame gets no roof.
bool buildShedRoof(OperationContext& context, double farAngle, double nearAngle, double turnDegrees,
                   std::optional<std::int32_t> edge, std::optional<double> height);

using RoofValueType = srb::sel::Selector<"RoofValueType">;

// roofShed: one plane rising from the edge (index rounded half to even, then the count rule);
// a negative angle turns the slope so that the edge becomes the high side.
void roofShed(OperationContext& context, RoofValueType valueType, double value, double index);
// roofRidge: two planes meeting in a ridge along the scope's x axis.
void roofRidge(OperationContext& context, RoofValueType valueType, double value);

} // namespace core::ops

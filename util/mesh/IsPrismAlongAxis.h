#pragma once

#include "util/Mesh.h"

namespace util::mesh {

// What a side face (a face whose normal is not the axis direction) must be besides standing at
// 90 degrees to the axis: a rectangle (the split's shortcut), or only planar (Mesh::isSlab).
enum class PrismSides { RECTANGLES, PLANAR };

// A prism along a coordinate axis between two planes across it.
struct PrismAlongAxis {
    int axis = 0;           // 0 x, 1 y, 2 z
    float tolerance = 0.0f; // how far a vertex may lie from the low or high plane
    float low = 0.0f;
    float high = 0.0f;
    PrismSides sides = PrismSides::RECTANGLES;
};

// Whether the mesh is such a prism: every vertex within the tolerance of the low or the high
// plane; every face whose normal is not the axis direction (component by component on absolute
// values, within tan(0.05 degrees)) a rectangle (isRectangle, 0.05 degrees) whose normal stands
// at 90 degrees to the axis within 0.05 degrees (with PLANAR sides: planar within 0.05 degrees
// instead of a rectangle); and 0 or 2 faces whose normal is the axis direction (the caps). Stored
// face normals are used as they are; a NaN coordinate or normal fails.
bool isPrismAlongAxis(const Mesh& mesh, const PrismAlongAxis& prism);

} // namespace util::mesh

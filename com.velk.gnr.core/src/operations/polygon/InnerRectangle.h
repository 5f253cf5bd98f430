#pragma once

// The largest rectangles inside the faces of the current shape: innerRect replaces the geometry,
// innerRectangle makes children of the rectangles and of the remainders.
#include "operations/OperationContext.h"
#include "rulefile/Selector.h"
#include "shape/Shape.h"
#include "shape/SplitNode.h"

#include "util/Matrix.h"
#include "util/Mesh.h"
#include "util/Vector2.h"
#include "util/polygon/Polygon2DUtils.h"
#include "util/polygon/Polygon2d.h"

#include <memory>
#include <vector>

namespace core::ops {

// One candidate orientation: the counter-clockwise turn (radians, [0, pi/2)) that makes an edge
// axis-parallel, and the longest edge seen in that direction.
struct EdgeDirection {
    double angle = 0.0;
    double length = 0.0;
};

// The face's corners as (x, y) in the frame; returns the mean third coordinate (the depth).
float projectFaceToFrame(const util::Mesh::Polygon& face, const std::vector<util::Vector3f>& vertices,
                         const util::Matrixf& frame, std::vector<util::Vector2f>& out);

// Adds the directions of the polygon's edges at least minLength long; directions within 0.1
// degrees of an entry (or of it plus 90 degrees) update that entry when longer.
void collectEdgeDirections(const util::Polygon2d& polygon, std::vector<EdgeDirection>& directions, double minLength);

// Rectangles of the pieces over the orientations: searchMode 0 one per piece and orientation
// (largest rectangle in a convex ring), searchMode 2 the single best over all (the search with
// holes), with orientationMode 3 its first edge turned to match the piece's first edge.
void findRectanglesInPolygons(const std::vector<std::shared_ptr<util::Polygon2DUtils::Polygon2dWithHoles>>& pieces,
                              const std::vector<EdgeDirection>& directions, std::vector<util::Polygon2d>& out,
                              int searchMode, int orientationMode);

// The shared worker: per face of the shape's scope-metric meshes the largest rectangle, appended
// to shapeList and the face less the rectangle to remainderList (either may be null), by slot of
// the source mesh when the merge flag is set. searchMode 0 (innerRect) or 2 (innerRectangle),
// orientationMode 2 (axis-parallel) or 3 (edge directions), projectionMode 0 (face plane) or 2
// (dominant axis). False when a face got no rectangle or a convex split failed.
bool computeInnerRectangles(OperationContext& context, core::Shape& shape, int searchMode, int orientationMode,
                            int projectionMode, std::vector<std::unique_ptr<util::Mesh>>* shapeList, bool shapeMerge,
                            std::vector<std::unique_ptr<util::Mesh>>* remainderList, bool remainderMerge);

// innerRect(): the geometry "InnerRect" of one rectangle per face (faces without one kept).
void innerRect(OperationContext& context);
// innerRectangle(alignment) { shape: ... | remainder: ... }: children "InnerRectangle" and
// "Remainder"; only the first branch of each kind counts.
void innerRectangle(OperationContext& context, srb::sel::Selector<"AlignmentMode"> alignment,
                    const GC::SplitNodeParent& branches);

} // namespace core::ops

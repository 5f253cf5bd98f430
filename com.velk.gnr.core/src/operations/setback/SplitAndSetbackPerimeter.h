#pragma once

// splitAndSetbackPerimeter: each face's perimeter (all edges or a mask's, from a start edge) is
// split by a split pattern as a length is, and every piece is set back into the face by the depth
// its leaf carries. Each leaf's band becomes a child with the leaf's rule, the rest of the face a
// child with the rule of the remainder node's first child.

#include "operations/OperationContext.h"
#include "rulefile/Selector.h"
#include "shape/SplitNode.h"
#include "values/GCArray.h"

#include "util/Mesh.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace core::ops {

struct PerimeterParameters {
    bool relativeOffset = false;  // the offset is a fraction of the perimeter length
    float offset = 0.0f;          // the pattern's shift along the perimeter
    bool defaultMaskValue = true; // for edges beyond the mask
    std::vector<bool> mask;       // per global edge (all faces of all meshes, holes included)
    // Per face of all meshes (holes included) the first perimeter edge, in 0 to n - 1; empty: 0.
    std::vector<std::int32_t> startEdges;
};

// One piece of a face's perimeter: the face's edges it covers, its depth and its pattern leaf.
struct PerimeterGroup {
    std::vector<std::uint32_t> edges;
    double distance = 0.0;
    std::int64_t leaf = -1;
};

// Every non-hole face of the current shape in turn (splitAndSetbackFace).
void splitAndSetbackPerimeter(OperationContext& context, const PerimeterParameters& parameters, GC::SSplitNode& pattern,
                              const GC::SplitNodeParent& remainder);
// One face of the mesh (the current shape's mesh in scope coordinates, changed: the cuts add
// corners to the face). faceOffset and edgeOffset number the face and its first edge globally.
void splitAndSetbackFace(OperationContext& context, util::Mesh& mesh, const util::Mesh::HoleMap& holeMap,
                         std::size_t face, std::size_t faceOffset, std::size_t edgeOffset,
                         const PerimeterParameters& parameters, GC::SSplitNode& pattern,
                         const GC::SplitNodeParent& remainder);

// The bands of the groups of one face, deepest first (equal depths in group order), so that where
// bands overlap the deeper one keeps the area. One mesh or null per group in the groups' order,
// then the remainder (null unless wanted and not empty).
std::vector<std::unique_ptr<util::Mesh>> setbackGroups(OperationContext& context, const util::Mesh& mesh,
                                                       const util::Mesh::HoleMap& holeMap, std::size_t face,
                                                       const std::vector<PerimeterGroup>& groups, bool remainderWanted);

// Shifts the cuts (ascending, one per piece; m + 1 stands for the end of the perimeter) and their
// leaf ids by offset along a perimeter of length m: the stretch before the pattern becomes a gap
// (id -1), cuts past the end wrap to the start, and both lists are rotated so that the wrapped
// ones come first; a leaf running across the start gets a second piece at the end. Returns the
// number of wrapped cuts. Nothing changes (0) for an offset within 0.0008 of a multiple of m, an
// empty cut list or a shift that is not finite (a perimeter of length 0, an infinite offset).
std::int64_t shiftPerimeterCuts(float offset, float m, std::vector<float>& cuts, std::vector<std::int64_t>& ids);

// Warns when the mask is shorter or longer than the current shape's edge count.
void validateEdgeMask(OperationContext& context, std::uint64_t maskSize);

// The rule entries: all edges from edge 0, or a mask and a start edge (rounded, ties to even, and
// reduced per face into its edge range).
void splitAndSetbackPerimeter(OperationContext& context, srb::sel::Selector<"Scale"> scale, double offset,
                              GC::SSplitNode& pattern, const GC::SplitNodeParent& remainder);
void splitAndSetbackPerimeter(OperationContext& context, srb::sel::Selector<"Scale"> scale, double offset,
                              double startEdge, const GC::BoolArray& mask, GC::SSplitNode& pattern,
                              const GC::SplitNodeParent& remainder);

} // namespace core::ops

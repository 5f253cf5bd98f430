#pragma once

// splitArea: divides the planar surface of the current shape into children of prescribed areas.
// The split tree distributes the net face area as split distributes a scope extent; the faces go
// to split space, are validated (retried with faces inset apart when a geometry of several faces
// fails), cut by AreaSplit and each piece becomes a child with the operation sequence of its leaf.

#include "operations/OperationContext.h"
#include "operations/split/SplitLeaves.h"
#include "shape/Shape.h"
#include "shape/SplitNode.h"

#include <cstddef>
#include <vector>

namespace core::ops {

// One kept leaf of the tree.
struct AreaSplitLeaf {
    double end = 0.0;      // running sum of the kept sizes up to this leaf; -1 up to the end
    std::size_t entry = 0; // index into the collected leaves
};

struct AreaSplitLeaves {
    SplitLeaves collected;
    std::vector<AreaSplitLeaf> kept;
};

// The worker of both entries: axis 0 x, 1 y, 2 z (other values end the run).
void executeSplitArea(OperationContext& context, int axis, bool adjust, GC::SSplitNode& root);

// False after a warning when a mesh of the shape holds edges or points (the first such mesh
// names which).
bool rejectEdgesAndVertices(OperationContext& context, const core::Shape& shape);

// Resolves the tree for the total area and collects its leaves: false after a warning when there
// are more than the maximum derivation width; leaves not above minimumSize are reported and
// skipped; a last leaf reaching the total within minimumSize ends at -1.
bool collectAreaSplitLeaves(OperationContext& context, double totalArea, double minimumSize, GC::SSplitNode& root,
                            AreaSplitLeaves& out);

} // namespace core::ops

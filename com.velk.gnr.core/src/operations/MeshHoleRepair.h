#pragma once

// The hole-table repair that operations run on a working copy of a mesh before they read its
// holes, with the rule error that tells the user what was wrong with the input.
#include "operations/OperationContext.h"

#include "util/Mesh.h"

namespace core::ops {

// util::mesh::repairHoles with the table normalised; when anything was repaired, one rule error
// "Mesh '<name>' contained: " followed by each non-zero count with its text, in the order
// illegal entries, holes outside their boundary, holes with wrong vertex order.
void repairMeshHoles(OperationContext& context, util::Mesh& mesh);

} // namespace core::ops

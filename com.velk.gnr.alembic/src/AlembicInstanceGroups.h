#pragma once

// What one initial shape's finalized instances become below its transform: points objects per
// material, mesh groups per material and report object (the instances without a prototype in one
// common set, each instance of a prototype in a set of its own under its matrix), each mesh with
// its material.

#include "AlembicEncoderState.h"

#include "abcw/Schemas.h"

#include "gnrx/EncodePreparator.h"

#include <vector>

namespace alembic {

using Instance = gnrx::EncodePreparator::FinalizedInstance;

// A mesh whose first face has one vertex is points, one whose first face has more is a polygon
// mesh; meshes without faces, or whose first face has no vertex, are not written. Group names
// come from the instances' shape names (kind 2, shapes namespace).
void writeInstanceGroups(AlembicEncoderState& state, abcw::Xform& transform, const std::vector<Instance>& instances);

} // namespace alembic

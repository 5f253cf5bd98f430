#pragma once

// One mesh per face material.
#include "util/Mesh.h"

#include <memory>
#include <vector>

namespace util {

namespace mesh {

// One new mesh per distinct face material range material, in material order, appended to
// the list: the faces of its ranges, the holes among them, all vertices trimmed to the used
// ones. Named after this mesh, with "_" and the list's new length when there are several.
// A mesh without face material ranges gives nothing.
void splitByMaterial(const Mesh& mesh, std::vector<std::unique_ptr<Mesh>>& out);

} // namespace mesh

} // namespace util

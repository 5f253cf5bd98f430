#pragma once

// The names a geometry lists for the rules: its meshes' and its distinct materials'.

#include "values/GCArray.h"

#include <vector>

namespace util {
class Geometry;
}

namespace srb {

// Every mesh's name in mesh order (UTF-8 widened; equal names repeat); none for null.
std::vector<GC::RuleString> meshNames(const util::Geometry* geometry);
// The "name" value of every distinct material once, in the order first met: per mesh each face's
// material, or the mesh's own without face materials; none for null.
std::vector<GC::RuleString> materialNames(const util::Geometry* geometry);
// One row of the names; the shared empty array without names.
GC::StringArrayPtr nameRow(std::vector<GC::RuleString> names);

} // namespace srb

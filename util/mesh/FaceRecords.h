#pragma once

#include "util/Mesh.h"

#include <cstdint>
#include <ostream>
#include <vector>

namespace util {

// destination[0] = the last index, destination[1 ... n-1] = indices 0 ... n-2; destination has
// room for the whole list. An empty list writes nothing.
void copyRotatedRight(std::span<const std::uint32_t> list, std::uint32_t* destination);

// A face as a small text listing: its vertex indices, one "v x y z" line per corner and an
// "f 1 2 ... n" line.
void dumpFace(const std::vector<Vector3f>& vertices, const Mesh::Polygon& face, std::ostream& out);

} // namespace util

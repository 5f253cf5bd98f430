#pragma once

// Operations on one UV set of a mesh.
#include "util/Mesh.h"

#include <cstddef>
#include <string>

namespace util::mesh {

// None of these resets the cache.
void projectUVs(Mesh& mesh, std::size_t uvSet, const Matrixf& m);
void translateUVs(Mesh& mesh, std::size_t uvSet, float du, float dv);
void scaleUVs(Mesh& mesh, std::size_t uvSet, float su, float sv);
void deleteUVs(Mesh& mesh, std::size_t uvSet);
// Mode 0 both axes onto 0 ... 1, 1 aspect kept, 2 u only, 3 v only; scope 0 per face with its
// holes, 1 the whole set. False (with a message in scope 1) for a degenerate set or an
// unknown mode or scope.
bool normalizeUVs(Mesh& mesh, std::size_t uvSet, int mode, int scope, std::wstring* message = nullptr);

} // namespace util::mesh

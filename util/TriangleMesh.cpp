/*
 * Stores the lists a triangulation produced: the constructor takes them by value and moves them
 * into the members without checking lengths or index ranges.
 */
#include "util/TriangleMesh.h"

#include <utility>

namespace util {

TriangleMesh::TriangleMesh(FloatList vertexList, std::optional<FloatList> normalList, UVLists uvLists,
                           IndexList indexList, std::optional<IndexList> edgeList)
    : vertices(std::move(vertexList)), normals(std::move(normalList)), uvSets(std::move(uvLists)),
      indices(std::move(indexList)), edges(std::move(edgeList)) {}

TriangleMesh::~TriangleMesh() = default;

} // namespace util

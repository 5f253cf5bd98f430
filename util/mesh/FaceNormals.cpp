// Face normals from the vertices, and the reversal of every face.
#include "util/mesh/FaceNormals.h"

#include "util/PolygonMath.h"

namespace util {

void mesh::updateFaceNormals(Mesh& mesh) {
    for (Mesh::Polygon& f : mesh.faces)
        computePolygonNormal(mesh.vertices, &f.indices, f.normal);
}

void mesh::reverseNormals(Mesh& mesh) {
    for (Mesh::Polygon& f : mesh.faces)
        f.reverse();
    for (Vector3f& n : mesh.normals)
        n = Vector3f{-n.x, -n.y, -n.z};
    mesh.resetCache();
}

} // namespace util

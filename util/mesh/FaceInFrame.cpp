/*
 * Finds the face across an edge, and copies a face with its holes into a small mesh expressed in
 * another frame. extractFaceInFrame inverts the pivot's rotation once and hands it to copyInFrame,
 * first for the outer ring and then for the holes. copyInFrame appends vertices and UV coordinates
 * to the target and returns a ring that indexes them, so the order of the calls fixes the face
 * numbers the new hole table relies on.
 */
#include "util/mesh/FaceInFrame.h"
#include "util/mesh/FaceNormals.h"

#include "util/FaceView.h"
#include "util/MeshEdges.h"

namespace util {

namespace mesh {

using HoleMap = Mesh::HoleMap;

const Mesh::Polygon* findNeighbourFace(const Mesh& mesh, std::uint32_t face, std::uint32_t a, std::uint32_t c,
                                       MeshEdgesCache& cache) {
    const auto& faces = mesh.faces;
    // An edge of the face is always in the table of an unchanged mesh; a stale or foreign edge
    // counts as having no neighbour.
    const MeshEdges::Edge* edge = cache.get(mesh).find(a, c);
    if (edge == nullptr || edge->faces.size() < 2)
        return nullptr;
    // On an edge with three or more faces the first entry other than face wins. If all entries
    // name face itself, the result is null.
    for (std::uint32_t f : edge->faces) {
        if (f != face && f < faces.size())
            return &faces[f];
    }
    return nullptr;
}

} // namespace mesh

Mesh::Polygon Mesh::Polygon::copyInFrame(const Mesh& source, const Matrixf& sourceFrame, const Vector3f& origin,
                                         const Matrixf& rotationT, Mesh& target) const {
    Polygon ring;
    // A provisional normal; extractFaceInFrame has the normals updated once the rings are in the
    // mesh.
    ring.normal = Vector3f{0, 0, 1};
    ring.indices.reserve(indices.size());
    for (std::uint32_t v : indices) {
        Vector3f p;
        Matrixf::transformPoint(sourceFrame, source.vertices.at(v), p);
        // The origin comes off before the rotation, so a point at origin lands on (0, 0, 0).
        const Vector3f w{p.x - origin.x, p.y - origin.y, p.z - origin.z};
        Vector3f local;
        Matrixf::transformVector(rotationT, w, local);
        target.vertices.push_back(local);
        ring.indices.push_back(static_cast<std::uint32_t>(target.vertices.size() - 1));
    }
    for (std::size_t k = 0; k < UV_SET_COUNT; ++k) {
        const std::span<const std::uint32_t> uvs = FaceView(*this).uvIndices(k);
        if (uvs.empty())
            continue;
        for (std::uint32_t uv : uvs) {
            target.uvSets[k].push_back(source.uvSets[k].at(uv));
            ring.uvIndices[k].push_back(static_cast<std::uint32_t>(target.uvSets[k].size() - 1));
        }
    }
    return ring;
}

namespace mesh {

std::unique_ptr<Mesh> extractFaceInFrame(const Mesh& mesh, std::uint32_t face, const Matrixf& pivot,
                                         const Matrixf& sourceFrame, const Vector3f& origin) {
    const auto& name = mesh.name;
    const auto& faces = mesh.faces;
    const auto& holes = mesh.holes;
    // The transposed rotation of the pivot frame is its inverse rotation.
    Matrixf rotationT = Matrixf::identity();
    // Only the 3 x 3 part is swapped: m[1] takes pivot.m[4] and m[4] takes pivot.m[1]. The result
    // is the inverse as long as the pivot has no scale or shear. Its translation is not read;
    // origin takes that part.
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r)
            rotationT.m[4 * c + r] = pivot.m[4 * r + c];
    }
    auto out = std::make_unique<Mesh>(name, mesh.getFaceMaterial(face));
    out->faces.push_back(faces.at(face).copyInFrame(mesh, sourceFrame, origin, rotationT, *out));
    const HoleMap holeMap(holes);
    if (const std::vector<std::uint32_t>* faceHoles = holeMap.getHoles(face)) {
        for (std::uint32_t h : *faceHoles)
            out->faces.push_back(faces.at(h).copyInFrame(mesh, sourceFrame, origin, rotationT, *out));
        // Two holes give 0, 1, 2, HOLE_GROUP_END, matching the order in which the rings were
        // pushed.
        for (std::size_t k = 0; k <= faceHoles->size(); ++k)
            out->holes.push_back(static_cast<std::uint32_t>(k));
        out->holes.push_back(HOLE_GROUP_END);
    }
    mesh::updateFaceNormals(*out);
    return out;
}

} // namespace mesh

} // namespace util

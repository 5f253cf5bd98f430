/*
 * Lays one face of a mesh flat, so that an envelope can be grown on it along y. The face's own
 * transform and a shared fixed rotation put its outline into a frame with y up. The heights above
 * the lowest vertex are then kept aside and every vertex is set to y = 0.
 */
#include "util/envelope/EnvelopeSlabs.h"

#include "util/FaceFrames.h"
#include "util/mesh/FaceNormals.h"
#include "util/mesh/SingleFaceMeshes.h"

#include <cmath>
#include <numeric>

namespace util {

const Matrixf& getEnvelopeRotation() {
    static const Matrixf rotation = [] {
        const float angle = -1.5707964f;
        const float s = std::sin(angle), c = std::cos(angle);
        Matrixf r = Matrixf::identity();
        r.m[5] = c;
        r.m[6] = s;
        r.m[9] = -s;
        r.m[10] = c;
        return r;
    }();
    return rotation;
}

FlatFace extractFlatFace(const Mesh& source, std::size_t face) {
    Matrixf m;
    Matrixf::multiply(m, getEnvelopeRotation(), getFaceTrafo(source, face));
    std::unique_ptr<Mesh> outline = util::mesh::extractFaceOutline(source, face, m);

    float lowest = 3.4028235e38f;
    for (const Vector3f& v : outline->vertices)
        lowest = std::min(lowest, v.y);
    FlatFace flat;
    flat.heights.resize(outline->vertices.size());
    std::vector<Vector3f> vertices = std::move(outline->vertices);
    for (std::size_t k = 0; k < vertices.size(); ++k) {
        flat.heights[k] = vertices[k].y - lowest;
        vertices[k].y = 0.0f;
    }
    std::vector<std::uint32_t> loop(vertices.size());
    std::iota(loop.begin(), loop.end(), 0u);
    std::vector<Mesh::Polygon> faces{Mesh::Polygon(loop)};
    flat.mesh = std::make_unique<Mesh>(outline->name, vertices, faces, outline->material);
    mesh::updateFaceNormals(*flat.mesh);

    flat.localMatrix = m;
    // The shift is applied after m, so localMatrix takes a source vertex to its height, not to 0:
    // with y of 5 and 7.5, lowest is 5 and the heights are 0 and 2.5.
    Matrixf t = Matrixf::identity();
    t.m[13] = -lowest;
    Matrixf::multiply(flat.localMatrix, t, m);
    return flat;
}

} // namespace util

/*
 * Tests scene entries against a selection, in world space and in clip space. The constructor turns
 * eight corners into six planes, which meetsBox uses first through sphereInside as a cheap
 * acceptance before it tries the twelve face triangles. The free function pickableInRegion does
 * not use those planes: it projects an entry's real vertices with a clip matrix and compares them
 * with the cube from -1 to 1.
 */
#include "PickRegion.h"

#include "OctreePicker.h"

#include "util/TriangleMesh.h"
#include "util/mesh/TriangleBoxOverlap.h"

#include <algorithm>
#include <cmath>

namespace toolbox {

namespace {

// Corner numbers of the twelve face triangles, in the order they are tested.
constexpr int FACE_TRIANGLES[12][3] = {{0, 1, 2}, {0, 2, 3}, {4, 5, 6}, {4, 6, 7}, {2, 3, 7}, {2, 7, 6},
                                       {0, 1, 4}, {1, 4, 5}, {0, 3, 7}, {0, 7, 4}, {1, 2, 6}, {1, 6, 5}};

const Vector3f CUBE_CENTRE{0, 0, 0};
const Vector3f CUBE_HALF{1, 1, 1};

} // namespace

PickRegion::PickRegion(const float* corners) {
    for (int i = 0; i < 8; ++i)
        mCorners[i] = {corners[3 * i], corners[3 * i + 1], corners[3 * i + 2]};
    const auto& p = mCorners;
    // Normal and point of the planes of the faces 0-1-2-3, 4-5-6-7, 0-3-7-4, 1-2-6-5, 2-3-7-6,
    // 0-1-5-4.
    const Vector3f normals[6] = {util::cross(p[1] - p[0], p[3] - p[0]), util::cross(p[4] - p[5], p[6] - p[5]),
                                 util::cross(p[3] - p[0], p[4] - p[0]), util::cross(p[5] - p[1], p[2] - p[1]),
                                 util::cross(p[7] - p[6], p[2] - p[6]), util::cross(p[0] - p[1], p[5] - p[1])};
    const int points[6] = {0, 5, 0, 1, 6, 1};
    for (int i = 0; i < 6; ++i) {
        mNormals[i] = util::normalized(normals[i]);
        // With a unit normal n, a point p is inside when n . p is below this offset, so the offset
        // minus n . p is its depth behind the face.
        mOffsets[i] = Vector3f::dot(mNormals[i], p[points[i]]);
    }
}

bool PickRegion::sphereInside(const Vector3f& centre, float r) const {
    for (int i = 0; i < 6; ++i) {
        // For a plane with normal (1, 0, 0) and offset 1, a centre at x = 0.4 passes with r = 0.5
        // (0.4 < 0.5) and fails with r = 0.7. The negated comparison also rejects NaN.
        if (!(Vector3f::dot(mNormals[i], centre) < mOffsets[i] - r))
            return false;
    }
    return true;
}

bool PickRegion::meetsBox(const Vector3f& centre, const Vector3f& h) const {
    // The smallest half extent gives the largest centred sphere the box can hold: (1, 2, 3) gives
    // r = 1. If that sphere is inside, part of the box certainly is, and no triangle needs
    // testing.
    const float r = std::min({std::fabs(h.x), std::fabs(h.y), std::fabs(h.z)});
    if (sphereInside(centre, r))
        return true;
    for (const auto& t : FACE_TRIANGLES) {
        if (util::mesh::triangleBoxOverlap(mCorners[t[0]], mCorners[t[1]], mCorners[t[2]], centre, h))
            return true;
    }
    return false;
}

bool pickableInRegion(const Pickable& entry, const Matrixf& clip, bool fullyInside, std::vector<float>& scratch) {
    // Every vertex of such an entry would keep the start point, the centre of the clip cube.
    if (!finiteMatrix(entry.transform))
        return false;
    Matrixf c;
    Matrixf::multiply(c, clip, entry.transform);
    if (fullyInside) {
        for (const auto& mesh : entry.meshes) {
            // Declared outside the vertex loop because a vertex that cannot be divided by w leaves
            // it untouched and so repeats the previous result.
            Vector3f point{0, 0, 0};
            const std::vector<float>& v = mesh->vertices;
            for (std::size_t i = 0; i + 2 < v.size(); i += 3) {
                projectPoint(c, {v[i], v[i + 1], v[i + 2]}, point);
                if (point.x < -1.0f || point.x > 1.0f || point.y < -1.0f || point.y > 1.0f || point.z < -1.0f ||
                    point.z > 1.0f)
                    return false;
            }
        }
        // An entry without vertices also gets here and counts as fully inside, while the meeting
        // test below returns false for it.
        return true;
    }
    for (const auto& mesh : entry.meshes) {
        const std::vector<float>& v = mesh->vertices;
        scratch.assign(v.size(), 0.0f);
        for (std::size_t i = 0; i + 2 < v.size(); i += 3) {
            Vector3f point{0, 0, 0};
            projectPoint(c, {v[i], v[i + 1], v[i + 2]}, point);
            scratch[i] = point.x;
            scratch[i + 1] = point.y;
            scratch[i + 2] = point.z;
        }
        const auto& t = mesh->indices;
        for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
            // Whole triangles are tested, not just vertices, because a large triangle can cross
            // the cube with all three corners outside it.
            if (util::mesh::triangleBoxOverlap(vertexAt(scratch, t[i]), vertexAt(scratch, t[i + 1]),
                                               vertexAt(scratch, t[i + 2]), CUBE_CENTRE, CUBE_HALF))
                return true;
        }
    }
    return false;
}

} // namespace toolbox

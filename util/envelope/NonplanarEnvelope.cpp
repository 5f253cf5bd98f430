// Moving an envelope grown on the flat face onto the real, non-planar face.
#include "util/envelope/EnvelopeSteps.h"

#include "util/FaceFrames.h"
#include "util/PolygonPredicates.h"
#include "util/TriangleMesh.h"
#include "util/Triangulator.h"
#include "util/mesh/FaceNormals.h"
#include "util/polygon/TriangleLocation.h"

#include <array>
#include <cmath>

namespace util {

namespace {

// Lifts a volume built over a flat face by heights given at the corners of that face.
// nonplanarizeEnvelope interpolates the height for each volume vertex and turns it into an offset.
// If the direction d differs from the face normal, the part of the offset along d is applied at
// once, and the rest goes through distributeOffsets in a flattened picture of the volume. There
// pointsIntoCorner tells whether a move enters a face, and distanceToOppositeEdge how much room it
// has, to keep a corner from crossing the far side of its face.
constexpr float POINT_TOLERANCE = 8e-4f;
constexpr float FLOAT_MAX = 3.4028235e38f;
constexpr int MAX_PASSES = 10;

Vector3f unit(Vector3f v) {
    float length = 0.0f;
    Vector3f::normalizeGetLength(v, length);
    return v;
}

float determinant(const Vector3f& a, const Vector3f& b, const Vector3f& c) {
    return dot(a, cross(b, c));
}

} // namespace

// t1 and t2 tell whether u lies to the left of the edge arriving at corner k and of the edge
// leaving it, with the normal pointing at the viewer. A convex corner needs both, a reflex corner
// only one. For corner (0,0) with (0,1) before it, (1,0) after it and normal +z, u = (1,1) gives 1
// and 1 and points in, while (-1,0) gives t1 = -1 and does not. A move exactly along an edge
// passes that edge's test.
bool pointsIntoCorner(const std::vector<Vector3f>& positions, const Mesh::Polygon& face, std::size_t k,
                      const Vector3f& u) {
    const std::size_t c = face.indices.size();
    if (c < 3)
        return false;
    const Vector3f& p = positions[face.indices[k]];
    const Vector3f& a = positions[face.indices[(k + c - 1) % c]];
    const Vector3f& b = positions[face.indices[(k + 1) % c]];
    const float t1 = dot(face.normal, cross(p - a, u));
    const float t2 = dot(face.normal, cross(b - p, u));
    if (isReflexCorner(positions, face, k))
        return t1 >= 0.0f || t2 >= 0.0f;
    return t1 >= 0.0f && t2 >= 0.0f;
}

// Solves p + s * u = q + t * e for each edge that does not touch corner k and returns the smallest
// positive s. The whole line of an edge counts, not just the stretch between its ends, so the
// result may be shorter than the real way across the face. FLOAT_MAX means that no line lies
// ahead.
float distanceToOppositeEdge(const std::vector<Vector3f>& positions, const Mesh::Polygon& face, std::size_t k,
                             const Vector3f& u) {
    const std::size_t c = face.indices.size();
    if (c < 3)
        return FLOAT_MAX;
    const Vector3f& p = positions[face.indices[k]];
    float best = FLOAT_MAX;
    float s = 0.0f;
    bool haveValue = false;
    for (std::size_t i = 1; i + 1 < c; ++i) {
        const Vector3f& q = positions[face.indices[(k + i) % c]];
        const Vector3f e = unit(positions[face.indices[(k + i + 1) % c]] - q);
        const Vector3f exu = cross(e, u);
        const float l2 = dot(exu, exu);
        // e has unit length, so for a unit u this is the squared sine of the angle between them,
        // and nearly parallel edges are kept out of the division. s then still holds the value of
        // an earlier edge, which best has already taken in.
        if (l2 >= 1e-8f) {
            s = determinant(p - q, e, exu) / l2;
            haveValue = true;
        }
        if (haveValue && s > 0.0f)
            best = std::min(best, s);
    }
    return best;
}

// Moves vertex s along directions[s] by at most lengths[s] and records in applied[s] how far it
// got. Vertices whose offset enters none of the faces go the full way at once. The others advance
// in passes, one corner per face and pass, so that each step is measured against the positions
// reached so far.
void distributeOffsets(std::vector<Vector3f>& positions, const std::vector<const Mesh::Polygon*>& faces,
                       const std::vector<Vector3f>& directions, const std::vector<float>& lengths,
                       std::vector<float>& applied) {
    applied.assign(lengths.size(), 0.0f);
    std::vector<bool> blocked(lengths.size(), false);
    for (const Mesh::Polygon* f : faces) {
        for (std::size_t k = 0; k < f->indices.size(); ++k) {
            const std::uint32_t s = f->indices[k];
            // Nothing moves until all corners have been tested, so the answer does not depend on
            // the order of the faces. One face that the offset enters is enough to hold a vertex
            // back.
            if (s < lengths.size() && (lengths[s] < 1e-8f || pointsIntoCorner(positions, *f, k, directions[s])))
                blocked[s] = true;
        }
    }
    for (std::size_t s = 0; s < lengths.size(); ++s) {
        if (blocked[s])
            continue;
        applied[s] = lengths[s];
        positions[s] = positions[s] + directions[s] * lengths[s];
    }
    for (int pass = 0; pass < MAX_PASSES; ++pass) {
        bool moved = false;
        for (const Mesh::Polygon* f : faces) {
            for (std::size_t k = 0; k < f->indices.size(); ++k) {
                const std::uint32_t s = f->indices[k];
                if (s >= lengths.size() || !(applied[s] < lengths[s]) ||
                    !pointsIntoCorner(positions, *f, k, directions[s]))
                    continue;
                const float m = distanceToOppositeEdge(positions, *f, k, directions[s]);
                const float r = lengths[s] - applied[s];
                float step = 0.0f;
                // r is the distance still to go and m the room ahead. With r = 1, m = 3 gives a
                // step of 1, m = 1.0005 gives 0.9992 and m = 0.5 gives 0.4992. With no more room
                // than POINT_TOLERANCE the corner stays put.
                if (m > r + POINT_TOLERANCE)
                    step = r;
                else if (m > r - POINT_TOLERANCE)
                    step = r - POINT_TOLERANCE;
                else if (m > POINT_TOLERANCE)
                    step = m - POINT_TOLERANCE;
                if (step > 0.0f) {
                    applied[s] += step;
                    positions[s] = positions[s] + directions[s] * step;
                    moved = true;
                }
                break;
            }
        }
        // Without a move the positions are the same as before, so a further pass would only repeat
        // this one.
        if (!moved)
            break;
    }
}

// heights[i] belongs to vertex i of flat, and face 0 of volume is treated as its base. volume
// itself is not changed.
std::unique_ptr<Mesh> nonplanarizeEnvelope(const Mesh& flat, const std::vector<float>& heights, const Vector3f& d,
                                           const Mesh& volume) {
    Triangulator triangulator;
    std::vector<float> coordinates;
    coordinates.reserve(3 * flat.vertices.size());
    for (const Vector3f& v : flat.vertices) {
        coordinates.push_back(v.x);
        coordinates.push_back(v.y);
        coordinates.push_back(v.z);
    }
    const std::shared_ptr<TriangleMesh> triangles = triangulator.triangulateFace(flat, std::move(coordinates), 0);
    const std::size_t nF = flat.vertices.size();
    const Vector3f normal = flat.faces.front().normal;
    const Vector3f locateDirection{d.x, -d.y, d.z};
    const auto heightBelow = [&](const Vector3f& p) {
        std::array<std::uint64_t, 3> idx{0, 0, 0};
        std::array<float, 3> w{0.0f, 0.0f, 0.0f};
        if (!triangles)
            return 0.0f;
        locatePointOnTriangles(p, locateDirection, *triangles, normal, idx, w, false);
        if (triangles->getVertexCount() > nF) {
            // Vertices that the triangulation added beyond nF have no height of their own. Their
            // weight goes to another corner of the same triangle that has one, or to vertex 0 if
            // none has.
            if (idx[0] >= nF)
                idx[0] = idx[1] < nF ? idx[1] : idx[2] < nF ? idx[2] : 0;
            if (idx[1] >= nF)
                idx[1] = idx[0] < nF ? idx[0] : idx[2] < nF ? idx[2] : 0;
            if (idx[2] >= nF)
                idx[2] = idx[0] < nF ? idx[0] : idx[1] < nF ? idx[1] : 0;
        }
        float h = 0.0f;
        for (int c = 0; c < 3; ++c) {
            // Weights 0.5, 0.25 and 0.25 over heights 0, 1 and 2 give 0.75.
            if (idx[c] < heights.size())
                h += w[c] * heights[idx[c]];
        }
        return h;
    };

    std::vector<Vector3f> vertices = volume.vertices;
    // This branch relies on the shared direction being +y, as it adds the height to y alone. The
    // offset has no part across d, so nothing needs distributing.
    if (length(d - normal) < POINT_TOLERANCE) {
        for (Vector3f& v : vertices)
            v.y += heightBelow(v);
    } else {
        const std::size_t n = vertices.size();
        std::vector<Vector3f> cross(n);
        for (std::size_t i = 0; i < n; ++i) {
            const Vector3f o = normal * heightBelow(volume.vertices[i]);
            // Splits the offset at a right angle, with d of unit length. A height of 1 along
            // (0,1,0) and d = (0.6,0.8,0) give w = 0.8, so (0.48,0.64,0) is applied here and
            // (-0.48,0.36,0), of length 0.6, is left for later.
            const float w = dot(o, d);
            vertices[i] = vertices[i] + d * w;
            cross[i] = o - d * w;
        }
        std::vector<Mesh::Polygon> selected;
        // 1.553343 radians are 89 degrees. Faces standing almost along d shrink to lines when seen
        // in that direction and would give meaningless corner tests.
        const float limit = std::cos(1.553343f);
        for (std::size_t f = 1; f < volume.faces.size(); ++f) {
            if (dot(volume.faces[f].normal, d) > limit)
                selected.push_back(volume.faces[f]);
        }
        Matrixf frame;
        Matrixf::multiply(frame, getEnvelopeRotation(), getFaceTrafo(flat, 0));
        std::vector<Vector3f> planar(n), directions(n, Vector3f{0, 1, 0});
        std::vector<float> lengths(n);
        const Vector3f& origin = volume.vertices.empty() ? Vector3f{0, 0, 0} : volume.vertices[0];
        const float planeD = -dot(d, origin);
        for (std::size_t i = 0; i < n; ++i) {
            const Vector3f& v = volume.vertices[i];
            Vector3f hit = v;
            // Sliding every vertex along d onto one plane through vertex 0 makes the corner tests
            // two-dimensional. The shift along d applied above does not alter this picture.
            intersectLinePlane(hit, d, planeD, v, v + d);
            Matrixf::transformPoint(frame, hit, planar[i]);
            lengths[i] = length(cross[i]);
            Matrixf::transformVector(frame, unit(cross[i]), directions[i]);
        }
        if (!volume.faces.empty()) {
            // Base corners take their whole offset whatever the room. Their zero length then keeps
            // distributeOffsets from moving them again.
            for (std::uint32_t s : volume.faces.front().indices) {
                if (lengths[s] > 0.0f) {
                    vertices[s] = vertices[s] + cross[s];
                    lengths[s] = 0.0f;
                    cross[s] = Vector3f{0, 0, 0};
                }
            }
        }
        std::vector<const Mesh::Polygon*> faces;
        faces.reserve(selected.size());
        for (Mesh::Polygon& f : selected) {
            // The corner tests combine normals with positions, so both must be in the same frame.
            // selected must not grow from here on, because faces holds pointers into it.
            Matrixf::transformVector(frame, f.normal, f.normal);
            faces.push_back(&f);
        }
        std::vector<float> applied;
        distributeOffsets(planar, faces, directions, lengths, applied);
        for (std::size_t i = 0; i < n; ++i) {
            const float c = length(cross[i]);
            // Scales the sideways part to the distance granted: a length of 0.6 with 0.3 applied
            // moves the vertex by half of cross[i].
            if (c > 1e-8f)
                vertices[i] = vertices[i] + cross[i] * (applied[i] / c);
        }
    }
    auto result = std::make_unique<Mesh>(volume.name, vertices, volume.faces, volume.material);
    mesh::updateFaceNormals(*result);
    return result;
}

} // namespace util

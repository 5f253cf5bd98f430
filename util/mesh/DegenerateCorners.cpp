// Clean-up of corners that make faces degenerate: short edges per face, sharp corners and spikes.
#include "util/mesh/DegenerateCorners.h"

#include "util/PolygonMath.h"
#include "util/PolygonPredicates.h"
#include "util/mesh/FaceCleanup.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <vector>

namespace util {

namespace {

// Three passes thin out bad corners, each returning a count and tidying the mesh only when it
// changed something. The first collapses short edges by repeating vertex indices, which the index
// clean-up then drops, or deletes whole edges when the mesh has an edge list. The second cuts
// sharp corners off each face on its own. The third also edits the face next to a spike, so that
// the two still share matching edges, and works through a queue because one removal can expose
// another spike.
float squaredDistance(const Vector3f& a, const Vector3f& b) {
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return x * x + y * y + z * z;
}

// Unit direction from a to b with its length; a length not above 1e-25 gives 0 and (0, 1, 0).
Vector3f directionTo(const Vector3f& a, const Vector3f& b, float& length) {
    Vector3f d{b.x - a.x, b.y - a.y, b.z - a.z};
    if (!Vector3f::normalizeGetLength(d, length))
        length = 0.0f;
    return d;
}

// Face normal from the index list with repeats dropped (the first entry, then every entry that
// differs from the last kept one and from the first).
void updateNormalWithoutRepeats(const std::vector<Vector3f>& vertices, Mesh::Polygon& face) {
    std::vector<std::uint32_t> distinct;
    distinct.reserve(face.indices.size());
    for (std::uint32_t v : face.indices) {
        // Indices 4, 4, 7, 9, 4 give 4, 7, 9, so no zero-length edge enters the normal.
        if (distinct.empty() || (v != distinct.back() && v != distinct.front()))
            distinct.push_back(v);
    }
    computePolygonNormal(vertices, &distinct, face.normal);
}

} // namespace

namespace mesh {

using Polygon = Mesh::Polygon;

// Returns the number of corners collapsed, or of edges deleted when the mesh has edges; a mesh
// with points is left untouched.
std::size_t collapseShortEdgesPerFace(Mesh& mesh, float length) {
    auto& vertices = mesh.vertices;
    auto& faces = mesh.faces;
    auto& edges = mesh.edges;
    auto& points = mesh.points;
    auto& material = mesh.material;
    auto& faceMaterials = mesh.faceMaterials;
    auto& faceMaterialStarts = mesh.faceMaterialStarts;
    if (!points.empty())
        return 0;
    const float l2 = length * length;
    if (edges.empty()) {
        std::size_t s = 0;
        for (Polygon& face : faces) {
            const std::size_t n = face.indices.size();
            if (n == 0)
                continue;
            auto& idx = face.indices;
            std::size_t i = 0;
            // Looks for a long edge to start after, so that a run of short edges is entered at its
            // beginning and not halfway. If there is none, the whole face goes.
            while (i < n && squaredDistance(vertices.at(idx[i]), vertices.at(idx[(i + 1) % n])) < l2)
                ++i;
            if (i == n) {
                face.clear();
                s += n;
                continue;
            }
            std::size_t collapsed = 0;
            for (std::size_t c = 1; c < n; ++c) {
                const std::size_t earlier = (i + c) % n, later = (i + c + 1) % n;
                // The earlier corner may itself have been overwritten, so the distance is measured
                // from the corner the run collapses onto. With length 1 and corners at 0, 0.6 and
                // 1.2 on a line, 0.6 becomes 0 and the last one stays, being 1.2 away from it.
                if (squaredDistance(vertices.at(idx[later]), vertices.at(idx[earlier])) < l2) {
                    idx[later] = idx[earlier];
                    ++collapsed;
                }
            }
            s += collapsed;
            if (collapsed != 0 && n - collapsed >= 3)
                updateNormalWithoutRepeats(vertices, face);
        }
        if (s > 0) {
            mesh::cleanupFaceIndices(mesh, false, true, nullptr, false);
            mesh::removeFacesBelowArea(mesh, 1e-6f, false);
            mesh::removeUnusedVertices(mesh);
            mesh.resetCache();
        }
        return s;
    }

    std::size_t removed = 0;
    for (Polygon& edge : edges) {
        if (edge.indices.size() >= 2 &&
            squaredDistance(vertices.at(edge.indices[0]), vertices.at(edge.indices[1])) < l2) {
            edge.clear();
            ++removed;
        }
    }
    if (removed == 0)
        return 0;
    std::vector<Polygon> kept;
    kept.reserve(edges.size() - removed);
    std::vector<Material> materials;
    std::vector<std::uint32_t> starts;
    for (std::size_t e = 0; e < edges.size(); ++e) {
        if (edges[e].isEmpty())
            continue;
        if (!faceMaterials.empty()) {
            // The material is looked up by the old edge position, while the start is the new one:
            // with A from 0, B from 3 and edge 1 deleted, B starts at 2.
            const Material& m = mesh.getFaceMaterial(e);
            if (materials.empty() || !(m == materials.back())) {
                materials.push_back(m);
                starts.push_back(static_cast<std::uint32_t>(kept.size()));
            }
        }
        kept.push_back(std::move(edges[e]));
    }
    edges = std::move(kept);
    if (!faceMaterials.empty()) {
        // If no edge is left, both lists end up empty and the mesh's own material stays.
        if (materials.size() == 1) {
            material = materials.front();
            faceMaterials.clear();
            faceMaterialStarts.clear();
        } else {
            faceMaterials = std::move(materials);
            faceMaterialStarts = std::move(starts);
        }
    }
    mesh::removeUnusedVertices(mesh);
    mesh.resetCache();
    return removed;
}

std::size_t removeSharpCorners(Mesh& mesh, float angleDegrees) {
    auto& vertices = mesh.vertices;
    auto& faces = mesh.faces;
    std::size_t s = 0;
    std::vector<float> angles;
    for (Polygon& face : faces) {
        // Angles are measured again after each round, as removing a corner changes those of its
        // neighbours.
        while (!face.indices.empty()) {
            getCornerAngles(face, vertices, angles);
            if (std::none_of(angles.begin(), angles.end(), [&](float a) { return a < angleDegrees; }))
                break;
            // Runs backwards so that positions still to be tested do not shift. A quad with two
            // sharp corners loses one, is then a triangle and is cleared, which counts 1 + 3 = 4.
            for (std::size_t k = angles.size(); k-- > 0;) {
                if (!(angles[k] < angleDegrees))
                    continue;
                if (face.indices.size() == 3) {
                    face.clear();
                    s += 3;
                    break;
                }
                face.removeCorner(k, vertices);
                ++s;
            }
            computePolygonNormal(vertices, &face.indices, face.normal);
        }
    }
    if (s > 0) {
        mesh::removeEmptyFaces(mesh);
        mesh::removeUnusedVertices(mesh);
        mesh.resetCache();
    }
    return s;
}

std::size_t removeSpikes(Mesh& mesh, float angleDegrees) {
    auto& vertices = mesh.vertices;
    auto& normals = mesh.normals;
    auto& uvSets = mesh.uvSets;
    auto& faces = mesh.faces;
    auto& holes = mesh.holes;
    if (angleDegrees < 0.0f)
        return 0;
    // The cap of 59 degrees lies below the corners of an equilateral triangle, so a large argument
    // does not turn these into spikes.
    const float threshold = std::min(angleDegrees, 59.0f) * 0.017453292f;
    // Unit directions further apart than twice the chord of the threshold (or obtuse, beyond
    // 90 degrees) cannot be within it: the arc sine is left for the few that may be.
    const float chordLimit = 2.0f * (2.0f * std::sin(threshold / 2.0f)) + 1e-4f;
    // At 10 degrees the limit is about 0.349; directions 25 degrees apart have a chord of about
    // 0.433 and are turned away here.
    const auto mayBeWithin = [chordLimit](const Vector3f& a, const Vector3f& b) {
        if (Vector3f::dot(a, b) < 0.0f)
            return false;
        const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
        return dx * dx + dy * dy + dz * dz <= chordLimit * chordLimit;
    };
    std::vector<std::uint32_t> queue(faces.size());
    for (std::size_t f = 0; f < faces.size(); ++f)
        queue[f] = static_cast<std::uint32_t>(f);
    std::vector<std::unordered_set<std::uint32_t>> facesOfVertex;
    std::vector<bool> changed;
    std::size_t count = 0;

    for (std::size_t head = 0; head < queue.size(); ++head) {
        const std::uint32_t u = queue[head];
        Polygon& face = faces[u];
        const std::size_t n = face.indices.size();
        std::size_t g = 0, shortEnd = 0, longEnd = 0;
        bool sameNeighbours = false, found = false;
        // The way back from a corner is the way on from the corner before, reversed: b - a is
        // exactly -(a - b), and the tests below do not see the sign of a zero. A way of length
        // 0 is never looked at.
        Vector3f lastOn;
        float lastLength = 0;
        for (; g < n; ++g) {
            const std::size_t prev = g == 0 ? n - 1 : g - 1, next = g + 1 == n ? 0 : g + 1;
            const Vector3f& tip = vertices.at(face.indices[g]);
            float fb = 0, fo = 0;
            Vector3f back;
            if (g == 0) {
                back = directionTo(tip, vertices.at(face.indices[prev]), fb);
            } else {
                back = -lastOn;
                fb = lastLength;
            }
            Vector3f on = back;
            // When both neighbours are one vertex, the ways out and back coincide, which is a
            // spike whatever the threshold.
            sameNeighbours = face.indices[prev] == face.indices[next];
            if (sameNeighbours)
                fo = fb;
            else
                on = directionTo(tip, vertices.at(face.indices[next]), fo);
            lastOn = on;
            lastLength = fo;
            // A zero length comes with a placeholder direction that says nothing about the angle.
            if (fb != 0.0f && fo != 0.0f &&
                (sameNeighbours || (mayBeWithin(back, on) && angleBetween(back, on) <= threshold))) {
                shortEnd = fb < fo ? prev : next;
                longEnd = fb < fo ? next : prev;
                found = true;
                break;
            }
        }
        if (!found)
            continue;

        // Built at the first spike, while the faces are still unchanged, and kept up to date by
        // the edits below.
        if (facesOfVertex.empty()) {
            facesOfVertex.resize(vertices.size());
            changed.assign(faces.size(), false);
            for (std::size_t f = 0; f < faces.size(); ++f) {
                for (std::uint32_t v : faces[f].indices)
                    facesOfVertex[v].insert(static_cast<std::uint32_t>(f));
            }
        }
        const std::uint32_t t = face.indices[g], sv = face.indices[shortEnd], lv = face.indices[longEnd];
        // Removing the tip replaces the edge from tip to long end by one from short end to long
        // end. Faces across the old edge therefore receive the short end in between: with tip 5,
        // short end 2 and long end 9, a neighbour running 9, 5 becomes 9, 2, 5.
        if (sv != t && sv != lv) {
            std::vector<std::uint32_t> neighbours(facesOfVertex[t].begin(), facesOfVertex[t].end());
            // Sorted because the set's own order is unspecified, and this order decides where new
            // UVs and normals are appended.
            std::sort(neighbours.begin(), neighbours.end());
            for (std::uint32_t w : neighbours) {
                if (w == u)
                    continue;
                Polygon& other = faces[w];
                const std::size_t m = other.indices.size();
                std::size_t j = 0;
                for (; j < m; ++j) {
                    const std::uint32_t a = other.indices[j], b = other.indices[(j + 1) % m];
                    if ((a == t && b == lv) || (a == lv && b == t))
                        break;
                }
                if (j == m)
                    continue;
                changed[w] = true;
                facesOfVertex[sv].insert(w);
                const std::size_t at = other.insertCorner(face, shortEnd, j + 1);
                // The normal comes first, since the interpolation measures areas along it. The
                // attributes copied with the corner belong to another face, so they are recomputed
                // from this face's own corners.
                computePolygonNormal(vertices, &other.indices, other.normal);
                other.reinterpolateCorner(vertices, uvSets, normals, at);
                queue.push_back(w);
            }
        }

        facesOfVertex[t].erase(u);
        face.removeCorner(g, vertices);
        // The two equal neighbours now stand side by side, and one of them goes. The modulo covers
        // a tip at the end of the list: with 5 corners and g = 4, the following corner is at 4 % 4
        // = 0.
        if (sameNeighbours && !face.indices.empty())
            face.removeCorner(g % face.indices.size(), vertices);
        if (face.indices.size() >= 3) {
            computePolygonNormal(vertices, &face.indices, face.normal);
            queue.push_back(u);
        } else {
            for (std::uint32_t v : face.indices)
                facesOfVertex[v].erase(u);
            // The cleared face keeps its slot, so face numbers in the queue and the sets stay
            // valid until the clean-up.
            face.clear();
        }
        ++count;
    }

    if (count > 0) {
        for (std::size_t f = 0; f < faces.size(); ++f) {
            // An inserted vertex may already occur elsewhere in the face that received it.
            if (changed[f])
                faces[f].detachRepeatedCorners(vertices);
        }
        mesh::removeInvalidHoles(faces, vertices, holes);
        mesh::removeEmptyFaces(mesh);
        mesh::removeUnusedVertices(mesh);
        mesh.resetCache();
    }
    return count;
}

} // namespace mesh

} // namespace util

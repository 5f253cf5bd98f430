/*
 * Removes corners that lie nearly on a line with their neighbours. removeCollinearCorners runs
 * removeCollinearFaceCorners on the faces that are not empty; that fills a heap of candidates
 * through pushCollinearCorner and pushes the two neighbours again after a removal, as their own
 * neighbours have changed. Removed corners are first overwritten with a neighbour's vertex, and
 * the mesh-wide clean-up follows once if some face changed.
 */
#include "util/mesh/CollinearCorners.h"
#include "util/mesh/FaceCleanup.h"
#include "util/mesh/FaceNormals.h"

namespace util {

namespace {

bool isSelected(const std::vector<bool>* selection, std::uint32_t v) {
    return selection == nullptr || (v < selection->size() && (*selection)[v]);
}

} // namespace

// Pythagoras in double: the squared distance to a less the squared part along the line. For a =
// (0, 0, 0), b = (4, 0, 0), p = (3, 1, 0) it is 10 - 12 * 12 / 16 = 1. When a and b nearly
// coincide the distance to a is used, and max() catches a rounding result below zero.
double pointLineDistanceSquared(const Vector3f& p, const Vector3f& a, const Vector3f& b) {
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y, dz = double(b.z) - a.z;
    const double px = double(p.x) - a.x, py = double(p.y) - a.y, pz = double(p.z) - a.z;
    const double dd = dx * dx + dy * dy + dz * dz;
    const double pp = px * px + py * py + pz * pz;
    if (dd < 1e-25)
        return pp;
    const double t = px * dx + py * dy + pz * dz;
    return std::max(0.0, pp - t * t / dd);
}

void pushCollinearCorner(CollinearCornerHeap& heap, const std::vector<Vector3f>& vertices, const Mesh::Polygon& face,
                         const std::vector<bool>& removed, std::size_t i, double squaredTolerance) {
    const std::size_t n = face.indices.size();
    if (n < 3 || i >= n)
        return;
    std::size_t previous = (i + n - 1) % n;
    while (previous != i && removed[previous])
        previous = (previous + n - 1) % n;
    std::size_t next = (i + 1) % n;
    while (next != i && removed[next])
        next = (next + 1) % n;
    if (previous == i || next == i)
        return;
    const Vector3f& p = vertices.at(face.indices[previous]);
    const Vector3f& c = vertices.at(face.indices[i]);
    const Vector3f& q = vertices.at(face.indices[next]);
    // Either line through c may qualify the corner, and the smaller distance is stored. The test
    // is strict, so a tolerance of 0 selects nothing.
    const double b = pointLineDistanceSquared(q, c, p);
    const double d = pointLineDistanceSquared(p, c, q);
    if (b < squaredTolerance || d < squaredTolerance)
        heap.push(CollinearCorner{previous, i, next, std::min(b, d)});
}

bool removeCollinearFaceCorners(const std::vector<Vector3f>& vertices, Mesh::Polygon& face, double squaredTolerance,
                                const std::vector<bool>* selection) {
    const std::size_t n = face.indices.size();
    if (n < 3) {
        face.clear();
        return true;
    }
    std::vector<bool> removed(n, false);
    CollinearCornerHeap heap;
    for (std::size_t i = 0; i < n; ++i) {
        if (isSelected(selection, face.indices[i]))
            pushCollinearCorner(heap, vertices, face, removed, i, squaredTolerance);
    }
    if (heap.empty())
        return false;
    std::size_t kept = n;
    while (!heap.empty()) {
        const CollinearCorner top = heap.top();
        heap.pop();
        // An entry naming a removed corner is out of date; its neighbours were measured again when
        // that corner went.
        if (removed[top.previous] || removed[top.corner] || removed[top.next])
            continue;
        removed[top.corner] = true;
        if (--kept < 3) {
            face.clear();
            return true;
        }
        if (isSelected(selection, face.indices[top.previous]))
            pushCollinearCorner(heap, vertices, face, removed, top.previous, squaredTolerance);
        if (isSelected(selection, face.indices[top.next]))
            pushCollinearCorner(heap, vertices, face, removed, top.next, squaredTolerance);
    }
    std::size_t first = 0;
    while (removed[first])
        ++first;
    // The list keeps its length, so it still matches the normal and UV lists. Starting behind a
    // kept corner lets a run copy one vertex along: 10, 11, 12, 13, 14 without 11 and 12 becomes
    // 10, 10, 10, 13, 14.
    for (std::size_t k = 1; k < n; ++k) {
        const std::size_t at = (first + k) % n;
        if (removed[at])
            face.indices[at] = face.indices[(at + n - 1) % n];
    }
    return true;
}

namespace mesh {

using Polygon = Mesh::Polygon;

void removeCollinearCorners(Mesh& mesh, float tolerance, std::vector<bool>* selection) {
    auto& vertices = mesh.vertices;
    auto& faces = mesh.faces;
    const double squared = double(tolerance) * double(tolerance);
    bool changed = false;
    for (Polygon& face : faces) {
        if (!face.isEmpty() && removeCollinearFaceCorners(vertices, face, squared, selection))
            changed = true;
    }
    if (!changed)
        return;
    // Faces may now hold repeated corners or be empty, so their indices are cleaned up before
    // vertices and normals are dealt with.
    mesh::cleanupFaceIndices(mesh, false, true, nullptr, false);
    mesh::removeUnusedVertices(mesh, selection);
    mesh::updateFaceNormals(mesh);
    mesh.resetCache();
}

} // namespace mesh

} // namespace util

/*
 * Builds simple closed solids with known winding for mesh tests, and measures their volume. The
 * append functions add a grid box or a sphere to shared vertex and triangle lists, so several
 * solids can be gathered before triangleMesh turns the lists into one mesh. They generate
 * triangles without regard to winding and let orientOutward turn them. A signed volume then shows
 * both size and orientation.
 */
#pragma once

#include "MeshTestSupport.h"

#include "util/BasicCubeMesh.h"
#include "util/Matrix.h"
#include "util/mesh/FaceNormals.h"

#include <array>
#include <cmath>
#include <map>
#include <random>
#include <vector>

namespace meshtest {

// The unit cube [0, 1]^3 with each face counter-clockwise seen from outside, scaled and moved.
inline Mesh box(const Vector3f& size = {1, 1, 1}, const Vector3f& origin = {0, 0, 0}) {
    std::vector<Vector3f> v = util::BasicCubeMesh::unitCubeVertices();
    for (Vector3f& p : v)
        p = Vector3f{origin.x + p.x * size.x, origin.y + p.y * size.y, origin.z + p.z * size.z};
    Mesh m("box", v, util::BasicCubeMesh::unitCubeFaces());
    // Normals come from the positions, so they are computed after the vertices have been scaled
    // and moved.
    util::mesh::updateFaceNormals(m);
    return m;
}

inline util::Matrixf scaling(float x, float y, float z) {
    util::Matrixf m = util::Matrixf::identity();
    // Elements 0, 5 and 10 are the diagonal of the 4 x 4 matrix; the last diagonal element keeps
    // its identity value of 1.
    m.m[0] = x;
    m.m[5] = y;
    m.m[10] = z;
    return m;
}

// Triangles of a convex solid wound outward (each turned by its centroid's side of the centre).
inline void orientOutward(const std::vector<Vector3f>& v, std::vector<std::array<std::uint32_t, 3>>& tris,
                          const Vector3f& centre) {
    for (auto& t : tris) {
        const Vector3f& a = v[t[0]];
        const Vector3f& b = v[t[1]];
        const Vector3f& c = v[t[2]];
        const Vector3f u{b.x - a.x, b.y - a.y, b.z - a.z}, w{c.x - a.x, c.y - a.y, c.z - a.z};
        Vector3f n;
        Vector3f::cross(n, u, w);
        const Vector3f g{(a.x + b.x + c.x) / 3 - centre.x, (a.y + b.y + c.y) / 3 - centre.y,
                         (a.z + b.z + c.z) / 3 - centre.z};
        // With the centre at the origin, (1,0,0), (1,0,1), (1,1,0) gives the normal (-1,0,0)
        // against a centroid at x = 1; the dot product is -1, so the last two indices are swapped.
        // A degenerate triangle has a zero normal and stays as it is.
        if (Vector3f::dot(n, g) < 0)
            std::swap(t[1], t[2]);
    }
}

// Appends a closed box of size s at origin o, each side an n x n grid of triangulated cells,
// wound outward.
inline void appendGridBox(std::vector<Vector3f>& v, std::vector<std::array<std::uint32_t, 3>>& tris, std::uint32_t n,
                          const Vector3f& o, float s) {
    // Keyed by integer grid position, so neighbouring cells and adjoining sides reuse one vertex
    // and the surface closes without duplicates. For n = 2 this gives 26 vertices and 48
    // triangles.
    std::map<std::array<std::uint32_t, 3>, std::uint32_t> ids;
    const auto vertex = [&](std::uint32_t x, std::uint32_t y, std::uint32_t z) {
        // The candidate index is the current end of v, which keeps numbering right when v already
        // holds other solids; it is used only if the position is new.
        const auto [it, added] = ids.emplace(std::array<std::uint32_t, 3>{x, y, z}, std::uint32_t(v.size()));
        if (added)
            v.push_back({o.x + s * float(x) / float(n), o.y + s * float(y) / float(n), o.z + s * float(z) / float(n)});
        return it->second;
    };
    // Collected apart from tris because the orientation step uses this box's centre, which would
    // turn triangles of earlier solids wrongly.
    std::vector<std::array<std::uint32_t, 3>> own;
    for (int axis = 0; axis < 3; ++axis)
        for (std::uint32_t side : {0u, n})
            for (std::uint32_t i = 0; i < n; ++i)
                for (std::uint32_t j = 0; j < n; ++j) {
                    // Maps two in-plane grid coordinates to a vertex, with the coordinate along
                    // the current axis fixed at 0 or n.
                    const auto at = [&](std::uint32_t a, std::uint32_t b) {
                        return axis == 0 ? vertex(side, a, b) : axis == 1 ? vertex(a, side, b) : vertex(a, b, side);
                    };
                    const std::uint32_t p = at(i, j), q = at(i + 1, j), r = at(i + 1, j + 1), t = at(i, j + 1);
                    own.push_back({p, q, r});
                    own.push_back({p, r, t});
                }
    orientOutward(v, own, {o.x + s / 2, o.y + s / 2, o.z + s / 2});
    tris.insert(tris.end(), own.begin(), own.end());
}

// Appends a closed latitude-longitude sphere of radius r at c, wound outward.
inline void appendSphere(std::vector<Vector3f>& v, std::vector<std::array<std::uint32_t, 3>>& tris, std::uint32_t rings,
                         std::uint32_t segments, const Vector3f& c, float r) {
    // Taken before the first push, so it is the index of the top pole; the rings follow it
    // directly and the bottom pole comes last. At least two rings and three segments are needed
    // for a closed solid: with one ring no vertices lie between the poles, yet the caps index
    // them.
    const auto base = static_cast<std::uint32_t>(v.size());
    v.push_back({c.x, c.y + r, c.z});
    for (std::uint32_t i = 1; i < rings; ++i) {
        // The loop leaves out both ends, where a whole ring would collapse into a pole. Four rings
        // give angles of 45, 90 and 135 degrees from the top.
        const double theta = 3.14159265358979 * i / rings;
        for (std::uint32_t s = 0; s < segments; ++s) {
            const double phi = 2 * 3.14159265358979 * s / segments;
            v.push_back({c.x + r * float(std::sin(theta) * std::cos(phi)), c.y + r * float(std::cos(theta)),
                         c.z + r * float(std::sin(theta) * std::sin(phi))});
        }
    }
    const std::uint32_t bottom = static_cast<std::uint32_t>(v.size());
    v.push_back({c.x, c.y - r, c.z});
    // Ring i starts at 1 because the pole occupies base. The modulo closes the seam: with 8
    // segments, s = 8 returns to the ring's first vertex.
    const auto ring = [&](std::uint32_t i, std::uint32_t s) { return base + 1 + (i - 1) * segments + s % segments; };
    std::vector<std::array<std::uint32_t, 3>> own;
    for (std::uint32_t s = 0; s < segments; ++s) {
        own.push_back({base, ring(1, s), ring(1, s + 1)});
        own.push_back({bottom, ring(rings - 1, s), ring(rings - 1, s + 1)});
        // Bands between neighbouring rings get two triangles per segment; with two rings there are
        // none and the caps meet directly.
        for (std::uint32_t i = 1; i + 1 < rings; ++i) {
            own.push_back({ring(i, s), ring(i + 1, s), ring(i + 1, s + 1)});
            own.push_back({ring(i, s), ring(i + 1, s + 1), ring(i, s + 1)});
        }
    }
    orientOutward(v, own, c);
    tris.insert(tris.end(), own.begin(), own.end());
}

// Takes the winding as given, so the triangles must be oriented beforehand.
inline Mesh triangleMesh(const std::vector<Vector3f>& v, const std::vector<std::array<std::uint32_t, 3>>& tris) {
    std::vector<Polygon> faces;
    faces.reserve(tris.size());
    for (const auto& t : tris)
        faces.emplace_back(std::vector<std::uint32_t>{t[0], t[1], t[2]});
    Mesh m("solid", v, faces);
    util::mesh::updateFaceNormals(m);
    return m;
}

// Signed volume of a closed mesh by the divergence theorem (faces as fans).
inline double signedVolume(const Mesh& m) {
    // Each fan triangle adds the signed volume a . (b x c) / 6 of its tetrahedron with the origin.
    // Parts outside the solid cancel only if the mesh is closed and consistently wound; inward
    // winding makes the sum negative. For the unit cube, the three sides through the origin add 0
    // and the other three 1/3 each, giving 1.
    double sum = 0;
    for (const Polygon& f : m.faces) {
        // Read before the loop tests the size, so a face must have at least one index.
        const Vector3f& a = m.vertices[f.indices[0]];
        for (std::size_t k = 1; k + 1 < f.indices.size(); ++k) {
            const Vector3f& b = m.vertices[f.indices[k]];
            const Vector3f& c = m.vertices[f.indices[k + 1]];
            sum += (double(a.x) * (double(b.y) * c.z - double(b.z) * c.y) -
                    double(a.y) * (double(b.x) * c.z - double(b.z) * c.x) +
                    double(a.z) * (double(b.x) * c.y - double(b.y) * c.x)) /
                   6.0;
        }
    }
    return sum;
}

} // namespace meshtest

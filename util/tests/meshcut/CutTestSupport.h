/*
 * Builds simple closed solids for the cut tests and measures what a cut leaves behind. prism lays
 * out rings of vertices, winds the faces outward and records hole groups, and unitCube is its
 * simplest use. isClosed and volume then judge a mesh from its faces alone, so they work on inputs
 * and on cut halves alike.
 */
#pragma once

#include "gnrtest/TestMeshes.h"
#include "util/Mesh.h"
#include "util/PolygonMath.h"
#include "util/Triangulator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

namespace cuttest {

using util::Mesh;
using util::Vector3f;
using Polygon = Mesh::Polygon;
using Ring = std::vector<std::array<float, 2>>;
using gnrtest::holedSlab;

// The normal comes from the positions behind the indices, so the vertices must already be in the
// list.
inline Polygon makeFace(const std::vector<Vector3f>& vertices, std::vector<std::uint32_t> indices) {
    Polygon p(indices);
    util::computePolygonNormal(vertices, &p.indices, p.normal);
    return p;
}

// A prism over a counter-clockwise ring from z = 0 to z = height, optionally with a hole ring
// (also counter-clockwise) through it: the top and bottom faces then hold hole faces.
inline Mesh prism(const Ring& outer, float height, const Ring& hole = {}) {
    std::vector<Vector3f> v;
    // Appends the ring at z = 0 and then at the given height. With n points, bottom point i is
    // base + i and the one above it is base + n + i.
    const auto addRing = [&](const Ring& ring) {
        const auto base = static_cast<std::uint32_t>(v.size());
        for (const auto& p : ring)
            v.push_back({p[0], p[1], 0});
        for (const auto& p : ring)
            v.push_back({p[0], p[1], height});
        return base;
    };
    const std::uint32_t o = addRing(outer);
    const auto n = static_cast<std::uint32_t>(outer.size());
    std::vector<std::vector<std::uint32_t>> idx;
    std::vector<std::uint32_t> bottom, top;
    for (std::uint32_t i = 0; i < n; ++i) {
        // The bottom runs backwards so that it faces down: for four points, 3, 2, 1, 0 below and
        // 4, 5, 6, 7 above.
        bottom.push_back(o + n - 1 - i);
        top.push_back(o + n + i);
    }
    idx.push_back(bottom);
    idx.push_back(top);
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t j = (i + 1) % n;
        idx.push_back({o + i, o + j, o + n + j, o + n + i});
    }
    std::vector<std::uint32_t> holes;
    if (!hole.empty()) {
        const std::uint32_t h = addRing(hole);
        const auto m = static_cast<std::uint32_t>(hole.size());
        std::vector<std::uint32_t> hb, ht;
        for (std::uint32_t i = 0; i < m; ++i) {
            // Hole faces wind against the face around them, and the walls below are reversed too,
            // so they face into the hole.
            hb.push_back(h + i);
            ht.push_back(h + m + m - 1 - i);
        }
        const auto hbIndex = static_cast<std::uint32_t>(idx.size());
        idx.push_back(hb);
        idx.push_back(ht);
        for (std::uint32_t i = 0; i < m; ++i) {
            const std::uint32_t j = (i + 1) % m;
            idx.push_back({h + j, h + i, h + m + i, h + m + j});
        }
        // Relies on the bottom and top having been pushed first, as faces 0 and 1.
        holes = {0, hbIndex, util::HOLE_GROUP_END, 1, hbIndex + 1, util::HOLE_GROUP_END};
    }
    std::vector<Polygon> faces;
    for (auto& f : idx)
        faces.push_back(makeFace(v, f));
    return Mesh("prism", v, faces, holes);
}

inline Mesh unitCube() {
    return prism({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1);
}

// Each undirected edge of the non-empty faces (holes included) is used by exactly two faces.
inline bool isClosed(const Mesh& m) {
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> uses;
    for (const Polygon& f : m.faces) {
        const std::size_t n = f.indices.size();
        for (std::size_t i = 0; i < n; ++i) {
            std::uint32_t a = f.indices[i], b = f.indices[(i + 1) % n];
            // Putting the smaller index first makes both directions of an edge share one key, so
            // winding is not checked.
            if (a > b)
                std::swap(a, b);
            ++uses[{a, b}];
        }
    }
    // A mesh without edges does not count as closed.
    if (uses.empty())
        return false;
    for (const auto& [edge, count] : uses) {
        if (count != 2)
            return false;
    }
    return true;
}

// Volume summed over the mesh's own triangulation.
inline double volume(const Mesh& m) {
    util::Triangulator triangulator;
    const auto t = triangulator.triangulate(m);
    double sum = 0;
    for (const Polygon& f : t->faces) {
        if (f.indices.size() != 3)
            continue;
        const Vector3f& a = t->vertices[f.indices[0]];
        const Vector3f& b = t->vertices[f.indices[1]];
        const Vector3f& c = t->vertices[f.indices[2]];
        // Adds the signed volume of the tetrahedron between the origin and the triangle. For a
        // closed mesh facing outward the parts outside cancel, wherever the origin lies.
        sum += (double(a.x) * (double(b.y) * c.z - double(b.z) * c.y) -
                double(a.y) * (double(b.x) * c.z - double(b.z) * c.x) +
                double(a.z) * (double(b.x) * c.y - double(b.y) * c.x)) /
               6.0;
    }
    return sum;
}

} // namespace cuttest

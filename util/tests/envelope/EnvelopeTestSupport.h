/*
 * Builds small face meshes, runs the envelope operation on them and measures what comes back.
 * makeFace turns rings of points into a mesh whose face 0 is the outer ring, and envelopeOf hands
 * that face to buildFaceEnvelope together with the levels from makeLevels. The angle and base
 * height lists need one entry per corner of the outer ring, in ring order. volumeOf and isClosed
 * then judge the returned mesh by its geometry alone.
 */
#pragma once

#include "util/Matrix.h"
#include "util/Mesh.h"
#include "util/envelope/FaceEnvelope.h"
#include "util/mesh/FaceNormals.h"

#include <cmath>
#include <map>
#include <memory>
#include <numeric>
#include <string>
#include <tuple>
#include <vector>

namespace envelopetest {

using util::Mesh;
using util::Vector3f;

// The volume enclosed by the faces (divergence theorem over fan triangles), in double precision.
inline double volumeOf(const Mesh& mesh) {
    double sum = 0.0;
    for (const Mesh::Polygon& f : mesh.faces) {
        if (f.indices.size() < 3)
            continue;
        const Vector3f& a = mesh.vertices[f.indices[0]];
        // The triangles are signed, so the total is positive only if the faces are wound outward,
        // and it is independent of the origin only if they close. Concave faces still come out
        // right, because fan triangles outside the outline cancel. Hole faces are summed too:
        // wound against their face, they subtract their area.
        for (std::size_t i = 1; i + 1 < f.indices.size(); ++i) {
            const Vector3f& b = mesh.vertices[f.indices[i]];
            const Vector3f& c = mesh.vertices[f.indices[i + 1]];
            sum += double(a.x) * (double(b.y) * c.z - double(b.z) * c.y) +
                   double(a.y) * (double(b.z) * c.x - double(b.x) * c.z) +
                   double(a.z) * (double(b.x) * c.y - double(b.y) * c.x);
        }
    }
    return sum / 6.0;
}

// Whether every edge, after welding vertices within 1e-5, is walked once in each direction.
inline bool isClosed(const Mesh& mesh) {
    std::vector<std::uint32_t> canonical(mesh.vertices.size());
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
        canonical[i] = static_cast<std::uint32_t>(i);
        for (std::size_t j = 0; j < i; ++j) {
            const Vector3f d = mesh.vertices[i] - mesh.vertices[j];
            if (std::sqrt(util::dot(d, d)) < 1e-5f) {
                // Taking the earlier vertex's canonical index, not j itself, lets a run of close
                // vertices share one number.
                canonical[i] = canonical[j];
                break;
            }
        }
    }
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> uses;
    for (const Mesh::Polygon& f : mesh.faces) {
        const std::size_t n = f.indices.size();
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t a = canonical[f.indices[i]], b = canonical[f.indices[(i + 1) % n]];
            if (a != b)
                ++uses[{a, b}];
        }
    }
    // A long edge on one face that meets two shorter ones on its neighbour counts as open, since
    // A-B has no partner in B-M and M-A. Edges that welding shrank to a point were not counted,
    // and a mesh without any edges is not closed.
    for (const auto& [edge, count] : uses) {
        const auto back = uses.find({edge.second, edge.first});
        if (count != 1 || back == uses.end() || back->second != 1)
            return false;
    }
    return !uses.empty();
}

// A mesh of one face (and optional hole faces) from rings of points.
inline Mesh makeFace(const std::vector<Vector3f>& outer, const std::vector<std::vector<Vector3f>>& holes = {}) {
    std::vector<Vector3f> vertices = outer;
    std::vector<Mesh::Polygon> faces;
    std::vector<std::uint32_t> ring(outer.size());
    std::iota(ring.begin(), ring.end(), 0u);
    faces.emplace_back(ring);
    std::vector<std::uint32_t> holeTable;
    if (!holes.empty()) {
        holeTable.push_back(0);
        for (const auto& h : holes) {
            std::vector<std::uint32_t> hr;
            for (const Vector3f& p : h) {
                hr.push_back(static_cast<std::uint32_t>(vertices.size()));
                vertices.push_back(p);
            }
            // The index is read before the hole's face is added, so it is the position that face
            // will take. One hole gives the table {0, 1, HOLE_GROUP_END}: the outer face, its
            // holes, then the end mark.
            holeTable.push_back(static_cast<std::uint32_t>(faces.size()));
            faces.emplace_back(hr);
        }
        holeTable.push_back(util::HOLE_GROUP_END);
    }
    Mesh mesh("face", vertices, faces, holeTable);
    util::mesh::updateFaceNormals(mesh);
    return mesh;
}

// The levels the envelope operation derives from per-side base heights and angles.
inline std::vector<util::EnvelopeLevel> makeLevels(const std::vector<double>& baseHeights,
                                                   const std::vector<double>& angles) {
    std::vector<util::EnvelopeLevel> levels(1);
    levels[0].angles.assign(angles.size(), 90.0f);
    std::vector<std::size_t> order(baseHeights.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return baseHeights[a] < baseHeights[b]; });
    // Sides come in order of rising base height and stay vertical until their own level. A new
    // level copies the one before it, so sides that already lean keep their angle. Heights {3, 0,
    // 0, 0} with angles {45, 90, 90, 90} give a first level with four vertical sides and a second
    // at height 3 where side 0 leans at 45. Heights within 8e-4 of the current level join it.
    for (std::size_t s : order) {
        const float h = static_cast<float>(std::max(0.0, baseHeights[s]));
        if (h > levels.back().height + 8e-4f) {
            util::EnvelopeLevel next = levels.back();
            next.height = h;
            levels.push_back(next);
        }
        levels.back().angles[s] = static_cast<float>(angles[s]);
    }
    return levels;
}

// The envelope of face 0 with one side per edge.
inline std::unique_ptr<Mesh> envelopeOf(const Mesh& mesh, float maxHeight, const std::vector<double>& baseHeights,
                                        const std::vector<double>& angles, const Vector3f& direction,
                                        std::wstring* warnings = nullptr) {
    const Mesh::HoleMap holeMap(mesh.holes);
    std::vector<std::uint32_t> sides(mesh.faces[0].indices.size());
    std::iota(sides.begin(), sides.end(), 0u);
    return util::buildFaceEnvelope(mesh, 0, holeMap, maxHeight, makeLevels(baseHeights, angles), baseHeights, angles,
                                   sides, direction, warnings);
}

// A rotation by degrees about a unit axis applied to points and directions.
inline util::Matrixf tilt() {
    util::Matrixf m;
    util::Matrixf::fromEulerAngles(m, 30.0f, -20.0f, 55.0f);
    return m;
}

inline Vector3f apply(const util::Matrixf& m, const Vector3f& p) {
    Vector3f out;
    util::Matrixf::transformPoint(m, p, out);
    return out;
}

// One corner lies at the origin, so after a pure rotation a point's height above the face is still
// its dot product with the rotated up direction. countCapFaces relies on this.
inline std::vector<Vector3f> square(float size) {
    return {{0, 0, 0}, {size, 0, 0}, {size, size, 0}, {0, size, 0}};
}

} // namespace envelopetest

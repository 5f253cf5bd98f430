#pragma once

// Lots, shapes and solid checks shared by the roof and taper tests.

#include "cgaltest/SurfaceOracles.h"
#include "gnrtest/SolidMeasures.h"
#include "gnrtest/TestMeshes.h"
#include "shape/Shape.h"

#include "util/Geometry.h"
#include "util/Matrix.h"
#include "util/Mesh.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace roofstest {

using core::Shape;
using util::Geometry;
using util::GeometryPtr;
using util::Mesh;
using util::Vector3f;
using List = std::vector<std::uint32_t>;

constexpr std::uint32_t SEP = std::numeric_limits<std::uint32_t>::max();

// A lot face in the x-z plane facing up: (x0, z0) to (x1, z1) wound counter-clockwise seen from +y.
inline std::vector<Vector3f> rectangle(float x0, float z0, float x1, float z1) {
    return {{x0, 0, z0}, {x0, 0, z1}, {x1, 0, z1}, {x1, 0, z0}};
}

// The same ring wound the other way (a hole of an upward face).
inline std::vector<Vector3f> reversedRectangle(float x0, float z0, float x1, float z1) {
    return {{x0, 0, z0}, {x1, 0, z0}, {x1, 0, z1}, {x0, 0, z1}};
}

inline std::unique_ptr<Mesh> lotMesh(const std::vector<std::vector<Vector3f>>& rings, const List& holes = {}) {
    std::vector<Vector3f> vertices;
    std::vector<List> faces;
    for (const auto& ring : rings) {
        List face;
        for (const Vector3f& v : ring) {
            face.push_back(static_cast<std::uint32_t>(vertices.size()));
            vertices.push_back(v);
        }
        faces.push_back(face);
    }
    auto mesh = gnrtest::meshOf(vertices, faces, holes);
    mesh->name = "lot";
    return mesh;
}

// A shape whose scope is fitted to the lot meshes.
inline std::unique_ptr<Shape> lotShape(std::vector<std::unique_ptr<Mesh>> meshes) {
    auto shape = std::make_unique<Shape>();
    shape->setGeometry(GeometryPtr(new Geometry("lot", std::move(meshes))));
    shape->fitScopeToGeometry();
    return shape;
}

inline std::unique_ptr<Shape> lotShape(std::unique_ptr<Mesh> mesh) {
    std::vector<std::unique_ptr<Mesh>> meshes;
    meshes.push_back(std::move(mesh));
    return lotShape(std::move(meshes));
}

struct SolidCheck {
    bool closed = false;
    bool outward = false;
    double volume = 0;
};

inline SolidCheck checkSolid(const gnrtest::WeldedSurface& s) {
    SolidCheck c;
    c.closed = gnrtest::everyEdgeUsedTwiceOppositely(s);
    std::vector<cgaltest::Point3> points;
    std::vector<cgaltest::Cycle> faces;
    gnrtest::toOracle(s, points, faces);
    const cgaltest::OrientationCheck o = cgaltest::checkOutwardOrientation(points, faces);
    c.outward = o.loaded && o.allOutward && o.components == 1;
    c.volume = gnrtest::signedVolume(s);
    return c;
}

inline std::vector<Vector3f> worldCorners(const Shape& shape, std::size_t meshIndex, std::size_t face) {
    util::Matrixd m = util::Matrixd::identity();
    shape.getGeometryTrafo(m);
    const Mesh& mesh = shape.geometry->getMesh(meshIndex);
    std::vector<Vector3f> out;
    for (std::uint32_t v : mesh.faces[face].indices) {
        const Vector3f& a = mesh.vertices[v];
        out.push_back(Vector3f{static_cast<float>(m.m[0] * a.x + m.m[4] * a.y + m.m[8] * a.z + m.m[12]),
                               static_cast<float>(m.m[1] * a.x + m.m[5] * a.y + m.m[9] * a.z + m.m[13]),
                               static_cast<float>(m.m[2] * a.x + m.m[6] * a.y + m.m[10] * a.z + m.m[14])});
    }
    return out;
}

// Whether the corners are the ring reversed (the old second corner first, as Polygon::reverse
// leaves it) or any rotation of the reversed ring.
inline bool isReversedRing(const std::vector<Vector3f>& corners, const std::vector<Vector3f>& ring) {
    if (corners.size() != ring.size())
        return false;
    const std::size_t n = ring.size();
    for (std::size_t start = 0; start < n; ++start) {
        bool same = true;
        for (std::size_t k = 0; k < n && same; ++k) {
            const Vector3f& a = corners[k];
            const Vector3f& b = ring[(start + n - k) % n];
            same = std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f && std::fabs(a.z - b.z) < 1e-4f;
        }
        if (same)
            return true;
    }
    return false;
}

// The ring turned to start at its second corner: for rectangle() the long side comes first.
inline std::vector<Vector3f> fromSecondCorner(std::vector<Vector3f> ring) {
    std::rotate(ring.begin(), ring.begin() + 1, ring.end());
    return ring;
}

} // namespace roofstest

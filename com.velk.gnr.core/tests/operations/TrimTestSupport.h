#pragma once

#include "operations/component/ComponentShapes.h"
#include "operations/insert/Trim.h"
#include "shape/Shape.h"

#include "cgaltest/MeshClip.h"

#include "util/Geometry.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

// Shapes, trim planes and measures in object coordinates for the trimming and component tests.
namespace trimtest {

using util::Matrixf;
using util::Mesh;
using util::Vector3f;

// The shape's geometry carried into object coordinates (pivot, scope and fit).
inline Matrixf geometryToObject(const core::Shape& s) {
    util::Matrixd m = util::Matrixd::identity();
    s.getGeometryTrafo(m);
    Matrixf f;
    for (std::size_t i = 0; i < 16; ++i)
        f.m[i] = static_cast<float>(m.m[i]);
    return f;
}

inline std::vector<Vector3f> objectVertices(const core::Shape& s) {
    const Matrixf m = geometryToObject(s);
    std::vector<Vector3f> out;
    for (std::size_t i = 0; i < s.geometry->getMeshCount(); ++i) {
        for (const Vector3f& v : s.geometry->getMesh(i).vertices) {
            Vector3f r;
            Matrixf::transformPoint(m, v, r);
            out.push_back(r);
        }
    }
    return out;
}

inline double objectArea(const core::Shape& s) {
    const Matrixf m = geometryToObject(s);
    double area = 0;
    for (std::size_t i = 0; i < s.geometry->getMeshCount(); ++i)
        area += Mesh(s.geometry->getMesh(i), m).getArea();
    return area;
}

// A bounded plane through four corners; its normal follows their winding, its flags are set
// as given.
inline std::shared_ptr<util::TrimPlane> trimPlane(const std::vector<Vector3f>& corners, bool limited, bool horizontal,
                                                  bool vertical) {
    auto t = std::make_shared<util::TrimPlane>("trim", corners[0], corners[1], corners,
                                               Mesh::Polygon(std::vector<std::uint32_t>{0, 1, 2, 3}));
    t->isLimited = limited;
    t->isHorizontal = horizontal;
    t->isVertical = vertical;
    return t;
}

// x = at, kept side +x (or -x), y and z within [-r, r] around (at, c, c).
inline std::shared_ptr<util::TrimPlane> planeX(float at, bool positive, bool limited = false, bool horizontal = false,
                                               bool vertical = true, float c = 0.5f, float r = 3.0f) {
    std::vector<Vector3f> v{{at, c - r, c - r}, {at, c + r, c - r}, {at, c + r, c + r}, {at, c - r, c + r}};
    if (!positive)
        std::swap(v[1], v[3]);
    return trimPlane(v, limited, horizontal, vertical);
}

// The triangles of the geometry in object coordinates, vertices shared, for CGAL.
inline cgaltest::TriangleMesh objectTriangles(const core::Shape& s) {
    const Matrixf m = geometryToObject(s);
    cgaltest::TriangleMesh out;
    for (std::size_t i = 0; i < s.geometry->getMeshCount(); ++i) {
        const Mesh placed(s.geometry->getMesh(i), m);
        const std::size_t base = out.points.size();
        for (const Vector3f& v : placed.vertices)
            out.points.push_back({v.x, v.y, v.z});
        for (const Mesh::Polygon& f : placed.faces) {
            for (std::size_t k = 1; k + 1 < f.indices.size(); ++k)
                out.triangles.push_back({base + f.indices[0], base + f.indices[k], base + f.indices[k + 1]});
        }
    }
    return out;
}

// The surface of a closed mesh that CGAL's clips by the planes in turn leave, each keeping
// a x + b y + c z + d >= 0. The clips close the solid (a surface clip of the open remainder trips
// over coplanar faces in CGAL 5.5); the caps, lying in the planes, are left out of the area.
inline double clippedArea(cgaltest::TriangleMesh mesh, std::vector<std::array<double, 4>> planes) {
    // Everything turned to a generic orientation first (areas do not change): CGAL 5.5's clip
    // crashes where its clipping box shares a plane with an axis-aligned face.
    Matrixf r;
    Matrixf::fromEulerAngles(r, 17, 29, 41);
    auto turn = [&](std::array<double, 3>& q) {
        const std::array<double, 3> o = q;
        for (int i = 0; i < 3; ++i)
            q[i] = r.m[i] * o[0] + r.m[4 + i] * o[1] + r.m[8 + i] * o[2];
    };
    for (auto& q : mesh.points)
        turn(q);
    for (auto& p : planes) {
        std::array<double, 3> n{p[0], p[1], p[2]};
        turn(n);
        p = {n[0], n[1], n[2], p[3]};
    }
    for (const auto& p : planes) {
        cgaltest::TriangleMesh next;
        cgaltest::clipByPlane(mesh, {-p[0], -p[1], -p[2], -p[3]}, true, &next);
        mesh = std::move(next);
    }
    double area = 0;
    for (const auto& t : mesh.triangles) {
        const auto& a = mesh.points[t[0]];
        const auto& b = mesh.points[t[1]];
        const auto& c = mesh.points[t[2]];
        bool cap = false;
        for (const auto& p : planes) {
            auto on = [&](const std::array<double, 3>& q) {
                return std::fabs(p[0] * q[0] + p[1] * q[1] + p[2] * q[2] + p[3]) < 1e-6;
            };
            cap = cap || (on(a) && on(b) && on(c));
        }
        if (cap)
            continue;
        const double ux = b[0] - a[0], uy = b[1] - a[1], uz = b[2] - a[2];
        const double vx = c[0] - a[0], vy = c[1] - a[1], vz = c[2] - a[2];
        const double cx = uy * vz - uz * vy, cy = uz * vx - ux * vz, cz = ux * vy - uy * vx;
        area += 0.5 * std::sqrt(cx * cx + cy * cy + cz * cz);
    }
    return area;
}

// The plane of a trim plane's polygon in object coordinates (the shape's pivot frame applied).
inline std::array<double, 4> objectPlane(const core::Shape& s, const util::TrimPlane& t) {
    Matrixf p;
    s.getPivotTrafo(p);
    const Mesh placed(t, p);
    const Vector3f n = placed.faces.front().normal;
    const Vector3f q = placed.vertices[placed.faces.front().indices.front()];
    return {n.x, n.y, n.z, -(double(n.x) * q.x + double(n.y) * q.y + double(n.z) * q.z)};
}

} // namespace trimtest

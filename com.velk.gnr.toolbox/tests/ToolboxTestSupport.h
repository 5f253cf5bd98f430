#pragma once

// Fixtures of the toolbox tests: meshes, matrices (16 floats, column-major), a perspective frustum
// with its region corners, and world triangles in double for the CGAL oracles.

#include "gnrtest/TestMeshes.h"

#include "util/Mesh.h"
#include "util/TriangleMesh.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace toolboxtest {

using util::Vector3f;
using Floats16 = std::array<float, 16>;
using Point = std::array<double, 3>;

inline Floats16 identity() {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

inline Floats16 translation(float x, float y, float z) {
    Floats16 m = identity();
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

// The orthographic clip matrix that maps the box lo..hi onto the cube from -1 to 1.
inline Floats16 boxClip(const Point& lo, const Point& hi) {
    Floats16 m = identity();
    for (int a = 0; a < 3; ++a) {
        m[5 * a] = float(2 / (hi[a] - lo[a]));
        m[12 + a] = float(-(hi[a] + lo[a]) / (hi[a] - lo[a]));
    }
    return m;
}

// a x b, column-major, in double, rounded to float.
inline Floats16 multiply(const Floats16& a, const Floats16& b) {
    Floats16 out{};
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            double s = 0;
            for (int k = 0; k < 4; ++k)
                s += double(a[4 * k + i]) * double(b[4 * j + k]);
            out[4 * j + i] = float(s);
        }
    return out;
}

// The first three rows of m applied to p, in double.
inline Point apply(const Floats16& m, const Point& p) {
    return {m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12], m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13],
            m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14]};
}

// p through m divided by w (the fourth row), in double; w itself in the last argument.
inline Point projectDouble(const Floats16& m, const Point& p, double& w) {
    w = m[3] * p[0] + m[7] * p[1] + m[11] * p[2] + m[15];
    const Point q = apply(m, p);
    const double aw = std::fabs(w);
    return {q[0] / aw, q[1] / aw, q[2] / aw};
}

// A random rotation (unit quaternion), uniform scale and translation.
inline Floats16 randomTransform(std::mt19937& rng, float spread) {
    std::normal_distribution<double> g(0, 1);
    double q[4] = {g(rng), g(rng), g(rng), g(rng)};
    const double n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    for (double& c : q)
        c /= n;
    const double w = q[0], x = q[1], y = q[2], z = q[3];
    const double s = std::uniform_real_distribution<double>(0.5, 2)(rng);
    std::uniform_real_distribution<double> t(-spread, spread);
    return {float(s * (1 - 2 * (y * y + z * z))),
            float(s * 2 * (x * y + w * z)),
            float(s * 2 * (x * z - w * y)),
            0,
            float(s * 2 * (x * y - w * z)),
            float(s * (1 - 2 * (x * x + z * z))),
            float(s * 2 * (y * z + w * x)),
            0,
            float(s * 2 * (x * z + w * y)),
            float(s * 2 * (y * z - w * x)),
            float(s * (1 - 2 * (x * x + y * y))),
            0,
            float(t(rng)),
            float(t(rng)),
            float(t(rng)),
            1};
}

// The axis-aligned box as six outward quads (eight vertices).
inline std::unique_ptr<util::Mesh> boxMesh(const Point& lo, const Point& hi) {
    const float x0 = float(lo[0]), y0 = float(lo[1]), z0 = float(lo[2]);
    const float x1 = float(hi[0]), y1 = float(hi[1]), z1 = float(hi[2]);
    return gnrtest::meshOf({{x0, y0, z0},
                            {x1, y0, z0},
                            {x1, y1, z0},
                            {x0, y1, z0},
                            {x0, y0, z1},
                            {x1, y0, z1},
                            {x1, y1, z1},
                            {x0, y1, z1}},
                           {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}});
}

// A soup of separate random triangles inside the cube of the given half size around the centre.
inline std::unique_ptr<util::Mesh> randomSoup(std::mt19937& rng, std::size_t triangles, float half,
                                              const Vector3f& centre = {0, 0, 0}) {
    std::uniform_real_distribution<float> c(-half, half);
    std::vector<Vector3f> v;
    std::vector<std::vector<std::uint32_t>> faces;
    for (std::uint32_t t = 0; t < triangles; ++t) {
        for (int k = 0; k < 3; ++k)
            v.push_back({centre.x + c(rng), centre.y + c(rng), centre.z + c(rng)});
        faces.push_back({3 * t, 3 * t + 1, 3 * t + 2});
    }
    return gnrtest::meshOf(v, faces);
}

// An n x n grid of unit quads in the x-y plane at z = 0, from (0, 0).
inline std::unique_ptr<util::Mesh> gridMesh(std::uint32_t n) {
    std::vector<Vector3f> v;
    std::vector<std::vector<std::uint32_t>> faces;
    for (std::uint32_t y = 0; y <= n; ++y)
        for (std::uint32_t x = 0; x <= n; ++x)
            v.push_back({float(x), float(y), 0});
    for (std::uint32_t y = 0; y < n; ++y)
        for (std::uint32_t x = 0; x < n; ++x) {
            const std::uint32_t a = y * (n + 1) + x;
            faces.push_back({a, a + 1, a + n + 2, a + n + 1});
        }
    return gnrtest::meshOf(v, faces);
}

// World triangles of a triangle mesh under a transform, in double.
inline std::vector<std::array<Point, 3>> worldTriangles(const util::TriangleMesh& mesh, const Floats16& m) {
    std::vector<std::array<Point, 3>> out;
    const auto& v = mesh.vertices;
    const auto p = [&](std::uint32_t i) { return apply(m, {v[3 * i], v[3 * i + 1], v[3 * i + 2]}); };
    for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3)
        out.push_back({p(mesh.indices[i]), p(mesh.indices[i + 1]), p(mesh.indices[i + 2])});
    return out;
}

// OpenGL's perspective projection times a camera at eye looking at target (y up).
inline Floats16 perspectiveView(const Point& eye, const Point& target, double fovyDegrees, double aspect, double zNear,
                                double zFar) {
    const auto sub = [](const Point& a, const Point& b) { return Point{a[0] - b[0], a[1] - b[1], a[2] - b[2]}; };
    const auto cross = [](const Point& a, const Point& b) {
        return Point{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    };
    const auto norm = [](Point a) {
        const double n = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
        return Point{a[0] / n, a[1] / n, a[2] / n};
    };
    const auto dot = [](const Point& a, const Point& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    const Point f = norm(sub(target, eye));
    const Point s = norm(cross(f, {0, 1, 0}));
    const Point u = cross(s, f);
    const double view[16] = {s[0], u[0], -f[0], 0, s[1],         u[1],         -f[1],       0,
                             s[2], u[2], -f[2], 0, -dot(s, eye), -dot(u, eye), dot(f, eye), 1};
    const double g = 1.0 / std::tan(fovyDegrees * M_PI / 360.0);
    const double proj[16] = {g / aspect,
                             0,
                             0,
                             0,
                             0,
                             g,
                             0,
                             0,
                             0,
                             0,
                             (zFar + zNear) / (zNear - zFar),
                             -1,
                             0,
                             0,
                             2 * zFar * zNear / (zNear - zFar),
                             0};
    Floats16 out{};
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += proj[4 * k + i] * view[4 * j + k];
            out[4 * j + i] = float(sum);
        }
    return out;
}

// The inverse of m in double (Gauss-Jordan with pivoting).
inline std::array<double, 16> inverse(const Floats16& m) {
    double a[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            a[r][c] = m[4 * c + r];
            a[r][c + 4] = r == c ? 1 : 0;
        }
    for (int c = 0; c < 4; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c]))
                pivot = r;
        for (int k = 0; k < 8; ++k)
            std::swap(a[c][k], a[pivot][k]);
        const double d = a[c][c];
        for (int k = 0; k < 8; ++k)
            a[c][k] /= d;
        for (int r = 0; r < 4; ++r) {
            if (r == c)
                continue;
            const double f = a[r][c];
            for (int k = 0; k < 8; ++k)
                a[r][k] -= f * a[c][k];
        }
    }
    std::array<double, 16> out{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[4 * c + r] = a[r][c + 4];
    return out;
}

// The region corners of a clip matrix: the clip cube's corners taken back to world space, near face
// first, ordered so that every face plane's normal points out of the region.
inline std::array<float, 24> regionCorners(const Floats16& clip) {
    const std::array<double, 16> inv = inverse(clip);
    const auto back = [&](double x, double y, double z) {
        const double p[4] = {x, y, z, 1};
        double q[4] = {0, 0, 0, 0};
        for (int i = 0; i < 4; ++i)
            for (int k = 0; k < 4; ++k)
                q[i] += inv[4 * k + i] * p[k];
        return Point{q[0] / q[3], q[1] / q[3], q[2] / q[3]};
    };
    const auto build = [&](double sx) {
        const double xy[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
        std::array<Point, 8> p;
        for (int i = 0; i < 4; ++i) {
            p[i] = back(sx * xy[i][0], xy[i][1], -1);
            p[i + 4] = back(sx * xy[i][0], xy[i][1], 1);
        }
        return p;
    };
    std::array<Point, 8> p = build(1);
    // (P1 - P0) x (P3 - P0) must point away from the far face.
    const Point e1{p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
    const Point e3{p[3][0] - p[0][0], p[3][1] - p[0][1], p[3][2] - p[0][2]};
    const Point n{e1[1] * e3[2] - e1[2] * e3[1], e1[2] * e3[0] - e1[0] * e3[2], e1[0] * e3[1] - e1[1] * e3[0]};
    const Point toFar{p[4][0] - p[0][0], p[4][1] - p[0][1], p[4][2] - p[0][2]};
    if (n[0] * toFar[0] + n[1] * toFar[1] + n[2] * toFar[2] > 0)
        p = build(-1);
    std::array<float, 24> out{};
    for (int i = 0; i < 8; ++i)
        for (int k = 0; k < 3; ++k)
            out[3 * i + k] = float(p[i][k]);
    return out;
}

} // namespace toolboxtest

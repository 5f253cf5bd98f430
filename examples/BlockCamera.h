#pragma once

// The camera of the example host's picture: it frames a box from a three-quarter view above,
// looking down at about 35 degrees across the box's diagonal, far enough back that the box's
// bounding sphere fills the picture's height. Header-only: the host draws with it, its test
// projects the lots with it.

#include <algorithm>
#include <array>
#include <cmath>

namespace example {

struct Camera {
    double modelView[16];  // column-major
    double projection[16]; // column-major
    float viewInverse[16]; // column-major
};

// `box`: minimum x, y, z, then maximum x, y, z.
inline Camera frameBox(const std::array<float, 6>& box, int width, int height) {
    using Vec3 = std::array<double, 3>;
    const auto sub = [](const Vec3& a, const Vec3& b) { return Vec3{a[0] - b[0], a[1] - b[1], a[2] - b[2]}; };
    const auto dot = [](const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    const auto cross = [](const Vec3& a, const Vec3& b) {
        return Vec3{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    };
    const auto normalized = [&](const Vec3& a) {
        const double length = std::sqrt(dot(a, a));
        return Vec3{a[0] / length, a[1] / length, a[2] / length};
    };
    const Vec3 centre{(box[0] + box[3]) / 2.0, (box[1] + box[4]) / 2.0, (box[2] + box[5]) / 2.0};
    const Vec3 corner{box[3], box[4], box[5]};
    const double radius = std::max(1e-3, std::sqrt(dot(sub(corner, centre), sub(corner, centre))));
    const double fovY = 40 * M_PI / 180, aspect = double(width) / height;
    const double distance = radius / std::sin(fovY / 2);
    const Vec3 towards = normalized({1, 0.9, 1.3});
    const Vec3 eye{centre[0] + towards[0] * distance, centre[1] + towards[1] * distance,
                   centre[2] + towards[2] * distance};
    const Vec3 f = normalized(sub(centre, eye));
    const Vec3 s = normalized(cross(f, {0, 1, 0}));
    const Vec3 u = cross(s, f);

    Camera c{};
    double* m = c.modelView;
    for (int k = 0; k < 3; ++k) {
        m[4 * k] = s[k];
        m[4 * k + 1] = u[k];
        m[4 * k + 2] = -f[k];
    }
    m[12] = -dot(s, eye);
    m[13] = -dot(u, eye);
    m[14] = dot(f, eye);
    m[15] = 1;
    float* inverse = c.viewInverse;
    for (int k = 0; k < 3; ++k) {
        inverse[k] = float(s[k]);
        inverse[4 + k] = float(u[k]);
        inverse[8 + k] = float(-f[k]);
        inverse[12 + k] = float(eye[k]);
    }
    inverse[15] = 1;
    const double nearPlane = std::max(distance - 1.5 * radius, distance / 100), farPlane = distance + 1.5 * radius;
    const double t = 1 / std::tan(fovY / 2);
    double* p = c.projection;
    p[0] = t / aspect;
    p[5] = t;
    p[10] = (farPlane + nearPlane) / (nearPlane - farPlane);
    p[11] = -1;
    p[14] = 2 * farPlane * nearPlane / (nearPlane - farPlane);
    return c;
}

// The pixel a point falls on: x from the left, y from the top of a picture of the size.
inline std::array<double, 2> project(const Camera& c, const std::array<double, 3>& point, int width, int height) {
    double eye[4], clip[4];
    for (int r = 0; r < 4; ++r)
        eye[r] = c.modelView[r] * point[0] + c.modelView[4 + r] * point[1] + c.modelView[8 + r] * point[2] +
                 c.modelView[12 + r];
    for (int r = 0; r < 4; ++r)
        clip[r] = c.projection[r] * eye[0] + c.projection[4 + r] * eye[1] + c.projection[8 + r] * eye[2] +
                  c.projection[12 + r] * eye[3];
    return {(clip[0] / clip[3] + 1) / 2 * width, (1 - clip[1] / clip[3]) / 2 * height};
}

} // namespace example

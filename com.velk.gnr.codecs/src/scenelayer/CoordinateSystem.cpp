#include "scenelayer/CoordinateSystem.h"

#include <cmath>

namespace i3s {

CoordinateSystem::~CoordinateSystem() = default;

Quaternion quatFromAxes(const util::Vector3d& a, const util::Vector3d& b, const util::Vector3d& c) {
    const double t = a.x + b.y + c.z;
    if (t > 0) {
        const double s = 2 * std::sqrt(t + 1);
        return {(b.z - c.y) / s, (c.x - a.z) / s, (a.y - b.x) / s, s / 4};
    }
    if (a.x > b.y && a.x > c.z) {
        const double s = 2 * std::sqrt(1 + a.x - b.y - c.z);
        return {-s / 4, -(a.y + b.x) / s, -(a.z + c.x) / s, (c.y - b.z) / s};
    }
    if (b.y > c.z) {
        const double s = 2 * std::sqrt(1 + b.y - a.x - c.z);
        return {-(a.y + b.x) / s, -s / 4, -(b.z + c.y) / s, (a.z - c.x) / s};
    }
    const double s = 2 * std::sqrt(1 + c.z - a.x - b.y);
    return {-(a.z + c.x) / s, -(b.z + c.y) / s, -s / 4, (b.x - a.y) / s};
}

Quaternion quatMultiply(const Quaternion& p, const Quaternion& q) {
    return {p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y, p.w * q.y - p.x * q.z + p.y * q.w + p.z * q.x,
            p.w * q.z + p.x * q.y - p.y * q.x + p.z * q.w, p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z};
}

} // namespace i3s

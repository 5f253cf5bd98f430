// Read-only measures of a mesh's shape: boundary length, vertical pair height and the slab test.
#include "util/Mesh.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace util {

namespace {

float distance(const Vector3f& a, const Vector3f& b) {
    const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

float component(const Vector3f& v, int axis) {
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

// How far a cap normal may stray from the axis, per component; computed once.
const float CAP_TOLERANCE = static_cast<float>(std::tan(0.05 * 3.14159265358979323846 / 180.0));

} // namespace

float Mesh::getBoundaryLength() const {
    if (!points.empty())
        return 0.0f;
    float sum = 0.0f;
    if (!edges.empty()) {
        for (const Polygon& e : edges) {
            if (e.indices.size() >= 2)
                sum += distance(vertices[e.indices[0]], vertices[e.indices[1]]);
        }
        return sum;
    }
    const std::shared_ptr<const EdgeMap> connectivity = getConnectivity();
    for (const auto& [key, count] : *connectivity) {
        if (count != 1)
            continue;
        const auto low = static_cast<std::uint32_t>(key & 0xFFFFFFFFu);
        const auto high = static_cast<std::uint32_t>(key >> 32);
        sum += distance(vertices[low], vertices[high]);
    }
    return sum;
}

float Mesh::getVerticalPairHeight() const {
    bool anyPair = false;
    float top = std::numeric_limits<float>::max();
    float base = std::numeric_limits<float>::max();
    for (const Polygon& face : faces) {
        const std::vector<std::uint32_t>& idx = face.indices;
        for (std::size_t k = 0; k < idx.size(); ++k) {
            const Vector3f& a = vertices[idx[k]];
            if (k + 1 < idx.size())
                base = std::min(base, a.y);
            for (std::size_t h = k + 1; h < idx.size(); ++h) {
                const Vector3f& b = vertices[idx[h]];
                if (std::fabs(double(a.x) - double(b.x)) < 0.5 && std::fabs(double(a.z) - double(b.z)) < 0.5) {
                    anyPair = true;
                    top = std::min(top, std::max(a.y, b.y));
                }
            }
        }
    }
    return anyPair ? top - base : 0.0f;
}

bool Mesh::isSlab(int axis, float t, float c, float e) const {
    if (axis < 0 || axis > 2)
        return false;
    for (const Vector3f& v : vertices) {
        const float x = component(v, axis);
        if (std::fabs(x - c) > t && std::fabs(x - e) > t)
            return false;
    }
    const Vector3f u{axis == 0 ? 1.0f : 0.0f, axis == 1 ? 1.0f : 0.0f, axis == 2 ? 1.0f : 0.0f};
    std::size_t caps = 0;
    for (std::size_t f = 0; f < faces.size(); ++f) {
        const Vector3f& n = faces[f].normal;
        bool cap = true;
        for (int j = 0; j < 3 && cap; ++j)
            cap = std::fabs(std::fabs(component(n, j)) - component(u, j)) <= CAP_TOLERANCE;
        if (cap) {
            ++caps;
            continue;
        }
        if (!isFacePlanar(f, 0.05))
            return false;
        if (std::fabs(double(angleBetween(u, n)) * 57.29578 - 90.0) > 0.05)
            return false;
    }
    return caps == 0 || caps == 2;
}

} // namespace util

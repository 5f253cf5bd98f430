// Read-only measures of a mesh's shape: boundary length, vertical pair height and the slab test.
#include "util/Mesh.h"
#include "util/mesh/IsPrismAlongAxis.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace util {

namespace {

float distance(const Vector3f& a, const Vector3f& b) {
    const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

} // namespace

// A mesh with points measures 0, and one with explicit edges measures all of them. Otherwise an
// edge counts when exactly one face uses it: two triangles joined along a side have five edges,
// and the four outer ones are summed.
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
        // One 64-bit key holds both vertex indices, one in each half.
        const auto low = static_cast<std::uint32_t>(key & 0xFFFFFFFFu);
        const auto high = static_cast<std::uint32_t>(key >> 32);
        sum += distance(vertices[low], vertices[high]);
    }
    return sum;
}

// Compares the corners of each face in pairs and takes two as standing above one another when
// their x and z both differ by less than 0.5. The smallest upper end decides: upright rectangles
// from 0 to 3 and from 0 to 2 give 2.
float Mesh::getVerticalPairHeight() const {
    bool anyPair = false;
    float top = std::numeric_limits<float>::max();
    float base = std::numeric_limits<float>::max();
    for (const Polygon& face : faces) {
        const auto& idx = face.indices;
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
    // Without a pair, top still holds the largest float, so the difference would mean nothing.
    return anyPair ? top - base : 0.0f;
}

bool Mesh::isSlab(int axis, float t, float c, float e) const {
    return mesh::isPrismAlongAxis(*this, mesh::PrismAlongAxis{axis, t, c, e, mesh::PrismSides::PLANAR});
}

} // namespace util

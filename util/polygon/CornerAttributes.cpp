// The corner tests that decide whether faces can be joined, or a corner removed, without
// changing materials or texture coordinates.
#include "util/FaceView.h"
#include "util/Mesh.h"

#include <cmath>

namespace util {

namespace {

// An absolute distance in texture coordinates; a difference of exactly this much already counts as
// a mismatch.
constexpr float UV_TOLERANCE = 0.001f;

float distance(const Vector3f& a, const Vector3f& b) {
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return std::sqrt(x * x + y * y + z * z);
}

float distance(const Vector2f& a, const Vector2f& b) {
    const float x = a.x - b.x, y = a.y - b.y;
    return std::sqrt(x * x + y * y);
}

} // namespace

// Compares corner i of face a with corner j of face b by material and by texture coordinate
// values, so different indices with nearly equal coordinates still match.
bool Mesh::cornerAttributesMatch(std::size_t a, std::size_t b, std::size_t i, std::size_t j) const {
    if (!(getFaceMaterial(a) == getFaceMaterial(b)))
        return false;
    const Polygon& fa = faces.at(a);
    const Polygon& fb = faces.at(b);
    for (std::size_t set = 0; set < UV_SET_COUNT; ++set) {
        const std::span<const std::uint32_t> ua = FaceView(fa).uvIndices(set);
        // Face a decides which sets are compared. If a has a set that b lacks, the size test below
        // returns false.
        if (ua.empty())
            continue;
        const std::span<const std::uint32_t> ub = FaceView(fb).uvIndices(set);
        if (i >= ua.size() || j >= ub.size())
            return false;
        const std::vector<Vector2f>& coordinates = uvSets[set];
        // The negated form also makes a NaN distance a mismatch.
        if (!(distance(coordinates.at(ua[i]), coordinates.at(ub[j])) < UV_TOLERANCE))
            return false;
    }
    return true;
}

// Tests whether the corner's texture coordinates are what interpolation between its two neighbours
// gives at that point, so that removing it leaves the mapping unchanged.
bool Mesh::isCornerUVLinear(const Polygon& face, std::size_t i) const {
    const std::size_t n = face.indices.size();
    if (n == 0 || i >= n)
        return true;
    const std::size_t prev = (i + n - 1) % n, next = (i + 1) % n;
    const Vector3f& p = vertices.at(face.indices[i]);
    const float e = distance(p, vertices.at(face.indices[prev]));
    const float l = distance(vertices.at(face.indices[next]), p);
    // Both edges 0 long: the corner is expected halfway.
    const float sum = e + l;
    // Each neighbour is weighted by the length of the opposite edge, so the nearer one counts
    // more. With e = 1 and l = 3 the next corner gets 0.25 and the previous one 0.75.
    const float wNext = sum > 0.0f ? e / sum : 0.5f;
    const float wPrev = sum > 0.0f ? l / sum : 0.5f;
    for (std::size_t set = 0; set < UV_SET_COUNT; ++set) {
        const auto& uv = face.uvIndices[set];
        if (uv.empty())
            continue;
        const std::vector<Vector2f>& coordinates = uvSets[set];
        const Vector2f& c = coordinates.at(uv.at(i));
        const Vector2f& up = coordinates.at(uv.at(prev));
        const Vector2f& un = coordinates.at(uv.at(next));
        const Vector2f expected{wNext * un.x + wPrev * up.x, wNext * un.y + wPrev * up.y};
        if (!(distance(c, expected) < UV_TOLERANCE))
            return false;
    }
    return true;
}

} // namespace util

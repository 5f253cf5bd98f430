/*
 * Decides by corner angles alone, without comparing side lengths: four right angles in a closed
 * four-sided loop force opposite sides to match and the loop to be flat.
 */
#include "util/mesh/IsRectangle.h"

#include <cmath>

namespace util::mesh {

namespace {

// The unit direction from a to b; (0, 1, 0) for an edge of length 1e-25 or less.
Vector3f direction(const Vector3f& a, const Vector3f& b) {
    const Vector3f d{b.x - a.x, b.y - a.y, b.z - a.z};
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // Keeps coinciding corners from causing a division by zero; a NaN length takes this fallback
    // too.
    if (!(length > 1e-25f))
        return Vector3f{0.0f, 1.0f, 0.0f};
    return Vector3f{d.x / length, d.y / length, d.z / length};
}

} // namespace

bool isRectangle(const Mesh& mesh, std::size_t face, double toleranceDegrees) {
    if (face >= mesh.faces.size())
        return false;
    const auto& idx = mesh.faces[face].indices;
    if (idx.size() != 4 || mesh.getFaceHolesCount(static_cast<std::uint32_t>(face)) != 0)
        return false;
    for (std::uint32_t i : idx) {
        if (i >= mesh.vertices.size())
            return false;
    }
    constexpr double RAD_TO_DEG = 57.29577951308232;
    for (std::size_t c = 0; c < 4; ++c) {
        const Vector3f& corner = mesh.vertices[idx[c]];
        // Adding 3 modulo 4 steps back one corner without going below zero: corner 0 is measured
        // between corners 3 and 1.
        const Vector3f toPrevious = direction(corner, mesh.vertices[idx[(c + 3) % 4]]);
        const Vector3f toNext = direction(corner, mesh.vertices[idx[(c + 1) % 4]]);
        const double degrees = double(angleBetween(toPrevious, toNext)) * RAD_TO_DEG;
        if (!(std::fabs(degrees - 90.0) <= toleranceDegrees))
            return false;
    }
    return true;
}

} // namespace util::mesh

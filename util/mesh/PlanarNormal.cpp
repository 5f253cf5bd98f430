/*
 * Tests whether a mesh is flat by comparing its face normals with their normalised sum, in which
 * holes count negatively; the sum is handed back even when the test fails.
 */
#include "util/Mesh.h"

#include <cmath>

namespace util {

bool Mesh::getPlanarNormal(float angleDegrees, Vector3f& normal) const {
    const HoleMap holeMap(holes);
    Vector3f sum{0, 0, 0};
    for (std::uint32_t f = 0; f < faces.size(); ++f) {
        const Vector3f& n = faces[f].normal;
        sum = holeMap.getOuter(f) >= 0 ? sum - n : sum + n;
    }
    normal = normalized(sum);
    const float limit = std::cos(angleDegrees * 0.017453292f);
    for (std::uint32_t f = 0; f < faces.size(); ++f) {
        if (faces[f].isEmpty())
            continue; // a face without corners has no direction
        const float d = Vector3f::dot(faces[f].normal, normal);
        // The absolute value lets a face turned the opposite way pass too. For 10 degrees the
        // limit is about 0.985.
        if (std::fabs(holeMap.getOuter(f) >= 0 ? -d : d) < limit)
            return false;
    }
    return true;
}

} // namespace util

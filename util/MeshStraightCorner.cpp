#include "util/Mesh.h"

namespace util {

bool Mesh::isStraightCorner(const Polygon& face, std::size_t corner, float maxDegrees) const {
    const std::size_t n = face.indices.size();
    if (n == 0)
        return false;
    const Vector3f& a = vertices.at(face.indices[(corner + n - 1) % n]);
    const Vector3f& p = vertices.at(face.indices[corner % n]);
    const Vector3f& b = vertices.at(face.indices[(corner + 1) % n]);
    Vector3f in{p.x - a.x, p.y - a.y, p.z - a.z};
    Vector3f out{b.x - p.x, b.y - p.y, b.z - p.z};
    float length = 0;
    Vector3f::normalizeGetLength(in, length);
    Vector3f::normalizeGetLength(out, length);
    return angleBetween(in, out) * 57.29578f < maxDegrees;
}

} // namespace util

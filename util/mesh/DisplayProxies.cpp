// Placements of the unit cube on edge primitives and of the marker sphere on point primitives.
#include "util/mesh/DisplayProxies.h"
#include "util/mesh/FaceNormals.h"

#include <cmath>

namespace util {

namespace {

// Normalises its own copy and ignores the flag normalizeGetLength returns, so for a vector without
// length callers get whatever that call leaves in v. getEdgeBoxTrafos calls normalizeGetLength
// itself where it needs the flag.
Vector3f unitOrUp(Vector3f v) {
    float length;
    Vector3f::normalizeGetLength(v, length);
    return v;
}

Vector3f crossed(const Vector3f& a, const Vector3f& b) {
    Vector3f c;
    Vector3f::cross(c, a, b);
    return c;
}

// Positions carried by m, the primitives' directions by its cofactors (normalised), and one
// identity placement per primitive.
void prepare(const Mesh& mesh, const std::vector<Mesh::Polygon>& primitives, const Matrixf& m,
             std::vector<Vector3f>& positions, std::vector<Vector3f>& directions, std::vector<Matrixf>& out) {
    positions.resize(mesh.vertices.size());
    for (std::size_t v = 0; v < mesh.vertices.size(); ++v)
        Matrixf::transformPoint(m, mesh.vertices[v], positions[v]);
    // Cofactors keep a direction perpendicular to its surface under uneven scale, which m itself
    // would not. Scale (2, 1, 1) has cofactors (1, 2, 2): the tangent (1, -1, 0) becomes (2, -1,
    // 0), the normal (1, 1, 0) becomes (1, 2, 0), and their dot product stays 0.
    Matrixf normalMatrix;
    Matrixf::cofactors(m, normalMatrix);
    directions.resize(primitives.size());
    for (std::size_t i = 0; i < primitives.size(); ++i) {
        Matrixf::transformVector(normalMatrix, primitives[i].normal, directions[i]);
        directions[i] = unitOrUp(directions[i]);
    }
    // Callers skip primitives with too few indices, and those keep this identity, so out stays
    // parallel to the primitive list.
    out.assign(primitives.size(), Matrixf::identity());
}

// T(p) R(frame) S(sx, sy, sz) T(shift); the rotation left out when all its angles are 0.
Matrixf place(const Vector3f& p, const Vector3f& x, const Vector3f& y, const Vector3f& z, const Vector3f& scale,
              const Vector3f& shift) {
    Vector3f angles;
    Matrixf::anglesFromAxes(x, y, z, angles.x, angles.y, angles.z);
    Matrixf result = Matrixf::identity();
    Matrixf::translate(result, p);
    Matrixf::rotateEuler(result, angles);
    // Multiplying whole columns of the column-major matrix applies the scale on the right, so it
    // acts before the rotation. Column 3, the translation, is left out, or p would be scaled as
    // well.
    for (int c = 0; c < 3; ++c) {
        const float s = c == 0 ? scale.x : (c == 1 ? scale.y : scale.z);
        for (int r = 0; r < 4; ++r)
            result.m[4 * c + r] *= s;
    }
    // Added last, so it acts on the unit shape first; the shift is therefore given in unit-shape
    // lengths, not in scaled ones.
    Matrixf::translate(result, shift);
    return result;
}

} // namespace

namespace mesh {

void getEdgeBoxTrafos(const Mesh& mesh, const Matrixf& m, float thickness, std::vector<Matrixf>& out) {
    const auto& edges = mesh.edges;
    std::vector<Vector3f> positions, directions;
    prepare(mesh, edges, m, positions, directions, out);
    for (std::size_t i = 0; i < edges.size(); ++i) {
        const auto& idx = edges[i].indices;
        if (idx.size() < 2)
            continue;
        const Vector3f& p0 = positions[idx[0]];
        const Vector3f& p1 = positions[idx[1]];
        Vector3f u{p1.x - p0.x, p1.y - p0.y, p1.z - p0.z};
        float length;
        // An edge whose ends coincide gets scale 0 along its axis and so a flat box.
        if (!Vector3f::normalizeGetLength(u, length))
            length = 0.0f;
        const Vector3f& n = directions[i];
        // u, w and n form a right-handed frame when the stored normal is perpendicular to the
        // edge; n is used as it stands and not squared up against u.
        const Vector3f w = unitOrUp(crossed(n, u));
        // The shift centres the cube across the edge but leaves its x range at 0 to 1, so it spans
        // p0 to p1. With length 4 and thickness 0.2 the cube corner (1, 1, 1) shifts to (1, 0.5,
        // 0.5) and scales to (4, 0.1, 0.1) in the edge's frame.
        out[i] = place(p0, u, w, n, {length, thickness, thickness}, {0.0f, -0.5f, -0.5f});
    }
}

void getPointMarkerTrafos(const Mesh& mesh, const Matrixf& m, float size, std::vector<Matrixf>& out) {
    const auto& points = mesh.points;
    std::vector<Vector3f> positions, directions;
    prepare(mesh, points, m, positions, directions, out);
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (points[i].indices.empty())
            continue;
        const Vector3f& n = directions[i];
        const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
        // Picks a helper axis that is not the normal's dominant one, so the cross product below
        // does not vanish for a nonzero normal. (1, 0, 0) picks y, while (0, 1, 0) and (0, 0, 1)
        // keep x.
        Vector3f a{1, 0, 0};
        if (ax > az && ay > az)
            a = Vector3f{0, 0, 1};
        else if (ax > ay)
            a = Vector3f{0, 1, 0};
        const Vector3f e1 = unitOrUp(crossed(n, a));
        const Vector3f e2 = unitOrUp(crossed(e1, n));
        // The normal takes the y slot because the sphere's poles lie on y; the shift moves the
        // sphere's centre from (0.5, 0.5, 0.5) onto the point.
        out[i] = place(positions[points[i].indices[0]], e1, n, e2, {size, size, size}, {-0.5f, -0.5f, -0.5f});
    }
}

} // namespace mesh

namespace {

// Builds a sphere of radius 0.5 inside the unit cube from three rings of eight vertices (0 to 7
// lower, 8 to 15 middle, 16 to 23 upper) and the poles 24 and 25, giving 16 quads and 16
// triangles.
Mesh* buildPointMarkerMesh() {
    constexpr float RING_RADIUS = 0.353553f, RING_NORMAL = 0.698872f, RING_NORMAL_Y = 0.715247f;
    std::vector<Vector3f> vertices(26), normals(26);
    for (std::uint32_t k = 0; k < 8; ++k) {
        // The angle runs backwards from -45 to -360 degrees; together with the corner orders below
        // this makes the faces counter-clockwise seen from outside. Changing the direction would
        // turn them all inside out.
        const double theta = -45.0 * (k + 1) * 3.14159265358979323846 / 180.0;
        const float hx = static_cast<float>(std::cos(theta)), hz = static_cast<float>(std::sin(theta));
        vertices[k] = {0.5f + RING_RADIUS * hx, 0.146447f, 0.5f + RING_RADIUS * hz};
        normals[k] = {RING_NORMAL * hx, -RING_NORMAL_Y, RING_NORMAL * hz};
        vertices[8 + k] = {0.5f + 0.5f * hx, 0.5f, 0.5f + 0.5f * hz};
        normals[8 + k] = {hx, 0.0f, hz};
        vertices[16 + k] = {0.5f + RING_RADIUS * hx, 0.853553f, 0.5f + RING_RADIUS * hz};
        normals[16 + k] = {RING_NORMAL * hx, RING_NORMAL_Y, RING_NORMAL * hz};
    }
    vertices[24] = {0.5f, 0.0f, 0.5f};
    normals[24] = {0.0f, -1.0f, 0.0f};
    vertices[25] = {0.5f, 1.0f, 0.5f};
    normals[25] = {0.0f, 1.0f, 0.0f};

    std::vector<std::vector<std::uint32_t>> corners;
    for (std::uint32_t k = 0; k < 8; ++k)
        corners.push_back({k, (k + 1) % 8, 8 + (k + 1) % 8, 8 + k});
    for (std::uint32_t k = 0; k < 8; ++k)
        corners.push_back({8 + k, 8 + (k + 1) % 8, 16 + (k + 1) % 8, 16 + k});
    // The lower cap lists k + 1 before k, the reverse of the upper cap, because its pole lies on
    // the other side of the ring.
    for (std::uint32_t k = 0; k < 8; ++k)
        corners.push_back({(k + 1) % 8, k, 24});
    for (std::uint32_t k = 0; k < 8; ++k)
        corners.push_back({16 + k, 16 + (k + 1) % 8, 25});
    std::vector<Mesh::Polygon> faces;
    for (const auto& c : corners) {
        Mesh::Polygon face(c);
        // Vertices and normals were filled in the same order, so one index list serves both and
        // neighbouring faces share their corner normals.
        face.normalIndices = c;
        faces.push_back(std::move(face));
    }
    auto* mesh = new Mesh("Sphere", vertices, normals, faces);
    mesh::updateFaceNormals(*mesh);
    return mesh;
}

} // namespace

// Every call hands out the same mesh, so callers may hold on to the reference.
const Mesh& getPointMarkerMesh() {
    // Deliberately never destroyed; the function-local static makes the first build thread-safe.
    static const Mesh* const sphere = buildPointMarkerMesh();
    return *sphere;
}

} // namespace util

/*
 * Clips a polygon to one side of a plane. splitByFacePlane derives the plane and the per-vertex
 * distances and hands both to clipFaceByPlane, which settles faces on one side early and walks a
 * mixed face edge by edge, building the result in scratch. The field decides the side while normal
 * and d place the crossings, so they must describe the same plane. New corners are appended to the
 * mesh's tables, so older indices stay valid, but a field made before the clip does not cover
 * them.
 */
#include "util/mesh/ClipFaceByPlane.h"

#include "util/FaceView.h"
#include "util/PolygonMath.h"
#include "util/mesh/CutByField.h"
#include "util/mesh/FaceRecords.h"

#include <cmath>

namespace util {

namespace {

constexpr float ZERO_FIELD = 8e-4f;
// Squared length: the root of 6.4e-7 is 8e-4, the same distance as ZERO_FIELD. A crossing nearer
// than that to the kept corner adds no vertex.
constexpr float MIN_CROSSING_DISTANCE_SQUARED = 6.4e-7f;

float squaredDistance(const Vector3f& a, const Vector3f& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// The corner's entries in the lists the face uses.
void appendCornerEntries(Mesh::Polygon& scratch, const Mesh::Polygon& face, std::size_t i) {
    // Entries are added just for the attributes the face has, so the lists in scratch stay as long
    // as its corner list.
    const FaceView view(face);
    scratch.indices.push_back(view.vertexIndices()[i]);
    if (!view.normalIndices().empty())
        scratch.normalIndices.push_back(view.normalIndices()[i]);
    for (std::size_t k = 0; k < UV_SET_COUNT; ++k) {
        if (view.hasUVs(k))
            scratch.uvIndices[k].push_back(view.uvIndices(k)[i]);
    }
}

void copyList(const CornerIndexList& from, CornerIndexList& to, bool rotate) {
    to.resize(from.size());
    if (rotate)
        copyRotatedRight(from, to.data());
    else
        to = from;
}

} // namespace

namespace mesh {

using Polygon = Mesh::Polygon;

void splitByFacePlane(Mesh& mesh, std::size_t face, const Mesh& other, const Polygon& polygon, bool flip) {
    Vector3f n = polygon.normal;
    if (flip)
        n = Vector3f{-n.x, -n.y, -n.z};
    const Vector3f& first = other.vertices.at(polygon.indices.at(0));
    // Taken after the flip, so n . p + d is zero on the same plane but has the opposite sign
    // elsewhere.
    const float d = -Vector3f::dot(n, first);
    const float plane[4] = {n.x, n.y, n.z, d};
    std::vector<float> field;
    mesh::getPlaneDistances(mesh, field, plane, ZERO_FIELD);
    Polygon scratch;
    clipFaceByPlane(mesh, face, n, d, field, scratch);
    mesh.resetCache();
}

bool clipFaceByPlane(Mesh& mesh, std::size_t face, const Vector3f& normal, float d, const std::vector<float>& field,
                     Polygon& scratch) {
    auto& vertices = mesh.vertices;
    auto& normals = mesh.normals;
    auto& uvSets = mesh.uvSets;
    auto& faces = mesh.faces;
    Polygon& f = faces.at(face);
    const std::size_t count = f.indices.size();
    enum class Side { Undecided, NonNegative, NonPositive, Mixed } side = Side::Undecided;
    bool edgeOnPlane = false;
    for (std::size_t i = 0; i < count; ++i) {
        const float a = field.at(f.indices[i]);
        if (a == 0.0f && field.at(f.indices[(i + 1) % count]) == 0.0f)
            edgeOnPlane = true;
        // Zeros leave the side as it is and Mixed is final: the values 0, 2, -1 lead through
        // Undecided and NonNegative to Mixed.
        if (a > 0.0f)
            side = side == Side::Undecided ? Side::NonNegative : side == Side::NonPositive ? Side::Mixed : side;
        else if (a < 0.0f)
            side = side == Side::Undecided ? Side::NonPositive : side == Side::NonNegative ? Side::Mixed : side;
    }
    // A face with zeros at all corners, or one without corners, is left as it is.
    if (side == Side::Undecided)
        return false;
    if (side == Side::NonNegative)
        return edgeOnPlane;
    if (side == Side::NonPositive) {
        f.clear();
        return false;
    }

    scratch = Polygon();
    bool onPlane = edgeOnPlane;
    bool firstEdgeOutside = false;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t j = (i + 1) % count;
        const float a = field.at(f.indices[i]);
        const float b = field.at(f.indices[j]);
        const Vector3f p = vertices.at(f.indices[i]);
        const Vector3f q = vertices.at(f.indices[j]);
        const Vector3f e{q.x - p.x, q.y - p.y, q.z - p.z};
        const float den = Vector3f::dot(e, normal);
        const float length2 = squaredDistance(p, q);
        // Solves n . (p + t * e) + d = 0 for t. With p at distance 1 and q at -1, den is -2 and t
        // is -1 / -2 = 0.5. It divides by den, so the near-zero test has to come before the call.
        auto crossing = [&] { return lerp(p, q, (-d - Vector3f::dot(normal, p)) / den); };
        bool used = false;
        Vector3f x{0, 0, 0};
        if (a < 0.0f && b < 0.0f) {
            if (i == 0)
                firstEdgeOutside = true;
            continue;
        }
        if (a < 0.0f) {
            if (std::fabs(den) >= 1e-8f) {
                x = crossing();
                const float toP = squaredDistance(x, p), toQ = squaredDistance(x, q);
                // The crossing has to lie within the edge and away from q, which is kept and gets
                // its entry in its own step.
                used = toP < length2 && toQ < length2 && toQ > MIN_CROSSING_DISTANCE_SQUARED;
            } else if (i == 0) {
                appendCornerEntries(scratch, f, 0);
            }
        } else {
            if (b < 0.0f) {
                if (std::fabs(den) >= 1e-8f) {
                    x = crossing();
                    const float toP = squaredDistance(x, p), toQ = squaredDistance(x, q);
                    used = toQ < length2 && toP < length2 && toP > MIN_CROSSING_DISTANCE_SQUARED;
                } else {
                    x = q;
                    used = true;
                }
            }
            if (a == 0.0f)
                onPlane = true;
            // The kept corner goes in ahead of the crossing, because the edge starts on the kept
            // side and leaves it afterwards.
            appendCornerEntries(scratch, f, i);
        }
        if (!used)
            continue;
        // A new corner at the crossing, its attributes interpolated along the edge.
        onPlane = true;
        const float edgeLength = std::sqrt(length2);
        // r is the weight of corner i: on an edge of length 4 with x at 1 from p it is 3 / 4, so
        // normals and UVs take three quarters from corner i.
        const float r = edgeLength > 1e-8f ? std::sqrt(squaredDistance(q, x)) / edgeLength : 1.0f;
        scratch.indices.push_back(static_cast<std::uint32_t>(vertices.size()));
        vertices.push_back(x);
        if (const std::span<const std::uint32_t> fn = FaceView(f).normalIndices(); !fn.empty()) {
            const Vector3f& ni = normals.at(fn[i]);
            const Vector3f& nj = normals.at(fn[j]);
            Vector3f n{(1 - r) * nj.x + r * ni.x, (1 - r) * nj.y + r * ni.y, (1 - r) * nj.z + r * ni.z};
            float length = 0.0f;
            Vector3f::normalizeGetLength(n, length);
            scratch.normalIndices.push_back(static_cast<std::uint32_t>(normals.size()));
            normals.push_back(n);
        }
        for (std::size_t k = 0; k < UV_SET_COUNT; ++k) {
            const std::span<const std::uint32_t> uvs = FaceView(f).uvIndices(k);
            if (uvs.empty())
                continue;
            const Vector2f ui = uvSets[k].at(uvs[i]);
            const Vector2f uj = uvSets[k].at(uvs[j]);
            scratch.uvIndices[k].push_back(static_cast<std::uint32_t>(uvSets[k].size()));
            uvSets[k].push_back(Vector2f{r * ui.x + (1 - r) * uj.x, r * ui.y + (1 - r) * uj.y});
        }
    }

    // The face's own lists are still untouched here, so returning leaves it as it was.
    if (scratch.indices.size() < 3 && faces.size() > 1)
        return false;
    // The same flag rotates the corner, normal and UV lists alike, so corners keep their
    // attributes.
    copyList(scratch.indices, f.indices, firstEdgeOutside);
    if (!f.normalIndices.empty())
        copyList(scratch.normalIndices, f.normalIndices, firstEdgeOutside);
    for (std::size_t k = 0; k < UV_SET_COUNT; ++k) {
        if (!f.uvIndices[k].empty())
            copyList(scratch.uvIndices[k], f.uvIndices[k], firstEdgeOutside);
    }
    // The normal from before the clip still serves, since the cut does not turn the face's plane.
    if (computePolygonArea(vertices, f.indices, f.normal) < 1e-6) {
        f.clear();
        return false;
    }
    return onPlane;
}

} // namespace mesh

} // namespace util

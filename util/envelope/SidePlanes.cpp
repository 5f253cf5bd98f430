// The side planes of one slab and their trimming against each other.
#include "util/envelope/EnvelopeSteps.h"

#include "util/PolygonMath.h"
#include "util/PolygonPredicates.h"
#include "util/mesh/ClipFaceByPlane.h"
#include "util/mesh/FaceCleanup.h"
#include "util/mesh/FaceNormals.h"
#include "util/mesh/VertexWeld.h"

#include <cmath>
#include <sstream>

namespace util {

namespace {

// Builds one large tilted quad per base edge and trims each against its two neighbours, which
// turns the quads into the side faces of a slab. buildSidePlanes makes the quads from the edge
// angles, and bicut cuts a copy of them, with the uncut quads as cutters, so earlier cuts do not
// influence later ones. Where two neighbours are nearly parallel, their common line is poorly
// defined, and makeCornerQuad supplies a cutter through the shared base corner instead. Until
// bicut cleans up after a failure, face k belongs to the base edge from corner k to corner k + 1.
constexpr float DEG = 0.017453292f;
constexpr float TO_DEG = 57.29578f;
constexpr float PLANE_EXTENT = 20.0f;

Vector3f unit(Vector3f v) {
    float length = 0.0f;
    Vector3f::normalizeGetLength(v, length);
    return v;
}

// The vertical quad through base vertex j along the corner direction between the side faces
// before and after it.
Mesh makeCornerQuad(const Mesh& base, const Mesh& planes, std::size_t j) {
    const Mesh::Polygon& face = base.faces.front();
    const std::size_t n = face.indices.size();
    const Vector3f& v = base.vertices[face.indices[j]];
    const Vector3f& p = base.vertices[face.indices[(j + n - 1) % n]];
    const Vector3f& q = base.vertices[face.indices[(j + 1) % n]];
    // The sum of the unit vectors to both neighbours halves the angle between them. At a reflex
    // corner it points out of the polygon, hence the change of sign.
    Vector3f w1 = unit(q - v) + unit(p - v);
    if (isReflexCorner(base.vertices, face, j))
        w1 = -w1;
    const Vector3f& before = planes.faces[(j + n - 1) % n].normal;
    const Vector3f& after = planes.faces[j].normal;
    Vector3f w2 = -(before + after);
    w2.y = 0.0f;
    // w1 shrinks to nothing where the two edges run straight on, and w2 where the two normals
    // cancel out, so the longer one gives the more reliable direction. At a straight corner
    // between two upright faces w1 has length 0 and w2 length 2.
    const Vector3f w = dot(w1, w1) > dot(w2, w2) ? w1 : w2;
    const Vector3f up{0.0f, 5.0f, 0.0f};
    std::vector<Vector3f> vertices{v, v + w, v + w + up, v + up};
    Mesh quad("bicut", vertices, Mesh::Polygon(std::vector<std::uint32_t>{0, 1, 2, 3}));
    computePolygonNormal(quad.vertices, &quad.faces[0].indices, quad.faces[0].normal);
    return quad;
}

} // namespace

// In each quad corners 0 and 1 lie on the line of the base edge, 2 is the top right and 3 the top
// left; later steps depend on this order. The quads share no vertices. An edge id or angle index
// out of range throws through at().
std::unique_ptr<Mesh> buildSidePlanes(const Mesh& base, const std::vector<float>& edgeAngles,
                                      const std::vector<std::uint32_t>& edgeIds, const Vector3f& d,
                                      std::wstring* warnings) {
    const Mesh::Polygon& face = base.faces.front();
    const std::size_t n = face.indices.size();
    std::vector<Vector3f> vertices;
    vertices.reserve(4 * n);
    std::vector<Mesh::Polygon> faces;
    faces.reserve(n);
    for (std::size_t k = 0; k < n; ++k) {
        const Vector3f& a = base.vertices[face.indices[k]];
        const Vector3f& b = base.vertices[face.indices[(k + 1) % n]];
        const Vector3f e = unit(b - a);
        const float alpha = edgeAngles.at(edgeIds.at(k));
        const float sinA = std::sin(alpha * DEG), cosA = std::cos(alpha * DEG);
        const Vector3f ePerp = unit(e - d * dot(d, e));
        // h is perpendicular to d and to the edge. It points to the inside of the base if the
        // corners run counterclockwise with d pointing at the viewer.
        const Vector3f h = unit(cross(d, ePerp));
        // alpha counts from h up towards d: 90 gives a face along d, and 30 with d = +y gives s.y
        // = 0.5. The next line removes any part along e, so that s stays at a right angle to an
        // edge that is not perpendicular to d.
        Vector3f s = unit(d * sinA + h * cosA);
        s = unit(s - e * dot(e, s));
        // The clamp catches rounding that takes s.y just past 1, where asin would return NaN.
        const float phi = std::asin(std::max(-1.0f, std::min(1.0f, s.y))) * TO_DEG;
        // Faces this flat would hardly gain height and would meet their neighbours very far out.
        // With d = +y, alpha = 0.5 gives phi = 0.5, and s is rebuilt at one degree with the same
        // horizontal heading.
        if (phi < 1.0f) {
            const Vector3f g = unit(Vector3f{s.x, 0.0f, s.z});
            s = unit(d * std::sin(DEG) + g * std::cos(DEG));
            if (warnings) {
                std::wostringstream line;
                line << L"Edge " << k << L": angle " << alpha << L" leads to a too small polygon angle " << phi
                     << L", using polygonAngle " << 1 << L"\n";
                *warnings += line.str();
            }
        }
        const auto first = static_cast<std::uint32_t>(vertices.size());
        // The extra length at both ends lets a quad reach its neighbours even where the faces lean
        // outwards and the outline widens with height.
        const Vector3f left = a - e * PLANE_EXTENT, right = b + e * PLANE_EXTENT;
        vertices.push_back(left);
        vertices.push_back(right);
        vertices.push_back(right + s * PLANE_EXTENT);
        vertices.push_back(left + s * PLANE_EXTENT);
        faces.emplace_back(std::vector<std::uint32_t>{first, first + 1, first + 2, first + 3});
    }
    auto mesh = std::make_unique<Mesh>("sidePlanesMesh", vertices, faces);
    mesh::updateFaceNormals(*mesh);
    return mesh;
}

// threshold is the cosine above which two normals count as nearly parallel: 0.999 stands for about
// 2.6 degrees, 0.965 for about 15. failed lists the faces that were cut away completely.
std::unique_ptr<Mesh> bicut(const Mesh& base, const Mesh& planes, float threshold, std::vector<std::uint32_t>& failed) {
    failed.clear();
    auto trimmed = std::make_unique<Mesh>(planes);
    const std::size_t n = planes.faces.size();
    const Mesh::Polygon& baseFace = base.faces.front();
    for (std::size_t c = 0; c < n; ++c) {
        const std::size_t next = (c + 1) % n;
        const std::size_t prev = (c + n - 1) % n;
        const Vector3f& nc = planes.faces[c].normal;
        const Vector3f& nNext = planes.faces[next].normal;
        const Vector3f& nPrev = planes.faces[prev].normal;
        if (threshold < std::fabs(dot(nc, nNext))) {
            const Mesh quad = makeCornerQuad(base, planes, next);
            // Face c ends at corner next and starts at corner c, so it lies on opposite sides of
            // its two corner quads. That is why the flag is true here and false in the second cut.
            util::mesh::splitByFacePlane(*trimmed, c, quad, quad.faces[0], true);
        } else {
            const bool reflex = next < baseFace.indices.size() && isReflexCorner(base.vertices, baseFace, next);
            util::mesh::splitByFacePlane(*trimmed, c, planes, planes.faces[next], !reflex);
        }
        if (trimmed->faces[c].isEmpty()) {
            failed.push_back(static_cast<std::uint32_t>(c));
            // Nothing is left to cut, and carrying on could list c a second time.
            continue;
        }
        if (threshold < std::fabs(dot(nPrev, nc))) {
            const Mesh quad = makeCornerQuad(base, planes, c);
            util::mesh::splitByFacePlane(*trimmed, c, quad, quad.faces[0], false);
        } else {
            const bool reflex = c < baseFace.indices.size() && isReflexCorner(base.vertices, baseFace, c);
            util::mesh::splitByFacePlane(*trimmed, c, planes, planes.faces[prev], !reflex);
        }
        if (trimmed->faces[c].isEmpty())
            failed.push_back(static_cast<std::uint32_t>(c));
    }
    mesh::removeUnusedVertices(*trimmed);
    // This cleanup can drop faces and so shift their indices, which is why it runs only after a
    // failure. cutY compares the face count with that of the planes to notice a loss.
    if (!failed.empty()) {
        mesh::mergeVertices(*trimmed, 0.0008f);
        mesh::removeFacesBelowArea(*trimmed, 1e-6f, false);
    }
    return trimmed;
}

} // namespace util

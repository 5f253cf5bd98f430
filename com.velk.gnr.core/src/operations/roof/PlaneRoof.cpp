/*
 * Builds pyramid, hip and gable roofs over the top face of the current shape. The roof operations
 * translate their arguments and call buildPlaneRoof, which picks the face, moves it to world
 * coordinates and branches by type. A pyramid is a taper of the face; hip and gable raise one
 * oversized plane per edge and cut the planes against each other until only the roof is left.
 * Throughout, face 0 is the base and face k belongs to edge k - 1, and the cutting and overhang
 * steps depend on that numbering. Some gable cases are handed to buildSkeletonRoof instead.
 */
#include "operations/roof/PlaneRoof.h"

#include "operations/OperationSupport.h"
#include "operations/roof/SkeletonRoof.h"
#include "operations/roof/Taper.h"
#include "operations/scope/AlignToGeometry.h"

#include "util/Mesh.h"
#include "util/Vector3.h"
#include "util/cgal/Roof.h"
#include "util/mesh/ClipFaceByPlane.h"
#include "util/mesh/FaceCleanup.h"
#include "util/mesh/FaceNormals.h"
#include "util/mesh/VertexWeld.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace core::ops {

namespace {

using util::Matrixf;
using util::Mesh;
using util::Vector3f;
using Polygon = util::Mesh::Polygon;

constexpr float DEG_TO_RAD_F = 0.017453292f;

Vector3f through(const Matrixf& m, const Vector3f& v) {
    Vector3f r;
    Matrixf::transformPoint(m, v, r);
    return r;
}

Vector3f crossOf(const Vector3f& a, const Vector3f& b) {
    Vector3f r;
    Vector3f::cross(r, a, b);
    return r;
}

float lengthOf(const Vector3f& v) {
    return std::sqrt(Vector3f::dot(v, v));
}

// index + 2 wrapped to 32 bits as the hardware adds, without signed overflow.
std::int32_t plusTwo(std::int32_t index) {
    // Unsigned addition wraps by definition: 2147483647 becomes -2147483647 here, where a signed
    // sum would be undefined behaviour.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(index) + 2u);
}

// (1, 0, n - 1, ..., 2) raised by offset: the base reversed.
Polygon reversedBase(std::size_t n, std::uint32_t offset) {
    // For n = 4 and offset 0 this gives (1, 0, 3, 2), the opposite winding, so the base faces away
    // from the roof. It needs n of at least 2, because the loop counts down from n - 1 in unsigned
    // arithmetic; findTopFace's ok flag guarantees 3.
    Polygon base;
    base.indices.reserve(n);
    base.indices.push_back(offset + 1);
    base.indices.push_back(offset);
    for (std::size_t i = n - 1; i >= 2; --i)
        base.indices.push_back(offset + static_cast<std::uint32_t>(i));
    return base;
}

// Each face i keeps the part on the inner side of every other plane k (1 to n); false as soon as
// a face is emptied.
bool cutPlanesAgainstEachOther(Mesh& mesh, std::size_t n) {
    // Starts at 1 because face 0, the base, is neither cut nor used to cut. The face normals must
    // be up to date before this runs.
    for (std::size_t i = 1; i <= n; ++i) {
        for (std::size_t k = 1; k <= n; ++k) {
            if (k == i)
                continue;
            // A copy, because the split changes the same mesh that the plane comes from.
            const Polygon plane = mesh.faces[k];
            util::mesh::splitByFacePlane(mesh, i, mesh, plane, true);
            if (mesh.faces[i].isEmpty())
                return false;
        }
    }
    return true;
}

// The per-edge roof frame of the hip and gable planes.
struct PlaneFrame {
    // The cotangent of the roof angle: 1 at 45 degrees, about 1.73 at 30 degrees.
    float k = 0; // run across the face per unit rise
    float length = 0;
    float d = 0;
    Vector3f normal;
};

struct EdgeVectors {
    Vector3f rise; // U
    Vector3f run;  // E
};

// For an edge from a to b, w is the direction in the face's plane that points inwards when the
// corners run counter-clockwise around the normal. The rise climbs d along the normal while moving
// k * d inwards, which gives the roof angle. The run lies along the edge and widens the plane past
// its corners, so that neighbouring planes are sure to cross.
EdgeVectors edgeVectors(const PlaneFrame& f, const Vector3f& a, const Vector3f& b) {
    const Vector3f e = util::normalized(b - a);
    const Vector3f w = util::normalized(crossOf(f.normal, e));
    return {(f.normal + w * f.k) * f.d, e * f.length};
}

// Gives the faces their own copies of their corners.
void detachFaces(std::vector<Vector3f>& vertices, std::vector<Polygon>& faces, const std::set<std::size_t>& which) {
    // The overhang steps move corners by index. Without separate copies, moving an eave corner
    // would drag the base and the gable walls along with it. A corner shared by two of the listed
    // faces is copied once for each.
    for (std::size_t f : which) {
        if (f >= faces.size())
            continue;
        for (std::uint32_t& index : faces[f].indices) {
            const Vector3f p = vertices[index];
            index = static_cast<std::uint32_t>(vertices.size());
            vertices.push_back(p);
        }
    }
}

bool isGableEdge(std::int64_t edge, std::int64_t g1, std::int64_t g2) {
    return edge == g1 || edge == g2;
}

// Moves the lower vertex away from the upper one so that the eave grows by the overhang along a
// slope of the roof angle.
void extendAlongSlope(std::vector<Vector3f>& vertices, std::uint32_t upper, std::uint32_t lower, double angle,
                      double overhang) {
    // u is a copy and l a reference, so only the lower vertex is written.
    const Vector3f u = vertices[upper];
    Vector3f& l = vertices[lower];
    const float dy = u.y - l.y;
    // Skips edges that are nearly level or run the wrong way, where the division by dy would throw
    // the vertex far off or reverse the move.
    if (dy < 8e-4f)
        return;
    // The vertex drops by sin(angle) * overhang. With 30 degrees, an overhang of 1 and dy = 2, s
    // is 0.25 and the vertex ends up 0.5 lower, still on the line of its edge.
    const double s = std::sin(angle * 0.01745329238474369) * overhang / dy;
    l = l + (l - u) * static_cast<float>(s);
}

// Moves the vertex away from `from` so that it advances by the overhang along the direction.
void extendAlongDirection(std::vector<Vector3f>& vertices, std::uint32_t from, std::uint32_t moved,
                          const Vector3f& direction, double overhang) {
    const Vector3f u = util::normalized(vertices[moved] - vertices[from]);
    // r is the share of each step along the edge that counts towards the direction. At r = 0.5 and
    // an overhang of 1 the vertex moves 2 along its edge. Edges almost square to the direction, or
    // pointing against it, are left alone.
    const float r = Vector3f::dot(u, direction);
    if (r < 8e-4f)
        return;
    vertices[moved] = vertices[moved] + u * static_cast<float>(overhang / r);
}

// Expects each slope face to list its eave first: corner 0 and corner 1 at the bottom, corner 2
// above corner 1 and the last corner above corner 0. The angle is in degrees here, unlike the
// radians in buildPlaneRoof.
void applyEaveOverhang(std::vector<Vector3f>& vertices, const std::vector<Polygon>& faces, double angle,
                       std::int32_t gableIndex, double overhang) {
    const std::size_t c = faces.size();
    if (c < 2)
        return;
    const auto edges = static_cast<std::int64_t>(c - 1);
    // The remainder keeps the sign of the index, so a negative index can give a negative edge
    // number, which matches no face in the loop.
    const std::int64_t g1 = gableIndex % edges;
    const std::int64_t g2 = plusTwo(gableIndex) % edges;
    for (std::size_t i = 1; i < c; ++i) {
        const auto at = static_cast<std::int64_t>(i);
        if (at == g1 + 1 || at == g2 + 1)
            continue;
        const auto& corners = faces[i].indices;
        if (corners.size() < 3)
            continue;
        // Each slope moves the corner where its eave starts. The corner where it ends is the start
        // of the next slope and is moved there, so a shared corner is not extended twice.
        extendAlongSlope(vertices, corners.back(), corners.front(), angle, overhang);
        // If the next edge is a gable, no slope follows to move the end corner: the wall is
        // skipped and has its own copies. This face then moves both.
        if (isGableEdge(at % edges, g1, g2))
            extendAlongSlope(vertices, corners[2], corners[1], angle, overhang);
    }
}

// Horizontal direction square to the wall's bottom edge, pointing out of the building for the
// winding used here. For an edge from (0, 0, 0) to (4, 0, 0) it is (0, 0, 1).
Vector3f acrossWall(const std::vector<Vector3f>& vertices, const Polygon& wall) {
    const Vector3f& p0 = vertices[wall.indices[0]];
    const Vector3f& p1 = vertices[wall.indices[1]];
    return util::normalized(Vector3f{p0.z - p1.z, 0, -(p0.x - p1.x)});
}

void applyGableOverhang(std::vector<Vector3f>& vertices, const std::vector<Polygon>& faces, std::int32_t gableIndex,
                        double overhang) {
    const std::size_t c = faces.size();
    if (c < 2)
        return;
    const auto edges = static_cast<std::int64_t>(c - 1);
    const std::int64_t g1 = gableIndex % edges;
    const std::int64_t g2 = plusTwo(gableIndex) % edges;
    // Null for an edge number without a usable wall; w >= 1 also keeps the base from being taken
    // for one.
    auto wallOf = [&](std::int64_t edge) -> const Polygon* {
        const std::int64_t w = edge + 1;
        return w >= 1 && w < static_cast<std::int64_t>(c) && faces[w].indices.size() >= 2 ? &faces[w] : nullptr;
    };
    for (std::size_t i = 1; i < c; ++i) {
        const auto& corners = faces[i].indices;
        if (corners.size() < 3)
            continue;
        const auto at = static_cast<std::int64_t>(i);
        // Face i stands on edge i - 1, so p is the edge before it and q the one after. With four
        // edges (c = 5), face 1 gives p = (5 + 1 - 3) % 4 = 3 and q = 1.
        const std::int64_t p = (static_cast<std::int64_t>(c) + at - 3) % edges;
        const std::int64_t q = at % edges;
        if (isGableEdge(p, g1, g2)) {
            if (const Polygon* wall = wallOf(p))
                extendAlongDirection(vertices, corners[1], corners[0], acrossWall(vertices, *wall), overhang);
        }
        if (isGableEdge(q, g1, g2)) {
            if (const Polygon* wall = wallOf(q)) {
                const Vector3f d = acrossWall(vertices, *wall);
                extendAlongDirection(vertices, corners[0], corners[1], d, overhang);
                // Moves the ridge end above the wall. Only the slope before the wall does this,
                // because the slope on the other side shares that vertex and would push it out
                // twice. On a triangular face 3 % 3 is 0, so the ridge end moves away from the
                // first corner.
                extendAlongDirection(vertices, corners[3 % corners.size()], corners[2], d, overhang);
            }
        }
    }
}

// The normals are recomputed here because the corners have been moved or the faces rebuilt from
// bare indices.
void storeGeometry(core::Shape& shape, std::unique_ptr<Mesh> mesh, const char* name) {
    util::mesh::updateFaceNormals(*mesh);
    shape.setGeometry(util::GeometryPtr(new util::Geometry(name, std::move(mesh))));
}

bool pyramidRoof(OperationContext& context, core::Shape& shape, double value, bool byHeight, const Matrixf& world,
                 const TopFace& top) {
    const Mesh& mesh = shape.geometry->getMesh(top.mesh);
    const Polygon& face = mesh.faces[top.face];
    const std::size_t n = face.indices.size();
    double height = value;
    if (!byHeight) {
        Vector3f sum{0, 0, 0};
        for (std::uint32_t index : face.indices)
            sum = sum + through(world, mesh.vertices[index]);
        const float count = static_cast<float>(n);
        const Vector3f centre{sum.x / count, sum.y / count, sum.z / count};
        const Vector3f a = through(world, mesh.vertices[face.indices[0]]);
        const Vector3f b = through(world, mesh.vertices[face.indices[1]]);
        const Vector3f mid = (a + b) * 0.5f;
        // Height that gives the wanted slope from the middle of the first edge to the centre. On a
        // 10 by 10 square at 45 degrees the distance is 5 and so is the height. Edges at another
        // distance from the centre get a different slope.
        height = static_cast<double>(std::tan(static_cast<float>(value) * DEG_TO_RAD_F)) * lengthOf(centre - mid);
    }
    // Tested before taperFace, so a refused value leaves the shape as it was.
    if (!std::isfinite(height)) {
        context.addSRLWarning(L"Roof failed (height " + fixedSix(height) + L" is not finite).");
        return false;
    }
    taperFace(shape, height, top.mesh, top.face);
    // taperFace has replaced the shape's geometry by now, so the taper is read back from the shape
    // and the earlier mesh and face are not used again.
    const Mesh& taper = shape.geometry->getMesh(0);
    const auto count = static_cast<std::uint32_t>(taper.vertices.size());
    std::vector<Vector3f> vertices = taper.vertices;
    // The first n corners are added again at the end so that the base does not share vertices with
    // the sides. With n = 4 the new base is (count + 1, count, count + 3, count + 2), and it takes
    // the place of the taper's face 0.
    vertices.insert(vertices.end(), taper.vertices.begin(), taper.vertices.begin() + static_cast<std::ptrdiff_t>(n));
    std::vector<Polygon> faces;
    faces.reserve(n + 1);
    faces.push_back(reversedBase(n, count));
    for (std::size_t i = 1; i < taper.faces.size(); ++i)
        faces.emplace_back(taper.faces[i].indices);
    storeGeometry(shape, std::make_unique<Mesh>(taper.name, vertices, faces), "pyramid roof");
    return true;
}

} // namespace

TopFace findTopFace(const util::Geometry& geometry, const Matrixf& trafo) {
    const RoofFaceAddress first = findFirstRoofFace(geometry);
    if (!first.exists)
        return {};
    // The first roof face is the fallback when no face points upwards.
    TopFace best{false, first.mesh, first.face};
    double bestY = -3.4028235e38;
    for (std::size_t m = 0; m < geometry.getMeshCount(); ++m) {
        const Mesh placed(geometry.getMesh(m), trafo);
        const Mesh::HoleMap holes(placed.holes);
        for (std::size_t f = 0; f < placed.faces.size(); ++f) {
            if (holes.getOuter(static_cast<std::uint32_t>(f)) >= 0)
                continue;
            const Polygon& face = placed.faces[f];
            const Vector3f& n = face.normal;
            // Upward means that y is positive and at least as large as the other two parts of the
            // normal, so a slope of exactly 45 degrees still counts.
            if (!(n.y > 0 && std::fabs(n.y) >= std::fabs(n.x) && std::fabs(n.y) >= std::fabs(n.z)) ||
                face.indices.empty())
                continue;
            double y = 0;
            for (std::uint32_t index : face.indices)
                y += placed.vertices[index].y;
            y /= static_cast<double>(face.indices.size());
            // Compares the mean corner height: corners at 3, 3, 5 and 5 count as 4. The strict
            // test lets the earlier face win a tie.
            if (y > bestY) {
                bestY = y;
                best.mesh = m;
                best.face = f;
            }
        }
    }
    // Callers rely on this for n >= 3; the fallback face has not had its corners counted before.
    best.ok = geometry.getMesh(best.mesh).faces[best.face].indices.size() >= 3;
    return best;
}

bool buildPlaneRoof(OperationContext& context, std::int32_t type, double value, bool byHeight, double overhangX,
                    double overhangY, std::int32_t gableIndex, bool checkIndex) {
    core::Shape& shape = currentShape(context, "roof");
    // Holding the geometry here keeps source and face valid below, even after a branch has given
    // the shape a new geometry.
    const util::GeometryPtr geometry = shape.geometry;
    // An edge index is only honoured for a single face without holes or concave corners. Other
    // shapes get the skeleton roof, which is not passed the index. Triangles skip the corner test
    // because they cannot be concave.
    if (checkIndex && geometry) {
        bool usable = geometry->getFaceCount() == 1;
        for (std::size_t m = 0; usable && m < geometry->getMeshCount(); ++m)
            usable = geometry->getMesh(m).holes.empty();
        const RoofFaceAddress first = findFirstRoofFace(*geometry);
        if (usable && first.exists) {
            const Mesh& mesh = geometry->getMesh(first.mesh);
            const Polygon& face = mesh.faces[first.face];
            usable = !(face.indices.size() >= 4 && mesh.hasConcaveCorner(face));
        }
        if (!usable) {
            context.addSRLWarning(L"Gable roof: can not apply index!");
            return buildSkeletonRoof(context, 2, value, false, overhangX, overhangY);
        }
    }
    TopFace top;
    if (geometry) {
        Matrixf scaled;
        shape.getScopeSizeTrafo(scaled);
        Matrixf::multiplyInPlace(scaled, geometry->getFitTrafo());
        // The top is judged in the scope's own axes, while the roof itself is built in world
        // coordinates.
        top = findTopFace(*geometry, scaled);
    }
    if (!top.ok) {
        context.addSRLWarning(L"Roof failed (no faces).");
        return false;
    }
    const Mesh& source = geometry->getMesh(top.mesh);
    const Polygon& face = source.faces[top.face];
    const std::size_t n = face.indices.size();
    Matrixf world;
    shape.getScopeToWorldTrafo(world);
    Matrixf::multiplyInPlace(world, geometry->getFitTrafo());
    Matrixf cofactors;
    // Normals must be transformed by the cofactor matrix, because a scale that differs by axis
    // would tilt them if they were treated as ordinary vectors. The result has no unit length yet,
    // hence the normalizing.
    Matrixf::cofactors(world, cofactors);
    Vector3f normal;
    Matrixf::transformVector(cofactors, face.normal, normal);
    normal = util::normalized(normal);

    const auto kind = static_cast<PlaneRoofType>(type);
    // Comes before the angle tests because a pyramid's value may be a height.
    if (kind == PlaneRoofType::PYRAMID)
        return pyramidRoof(context, shape, value, byHeight, world, top);
    if (kind != PlaneRoofType::HIP && kind != PlaneRoofType::GABLE) {
        context.addSRLWarning(L"Roof : unknown type " + std::to_wstring(type));
        return false;
    }
    const bool gable = kind == PlaneRoofType::GABLE;
    const float angle = static_cast<float>(value) * DEG_TO_RAD_F;
    // Close to zero the reciprocal of the tangent below would grow without bound.
    if (std::fabs(static_cast<double>(angle)) < 9.99999993922529e-09) {
        context.addSRLWarning(std::wstring(gable ? L"Gable" : L"Hip") + L" roof: angle too small (" + fixedSix(value) +
                              L" degrees), ignoring.");
        return false;
    }
    // Infinite angles (and NaN under a disabled float check) would fill the planes with
    // non-finite corners: refused like a steep angle.
    if (static_cast<double>(angle) > 1.5707963167948966 || !std::isfinite(angle)) {
        context.addSRLWarning(std::wstring(gable ? L"Gable" : L"Hip") + L" roof: angle too big (" + fixedSix(value) +
                              L" degrees), ignoring.");
        return false;
    }
    PlaneFrame frame;
    frame.k = 1.0f / std::tan(angle);
    frame.length = lengthOf(shape.scopeSize);
    // Makes the planes large enough to meet: they rise by length / cos(angle) and reach inwards by
    // length / sin(angle), both at least the scope's diagonal. For a length of 10 at 30 degrees
    // that is about 11.5 up and 20 across.
    frame.d = frame.length / std::cos(angle);
    frame.normal = normal;

    std::vector<Vector3f> vertices;
    vertices.reserve(4 * n + n);
    for (std::uint32_t index : face.indices)
        vertices.push_back(through(world, source.vertices[index]));
    std::vector<Polygon> faces;
    faces.reserve(n + 1);
    faces.push_back(reversedBase(n, 0));

    if (gable) {
        const auto edges = static_cast<std::int32_t>(n);
        // Two edges apart, so on a quadrilateral the gables face each other: index 1 picks edges 1
        // and 3, and index 5 wraps round to the same pair.
        const std::int32_t g1 = gableIndex % edges;
        const std::int32_t g2 = plusTwo(gableIndex) % edges;
        for (std::size_t j = 0; j < n; ++j) {
            const Vector3f a = vertices[j];
            const Vector3f b = vertices[(j + 1) % n];
            const auto base = static_cast<std::uint32_t>(vertices.size());
            if (static_cast<std::int32_t>(j) == g1 || static_cast<std::int32_t>(j) == g2) {
                // A gable is an upright wall on the base's own corners, as high as the slopes
                // rise, which the cutting later trims to the roof line.
                vertices.push_back(b + normal * frame.d);
                vertices.push_back(a + normal * frame.d);
                faces.emplace_back(std::vector<std::uint32_t>{static_cast<std::uint32_t>(j),
                                                              static_cast<std::uint32_t>((j + 1) % n), base, base + 1});
            } else {
                const EdgeVectors v = edgeVectors(frame, a, b);
                // The slope is widened at the bottom as well as at the top; the neighbouring
                // planes trim it back to the corners.
                vertices.push_back(a - v.run);
                vertices.push_back(b + v.run);
                vertices.push_back(b + v.rise + v.run);
                vertices.push_back(a + v.rise - v.run);
                faces.emplace_back(std::vector<std::uint32_t>{base, base + 1, base + 2, base + 3});
            }
        }
        auto roof = std::make_unique<Mesh>(source.name, vertices, faces);
        util::mesh::updateFaceNormals(*roof);
        // A face that is cut away completely sends the job to the skeleton roof, and the shape has
        // not been touched so far.
        if (!cutPlanesAgainstEachOther(*roof, n)) {
            context.addSRLWarning(L"Gable roof: applying offset failed, retrying without offset.");
            return buildSkeletonRoof(context, 2, value, false, overhangX, overhangY);
        }
        util::mesh::removeUnusedVertices(*roof);
        // Each face was cut separately, so neighbours hold their own copies of a common corner.
        // Merging joins them, and the overhang steps need that to move a shared corner once for
        // both slopes.
        util::mesh::mergeVertices(*roof, 0.01f);
        util::mesh::removeFacesBelowArea(*roof, 1e-6f, false);
        // A lost face would shift the link between face numbers and edges on which the gable
        // numbers and the overhang functions depend.
        if (roof->faces.size() < n + 1) {
            context.addSRLWarning(L"Gable roof failed (tiny face?).");
            return false;
        }
        std::vector<Vector3f> finalVertices = std::move(roof->vertices);
        std::vector<Polygon> finalFaces = std::move(roof->faces);
        // Base and both walls must be separated after the merge, which would join them to the
        // slopes again, and before the overhangs.
        detachFaces(finalVertices, finalFaces,
                    {0, static_cast<std::size_t>(static_cast<std::int64_t>(g1) + 1),
                     static_cast<std::size_t>(static_cast<std::int64_t>(g2) + 1)});
        // Non-finite overhangs (NaN under a disabled float check) would move corners to
        // non-finite places: refused before anything changes.
        if (!std::isfinite(overhangX) || !std::isfinite(overhangY)) {
            context.addSRLWarning(L"Gable roof failed (overhang " +
                                  fixedSix(std::isfinite(overhangX) ? overhangY : overhangX) + L" is not finite).");
            return false;
        }
        bool repaired = false;
        if (!(overhangX == 0) || !(overhangY == 0)) {
            // The eaves go first, so the gable step extends edges that already have their final
            // slope. The walls keep their place in both steps, which leaves their outward
            // directions intact.
            applyEaveOverhang(finalVertices, finalFaces, value, gableIndex, overhangX);
            applyGableOverhang(finalVertices, finalFaces, gableIndex, overhangY);
            repaired = cgal::repairRoofFaces(finalVertices, finalFaces, 1);
        }
        auto result = std::make_unique<Mesh>(source.name, std::move(finalVertices), std::vector<Vector3f>{},
                                             std::vector<std::vector<util::Vector2f>>{}, std::move(finalFaces),
                                             util::Material(), std::vector<std::uint32_t>{});
        if (repaired)
            util::mesh::removeUnusedVertices(*result);
        storeGeometry(shape, std::move(result), "gable roof");
        alignScopeToGeometry(shape, UpAxis::HOLE_Y, 0, 0, 0, Matrixf::identity(), false);
        return true;
    }

    // Hip: the planes start on a second copy of the corners, so the base keeps its own.
    for (std::size_t i = 0; i < n; ++i)
        vertices.push_back(vertices[i]);
    for (std::size_t j = 0; j < n; ++j) {
        const auto ia = static_cast<std::uint32_t>(n + j);
        const auto ib = static_cast<std::uint32_t>(n + (j + 1) % n);
        // The lower edge uses the exact corners and only the upper corners are widened, unlike the
        // slopes of a gable.
        const Vector3f a = vertices[ia];
        const Vector3f b = vertices[ib];
        const EdgeVectors v = edgeVectors(frame, a, b);
        const auto base = static_cast<std::uint32_t>(vertices.size());
        vertices.push_back(b + v.rise + v.run);
        vertices.push_back(a + v.rise - v.run);
        faces.emplace_back(std::vector<std::uint32_t>{ia, ib, base, base + 1});
    }
    Mesh roof(source.name, vertices, faces);
    util::mesh::updateFaceNormals(roof);
    if (!cutPlanesAgainstEachOther(roof, n)) {
        context.addSRLWarning(L"Hip roof: empty mesh encountered, ignoring, no roof built...(concave face?)");
        return false;
    }
    util::mesh::removeUnusedVertices(roof);
    const Matrixf unit = roof.getUnitBoxTrafo();
    // In the unit box the merge distance and the smallest area become relative to the size of the
    // roof: 0.01 is one percent of the box. The inverse afterwards restores the world size.
    roof.transform(unit);
    const auto first = static_cast<std::uint32_t>(n);
    // first is n, the number of corners that belong to the base and stand at the front of the
    // vertex list.
    util::mesh::mergeVertices(roof, 0.01f, first, first);
    util::mesh::removeFacesBelowArea(roof, 1e-6f, false);
    roof.transform(Matrixf::invertOrThrow(unit));
    util::mesh::updateFaceNormals(roof);

    float low = 3.4028235e38f, high = -3.4028235e38f;
    for (const Vector3f& v : roof.vertices) {
        // Measures along the face normal and not along world y, so the height is also right for a
        // tilted face. With projections from 2 to 5 the height is 3.
        const float h = Vector3f::dot(v, normal);
        low = std::min(low, h);
        high = std::max(high, h);
    }
    const float height = roof.vertices.empty() ? 0.0f : high - low;
    std::vector<Vector3f> placed = std::move(roof.vertices);
    // The points go in as world coordinates and have to be mapped before the mesh is made from
    // them below.
    if (!setScopeFromFaceAndMapPoints(shape, source, world, static_cast<std::uint32_t>(top.face), placed, height)) {
        context.addSRLWarning(L"Hip roof failed (0-area face?).");
        return false;
    }
    storeGeometry(shape, std::make_unique<Mesh>(source.name, placed, roof.faces), "hip roof");
    return true;
}

std::int32_t truncatedIndex(double value) {
    const double t = std::trunc(value);
    // Written as a negated range test so that NaN fails too. Casting such a value would be
    // undefined; ordinary ones lose their fraction, 2.9 becoming 2 and -1.5 becoming -1.
    if (!(t >= -2147483648.0 && t <= 2147483647.0))
        return INT32_MIN;
    return static_cast<std::int32_t>(t);
}

void roof(OperationContext& context, RoofType type, double angle) {
    // A type other than gable or hip ends up as a pyramid. The value is an angle here, and a gable
    // gets index 0, which means edges 0 and 2.
    PlaneRoofType kind = PlaneRoofType::PYRAMID;
    if (type.value() == RoofType::of("gable").value())
        kind = PlaneRoofType::GABLE;
    else if (type.value() == RoofType::of("hip").value())
        kind = PlaneRoofType::HIP;
    if (!buildPlaneRoof(context, static_cast<std::int32_t>(kind), angle, false, 0, 0, 0, false))
        context.addSRLWarning(L"roof failed.");
}

// The unnamed type only selects this overload. The index is used without the shape check that
// roofGable asks for, so it applies to the top face of whatever geometry is present.
void roof(OperationContext& context, RoofTypeGable, double angle, double index) {
    if (!buildPlaneRoof(context, static_cast<std::int32_t>(PlaneRoofType::GABLE), angle, false, 0, 0,
                        truncatedIndex(index), false))
        context.addSRLWarning(L"roof failed.");
}

// The unnamed flag has no effect. With the index check on, unsuitable shapes get a skeleton roof
// with the same angle and overhangs.
void roofGable(OperationContext& context, double angle, double overhangX, double overhangY, bool, double index) {
    if (!buildPlaneRoof(context, static_cast<std::int32_t>(PlaneRoofType::GABLE), angle, false, overhangX, overhangY,
                        truncatedIndex(index), true))
        context.addSRLWarning(L"roofGable failed.");
}

void roofPyramid(OperationContext& context, RoofValueType valueType, double value) {
    // A value type other than byHeight makes the value an angle in degrees.
    const bool byHeight = valueType.value() == RoofValueType::of("byHeight").value();
    if (!buildPlaneRoof(context, static_cast<std::int32_t>(PlaneRoofType::PYRAMID), value, byHeight, 0, 0, 0, false))
        context.addSRLWarning(L"roofPyramid failed.");
}

} // namespace core::ops

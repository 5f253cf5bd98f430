/*
 * Lifts the faces of the current shape onto one or two sloping planes and closes the gap below
 * with walls. Both rule entries end in buildShedRoof, which turns each outer face, with its holes,
 * into a frame where z is the face normal and y runs across the slope. There planesOf fixes the
 * slopes, offsets and ridge, and roofOverFace cuts, lifts and walls the face. The parts are turned
 * back and collected per mesh, joined to the reversed input faces and moved into a scope aligned
 * to the first face. The shape is written only at the end, so the refusals before that leave it as
 * it was.
 */
#include "operations/roof/ShedRoof.h"

#include "operations/OperationSupport.h"
#include "operations/scope/AlignToGeometry.h"

#include "util/FaceFrames.h"
#include "util/Geometry.h"
#include "util/Matrix.h"
#include "util/Mesh.h"
#include "util/Vector3.h"
#include "util/mesh/CutByField.h"
#include "util/mesh/DuplicateFaces.h"
#include "util/mesh/FaceCleanup.h"
#include "util/mesh/FaceNormals.h"
#include "util/mesh/SingleFaceMeshes.h"
#include "util/mesh/VertexWeld.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace core::ops {

namespace {

using util::Matrixf;
using util::Mesh;
using util::Vector3f;
using Polygon = util::Mesh::Polygon;

constexpr double DEG_TO_RAD = 0.017453292519943295;
constexpr float FLOAT_MAX = 3.4028235e38f;
// One distance serves three tests: how far inside the face a ridge must lie to cut it, how far a
// vertex must rise to count as lifted, and how close vertices are welded.
constexpr float TOLERANCE = 8e-4f;

// The roof planes of one face in its frame: the height over frame coordinate y.
struct Planes {
    double far = 0;  // slope o of the plane rising from ymax
    double near = 0; // slope u of the plane rising from ymin
    // Both offsets start at the lowest float because planesOf raises them by maximum. A side
    // without a plane may keep that value, which is harmless as long as ridge steers heightAt to
    // the other side.
    double farOffset = -FLOAT_MAX;
    double nearOffset = -FLOAT_MAX;
    // The y where the far plane takes over from the near one. Plus FLOAT_MAX makes heightAt use
    // the near plane everywhere, minus FLOAT_MAX the far plane.
    double ridge = 0; // t
    double ymin = 0, ymax = 0;

    double heightAt(double y) const {
        return y > ridge ? (ymax - y) * far + farOffset : (y - ymin) * near + nearOffset;
    }
};

// Expects ymax above ymin, since the height branch divides by the width. The angles are ignored
// when a height is given; then only hasFar and hasNear choose the sides.
Planes planesOf(const std::vector<Vector3f>& vertices, double ymin, double ymax, bool hasFar, bool hasNear,
                double farAngle, double nearAngle, const std::optional<double>& height) {
    Planes p;
    p.ymin = ymin;
    p.ymax = ymax;
    if (height) {
        const double h = *height;
        if (!hasFar) {
            p.ridge = FLOAT_MAX;
            p.far = 0;
            p.near = h / (ymax - ymin);
        } else if (hasNear) {
            // Two planes of equal slope meet halfway. With y from 0 to 10 and height 3 the ridge
            // is at 5 and both slopes are 3 / 5 = 0.6.
            p.ridge = (ymax + ymin) / 2;
            p.far = p.near = h / (p.ridge - ymin);
        } else {
            p.ridge = -FLOAT_MAX;
            p.far = h / (ymax - ymin);
            p.near = 0;
        }
        // Each offset is the largest gap between a vertex and its bare slope, so the plane touches
        // the highest demand and passes below no vertex on its side.
        for (const Vector3f& v : vertices) {
            if (v.y > p.ridge)
                p.farOffset = std::max(p.farOffset, v.z - (ymax - v.y) * p.far);
            else
                p.nearOffset = std::max(p.nearOffset, v.z - (v.y - ymin) * p.near);
        }
        // A common offset keeps the planes level with each other, so they still meet at the middle
        // ridge and leave no step there.
        if (hasFar && hasNear)
            p.farOffset = p.nearOffset = std::max(p.farOffset, p.nearOffset);
        return p;
    }
    p.far = hasFar ? std::tan(farAngle * DEG_TO_RAD) : 0;
    p.near = hasNear ? std::tan(nearAngle * DEG_TO_RAD) : 0;
    // Here the ridge depends on the offsets, so each plane is raised over all vertices and not
    // just those on its own side.
    for (const Vector3f& v : vertices) {
        if (hasFar)
            p.farOffset = std::max(p.farOffset, v.z - (ymax - v.y) * p.far);
        if (hasNear)
            p.nearOffset = std::max(p.nearOffset, v.z - (v.y - ymin) * p.near);
    }
    // With two planes the ridge is where their heights are equal. For y from 0 to 10, far slope 1,
    // near slope 3 and zero offsets it is 10 / 4 = 2.5, where both planes are 7.5 high.
    if (!hasFar)
        p.ridge = FLOAT_MAX;
    else if (hasNear)
        p.ridge = (p.far * ymax + p.near * ymin + p.farOffset - p.nearOffset) / (p.near + p.far);
    else
        p.ridge = -FLOAT_MAX;
    return p;
}

// Rotates the face so that its lowest edge (smallest pair of end heights, lower end first) is
// its first edge.
void turnLowestEdgeFirst(Polygon& face, const std::vector<Vector3f>& lifted) {
    const std::size_t n = face.indices.size();
    if (n == 0)
        return;
    std::size_t best = 0;
    float bestLow = FLOAT_MAX, bestHigh = FLOAT_MAX;
    for (std::size_t e = 0; e < n; ++e) {
        const float a = lifted[face.indices[e]].z;
        const float b = lifted[face.indices[(e + 1) % n]].z;
        const float low = std::min(a, b), high = std::max(a, b);
        // The strict comparisons keep the first edge on a tie. Corner heights 3, 3, 0, 0 give edge
        // 2 with the pair 0, 0, so the face is rotated by 4 - 2 = 2.
        if (e == 0 || low < bestLow || (low == bestLow && high < bestHigh)) {
            best = e;
            bestLow = low;
            bestHigh = high;
        }
    }
    if (best != 0)
        face.rotate(n - best);
}

// The cut vertex the ridge cut put on edge (p, q): the new vertex nearest to the crossing.
std::uint32_t cutVertexOf(const std::vector<Vector3f>& vertices, std::uint32_t firstNew, const Vector3f& p,
                          const Vector3f& q, float dp, float dq) {
    // The distances must have opposite signs, which keeps the divisor from zero: -2 and 3 give s =
    // -2 / -5 = 0.4 of the way from p to q.
    const float s = dp / (dp - dq);
    const Vector3f crossing = p + (q - p) * s;
    std::uint32_t best = firstNew;
    float bestDistance = FLOAT_MAX;
    // Vertices before firstNew belong to the uncut outline and are left out, so an original corner
    // near the crossing is not taken for the cut vertex.
    for (std::uint32_t v = firstNew; v < vertices.size(); ++v) {
        const Vector3f d = vertices[v] - crossing;
        const float distance = Vector3f::dot(d, d);
        if (distance < bestDistance) {
            best = v;
            bestDistance = distance;
        }
    }
    return best;
}

struct FaceRoof {
    std::unique_ptr<Mesh> roof;
    std::unique_ptr<Mesh> walls; // null without wall faces
};

// The roof part and the wall part of one face (with its holes) in the face frame.
FaceRoof roofOverFace(const Mesh& face, const Planes& planes) {
    Mesh cut(face);
    const std::uint32_t count = static_cast<std::uint32_t>(face.vertices.size());
    std::vector<float> distances;
    // A ridge on or outside the border needs no cut, as one plane then covers the face. The
    // FLOAT_MAX ridges of a single plane fail this test too.
    const bool ridgeCut = planes.ridge >= planes.ymin + TOLERANCE && planes.ridge <= planes.ymax - TOLERANCE;
    if (ridgeCut) {
        // The plane is y = ridge, so distances holds y - ridge per vertex: negative on the near
        // side, positive on the far side. The wall loop below reads these signs again.
        const float plane[4] = {0, 1, 0, -static_cast<float>(planes.ridge)};
        util::mesh::snapToPlane(cut, distances, plane, TOLERANCE);
        util::mesh::cutByFieldInPlace(cut, distances);
    }
    std::vector<Vector3f> lifted = cut.vertices;
    for (Vector3f& v : lifted) {
        const double h = planes.heightAt(v.y);
        // A vertex already on the plane within the tolerance keeps its exact z. The exact
        // comparison in isLifted relies on this to leave out walls of almost no height.
        if (h - v.z >= TOLERANCE)
            v.z = static_cast<float>(h);
    }
    std::vector<Polygon> roofFaces = cut.faces;
    for (Polygon& f : roofFaces)
        turnLowestEdgeFirst(f, lifted);

    // Walls: the unlifted outline, then the lifted vertices (count on).
    std::vector<Vector3f> wallVertices(face.vertices);
    wallVertices.insert(wallVertices.end(), lifted.begin(), lifted.end());
    std::vector<Polygon> wallFaces;
    auto isLifted = [&](std::uint32_t v) { return lifted[v].z != face.vertices[v].z; };
    // Hole rings are walked like the outer ring, so openings get walls as well. The uncut rings
    // are used, which gives one wall per original edge even where the ridge crosses it.
    for (const Polygon& ring : face.faces) {
        const std::size_t n = ring.indices.size();
        for (std::size_t e = 0; e < n; ++e) {
            const std::uint32_t p = ring.indices[e];
            const std::uint32_t q = ring.indices[(e + 1) % n];
            Polygon wall;
            // The wall runs along the bottom from p to q and back along the top. Two lifted ends
            // give four corners, a ridge crossing adds a fifth, one lifted end gives a triangle,
            // and two corners alone make no wall.
            wall.indices = {p, q};
            if (isLifted(q))
                wall.indices.push_back(count + q);
            // A zero distance means that the end itself lies on the ridge; its lifted corner is
            // then the peak and no cut vertex is needed.
            if (ridgeCut && ((distances[p] < 0 && distances[q] > 0) || (distances[p] > 0 && distances[q] < 0)))
                wall.indices.push_back(count + cutVertexOf(cut.vertices, count, cut.vertices[p], cut.vertices[q],
                                                           distances[p], distances[q]));
            if (isLifted(p))
                wall.indices.push_back(count + p);
            if (wall.indices.size() >= 3)
                wallFaces.push_back(std::move(wall));
        }
    }
    FaceRoof out;
    // Lifted is moved away here, so this must follow the wall loop, which still reads it through
    // isLifted.
    out.roof = std::make_unique<Mesh>(face.name, std::move(lifted), std::vector<Vector3f>{},
                                      std::vector<std::vector<util::Vector2f>>{}, std::move(roofFaces),
                                      util::Material(), cut.holes);
    if (!wallFaces.empty()) {
        out.walls = std::make_unique<Mesh>(face.name, wallVertices, wallFaces);
        // The wall mesh was given both the outline and all lifted vertices, including those inside
        // no wall.
        util::mesh::removeUnusedVertices(*out.walls);
    }
    return out;
}

bool isZero(const Vector3f& v) {
    return v.x == 0 && v.y == 0 && v.z == 0;
}

bool hasPrimitivesOf(const Mesh& mesh) {
    return !mesh.faces.empty() || !mesh.edges.empty() || !mesh.points.empty();
}

} // namespace

bool buildShedRoof(OperationContext& context, double farAngle, double nearAngle, double turnDegrees,
                   std::optional<std::int32_t> edge, std::optional<double> height) {
    core::Shape& shape = currentShape(context, "roof");
    // NaN angles and heights are refused with the too-small texts.
    if (!(farAngle >= 1e-10) || !(nearAngle >= 1e-10)) {
        context.addSRLWarning(L"Failed (angle too small).");
        return false;
    }
    // An angle of 90 switches its side off, so both at 90 would leave no plane at all.
    if (farAngle > 90 || nearAngle > 90 || (farAngle == 90 && nearAngle == 90)) {
        context.addSRLWarning(L"Failed (angle too large).");
        return false;
    }
    if (height && !(*height > 0)) {
        context.addSRLWarning(L"Failed (height too small).");
        return false;
    }
    if (height && !std::isfinite(*height)) {
        context.addSRLWarning(L"Failed (height too large).");
        return false;
    }
    // Keeps the input geometry alive while its meshes are read; the shape's own reference is
    // replaced at the end.
    const util::GeometryPtr geometry = shape.geometry;
    if (!hasFaces(geometry.get())) {
        context.addSRLWarning(L"Failed (no faces).");
        return false;
    }

    const bool hasFar = farAngle < 90;
    const bool hasNear = nearAngle < 90;
    Matrixf scaled;
    shape.getScopeSizeTrafo(scaled);
    Matrixf::multiplyInPlace(scaled, geometry->getFitTrafo());
    Matrixf turn = Matrixf::identity();
    if (turnDegrees != 0)
        Matrixf::fromEulerAngles(turn, 0.0f, 0.0f, static_cast<float>(turnDegrees));

    Vector3f referenceNormal{0, 0, 0};
    std::vector<std::unique_ptr<Mesh>> results;
    for (std::size_t m = 0; m < geometry->getMeshCount(); ++m) {
        const Mesh& source = geometry->getMesh(m);
        // Empty meshes are dropped from the result, while a mesh with just edges or points goes on
        // without a roof.
        if (!hasPrimitivesOf(source))
            continue;
        std::unique_ptr<Mesh> mesh = source.cloneGeometry(scaled);
        mesh->material = source.material;
        // Face materials are tied to face positions, so they are taken over only when the clone
        // kept the number of faces.
        if (mesh->faces.size() == source.faces.size()) {
            mesh->faceMaterials = source.faceMaterials;
            mesh->faceMaterialStarts = source.faceMaterialStarts;
        }
        Mesh roofs(mesh->name);
        Mesh walls(mesh->name);
        const Mesh::HoleMap holeMap(mesh->holes);
        for (std::uint32_t j = 0; j < mesh->faces.size(); ++j) {
            if (holeMap.getOuter(j) >= 0)
                continue;
            // The first nonzero normal of an outer face, over all meshes, later decides how the
            // new scope is aligned.
            if (isZero(referenceNormal))
                referenceNormal = mesh->faces[j].normal;
            std::unique_ptr<Mesh> face = util::mesh::extractFace(*mesh, holeMap, j);
            Matrixf frame;
            if (edge)
                frame = util::getEdgeTrafo(*mesh, j, *edge);
            else
                util::getPlaneTrafo(frame, mesh->faces[j].normal, 0);
            // The turn acts after the frame, in the face plane. At 180 degrees y becomes -y, so
            // the low side and the high side change places.
            Matrixf toFrame;
            Matrixf::multiply(toFrame, turn, frame);
            face->transform(toFrame);
            float ymin = FLOAT_MAX, ymax = -FLOAT_MAX;
            for (const Vector3f& v : face->vertices) {
                ymin = std::min(ymin, v.y);
                ymax = std::max(ymax, v.y);
            }
            // Guards the divisions by the width in planesOf. A skipped face still stays in the
            // result as part of the reversed bottom.
            if (!(double(ymax) - double(ymin) >= 1e-10))
                continue;
            const Planes planes = planesOf(face->vertices, ymin, ymax, hasFar, hasNear, farAngle, nearAngle, height);
            FaceRoof part = roofOverFace(*face, planes);
            // The transpose undoes toFrame only because it is a pure rotation; a frame with scale
            // or translation would need a real inverse.
            const Matrixf back = Matrixf::transposed(toFrame);
            part.roof->transform(back);
            roofs.append(*part.roof, false);
            if (part.walls) {
                part.walls->transform(back);
                walls.append(*part.walls, false);
            }
        }
        // Each face brought its own corners, so neighbours are welded before wall pairs are
        // searched. Holes count as faces here, so a single face with a hole is welded too.
        if (mesh->faces.size() > 1) {
            util::mesh::mergeVertices(roofs, TOLERANCE);
            util::mesh::mergeVertices(walls, TOLERANCE);
            // Walls between adjacent faces come in opposite-winding pairs: both go.
            util::mesh::removeDuplicateFaces(walls, 0, false, nullptr);
        }
        // The reversal waits until the face loop has read the normals, and comes before the
        // appends so that roofs and walls keep their direction.
        util::mesh::reverseNormals(*mesh);
        if (hasPrimitivesOf(roofs))
            mesh->append(roofs, true);
        if (hasPrimitivesOf(walls))
            mesh->append(walls, true);
        results.push_back(std::move(mesh));
    }

    // From scope-aligned coordinates through the scope's translation and rotation into the frame
    // of the first face's normal.
    Matrixf placed = Matrixf::identity();
    // Uses the old scope rotation, which is overwritten further down.
    Matrixf::translate(placed, shape.scopeTranslation);
    Matrixf::rotateEuler(placed, shape.scopeRotation);
    Vector3f normal;
    Matrixf::transformVector(placed, isZero(referenceNormal) ? Vector3f{0, 1, 0} : referenceNormal, normal);
    Vector3f rotation;
    Matrixf frame;
    getFaceAlignedTrafo(shape, util::normalized(normal), rotation, &frame);
    Matrixf toScope;
    // Points go through the old scope placement first and then into the new frame, so the roof
    // keeps its place while the scope turns.
    Matrixf::multiply(toScope, Matrixf::invertOrThrow(frame), placed);
    for (std::unique_ptr<Mesh>& mesh : results)
        mesh->transform(toScope);
    shape.setGeometry(util::GeometryPtr(new util::Geometry("Roof", std::move(results))));
    // The rotation belongs to the coordinates just stored, and the scope is fitted after both are
    // set.
    shape.scopeRotation = rotation;
    shape.fitScopeToGeometry();
    return true;
}

void roofShed(OperationContext& context, RoofValueType valueType, double value, double index) {
    const std::int32_t edge = countFromFloat(index);
    // An angle of -30 becomes a near plane of 30 degrees in a frame turned by 180. By height, the
    // 45 merely marks the near side as present, since planesOf takes the slope from the height.
    if (valueType.value() == RoofValueType::of("byAngle").value())
        buildShedRoof(context, 90, std::fabs(value), value < 0 ? 180 : 0, edge, std::nullopt);
    else
        buildShedRoof(context, 90, 45, 0, edge, value);
}

void roofRidge(OperationContext& context, RoofValueType valueType, double value) {
    // The same angle on both sides means that 90 is refused as well as anything above it. By
    // height, the two 45s just switch both sides on.
    if (valueType.value() == RoofValueType::of("byAngle").value())
        buildShedRoof(context, value, value, 0, std::nullopt, std::nullopt);
    else
        buildShedRoof(context, 45, 45, 0, std::nullopt, value);
}

} // namespace core::ops

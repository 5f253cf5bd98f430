/*
 * Puts a shape's pivot and scope onto a face, edge or point of a mesh. The aligners take a
 * primitive and a matrix, build right-handed axes from a direction and the normal, and write pivot
 * and scope straight into the shape. alignScopeToGeometry chooses the primitive, runs an aligner,
 * then moves the geometry into the new pivot axes and fits the scope again.
 * setScopeFromFaceAndMapPoints and initFromLot build on alignToFace to carry points or a lot's
 * mesh into the new frame. Whatever still depends on the former pivot has to be read before an
 * aligner overwrites it.
 */
#include "operations/scope/AlignToGeometry.h"

#include "shape/AxisFrame.h"

#include "gnr/LogLevel.h"
#include "gnrx/LogFormatter.h"

#include "util/FaceView.h"
#include "util/Geometry.h"
#include "util/PolygonMath.h"
#include "util/mesh/FaceMeasures.h"
#include "util/mesh/FaceNormals.h"

#include <cmath>
#include <memory>
#include <optional>

namespace core::ops {

namespace {

using util::Matrixf;
using util::Mesh;
using util::Vector3f;

// v / |v|, or (0, 1, 0) when |v| is not above 1e-25.
Vector3f mapNormal(const Matrixf& m, const Vector3f& n) {
    // Normals go through the cofactor matrix so that they stay perpendicular to their surface
    // under uneven scaling; no inverse is needed, so a singular matrix does not stop it. Length is
    // not kept: a uniform scale of 2 makes the cofactors 4 times as large, so callers normalise
    // what they derive from the result.
    Matrixf c;
    Matrixf::cofactors(m, c);
    return mapVector(c, n);
}

Vector3f rotationOf(const Vector3f& angles, const Vector3f& v) {
    // Without a rotation the vector comes back exactly, with no rounding from a matrix product.
    if (angles.x == 0.0f && angles.y == 0.0f && angles.z == 0.0f)
        return v;
    Matrixf r;
    Matrixf::fromEulerAngles(r, angles.x, angles.y, angles.z);
    return mapVector(r, v);
}

// Takes away the part of r that lies along n, which is correct only for a unit n. The result
// shrinks to zero as r turns towards n, so its length must be tested before dividing by it.
Vector3f projectIntoPlane(const Vector3f& r, const Vector3f& n) {
    return r - (n * Vector3f::dot(r, n));
}

// The axes must be perpendicular unit vectors forming a right-handed set, because Euler angles can
// express a rotation but not a mirroring or a scale.
Vector3f anglesOf(const Vector3f& x, const Vector3f& y, const Vector3f& z) {
    Vector3f a;
    Matrixf::anglesFromAxes(x, y, z, a.x, a.y, a.z);
    return a;
}

// Brings any index, negative ones counting from the end, into 0 to n - 1; n must be above 0. With
// n = 4, -1 becomes 4 - 1 = 3, and -4 becomes 4 + 0 = 4, which the last modulo turns into 0.
std::int32_t wrap(std::int32_t i, std::int32_t n) {
    if (i < 0)
        i = n + i % n;
    return i % n;
}

// R(angles) transposed: the inverse of a rotation.
Matrixf inverseRotation(const Vector3f& angles) {
    Matrixf r;
    Matrixf::fromEulerAngles(r, angles.x, angles.y, angles.z);
    // Starting from identity gives a zero translation, as the loops fill the 3 by 3 part alone.
    Matrixf t = Matrixf::identity();
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            t.m[4 * j + i] = r.m[4 * i + j];
    }
    return t;
}

// The shape fields a failed alignment must leave as they were.
struct Placement {
    Vector3f scopeSize, scopeTranslation, scopeRotation, pivotPosition, pivotRotation;

    explicit Placement(const Shape& s)
        : scopeSize(s.scopeSize), scopeTranslation(s.scopeTranslation), scopeRotation(s.scopeRotation),
          pivotPosition(s.pivotPosition), pivotRotation(s.pivotRotation) {}
    // Geometry and trim planes are not held here, so this undoes a failure only as long as neither
    // has been touched yet.
    void restore(Shape& s) const {
        s.scopeSize = scopeSize;
        s.scopeTranslation = scopeTranslation;
        s.scopeRotation = scopeRotation;
        s.pivotPosition = pivotPosition;
        s.pivotRotation = pivotRotation;
    }
};

// Index of the face with the largest area (a later face must be larger by 0.1 per cent).
std::uint32_t findLargestFace(const Mesh& mesh) {
    std::uint32_t result = 0;
    double best = 0.0;
    for (std::uint32_t f = 0; f < mesh.faces.size(); ++f) {
        const double area = util::computePolygonArea(mesh.vertices, mesh.faces[f].indices, mesh.faces[f].normal);
        // The margin keeps the earlier face when areas differ by rounding alone: after an area of
        // 10, a face of 10.005 is passed over and one of 10.02 wins. If no face has an area, index
        // 0 is returned, also for a mesh without faces.
        if (area > best * 0.001 + best) {
            best = area;
            result = f;
        }
    }
    return result;
}

// The longest edge of one face, or of all faces when face is negative (which it then sets); a
// later edge must be longer by 0.1 per cent (squared). Nothing written when no edge has a length.
bool findLongestEdge(const Mesh& mesh, std::int32_t& face, std::int32_t& edge) {
    float best = 0.0f;
    bool found = false;
    // The range is fixed before the loop because the loop itself writes to face.
    const std::size_t first = face < 0 ? 0 : static_cast<std::size_t>(face);
    const std::size_t last = face < 0 ? mesh.faces.size() : first + 1;
    for (std::size_t f = first; f < last; ++f) {
        const auto& corners = mesh.faces[f].indices;
        for (std::size_t j = 0; j < corners.size(); ++j) {
            // Edge j runs from corner j to the next one; the modulo makes the last edge close the
            // polygon.
            const Vector3f d = mesh.vertices[corners[(j + 1) % corners.size()]] - mesh.vertices[corners[j]];
            const float squared = Vector3f::dot(d, d);
            // Squared lengths are compared, so the margin is about 0.05 per cent in length: after
            // an edge of 100 (squared 10000) the next must exceed 10010, a length of about 100.05.
            if (squared > best * 0.001f + best) {
                best = squared;
                face = static_cast<std::int32_t>(f);
                edge = static_cast<std::int32_t>(j);
                found = true;
            }
        }
    }
    return found;
}

} // namespace

void getFaceAlignedTrafo(const Shape& shape, const Vector3f& n, Vector3f& angles, Matrixf* out) {
    Vector3f r = projectIntoPlane(rotationOf(shape.scopeRotation, Vector3f{1, 0, 0}), n);
    // A tiny projection means that the scope's x axis is nearly parallel to n, and dividing by its
    // length would blow up rounding errors. The y axis is perpendicular to x, so it then lies
    // close to the plane. For an unrotated scope and n = (1, 0, 0), x becomes (0, 1, 0) and z
    // becomes (0, 0, -1).
    if (length(r) < 8e-4f)
        r = projectIntoPlane(rotationOf(shape.scopeRotation, Vector3f{0, 1, 0}), n);
    const Vector3f x = r * (1.0f / length(r));
    // The normal is taken as it comes, so the caller must pass a unit vector; otherwise the axes
    // are no longer a rotation.
    const Vector3f& y = n;
    const Vector3f z = cross(x, y);
    angles = anglesOf(x, y, z);
    if (out != nullptr) {
        *out = Matrixf::identity();
        // Each axis fills one column of the matrix, and elements 12 to 14 hold the translation.
        const Vector3f axes[3] = {x, y, z};
        for (int c = 0; c < 3; ++c) {
            out->m[4 * c] = axes[c].x;
            out->m[4 * c + 1] = axes[c].y;
            out->m[4 * c + 2] = axes[c].z;
        }
        out->m[12] = shape.scopeTranslation.x;
        out->m[13] = shape.scopeTranslation.y;
        out->m[14] = shape.scopeTranslation.z;
    }
}

bool alignToEdge(Shape& shape, const std::vector<Vector3f>& vertices, const Matrixf& m,
                 const Mesh::Polygon& edgePrimitive, UpAxis up) {
    const auto upAxis = static_cast<std::int32_t>(up);
    if (upAxis != 1 && upAxis != 2)
        return false;
    // The primitive must have at least two indices, which the caller checks.
    const Vector3f p0 = vertices[edgePrimitive.indices[0]];
    const Vector3f d = mapVector(m, (vertices[edgePrimitive.indices[1]] - p0));
    const float len = length(d);
    // Written as a negated comparison so that a NaN length is refused as well. Nothing has been
    // written to the shape up to here.
    if (!(len > 1e-25f))
        return false;
    const Vector3f x = d * (1.0f / len);
    const Vector3f n = mapNormal(m, edgePrimitive.normal);
    Vector3f y, z;
    // The direction along the edge is kept exact and the up axis gives way: the first cross
    // product yields the side axis, the second makes the up axis perpendicular to both. With x =
    // (1, 0, 0) and n = (0, 1, 0), Y up gives z = (0, 0, 1) and y = (0, 1, 0).
    if (upAxis == 1) {
        z = normalized(cross(x, n));
        y = normalized(cross(z, x));
    } else {
        y = normalized(cross(n, x));
        z = normalized(cross(x, y));
    }
    shape.pivotRotation = anglesOf(x, y, z);
    shape.pivotPosition = mapPoint(m, p0);
    shape.scopeSize = Vector3f{len, 0, 0};
    shape.scopeTranslation = Vector3f{0, 0, 0};
    shape.scopeRotation = Vector3f{0, 0, 0};
    return true;
}

bool alignToPoint(Shape& shape, const std::vector<Vector3f>& vertices, const Matrixf& m,
                  const Mesh::Polygon& pointPrimitive, bool usePivotAxis, UpAxis up) {
    const auto upAxis = static_cast<std::int32_t>(up);
    // Y up is possible only with the pivot's axes, since the branch without them always puts the
    // normal on z.
    if (upAxis != 2 && !(usePivotAxis && upAxis == 1))
        return false;
    const Vector3f n = normalized(mapNormal(m, pointPrimitive.normal));
    Vector3f x, y, z;
    if (usePivotAxis) {
        // Keeps the former pivot's x direction as far as the new normal allows. It has to be read
        // here, before pivotRotation is replaced below.
        const Vector3f r = projectIntoPlane(rotationOf(shape.pivotRotation, Vector3f{1, 0, 0}), n);
        const float len = length(r);
        if (len > 8e-4f && len > 1e-25f) {
            x = r * (1.0f / len);
            if (upAxis == 1) {
                y = n;
                z = cross(x, y);
            } else {
                z = n;
                y = cross(z, x);
            }
        } else if (upAxis == 1) {
            // The pivot's x axis runs along the normal, so its z axis, which is then close to the
            // plane, supplies the missing direction; for Z up the branch below uses its y axis in
            // the same way. x follows from the cross product, which keeps the set right-handed.
            z = normalized(projectIntoPlane(rotationOf(shape.pivotRotation, Vector3f{0, 0, 1}), n));
            y = n;
            x = cross(y, z);
        } else {
            y = normalized(projectIntoPlane(rotationOf(shape.pivotRotation, Vector3f{0, 1, 0}), n));
            z = n;
            x = cross(y, z);
        }
    } else {
        z = n;
        // The cross product with the x axis vanishes when n is almost parallel to it, so y serves
        // as the reference there. For n = (0, 0, 1) the reference is x, giving x = (0, 1, 0) and y
        // = (-1, 0, 0).
        const Vector3f reference = std::fabs(double(n.x)) > 0.9999990000000025 ? Vector3f{0, 1, 0} : Vector3f{1, 0, 0};
        x = normalized(cross(n, reference));
        y = normalized(cross(z, x));
    }
    shape.pivotRotation = anglesOf(x, y, z);
    shape.pivotPosition = mapPoint(m, vertices[pointPrimitive.indices[0]]);
    shape.scopeSize = Vector3f{0, 0, 0};
    shape.scopeTranslation = Vector3f{0, 0, 0};
    shape.scopeRotation = Vector3f{0, 0, 0};
    return true;
}

bool alignToFace(Shape& shape, const Mesh& mesh, const Matrixf& m, std::uint32_t face, std::uint32_t edge, UpAxis up,
                 float depth) {
    const auto upAxis = static_cast<std::int32_t>(up);
    if (upAxis != -2 && upAxis != -1 && upAxis != 1 && upAxis != 2)
        return false;
    const auto& corners = mesh.faces[face].indices;
    if (corners.empty())
        return false;
    const std::size_t n = corners.size();
    // The modulo accepts an edge number past the last corner; it relies on the test for an empty
    // face above.
    const std::size_t e = edge % n;
    Vector3f X, Y, lo, hi;
    float w, h;
    util::mesh::getEdgeAlignedFaceRect(mesh, face, m, static_cast<std::uint32_t>(e), X, Y, w, h, lo, hi);
    // A face without width or height gives no usable axes. This is the last way to fail, and the
    // shape is written only after it, so false leaves the shape as it was.
    if (w < 1e-8f || h < 1e-8f)
        return false;
    const Vector3f N = normalized(cross(X, Y));
    float offset, extent;
    util::mesh::getFaceExtent(mesh, face, m, N, offset, extent);
    float d = depth + extent;
    // A face this thin counts as flat: its measured thickness is dropped along with its offset, so
    // small deviations do not lift or thicken the scope. A face with an extent of 0.5 and a depth
    // of 1 gets 1.5 instead.
    if (extent < 4e-4f) {
        d = depth;
        offset = 0.0f;
    }

    Vector3f Q, x, y, z;
    // Each case is a right-handed arrangement of X, Y and N, and the scope translation is the
    // rectangle's corner measured from Q along the new axes. The sizes must follow the same
    // arrangement as the axes.
    switch (upAxis) {
    case -1:
        // x runs against the edge here, so the pivot moves to the edge's end corner and the
        // rectangle is measured from hi instead of lo. alignScopeToGeometry repeats this choice of
        // corner for its anchor, so the two must change together.
        Q = mapPoint(m, mesh.vertices[corners[(e + 1) % n]]);
        x = -X;
        y = -N;
        z = -Y;
        shape.scopeSize = Vector3f{w, d, h};
        shape.scopeTranslation = Vector3f{-Vector3f::dot(X, hi - Q), -offset, -Vector3f::dot(Y, hi - Q)};
        break;
    case -2:
        Q = mapPoint(m, mesh.vertices[corners[e]]);
        // X and Y trade places so that the set stays right-handed with z along -N; width and
        // height swap with them.
        x = Y;
        y = X;
        z = -N;
        shape.scopeSize = Vector3f{h, w, d};
        shape.scopeTranslation = Vector3f{Vector3f::dot(Y, lo - Q), Vector3f::dot(X, lo - Q), -offset};
        break;
    case 1:
        Q = mapPoint(m, mesh.vertices[corners[e]]);
        x = X;
        y = N;
        z = -Y;
        shape.scopeSize = Vector3f{w, d, h};
        // z points against Y, so the scope has to start at the far side of the rectangle. With h =
        // 3 and lo level with Q, z is -3 and the scope covers -3 to 0.
        shape.scopeTranslation = Vector3f{Vector3f::dot(X, lo - Q), offset, -Vector3f::dot(Y, lo - Q) - h};
        break;
    default:
        Q = mapPoint(m, mesh.vertices[corners[e]]);
        x = X;
        y = Y;
        z = N;
        shape.scopeSize = Vector3f{w, h, d};
        shape.scopeTranslation = Vector3f{Vector3f::dot(X, lo - Q), Vector3f::dot(Y, lo - Q), offset};
        break;
    }
    shape.pivotPosition = Q;
    shape.pivotRotation = anglesOf(x, y, z);
    shape.scopeRotation = Vector3f{0, 0, 0};
    return true;
}

bool setScopeFromFaceAndMapPoints(Shape& shape, const Mesh& mesh, const Matrixf& m, std::uint32_t face,
                                  std::vector<Vector3f>& points, float depth) {
    Matrixf oldPivot;
    // The former pivot must be saved first, as alignToFace replaces it and the trim planes are
    // still expressed in it.
    shape.getPivotTrafo(oldPivot);
    if (!alignToFace(shape, mesh, m, face, 0, UpAxis::Y, std::fabs(depth)))
        return false;
    // The half turn reverses z. A rectangle that lay between -h and 0 with edge 0 at z = 0 now
    // lies between 0 and h, so the scope starts at 0.
    if (depth < 0.0f) {
        shape.scopeTranslation.z = 0.0f;
        shape.pivotRotation.x += 180.0f;
    }
    Matrixf frame;
    shape.getPivotTrafo(frame);
    // The frame is pivot, then scope translation, then scope rotation. Scope size is left out, so
    // the mapped points keep their lengths and are not scaled to a unit box.
    Matrixf::translate(frame, shape.scopeTranslation);
    Matrixf::rotateEuler(frame, shape.scopeRotation);
    const Matrixf inverse = Matrixf::invertOrThrow(frame);
    for (Vector3f& p : points)
        p = mapPoint(inverse, p);
    shape.transformTrimPlanes(oldPivot);
    return true;
}

bool alignScopeToGeometry(Shape& shape, UpAxis upAxis, std::int32_t mode, std::int32_t faceArg, std::int32_t edgeArg,
                          const Matrixf& world, bool applyReference) {
    if (!shape.geometry || shape.geometry->getMeshCount() == 0)
        return false;
    Matrixf oldPivot;
    shape.getPivotTrafo(oldPivot);
    // E takes mesh coordinates to object coordinates: fit first, then scope, then pivot. Without
    // applyReference it stays the identity.
    Matrixf E = Matrixf::identity();
    if (applyReference) {
        Matrixf scope;
        shape.getScopeTrafo(scope);
        Matrixf::multiply(E, oldPivot, scope);
        Matrixf::multiplyInPlace(E, shape.geometry->getFitTrafo());
    }

    // One work mesh of all meshes (the only mesh itself when there is one); the shape's geometry
    // stays untouched until it is placed at the end.
    const util::Geometry& source = *shape.geometry;
    std::optional<Mesh> joined;
    if (source.getMeshCount() > 1) {
        joined.emplace(source.getMesh(0));
        for (std::size_t i = 1; i < source.getMeshCount(); ++i)
            joined->append(source.getMesh(i), true);
    }
    const Mesh& W = joined ? *joined : source.getMesh(0);

    // Selections that depend on height, such as the bottom face or lowest edge, are made in world
    // coordinates; sizes are compared in the coordinates of E.
    Matrixf worldE;
    Matrixf::multiply(worldE, world, E);
    const Placement before(shape);
    std::int32_t face = faceArg;
    std::int32_t edge = edgeArg;
    auto up = static_cast<std::int32_t>(upAxis);
    const Mesh::Polygon* anchorPrimitive = nullptr;
    std::int32_t anchorCorner = 0;

    if (W.points.empty() && W.edges.empty()) {
        if (W.faces.empty())
            return false;
        if (mode == 2) {
            // The resolved edge is thrown away so that a negative edge selector survives for the
            // selection further down. The call may change up as well as face.
            std::int32_t dummy = 0;
            if (!util::mesh::resolveFaceEdgeIndex(W, up, face, dummy))
                return false;
        } else if (mode == 1 || mode == 3) {
            if (face == -2) {
                face = static_cast<std::int32_t>(util::mesh::findBottomFace(*W.cloneGeometry(worldE)));
            } else if (face == -3) {
                // Measured after E, so that scaling in pivot, scope or fit counts towards the
                // area.
                face = static_cast<std::int32_t>(findLargestFace(*W.cloneGeometry(E)));
            } else if (face < 0 && face != -4) {
                // The lowest edge settles face and edge together, so the edge search below finds
                // nothing left to do. A face of -4 skips this and waits for that search, which
                // mode 1 does not reach and so ends in false.
                std::uint32_t f, e;
                util::mesh::findLowestEdge(*W.cloneGeometry(worldE), f, e);
                face = static_cast<std::int32_t>(f);
                edge = static_cast<std::int32_t>(e);
            }
        } else {
            if (!util::mesh::resolveFaceEdgeIndex(W, up, face, edge))
                return false;
        }
        // Must come before the edge searches, which index the face list directly.
        if (face >= static_cast<std::int32_t>(W.faces.size()))
            return false;

        if (mode == 2 || mode == 3) {
            if (edge == -1) {
                const auto worldMesh = W.cloneGeometry(worldE);
                if (face == -4) {
                    std::uint32_t f, e;
                    util::mesh::findLowestEdge(*worldMesh, f, e);
                    face = static_cast<std::int32_t>(f);
                    edge = static_cast<std::int32_t>(e);
                } else {
                    std::uint32_t e = 0;
                    util::mesh::findBottomEdge(*worldMesh, static_cast<std::uint32_t>(face), e);
                    edge = static_cast<std::int32_t>(e);
                }
            } else if (edge < -1) {
                // With a face of -4 this searches all faces and sets face too. If no edge has a
                // length, a given face falls back to edge 0, while an open choice of face fails.
                if (!findLongestEdge(*W.cloneGeometry(E), face, edge)) {
                    if (face < 0)
                        return false;
                    edge = 0;
                }
            }
        }
        // Catches a face selector that no step has resolved, for instance -4 together with an edge
        // of 0 or more.
        if (face < 0 || face >= static_cast<std::int32_t>(W.faces.size()))
            return false;
        const std::int32_t cornerCount = static_cast<std::int32_t>(W.faces[face].indices.size());
        if (cornerCount == 0)
            return false;
        // Turns whatever edge number is left into a valid corner: for 4 corners, -1 means edge 3
        // and 5 means edge 1.
        edge = wrap(edge, cornerCount);

        if (!alignToFace(shape, W, E, static_cast<std::uint32_t>(face), static_cast<std::uint32_t>(edge),
                         static_cast<UpAxis>(up), 1.0f)) {
            before.restore(shape);
            gnrx::LogFormatter(gnr::LOG_WARNING, "alignScopeToGeometry failed (0-area face?)");
            return false;
        }
        anchorPrimitive = &W.faces[face];
        // Must name the corner that alignToFace used as the pivot. With up at -1 and edge 3 of 4,
        // that is corner 0.
        anchorCorner = up == -1 ? (edge + 1) % cornerCount : edge;
    } else {
        // Points take precedence when the mesh has both points and edges. Modes 2 and 3 use the
        // first primitive; otherwise edgeArg selects one, wrapped around the count, which cannot
        // be 0 here.
        const bool points = !W.points.empty();
        const std::vector<Mesh::Polygon>& primitives = points ? W.points : W.edges;
        const std::int32_t count = static_cast<std::int32_t>(primitives.size());
        const std::int32_t index = (mode == 2 || mode == 3) ? 0 : wrap(edgeArg, count);
        const Mesh::Polygon& primitive = primitives[index];
        if (primitive.indices.size() < (points ? 1u : 2u))
            return false;
        if (points) {
            if (!alignToPoint(shape, W.vertices, E, primitive, true, static_cast<UpAxis>(up))) {
                before.restore(shape);
                return false;
            }
        } else if (!alignToEdge(shape, W.vertices, E, primitive, static_cast<UpAxis>(up))) {
            before.restore(shape);
            gnrx::LogFormatter(gnr::LOG_WARNING, "alignScopeToGeometry failed (0-length edge?)");
            return false;
        }
        anchorPrimitive = &primitive;
    }

    Matrixf K;
    // K turns the geometry into the new pivot's axes but leaves out the pivot position;
    // subtracting the anchor below makes up for that.
    Matrixf::multiply(K, inverseRotation(shape.pivotRotation), E);
    // Read before the placing, which moves W's vertices or, copying, frees them.
    const Vector3f anchor = mapPoint(K, W.vertices[anchorPrimitive->indices[anchorCorner]]);
    util::Geometry::place(shape.geometry, K);
    // The offset that the aligner took from the primitive is cleared so that it cannot mix with
    // the fitted one.
    shape.scopeTranslation = Vector3f{0, 0, 0};
    shape.fitScopeToGeometry();
    // The anchor is the pivot corner in the placed geometry's coordinates, so the subtraction
    // makes the translation relative to the pivot. If the fit puts the scope at x = 5 and the
    // anchor is at 6, the scope ends at -1.
    shape.scopeTranslation = shape.scopeTranslation - anchor;
    shape.transformTrimPlanes(oldPivot);
    return true;
}

void initFromLot(Shape& shape) {
    if (!shape.geometry || shape.geometry->getMeshCount() == 0 || shape.geometry->getMesh(0).faces.empty())
        return;
    const Mesh& L = shape.geometry->getMesh(0);
    // Writes the pivot that the lines below use to move the mesh, so it has to run first. Edge 0
    // makes corner 0 the pivot.
    if (!alignToFace(shape, L, Matrixf::identity(), 0, 0, UpAxis::Y, 0.0f)) {
        gnrx::LogFormatter(gnr::LOG_WARNING, "Initial Shape [Lot] has zero area!");
        return;
    }
    const Mesh::Polygon& lot = L.faces[0];
    const std::size_t n = lot.indices.size();
    const Matrixf back = inverseRotation(shape.pivotRotation);
    // Undoes the pivot: position first, then rotation. Corner 0 therefore lands on the origin.
    const auto local = [&](const Vector3f& v) { return mapVector(back, v - shape.pivotPosition); };

    // The face normally uses every vertex once, corner i being vertex i; otherwise the new mesh
    // is built per corner so that no list is read past its end.
    const bool perVertex = n == L.vertices.size();
    std::vector<Vector3f> vertices;
    std::vector<std::uint32_t> indices;
    if (perVertex) {
        for (const Vector3f& v : L.vertices)
            vertices.push_back(local(v));
        indices.assign(lot.indices.begin(), lot.indices.end());
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            vertices.push_back(local(L.vertices[lot.indices[i]]));
            indices.push_back(static_cast<std::uint32_t>(i));
        }
    }
    std::vector<std::vector<util::Vector2f>> uvs(util::UV_SET_COUNT);
    std::array<std::vector<std::uint32_t>, util::UV_SET_COUNT> uvIndices;
    for (std::size_t s = 0; s < util::UV_SET_COUNT; ++s) {
        const std::span<const std::uint32_t> lotUVs = util::FaceView(lot).uvIndices(s);
        // A UV set is taken over only if it has one index for each corner; otherwise it stays
        // empty in the new mesh.
        if (lotUVs.size() != n)
            continue;
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t k = lotUVs[i];
            // UVs are unrolled to one entry per corner: indices 0, 1, 2, 0 become four entries
            // numbered 0 to 3, the first and last being equal. An index past the end of the set
            // yields a default value instead of a read out of bounds.
            uvs[s].push_back(k < L.uvSets[s].size() ? L.uvSets[s][k] : util::Vector2f{});
            uvIndices[s].push_back(static_cast<std::uint32_t>(i));
        }
    }
    // Only face 0 is carried over. Its normal is y because the vertices are now in a frame with y
    // up.
    const std::vector<Mesh::Polygon> faces{Mesh::Polygon(indices, Vector3f{0, 1, 0}, uvIndices)};
    auto mesh = std::make_unique<Mesh>(L.name, vertices, std::vector<Vector3f>{}, uvs, faces, L.getFaceMaterial(0));
    util::mesh::updateFaceNormals(*mesh);
    // Comes last because L and lot refer to the geometry that is replaced here.
    shape.setGeometry(util::GeometryPtr(new util::Geometry("initFromLot", std::move(mesh))));
}

} // namespace core::ops

/*
 * Replaces a shape's geometry with one whose concave or holed faces are cut into parts.
 * splitToConvexPolys brings each mesh to scope size, copies simple convex faces over and sends the
 * others on a detour: project into the face plane, split in 2D, map the parts back with
 * appendRingAsFace, and interpolate the attributes from the original face. Each output mesh is
 * cleaned up once its faces are in, and the finished geometry is installed at the end. Geometry
 * with neither concave faces nor holes is left as it is.
 */
#include "operations/polygon/Convexify.h"

#include "operations/OperationSupport.h"
#include "operations/polygon/RuleMessages.h"

#include "util/FaceFrames.h"
#include "util/Geometry.h"
#include "util/mesh/FaceCleanup.h"
#include "util/mesh/FaceNormals.h"
#include "util/mesh/SingleFaceMeshes.h"
#include "util/mesh/StraightVertices.h"
#include "util/mesh/VertexWeld.h"
#include "util/polygon/FaceAttributeInterpolator.h"
#include "util/polygon/Polygon2DUtils.h"
#include "util/polygon/Polygon2d.h"

#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace core::ops {

using util::Matrixf;
using util::Mesh;
using util::Polygon2d;
using util::Vector2f;
using util::Vector3f;
using util::Polygon2DUtils::Polygon2dWithHoles;

namespace {

// The largest finite float, so cutLimit passes it on unchanged.
constexpr double NO_LIMIT = 3.4028234663852886e38;
constexpr double COLLINEAR_ANGLE = 0.03490658503988659; // 2 degrees

// The limit as the split takes it: clamped to the float range; NaN (float check off) cuts nothing.
float cutLimit(double maxCutLength) {
    // NaN has to be tested first: both comparisons below are false for it, so it would reach the
    // cast.
    if (std::isnan(maxCutLength))
        return -1.0f;
    constexpr double LARGEST = std::numeric_limits<float>::max();
    if (maxCutLength > LARGEST)
        return std::numeric_limits<float>::max();
    if (maxCutLength < -LARGEST)
        return std::numeric_limits<float>::lowest();
    return static_cast<float>(maxCutLength);
}

std::size_t holeFaceCount(const util::Geometry& geometry) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < geometry.getMeshCount(); ++i)
        n += Mesh::HoleMap(geometry.getMesh(i).holes).outerByHole.size();
    return n;
}

// A corner turning against the stored normal (faces of four or more corners).
bool isConcaveFace(const Mesh& mesh, const Mesh::Polygon& face) {
    const std::size_t n = face.indices.size();
    if (n <= 3)
        return false;
    for (std::size_t k = 0; k < n; ++k) {
        const Vector3f& prev = mesh.vertices[face.indices[(k + n - 1) % n]];
        const Vector3f& cur = mesh.vertices[face.indices[k]];
        const Vector3f& next = mesh.vertices[face.indices[(k + 1) % n]];
        // The cross product of the two edges at a corner follows the normal for a convex turn.
        // With normal (0, 0, 1), edges (1, 0, 0) and (0, -1, 0) give (0, 0, -1), so the dot
        // product is -1 and the face is concave.
        if (util::dot(util::cross(cur - prev, next - cur), face.normal) < 0.0f)
            return true;
    }
    return false;
}

// The face's ring in the frame: (x, y) of every corner; depth receives the mean z.
std::shared_ptr<Polygon2d> projectRing(const Mesh& mesh, const Mesh::Polygon& face, const Matrixf& frame,
                                       float* depth) {
    std::vector<Vector2f> points;
    points.reserve(face.indices.size());
    // Averaging over all corners gives one depth even when the face is not quite flat; the parts
    // are rebuilt at that depth. The sum is taken before collinear corners are dropped.
    float sum = 0.0f;
    for (std::uint32_t v : face.indices) {
        Vector3f p;
        Matrixf::transformPoint(frame, mesh.vertices[v], p);
        points.push_back({p.x, p.y});
        sum += p.z;
    }
    if (depth)
        *depth = face.indices.empty() ? 0.0f : sum / static_cast<float>(face.indices.size());
    auto ring = std::make_shared<Polygon2d>(std::move(points));
    ring->removeCollinearVertices(COLLINEAR_ANGLE);
    return ring;
}

} // namespace

// Each ring gets its own vertices, even where parts touch, and its face receives indices but no
// normal; mergeVertices and updateFaceNormals in splitToConvexPolys deal with both later. A ring
// point (2, 3) becomes (2, 3, depth) before m is applied.
void appendRingAsFace(const std::vector<Vector2f>& ring, float depth, const Matrixf& m, std::vector<Vector3f>& vertices,
                      std::vector<Mesh::Polygon>& faces) {
    Mesh::Polygon& face = faces.emplace_back();
    face.indices.reserve(ring.size());
    vertices.reserve(vertices.size() + ring.size());
    for (const Vector2f& p : ring) {
        Vector3f v;
        Matrixf::transformPoint(m, Vector3f{p.x, p.y, depth}, v);
        vertices.push_back(v);
        face.indices.push_back(static_cast<std::uint32_t>(vertices.size() - 1));
    }
}

// True also covers the cases with nothing to do: no geometry, or neither a concave face nor a
// hole. False means that there were no faces or that at least one face could not be split; in the
// second case the remaining faces are still installed.
bool splitToConvexPolys(OperationContext& context, core::Shape& shape, double maxCutLength) {
    const util::GeometryPtr geometry = shape.geometry;
    if (!geometry)
        return true;
    bool anyConcave = false;
    for (std::size_t i = 0; i < geometry->getMeshCount() && !anyConcave; ++i)
        anyConcave = geometry->getMesh(i).isConcave();
    if (!anyConcave && holeFaceCount(*geometry) == 0)
        return true;
    if (!hasFaces(geometry.get())) {
        context.addSRLWarning(L"splitToConvexPolys() failed (no faces).");
        return false;
    }

    Matrixf size, t;
    shape.getScopeSizeTrafo(size);
    // Brings the vertices to scope size, so that the cut limit and the tolerances below are
    // lengths in the scope: an edge along the full width of a scope 10 wide measures 10, whatever
    // the asset's own units.
    Matrixf::multiply(t, size, geometry->getFitTrafo());
    const float limit = cutLimit(maxCutLength);

    bool ok = true;
    std::vector<std::unique_ptr<Mesh>> results;
    for (std::size_t i = 0; i < geometry->getMeshCount(); ++i) {
        const Mesh& sourceMesh = geometry->getMesh(i);
        if (sourceMesh.faces.empty())
            continue;
        const Mesh copy(sourceMesh, t);
        auto out = std::make_unique<Mesh>(sourceMesh.name);
        const Mesh::HoleMap holes(copy.holes);
        for (std::size_t j = 0; j < copy.faces.size(); ++j) {
            const auto fj = static_cast<std::uint32_t>(j);
            // A hole face is handled together with its outer face; treated as a face of its own it
            // would fill the hole.
            if (holes.getOuter(fj) >= 0)
                continue;
            const Mesh::Polygon& face = copy.faces[j];
            if (face.indices.size() < 3) {
                context.addSRLWarning(L"splitToConvexPolys() failed (invalid Polygon - only " +
                                      countText(face.indices.size()) + L" vertices).");
                continue;
            }
            const std::vector<std::uint32_t>* faceHoles = holes.getHoles(fj);
            const bool hasHoles = faceHoles && !faceHoles->empty();
            // Faces that need no cut are copied directly, without the round trip through
            // projection and interpolation.
            if (!hasHoles && !isConcaveFace(copy, face)) {
                out->append(*util::mesh::extractFaceWithoutHoles(copy, j), true);
                continue;
            }

            Matrixf frame;
            util::getPlaneTrafo(frame, face.normal, 0);
            auto polygon = std::make_shared<Polygon2dWithHoles>();
            float depth = 0.0f;
            polygon->outer = projectRing(copy, face, frame, &depth);
            if (hasHoles) {
                // Holes are projected with the frame of the outer face, so that all rings share
                // one 2D coordinate system. Their own depth is not needed, since the parts are
                // rebuilt at the depth of the outer ring.
                for (std::uint32_t h : *faceHoles) {
                    if (h < copy.faces.size())
                        polygon->holes.push_back(projectRing(copy, copy.faces[h], frame, nullptr));
                }
            }
            std::vector<std::shared_ptr<Polygon2dWithHoles>> parts;
            if (!util::Polygon2DUtils::splitToConvexPolygonsWithHoles(polygon, limit, parts)) {
                context.addSRLWarning(L"splitToConvexPolys() failed on face " + countText(j) + L".");
                ok = false;
                continue;
            }

            // The uncut face, holes included, supplies the attributes from which those of the new
            // corners are interpolated.
            const std::unique_ptr<Mesh> source = util::mesh::extractFace(copy, holes, j);
            const util::FaceAttributeInterpolator interpolator(context.getCachedTriangulator(), *source, 0);
            auto rebuilt = std::make_unique<Mesh>(source->name, source->material);
            // The transpose undoes the frame only as long as the frame is a pure rotation; with a
            // translation or scale in it a real inverse would be needed.
            const Matrixf back = Matrixf::transposed(frame);
            for (const auto& part : parts) {
                // Read before the append, this is the index that the part's outer ring is about to
                // get.
                const auto outer = static_cast<std::uint32_t>(rebuilt->faces.size());
                appendRingAsFace(part->outer->points, depth, back, rebuilt->vertices, rebuilt->faces);
                if (part->holes.empty())
                    continue;
                // A hole group lists the outer face, then its holes, then the end mark. A first
                // part with two holes writes 0, 1, 2, HOLE_GROUP_END, and the next part starts at
                // face 3. Parts without holes write no group.
                rebuilt->holes.push_back(outer);
                for (const auto& hole : part->holes) {
                    rebuilt->holes.push_back(static_cast<std::uint32_t>(rebuilt->faces.size()));
                    appendRingAsFace(hole->points, depth, back, rebuilt->vertices, rebuilt->faces);
                }
                rebuilt->holes.push_back(util::HOLE_GROUP_END);
            }
            util::mesh::updateFaceNormals(*rebuilt);
            interpolator.apply(rebuilt);
            out->append(*rebuilt, true);
        }
        // Cleanup waits until all faces of the mesh are in, so that corners shared by neighbouring
        // parts can be merged. The area test comes last because merging vertices can shrink a face
        // to almost nothing.
        util::mesh::removeStraightVertices(*out, 2.0f, false, nullptr, false);
        util::mesh::mergeVertices(*out, 8e-4f);
        util::mesh::removeFacesBelowArea(*out, 1e-6f, false);
        results.push_back(std::move(out));
    }
    // Reached even when ok is false. Source meshes without faces have no counterpart in the new
    // geometry.
    installScopeMetric(shape, util::GeometryPtr(new util::Geometry("SplitToConvex", std::move(results))));
    return ok;
}

void convexify(OperationContext& context) {
    convexify(context, NO_LIMIT);
}

void convexify(OperationContext& context, double maxCutLength) {
    // The result can be ignored here, since each false return has already added a rule warning.
    splitToConvexPolys(context, currentShape(context, "convexify"), maxCutLength);
}

} // namespace core::ops

/*
 * Finds a large rectangle inside each outer face and delivers it as geometry or as child shapes.
 * computeInnerRectangles() drives both rules: it projects a face and its holes into a plane frame,
 * gathers the directions to try, has findRectanglesInPolygons() search them, and carries the
 * chosen rectangle back to the face, with the uncovered rest if asked for. innerRect() puts the
 * result in place of the shape's geometry, while innerRectangle() hands rectangles and remainders
 * to the rule's branches. The mode numbers must agree along this path: search mode 0 works on
 * convex pieces, orientation mode 3 follows the edges, projection mode 2 projects along a main
 * axis.
 */
#include "operations/polygon/InnerRectangle.h"

#include "operations/OperationSupport.h"
#include "operations/polygon/RuleMessages.h"
#include "operations/split/SplitLeaves.h"

#include "util/FaceFrames.h"
#include "util/Geometry.h"
#include "util/PolygonPredicates.h"
#include "util/mesh/FaceNormals.h"
#include "util/mesh/Imprint.h"
#include "util/mesh/SingleFaceMeshes.h"
#include "util/polygon/ConvexRectangle.h"
#include "util/polygon/FaceAttributeInterpolator.h"
#include "util/polygon/LargestRectangleDanielsFast.h"
#include "util/polygon/RectangleCandidate.h"

#include <algorithm>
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
using MeshList = std::vector<std::unique_ptr<Mesh>>;

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double HALF_PI = PI / 2.0;
constexpr double SAME_DIRECTION = 0.0017453292519943296; // 0.1 degrees
constexpr double RAD_TO_DEG = 57.29577951308232;
constexpr double COLLINEAR_ANGLE = 0.03490658503988659; // 2 degrees
constexpr double NEAR_LINE = 2.5e-5;                    // squared: 0.005 units
constexpr double MIN_RECTANGLE_SIDE = 0.005;
constexpr double MIN_REMAINDER_CUT = 0.001;

// The search reports "nothing found" as a polygon with its first two corners at the origin, so a
// result must pass this test before it is used.
bool isEmptyRectangle(const Polygon2d& r) {
    return r.points.size() < 2 ||
           (r.points[0].x == 0.0f && r.points[0].y == 0.0f && r.points[1].x == 0.0f && r.points[1].y == 0.0f);
}

// Has to run before the search and before edge directions are collected, so that stray corners do
// not split one long edge into short ones. Mode 0 judges by the angle at a corner, the other modes
// by squared distance from the line.
void cleanRing(Polygon2d& ring, int searchMode) {
    if (searchMode == 0)
        ring.removeCollinearVertices(COLLINEAR_ANGLE);
    else
        ring.removeNearLineVertices(NEAR_LINE);
}

// Relies on face.normal matching the winding. With normal (0, 0, 1), an edge (1, 0, 0) followed by
// (0, -1, 0) has the cross product (0, 0, -1), so the dot product is -1 and the corner is reflex.
// Straight corners give 0 and do not count, and a triangle cannot have a reflex corner.
bool hasReflexCorner(const Mesh& mesh, const Mesh::Polygon& face) {
    const std::size_t n = face.indices.size();
    if (n < 4)
        return false;
    for (std::size_t k = 0; k < n; ++k) {
        const Vector3f& prev = mesh.vertices[face.indices[(k + n - 1) % n]];
        const Vector3f& cur = mesh.vertices[face.indices[k]];
        const Vector3f& next = mesh.vertices[face.indices[(k + 1) % n]];
        if (util::dot(util::cross(cur - prev, next - cur), face.normal) < 0.0f)
            return true;
    }
    return false;
}

// The rectangle chosen among the results: the only one, else the largest (earlier on ties).
const Polygon2d* chooseRectangle(const std::vector<Polygon2d>& results) {
    // The returned pointer refers into results and is valid until that vector changes.
    if (results.size() == 1)
        return isEmptyRectangle(results[0]) ? nullptr : &results[0];
    const Polygon2d* best = nullptr;
    double bestArea = -1.0;
    for (const Polygon2d& r : results) {
        if (isEmptyRectangle(r))
            continue;
        const double area = r.getDoubleSignedArea();
        if (area > bestArea) {
            bestArea = area;
            best = &r;
        }
    }
    return best;
}

// The first branch of the selector among the children, or null.
const GC::SplitNode* findBranch(const GC::SplitNodeParent& branches, std::int32_t selector) {
    for (const auto& child : branches.children) {
        if (child && child->constraint == selector)
            return child.get();
    }
    return nullptr;
}

// Children of one branch: one per mesh with repeat, else one holding every mesh.
void makeBranchChildren(OperationContext& context, const GC::SplitNode& branch, MeshList& meshes,
                        const std::string& name) {
    core::SRTracker* tracker = context.tracker();
    const TrackerNodeRestore restore(tracker);
    if (tracker)
        tracker->push(0);
    // The meshes are moved out of the list, which holds null pointers afterwards. Null entries are
    // skipped, and a branch left without meshes gets no child.
    if (branch.repeat) {
        for (auto& mesh : meshes) {
            if (!mesh)
                continue;
            MeshList one;
            one.push_back(std::move(mesh));
            addChildWithGeometry(context, branch.opSeq, std::move(one), name);
        }
    } else {
        MeshList kept;
        for (auto& mesh : meshes) {
            if (mesh)
                kept.push_back(std::move(mesh));
        }
        if (!kept.empty())
            addChildWithGeometry(context, branch.opSeq, std::move(kept), name);
    }
    if (tracker)
        tracker->pop();
}

} // namespace

// Returns the mean height of the corners over the frame's plane, 0 for a face without corners.
// Corners at heights 2, 2 and 2.3 give 2.1; the caller uses the value to put the flat rectangle
// back at the face's depth.
float projectFaceToFrame(const Mesh::Polygon& face, const std::vector<Vector3f>& vertices, const Matrixf& frame,
                         std::vector<Vector2f>& out) {
    out.clear();
    out.reserve(face.indices.size());
    float sum = 0.0f;
    for (std::uint32_t v : face.indices) {
        Vector3f p;
        Matrixf::transformPoint(frame, vertices.at(v), p);
        out.push_back({p.x, p.y});
        sum += p.z;
    }
    return face.indices.empty() ? 0.0f : sum / static_cast<float>(face.indices.size());
}

// Adds to directions without clearing it, so that the outer ring and the holes share one list. An
// angle is the turn, below 90 degrees, that brings the edge parallel to an axis.
void collectEdgeDirections(const Polygon2d& polygon, std::vector<EdgeDirection>& directions, double minLength) {
    const std::size_t n = polygon.points.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Vector2f& a = polygon.points[i];
        const Vector2f& b = polygon.points[(i + 1) % n];
        const double dx = double(b.x) - double(a.x), dy = double(b.y) - double(a.y);
        const double length = std::sqrt(dx * dx + dy * dy);
        // The lower bound also keeps zero-length edges away from the divisions below.
        if (length < std::max(1e-25, minLength))
            continue;
        const double c = std::acos(std::clamp(dx / length, -1.0, 1.0));
        // Opposite and perpendicular edges fall on the same angle. An edge at 30 degrees gives 180
        // - 30 = 150, modulo 90 = 60, and 30 + 60 = 90 is parallel to an axis. The edge running
        // back has dy < 0 and c = 150, which also gives 60.
        const double angle = dy / length > 0.0 ? std::fmod(PI - c, HALF_PI) : std::fmod(c, HALF_PI);
        bool found = false;
        for (EdgeDirection& d : directions) {
            const double diff = std::fabs(d.angle - angle);
            // Angles wrap at 90 degrees: 0.05 and 89.97 differ by 89.92, more than 89.9, and count
            // as one direction. The longer edge then supplies the angle.
            if (diff < SAME_DIRECTION || diff > HALF_PI - SAME_DIRECTION) {
                if (length > d.length)
                    d = EdgeDirection{angle, length};
                found = true;
                break;
            }
        }
        if (!found)
            directions.push_back(EdgeDirection{angle, length});
    }
}

// Turns each piece by each direction, searches for an axis-parallel rectangle and turns the find
// back. Mode 0 appends one entry per piece and direction, empty ones included, and leaves the
// choice to chooseRectangle(); the other modes keep a single entry in out.
void findRectanglesInPolygons(const std::vector<std::shared_ptr<Polygon2dWithHoles>>& pieces,
                              const std::vector<EdgeDirection>& directions, std::vector<Polygon2d>& out, int searchMode,
                              int orientationMode) {
    out.clear();
    util::RectangleCandidate best;
    for (const auto& piece : pieces) {
        if (!piece || !piece->outer)
            continue;
        for (const EdgeDirection& direction : directions) {
            const auto degrees = static_cast<float>(direction.angle * RAD_TO_DEG);
            Polygon2d ring = *piece->outer;
            ring.rotate(degrees);
            if (searchMode == 0) {
                Polygon2d rectangle = util::Polygon2DUtils::largestRectangleInConvexPolygon(ring, false);
                if (isEmptyRectangle(rectangle)) {
                    // The second attempt, with the other flag value, starts from a fresh copy of
                    // the ring turned by the same angle.
                    Polygon2d again = *piece->outer;
                    again.rotate(degrees);
                    rectangle = util::Polygon2DUtils::largestRectangleInConvexPolygon(again, true);
                }
                rectangle.rotate(-degrees);
                out.push_back(std::move(rectangle));
                continue;
            }
            Polygon2dWithHoles rotated;
            rotated.outer = std::make_shared<Polygon2d>(std::move(ring));
            // Holes need the same turn as the outer ring, or they would no longer lie where they
            // cut into it. They are copied because the piece is used again for the next direction.
            for (const auto& hole : piece->holes) {
                auto h = std::make_shared<Polygon2d>(*hole);
                h->rotate(degrees);
                rotated.holes.push_back(std::move(h));
            }
            // best is carried over between directions and pieces. A find with a side shorter than
            // the minimum is ignored; an accepted one overwrites the previous entry.
            if (util::Polygon2DUtils::findLargestRectangle(rotated, best) &&
                best.maxX - best.minX >= MIN_RECTANGLE_SIDE && best.maxY - best.minY >= MIN_RECTANGLE_SIDE) {
                Polygon2d rectangle;
                best.toPolygon(rectangle.points);
                if (out.empty())
                    out.push_back(std::move(rectangle));
                else
                    out.back() = std::move(rectangle);
                out.back().rotate(-degrees);
            }
        }
        if (searchMode == 2 && orientationMode == 3 && !out.empty() && piece->outer->points.size() >= 2)
            out.back().rotateToSegment(piece->outer->points[0], piece->outer->points[1]);
    }
}

// A null list means that kind of output is not wanted, and the work for it is skipped. False means
// that at least one face gave no rectangle or could not be split; the remaining faces are still
// processed, so the lists can hold results even then.
bool computeInnerRectangles(OperationContext& context, core::Shape& shape, int searchMode, int orientationMode,
                            int projectionMode, MeshList* shapeList, bool shapeMerge, MeshList* remainderList,
                            bool remainderMerge) {
    const util::GeometryPtr geometry = scopeMetricCopy(shape);
    if (!geometry)
        return true;
    const auto slotCount = static_cast<std::uint32_t>(geometry->getMeshCount());
    // The cosine of 89.5 degrees, about 0.0087: the least agreement between the projection axis
    // and the face normal that is accepted.
    const double verticalLimit = std::cos(1.5620697);
    bool ok = true;
    std::vector<Vector2f> points;
    std::vector<Polygon2d> rectangles;
    for (std::uint32_t slot = 0; slot < slotCount; ++slot) {
        const Mesh& mesh = geometry->getMesh(slot);
        const Mesh::HoleMap holeMap(mesh.holes);
        for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
            const auto fi = static_cast<std::uint32_t>(f);
            // Holes are not searched on their own; they are handled together with their outer
            // face.
            if (holeMap.getOuter(fi) >= 0)
                continue;
            const Mesh::Polygon& face = mesh.faces[f];
            if (face.indices.size() < 3) {
                context.addSRLWarning(L"innerRectangle() failed (invalid Polygon - only " +
                                      countText(face.indices.size()) + L" vertices).");
                continue;
            }
            Matrixf frame;
            if (projectionMode == 2) {
                const Vector3f axis = util::dominantAxisDirection(face.normal);
                if (std::fabs(double(util::dot(axis, face.normal))) < verticalLimit) {
                    if (shapeList)
                        context.addSRLWarning(L"innerRectangle(): Face almost vertical. No inner rectangle generated.");
                    // The face goes to the remainder whole, and the return value is not affected.
                    if (remainderList)
                        addMeshToChildList(*remainderList, util::mesh::extractFace(mesh, holeMap, f), slot, slotCount,
                                           remainderMerge);
                    continue;
                }
                util::getPlaneTrafo(frame, axis, 0);
            } else {
                util::getPlaneTrafo(frame, face.normal, 0);
            }

            auto polygon = std::make_shared<Polygon2dWithHoles>();
            const float depth = projectFaceToFrame(face, mesh.vertices, frame, points);
            polygon->outer = std::make_shared<Polygon2d>(points);
            cleanRing(*polygon->outer, searchMode);
            std::vector<EdgeDirection> directions;
            // The threshold is taken per ring: with a longest edge of 8, edges shorter than 2 set
            // no direction. A small hole can therefore still contribute its own directions.
            if (orientationMode == 3)
                collectEdgeDirections(*polygon->outer, directions, 0.25 * polygon->outer->getLongestEdgeLength());
            else
                directions.push_back(EdgeDirection{});
            const std::vector<std::uint32_t>* holes = holeMap.getHoles(fi);
            if (holes) {
                for (std::uint32_t h : *holes) {
                    if (h >= mesh.faces.size())
                        continue;
                    projectFaceToFrame(mesh.faces[h], mesh.vertices, frame, points);
                    auto ring = std::make_shared<Polygon2d>(points);
                    cleanRing(*ring, searchMode);
                    if (orientationMode == 3)
                        collectEdgeDirections(*ring, directions, 0.25 * ring->getLongestEdgeLength());
                    polygon->holes.push_back(std::move(ring));
                }
            }

            std::vector<std::shared_ptr<Polygon2dWithHoles>> pieces;
            // The mode 0 search takes convex polygons without holes, so other faces are split
            // first, with no practical limit on cut length. The remaining modes search the whole
            // outline with its holes.
            if (searchMode == 0 && (hasReflexCorner(mesh, face) || !polygon->holes.empty())) {
                if (!util::Polygon2DUtils::splitToConvexPolygonsWithHoles(polygon, std::numeric_limits<float>::max(),
                                                                          pieces)) {
                    context.addSRLWarning(L"innerRectangle(): splitToConvexPolys() failed on face " + countText(f) +
                                          L".");
                    ok = false;
                    // With no pieces the search yields nothing, and the face takes the path for a
                    // missing rectangle below.
                    pieces.clear();
                }
            } else {
                pieces.push_back(polygon);
            }
            findRectanglesInPolygons(pieces, directions, rectangles, searchMode, orientationMode);
            const Polygon2d* rectangle = chooseRectangle(rectangles);
            if (!rectangle) {
                // Without a rectangle the whole face stands in for it in the shape list, and
                // nothing is added to the remainder.
                if (shapeList)
                    addMeshToChildList(*shapeList, util::mesh::extractFace(mesh, holeMap, f), slot, slotCount,
                                       shapeMerge);
                ok = false;
                continue;
            }

            const std::unique_ptr<Mesh> extracted = util::mesh::extractFace(mesh, holeMap, f);
            // Built from the untouched face, since the copy used for the remainder is flattened
            // and cut before it gets its attributes back.
            const util::FaceAttributeInterpolator interpolator(context.getCachedTriangulator(), *extracted,
                                                               projectionMode);
            std::vector<Vector3f> corners;
            corners.reserve(rectangle->points.size());
            std::vector<std::uint32_t> indices;
            for (const Vector2f& p : rectangle->points) {
                indices.push_back(static_cast<std::uint32_t>(corners.size()));
                corners.push_back({p.x, p.y, depth});
            }
            Mesh rectangleMesh(extracted->name, corners, std::vector<Mesh::Polygon>{Mesh::Polygon(indices)},
                               extracted->material);
            // The normal computed here sets the direction of both the prism and the imprint below.
            util::mesh::updateFaceNormals(rectangleMesh);
            // A transpose equals the inverse only for a pure rotation, so a frame with scaling or
            // translation would put the results in the wrong place.
            const Matrixf back = Matrixf::transposed(frame);

            if (remainderList) {
                auto flat = std::make_unique<Mesh>(*extracted, frame);
                // Brings the face into the plane of the rectangle, in the middle of the prism that
                // reaches 1 to either side of it.
                for (Vector3f& v : flat->vertices)
                    v.z = depth;
                util::mesh::updateFaceNormals(*flat);
                const Vector3f normal = rectangleMesh.faces[0].normal;
                const std::unique_ptr<Mesh> prism =
                    util::mesh::extrudeFaceToPrism(rectangleMesh, 0, normal, -1.0f, 1.0f);
                const double before = flat->getArea();
                util::mesh::ImprintParams params;
                params.direction = normal;
                params.offsetBottom = -30.0f;
                params.offsetTop = 30.0f;
                params.tolerance = 0.005f;
                util::mesh::imprint(*flat, *prism, params);
                const double after = flat->getArea();
                // A remainder needs faces left over and a noticeable cut. A face of area 40 with a
                // rectangle of 24 keeps 16 and is added; if the rectangle covers the whole face,
                // no faces are left and nothing is added.
                if (!flat->faces.empty() && before - after >= MIN_REMAINDER_CUT) {
                    // Back to the face's own position first, then the attributes, in the same
                    // order as for the rectangle below.
                    flat->transform(back);
                    interpolator.apply(flat);
                    addMeshToChildList(*remainderList, std::move(flat), slot, slotCount, remainderMerge);
                }
            }
            if (shapeList) {
                auto placed = std::make_unique<Mesh>(rectangleMesh, back);
                interpolator.apply(placed);
                addMeshToChildList(*shapeList, std::move(placed), slot, slotCount, shapeMerge);
            }
        }
    }
    return ok;
}

void innerRect(OperationContext& context) {
    core::Shape& shape = currentShape(context, "innerRect");
    MeshList shapes;
    // A failure on some faces only warns: the list then also holds those faces whole, and the
    // geometry is still replaced.
    if (!computeInnerRectangles(context, shape, 0, 2, 0, &shapes, true, nullptr, true))
        context.addSRLWarning(ruleMessage(context, L"Rule '", L"': innerRect failed."));
    // With nothing collected, the shape keeps its geometry.
    if (shapes.empty())
        return;
    MeshList meshes;
    for (auto& mesh : shapes) {
        if (mesh)
            meshes.push_back(std::move(mesh));
    }
    installScopeMetric(shape, util::GeometryPtr(new util::Geometry("InnerRect", std::move(meshes))));
}

void innerRectangle(OperationContext& context, srb::sel::Selector<"AlignmentMode"> alignment,
                    const GC::SplitNodeParent& branches) {
    using Branch = srb::sel::Selector<"InnerRectangle">;
    using Alignment = srb::sel::Selector<"AlignmentMode">;
    if (branches.children.empty())
        return;
    core::Shape& shape = currentShape(context, "innerRectangle");
    const GC::SplitNode* shapeBranch = findBranch(branches, Branch::of("shape").value());
    const GC::SplitNode* remainderBranch = findBranch(branches, Branch::of("remainder").value());
    core::SRTracker* tracker = context.tracker();
    const TrackerNodeRestore restore(tracker);
    if (tracker)
        tracker->push(0);

    MeshList shapes, remainders;
    const int orientationMode = alignment == Alignment::of("edge") ? 3 : 2;
    // A list is passed only for a branch that exists. Meshes are merged unless the branch repeats,
    // because repeat makes one child per mesh.
    if (!computeInnerRectangles(context, shape, 2, orientationMode, 2, shapeBranch ? &shapes : nullptr,
                                shapeBranch && !shapeBranch->repeat, remainderBranch ? &remainders : nullptr,
                                remainderBranch && !remainderBranch->repeat))
        context.addSRLWarning(
            ruleMessage(context, L"Rule '", L"': innerRectangle failed. Face is self-intersecting or too small."));
    // Both lists are complete before the first child is made, and the shape branch comes first
    // whatever the order in the rule.
    if (shapeBranch)
        makeBranchChildren(context, *shapeBranch, shapes, "InnerRectangle");
    if (remainderBranch)
        makeBranchChildren(context, *remainderBranch, remainders, "Remainder");
    if (tracker)
        tracker->pop();
}

} // namespace core::ops

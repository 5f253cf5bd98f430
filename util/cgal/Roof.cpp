/*
 * Turns one mesh face and its holes into a roof by lifting the nodes of their interior straight
 * skeleton, with height growing with a node's time. createRoofMesh runs attempt up to twice, first
 * on the rings as given and then with nearly straight corners left out. Each attempt checks the
 * rings, builds the skeleton and hands it to a RoofBuilder, whose run edits a shared table of node
 * positions step by step and then emits faces from it. The order of those steps matters, since
 * each reads what the earlier ones wrote. Gable wall indices travel beside the faces and are
 * renumbered whenever cleanup removes faces.
 */
#include "util/cgal/Roof.h"
#include "util/cgal/SkeletonLinks.h"

#include "util/PolygonMath.h"
#include "util/mesh/FaceCleanup.h"
#include "util/mesh/FaceNormals.h"
#include "util/mesh/StraightVertices.h"
#include "util/polygon/WeldVertices.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <map>
#include <numeric>
#include <set>

namespace cgal {

namespace {

// About 0.0349. The cross product of two unit vectors is the sine of the angle between them, so
// comparing it with this value tests for a turn of two degrees without calling an inverse
// function.
const double SIN_2_DEGREES = std::sin(2.0 * M_PI / 180.0);

struct V2 {
    double x, y;
};
V2 sub(const V2& a, const V2& b) {
    return {a.x - b.x, a.y - b.y};
}
double len(const V2& a) {
    return std::hypot(a.x, a.y);
}
// A vector too short to normalise yields (0, 1), so callers get a unit vector and no division by
// zero.
V2 unit(const V2& a) {
    const double l = len(a);
    return l > 1e-25 ? V2{a.x / l, a.y / l} : V2{0, 1};
}
double cross(const V2& a, const V2& b) {
    return a.x * b.y - a.y * b.x;
}
V2 pointOf(const SkeletonView::Vertex& v) {
    return {v.x, v.y};
}

// Thrown when an overhang cannot be computed; attempt turns it into Outcome::Failed, so a first
// attempt is followed by the second one.
class AttemptFailed {};

// One attempt's state: the skeleton and its edited node positions and times.
class RoofBuilder {
public:
    RoofBuilder(const SkeletonView& view, const std::vector<float>& base, RoofTypeCode type, double value,
                bool byHeight, double overhangX, double overhangY)
        : s(view), l{view}, baseHeights(base), type(type), value(value), byHeight(byHeight), overhangX(overhangX),
          overhangY(overhangY) {
        // incoming is indexed by a vertex's place in s.vertices, whereas positions and times are
        // keyed by vertex id. The two must not be mixed.
        incoming.resize(s.vertices.size());
        for (std::size_t h = 0; h < s.halfedges.size(); ++h)
            incoming[static_cast<std::size_t>(l.targetIndex(static_cast<int>(h)))].push_back(static_cast<int>(h));
    }

    bool gable() const { return type == 2 || type == 3; }
    bool levelled() const { return type == 1 || type == 3; }

    // Steps 5 to 15; throws AttemptFailed.
    void run(std::vector<util::Vector3f>& vertices, std::vector<util::Mesh::Polygon>& faces,
             std::vector<std::uint64_t>& gableIndices, bool& repaired, bool& welded) {
        // Works on copies, because isGableEnd keeps reading the untouched skeleton and must give
        // the same answer in every later step.
        for (const SkeletonView::Vertex& v : s.vertices) {
            positions[v.id] = util::Vector3f{static_cast<float>(v.x), static_cast<float>(v.y), 0.0f};
            times[v.id] = v.time;
        }
        // Has to precede the search for the greatest time below, since moving a ridge end also
        // changes its time.
        if (gable())
            extendRidgesToGables();
        angle = value;
        if (byHeight) {
            double top = 0;
            for (const auto& [id, t] : times)
                if (t > top)
                    top = t;
            // Picks the slope that puts the node with the greatest time at the wanted height:
            // value 3 with a greatest time of 3 gives 45 degrees.
            angle = std::atan(value / top) * 180.0 / M_PI;
        }
        const double slope = std::tan(angle / 180.0 * M_PI);
        for (auto& [id, p] : positions)
            p.z = static_cast<float>(slope * times[id]);
        // Levelling compares pure roof heights, so it comes before the base heights are added.
        if (levelled())
            levelRidges();
        float zMax = -FLT_MAX;
        for (float z : baseHeights)
            zMax = std::max(zMax, z);
        std::size_t i = 0;
        // The map runs in ascending id, so the lowest ids take the base heights in the order
        // readRing stored them. The remaining nodes are raised by the highest base, which keeps
        // the ridge above an uneven base.
        for (auto& [id, p] : positions)
            p.z += i < baseHeights.size() ? baseHeights[i++] : zMax;
        if (overhangX != 0)
            applyEaveOverhang();
        if (gable() && overhangY != 0)
            applyGableOverhang();
        buildRoofFaces(vertices, faces, gableIndices);
        // Moved eaves and gables can make the edges of a face cross. Axis 2 starts the repair at
        // each face's highest corner.
        if (overhangX != 0 || overhangY != 0)
            repaired = repairRoofFaces(vertices, faces, 2);
        // Welding follows the repair, which appends its own crossing vertex for each crossing it
        // mends. The walls come last, so their corners are not welded to the roof and their
        // indices need no remapping.
        welded = util::weldVertices(vertices, faces) != 0;
        buildGableWalls(vertices, faces, gableIndices);
    }

private:
    V2 at(const SkeletonView::Vertex& v) const { return pointOf(v); }

    // Tells whether halfedge e is a ridge ending at a gable: both ends are inner nodes, and
    // whatever else enters its target comes from the contour. On request it also returns where the
    // ridge line meets the contour edge and the time there. The output pointers are given together
    // or are both null.
    bool isGableEnd(int e, V2* newPosition, double* newTime) const {
        const SkeletonView::Vertex& u = l.source(e);
        const SkeletonView::Vertex& v = l.target(e);
        if (l.isContourVertex(u) || l.isContourVertex(v))
            return false;
        for (int other : incoming[static_cast<std::size_t>(l.targetIndex(e))])
            if (other != e && !l.isContourVertex(l.source(other)))
                return false;
        // c2 and c1 are the contour corners left and right of the ridge end. In a 10 by 6
        // rectangle with the ridge from (3,3) to (7,3), they are (10,6) and (10,0).
        const V2 c2 = at(l.target(l.next(e)));
        const V2 c1 = at(l.target(l.next(l.twin(l.next(e)))));
        const V2 pv = at(v), pu = at(u);
        if (len(sub(c2, pv)) < 1e-8 || len(sub(c1, pv)) < 1e-8 || len(sub(c1, c2)) < 1e-8)
            return false;
        // A ridge without length, as in a square, has no direction to extend. The middle of the
        // contour edge is used instead, provided it lies as far from the node as the node's time
        // says.
        if (len(sub(pv, pu)) < 1e-8) {
            const V2 m{(c1.x + c2.x) / 2, (c1.y + c2.y) / 2};
            if (std::fabs(len(sub(m, pv)) - v.time) > 1e-8)
                return false;
            if (newPosition) {
                *newPosition = m;
                *newTime = v.time;
            }
            return true;
        }
        const V2 r = unit(sub(pv, pu));
        // The corners must lie on opposite sides of the ridge by at least two degrees; otherwise
        // the extended ridge would not run out between them. The negated comparisons also reject
        // NaN.
        if (!(cross(r, unit(sub(c2, pv))) >= SIN_2_DEGREES) || !(cross(r, unit(sub(c1, pv))) < -SIN_2_DEGREES))
            return false;
        if (newPosition) {
            // The time is the distance to the contour edge, and dividing by the sine of the angle
            // between ridge and edge gives the distance along the ridge. In the 10 by 6 rectangle
            // g is 3 / 1, so (7,3) moves to (10,3).
            const double g = v.time / cross(unit(sub(c1, c2)), r);
            *newPosition = {pv.x + g * r.x, pv.y + g * r.y};
            *newTime = (v.time - u.time) / len(sub(pv, pu)) * g + v.time;
        }
        return true;
    }

    void extendRidgesToGables() {
        for (std::size_t e = 0; e < s.halfedges.size(); ++e) {
            V2 p;
            double t;
            if (isGableEnd(static_cast<int>(e), &p, &t)) {
                const int id = l.target(static_cast<int>(e)).id;
                positions[id] = util::Vector3f{static_cast<float>(p.x), static_cast<float>(p.y), 0.0f};
                times[id] = t;
            }
        }
    }

    // Brings connected ridge nodes to one height. Edges are scored first, then inner neighbours
    // with enough score are joined into groups, and each group gets a common z.
    void levelRidges() {
        std::map<int, int> counts;
        for (std::size_t i = 0; i < s.halfedges.size(); ++i) {
            const int p = static_cast<int>(i);
            if (l.face(p) < 0 || l.face(l.twin(p)) < 0 || l.isContourVertex(l.target(p)))
                continue;
            const SkeletonView::Vertex& s0 = l.source(p);
            const V2 u = unit(sub(at(l.target(l.next(l.twin(p)))), at(s0)));
            const V2 w = unit(sub(at(l.source(l.prev(p))), at(s0)));
            // Holds when the neighbouring edges at the source enclose less than a half turn around
            // p, with two degrees of tolerance, as for a hip rising from a convex corner. In a
            // rectangle each ridge node collects two such hips, while the ridge itself adds
            // nothing.
            if (cross(u, w) >= -SIN_2_DEGREES) {
                ++counts[l.target(p).id];
                ++counts[s0.id];
            }
        }
        std::map<int, int> parent;
        // Finds the group's root and shortens the path on the way. An id not yet in parent is its
        // own root.
        auto find = [&](int x) {
            while (parent.count(x) && parent[x] != x)
                x = parent[x] = parent.count(parent[x]) ? parent[parent[x]] : parent[x];
            return x;
        };
        for (std::size_t i = 0; i < s.halfedges.size(); ++i) {
            const SkeletonView::Vertex& t = l.target(static_cast<int>(i));
            const SkeletonView::Vertex& so = l.source(static_cast<int>(i));
            // Of the two halfedges of an edge only the one towards the higher id is used, and
            // edges touching the contour are left out so that the eaves keep their height.
            if (l.isContourVertex(t) || l.isContourVertex(so) || t.id < so.id)
                continue;
            // The two ridge nodes of a rectangle score 2 + 2 and are joined. The smaller id
            // becomes the root.
            if (counts[t.id] + counts[so.id] > 1) {
                const int a = find(t.id), b = find(so.id);
                parent.emplace(a, a);
                parent.emplace(b, b);
                if (a != b)
                    parent[std::max(a, b)] = std::min(a, b);
            }
        }
        std::map<int, std::vector<int>> groups;
        for (const auto& [id, unused] : parent)
            groups[find(id)].push_back(id);
        for (const auto& [root, members] : groups) {
            float h = 0;
            // With a given height the maximum is taken, because a mean would pull the top below
            // that height. With a given angle the mean spreads the change over the group.
            if (byHeight) {
                for (int id : members)
                    h = std::max(h, positions[id].z);
            } else {
                for (int id : members)
                    h += positions[id].z;
                h /= static_cast<float>(members.size());
            }
            for (int id : members)
                positions[id].z = h;
        }
    }

    // Pushes each contour vertex outwards and down along the line from the node its skeleton edge
    // leads to, by overhangX measured along the slope.
    void applyEaveOverhang() {
        const double u = std::sin(angle * M_PI / 180.0);
        for (const SkeletonView::Vertex& r : s.vertices) {
            if (!l.isContourVertex(r))
                continue;
            const int n = l.target(l.next(r.halfedge)).id;
            const util::Vector3f pr = positions[r.id], pn = positions[n];
            const float diff = pn.z - pr.z;
            // A nearly level edge or a flat roof would make the division below blow up, so the
            // attempt is given up.
            if (std::fabs(diff) < 0.0008f || std::fabs(u) < 1e-8 || std::fabs(diff / u) < 1e-8)
                throw AttemptFailed();
            // diff / u is the length up the slope. At 30 degrees with a rise of 2 it is 4, so an
            // overhang of 1 gives w = 0.25 and moves the vertex by a quarter of the edge, 0.5
            // lower.
            const float w = static_cast<float>(overhangX / (diff / u));
            positions[r.id] =
                util::Vector3f{pr.x - w * (pn.x - pr.x), pr.y - w * (pn.y - pr.y), pr.z - w * (pn.z - pr.z)};
        }
    }

    // Moves the target of k along the halfedge's own line until it has advanced by distance in
    // direction n. With a cosine of 0.5 a distance of 1 takes a step of 2; a negative cosine moves
    // it backwards. Returns false and moves nothing when the halfedge has no length or is
    // perpendicular to n.
    bool moveAlongHalfedge(int k, const util::Vector3f& n, double distance) {
        const util::Vector3f& a = positions[l.source(k).id];
        util::Vector3f& b = positions[l.target(k).id];
        util::Vector3f d{b.x - a.x, b.y - a.y, b.z - a.z};
        float length = 0;
        if (!util::Vector3f::normalizeGetLength(d, length))
            return false;
        const float c = util::Vector3f::dot(d, n);
        if (std::fabs(c) <= 1e-25f)
            return false;
        const float f = static_cast<float>(distance / c);
        b = util::Vector3f{b.x + d.x * f, b.y + d.y * f, b.z + d.z * f};
        return true;
    }

    void applyGableOverhang() {
        for (std::size_t i = 0; i < s.halfedges.size(); ++i) {
            const int e = static_cast<int>(i);
            if (!isGableEnd(e, nullptr, nullptr))
                continue;
            // The halfedge on the outer side of the gable's contour edge. It runs from the left
            // corner to the right one, so the normal built from it points out of the building.
            const int sEdge = l.next(l.twin(l.next(l.next(e))));
            const util::Vector3f& st = positions[l.target(sEdge).id];
            const util::Vector3f& ss = positions[l.source(sEdge).id];
            util::Vector3f n{-(st.y - ss.y), st.x - ss.x, 0};
            float length = 0;
            if (!util::Vector3f::normalizeGetLength(n, length))
                throw AttemptFailed();
            // Moves the ridge end and then the two gable corners, each along its own ridge or
            // eave, so the roof planes keep their tilt. With overhangY 1 the rectangle's gable at
            // x = 10 moves to x = 11.
            if (!moveAlongHalfedge(e, n, overhangY) || !moveAlongHalfedge(l.twin(l.next(l.next(e))), n, overhangY) ||
                !moveAlongHalfedge(l.prev(l.prev(l.twin(e))), n, overhangY))
                throw AttemptFailed();
        }
    }

    // Emits one polygon per skeleton face, merging neighbours in the same plane, and records where
    // the gable walls belong.
    void buildRoofFaces(std::vector<util::Vector3f>& vertices, std::vector<util::Mesh::Polygon>& faces,
                        std::vector<std::uint64_t>& gableIndices) {
        std::set<int> gableIds;
        if (gable())
            for (std::size_t i = 0; i < s.halfedges.size(); ++i)
                if (isGableEnd(static_cast<int>(i), nullptr, nullptr)) {
                    // The triangle between the ridge end and its contour edge lies across the
                    // halfedge that follows the ridge.
                    const int f = l.face(l.twin(l.next(static_cast<int>(i))));
                    if (f >= 0)
                        gableIds.insert(s.faces[checkedIndex(f, s.faces.size())].id);
                }
        auto faceId = [&](int f) { return f < 0 ? -1 : s.faces[checkedIndex(f, s.faces.size())].id; };
        // Normals from (x, y, time) of each face's vertices.
        std::map<int, util::Vector3f> normals;
        for (const SkeletonView::Face& f : s.faces) {
            std::vector<util::Vector3f> pts;
            int h = checkedIndex(f.halfedge, s.halfedges.size());
            for (std::size_t steps = 0;; ++steps) {
                // A face loop longer than the number of halfedges never returns to its start, so
                // the links are inconsistent.
                if (steps > s.halfedges.size())
                    throw BrokenSkeleton();
                const int id = l.target(h).id;
                // Uses the time instead of z, so uneven base heights and levelled ridges do not
                // influence which faces count as coplanar.
                pts.push_back({positions[id].x, positions[id].y, static_cast<float>(times[id])});
                h = l.next(h);
                if (h == f.halfedge)
                    break;
            }
            util::Vector3f n;
            util::computePolygonNormal(pts, nullptr, n);
            normals[f.id] = n;
        }
        std::set<int> coplanar;
        for (std::size_t i = 0; i < s.halfedges.size(); ++i) {
            const int h = static_cast<int>(i);
            const int t = l.twin(h);
            // Handles each pair of twins once and skips edges that border no face on one side.
            if (l.face(h) < 0 || l.face(t) < 0 || l.he(h).id > l.he(t).id)
                continue;
            if (util::angleBetween(normals[faceId(l.face(h))], normals[faceId(l.face(t))]) * 57.29578f < 0.01f) {
                coplanar.insert(l.he(h).id);
                coplanar.insert(l.he(t).id);
            }
        }
        std::map<int, std::uint32_t> indexOf;
        for (const SkeletonView::Vertex& v : s.vertices) {
            indexOf[v.id] = static_cast<std::uint32_t>(vertices.size());
            vertices.push_back(positions[v.id]);
        }
        std::set<int> consumed;
        for (const SkeletonView::Face& f : s.faces) {
            if (consumed.count(f.id))
                continue;
            if (gableIds.count(f.id)) {
                // An empty face keeps the wall's place, so that its index is already final when
                // buildGableWalls fills it.
                gableIndices.push_back(faces.size());
                faces.emplace_back();
                continue;
            }
            util::Mesh::Polygon poly;
            const int c = l.contourHalfedge(f);
            int e = c;
            for (std::size_t steps = 0;; ++steps) {
                if (steps > 2 * s.halfedges.size())
                    throw BrokenSkeleton();
                poly.indices.push_back(indexOf.at(l.source(e).id));
                e = l.next(e);
                // Steps across a coplanar edge into the neighbour and goes on along that face's
                // border, so both become one polygon. The new halfedge starts at the same vertex,
                // so no corner is added twice. Gable walls are excluded because they are built
                // separately.
                if (coplanar.count(l.he(e).id) && !gableIds.count(faceId(l.face(l.next(l.twin(e)))))) {
                    consumed.insert(faceId(l.face(l.twin(e))));
                    e = l.next(l.twin(e));
                }
                if (e == c)
                    break;
            }
            faces.push_back(std::move(poly));
        }
    }

    // Fills the placeholders with triangles. It walks s.faces in the same order as buildRoofFaces,
    // so the k-th gable face found belongs to gableIndices[k].
    void buildGableWalls(std::vector<util::Vector3f>& vertices, std::vector<util::Mesh::Polygon>& faces,
                         const std::vector<std::uint64_t>& gableIndices) {
        const double slope = std::tan(angle / 180.0 * M_PI);
        std::set<int> gableIds;
        for (std::size_t i = 0; gable() && i < s.halfedges.size(); ++i)
            if (isGableEnd(static_cast<int>(i), nullptr, nullptr) && l.face(l.twin(l.next(static_cast<int>(i)))) >= 0)
                gableIds.insert(s.faces[checkedIndex(l.face(l.twin(l.next(static_cast<int>(i)))), s.faces.size())].id);
        std::size_t k = 0;
        for (const SkeletonView::Face& f : s.faces) {
            if (!gableIds.count(f.id) || k >= gableIndices.size())
                continue;
            const int c = l.contourHalfedge(f);
            const SkeletonView::Vertex& a = l.source(c);
            const SkeletonView::Vertex& b = l.target(c);
            // Takes the original contour point rather than positions, so the wall stays on the
            // footprint while the roof overhangs it.
            auto lifted = [&](const SkeletonView::Vertex& v) {
                const float base = v.id >= 0 && static_cast<std::size_t>(v.id) < baseHeights.size()
                                       ? baseHeights[static_cast<std::size_t>(v.id)]
                                       : 0.0f;
                return util::Vector3f{static_cast<float>(v.x), static_cast<float>(v.y),
                                      base + static_cast<float>(slope * v.time)};
            };
            // From the contour edge this walks round the apex to the ridge halfedge that ends
            // there.
            const int e = l.twin(l.next(l.twin(l.next(l.next(c)))));
            util::Vector3f n{static_cast<float>(-(b.y - a.y)), static_cast<float>(b.x - a.x), 0};
            float length = 0;
            util::Vector3f::normalizeGetLength(n, length);
            // This normal points into the building, so the step takes back the gable overhang and
            // puts the apex above the wall. The roof vertices were copied from positions earlier
            // and do not follow.
            moveAlongHalfedge(e, n, overhangY);
            const auto base = static_cast<std::uint32_t>(vertices.size());
            vertices.push_back(lifted(a));
            vertices.push_back(lifted(b));
            vertices.push_back(positions[l.target(e).id]);
            faces[gableIndices[k]] = util::Mesh::Polygon(std::vector<std::uint32_t>{base, base + 1, base + 2});
            ++k;
        }
    }

    const SkeletonView& s;
    SkeletonLinks l;
    const std::vector<float>& baseHeights;
    RoofTypeCode type;
    // A height when byHeight is set, otherwise the slope in degrees.
    double value;
    bool byHeight;
    double overhangX;
    double overhangY;
    // Slope in degrees, set by run before the overhang and wall steps read it.
    double angle = 0;
    std::vector<std::vector<int>> incoming;
    std::map<int, util::Vector3f> positions;
    std::map<int, double> times;
};

// The ring's points from its second corner on, with the base heights; in attempt 1 nearly
// straight corners are left out.
bool readRing(const util::Mesh& mesh, std::size_t face, bool dropStraight, std::vector<Point2>& points,
              std::vector<float>& heights) {
    const util::Mesh::Polygon& poly = mesh.faces.at(face);
    const std::size_t n = poly.indices.size();
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t corner = (k + 1) % n;
        const util::Vector3f& v = mesh.vertices.at(poly.indices[corner]);
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
            return false;
        // A dropped corner loses its point and its height together, so both lists stay aligned.
        // All rings append to the same height list.
        if (dropStraight && mesh.isStraightCorner(poly, corner, 2.0f))
            continue;
        points.push_back({static_cast<double>(v.x), static_cast<double>(v.y)});
        heights.push_back(v.z);
    }
    return true;
}

// Twice the enclosed area, positive for a counter-clockwise ring: a unit square gives 2. An empty
// ring gives 0, since the loop does not run.
double signedArea2(const std::vector<Point2>& p) {
    double sum = 0;
    for (std::size_t k = 0, prev = p.size() - 1; k < p.size(); prev = k++)
        sum += p[prev][0] * p[k][1] - p[k][0] * p[prev][1];
    return sum;
}

// A square becomes a rectangle longer by 1e-8 across p1p2 and p3p0, so gables get a ridge.
void perturbSquare(std::vector<Point2>& p) {
    if (p.size() != 4)
        return;
    double lengths[4];
    V2 dirs[4];
    for (int i = 0; i < 4; ++i) {
        const V2 d{p[(i + 1) % 4][0] - p[i][0], p[(i + 1) % 4][1] - p[i][1]};
        lengths[i] = len(d);
        if (!(lengths[i] > 1e-25))
            return;
        dirs[i] = {d.x / lengths[i], d.y / lengths[i]};
    }
    if (!(*std::max_element(lengths, lengths + 4) - *std::min_element(lengths, lengths + 4) <
          static_cast<double>(1e-8f)))
        return;
    // No lower bound is needed: the turns of a simple ring add up to 360 degrees, so four turns of
    // at least 90 are all right angles.
    for (int i = 0; i < 4; ++i)
        if (!(dirs[i].x * dirs[(i + 1) % 4].x + dirs[i].y * dirs[(i + 1) % 4].y < 1e-8))
            return;
    const V2 a = unit({p[2][0] - p[1][0], p[2][1] - p[1][1]});
    const V2 b = unit({p[3][0] - p[0][0], p[3][1] - p[0][1]});
    p[2] = {p[2][0] + 1e-8 * a.x, p[2][1] + 1e-8 * a.y};
    p[3] = {p[3][0] + 1e-8 * b.x, p[3][1] + 1e-8 * b.y};
}

// Drops the indices of removed faces (ascending) and lowers the others by the removed ones below.
void followRemovedFaces(const std::vector<std::uint32_t>& removed, std::vector<std::uint64_t>& indices) {
    if (removed.empty())
        return;
    std::vector<std::uint64_t> kept;
    for (std::uint64_t g : indices) {
        if (std::binary_search(removed.begin(), removed.end(), static_cast<std::uint32_t>(g)))
            continue;
        // With faces 1 and 4 removed, the indices 0, 1 and 5 become 0 and 3: index 1 is dropped,
        // and 5 has two removed faces below it.
        kept.push_back(
            g - static_cast<std::uint64_t>(
                    std::lower_bound(removed.begin(), removed.end(), static_cast<std::uint32_t>(g)) - removed.begin()));
    }
    indices = std::move(kept);
}

// Failed lets createRoofMesh go on to its next attempt, whereas NotSimple ends the search because
// leaving out corners is not expected to help.
enum class Outcome { Done, Failed, NotSimple };

Outcome attempt(int number, const util::Mesh& mesh, std::size_t f, const std::vector<std::uint32_t>& holeFaces,
                RoofTypeCode type, double value, bool byHeight, double overhangX, double overhangY,
                std::vector<std::uint64_t>& gableFaces, std::unique_ptr<util::Mesh>& result) {
    gableFaces.clear();
    std::vector<Point2> outer;
    std::vector<float> heights;
    if (!readRing(mesh, f, number == 1, outer, heights))
        return Outcome::NotSimple;
    std::vector<std::vector<Point2>> holes;
    for (std::uint32_t h : holeFaces) {
        holes.emplace_back();
        if (!readRing(mesh, h, number == 1, holes.back(), heights))
            return Outcome::NotSimple;
    }
    // Checked before CGAL sees the rings: size, winding, simplicity.
    if (outer.size() < 3 || !(signedArea2(outer) > 0))
        return number == 0 ? Outcome::NotSimple : Outcome::Failed;
    for (const auto& h : holes)
        if (h.size() < 3 || !(signedArea2(h) < 0))
            return number == 0 ? Outcome::NotSimple : Outcome::Failed;
    if (!isSimpleRing(outer))
        return Outcome::NotSimple;
    for (const auto& h : holes)
        if (!isSimpleRing(h))
            return Outcome::NotSimple;
    if (!ringsNested(outer, holes))
        return Outcome::NotSimple;
    if (holes.empty() && (type == 2 || type == 3))
        perturbSquare(outer);
    const std::optional<SkeletonView> view = buildInteriorSkeleton(outer, holes);
    if (!view || !isValidInteriorSkeleton(outer, *view))
        return Outcome::Failed;
    for (const SkeletonView::Vertex& v : view->vertices)
        if (v.time >= static_cast<double>(FLT_MAX)) {
            // A time beyond the float range cannot become a height. The first attempt only fails,
            // while the second reports it as an exception.
            if (number == 0)
                return Outcome::Failed;
            throw SkeletonFailedRT("skeleton computation failed!");
        }
    std::vector<util::Vector3f> vertices;
    std::vector<util::Mesh::Polygon> faces;
    bool repaired = false, welded = false;
    try {
        // The builder keeps references to the skeleton and the heights, which outlive it here.
        // BrokenSkeleton is not caught at this level but in createRoofMesh.
        RoofBuilder(*view, heights, type, value, byHeight, overhangX, overhangY)
            .run(vertices, faces, gableFaces, repaired, welded);
    } catch (const AttemptFailed&) {
        gableFaces.clear();
        return Outcome::Failed;
    }
    auto out = std::make_unique<util::Mesh>(mesh.name, vertices, faces);
    util::mesh::updateFaceNormals(*out);
    bool removedFaces = false;
    std::vector<std::uint32_t> removed;
    // Welding can leave faces without area; once they are removed, the gable indices have to move
    // down with the faces.
    if (welded) {
        removedFaces = util::mesh::removeEmptyFaces(*out, &removed) != 0;
        followRemovedFaces(removed, gableFaces);
    }
    if (repaired || removedFaces)
        util::mesh::removeUnusedVertices(*out);
    // The second attempt left out nearly straight corners on input, so only the first has to thin
    // them out of the result.
    if (number == 0) {
        // Straight corners of gable walls empty them: the gable indices follow here too.
        util::mesh::removeStraightVertices(*out, 0.5f, true, nullptr, false, &removed);
        followRemovedFaces(removed, gableFaces);
    }
    // A single face does not make a roof, so this counts as a failure.
    if (out->faces.size() <= 1) {
        gableFaces.clear();
        return Outcome::Failed;
    }
    result = std::move(out);
    return Outcome::Done;
}

} // namespace

// Returns null when the arguments are unusable or no attempt succeeds, and gableFaces is then
// empty. On success gableFaces holds the indices of the gable walls in the returned mesh.
std::unique_ptr<util::Mesh> createRoofMesh(const util::Mesh& mesh, const util::Mesh::HoleMap& holeMap, std::size_t face,
                                           RoofTypeCode type, double value, bool byHeight, double overhangX,
                                           double overhangY, std::vector<std::uint64_t>& gableFaces) {
    gableFaces.clear();
    if (face >= mesh.faces.size() || !std::isfinite(value) || !std::isfinite(overhangX) || !std::isfinite(overhangY))
        return nullptr;
    const std::vector<std::uint32_t>* holeList = holeMap.getHoles(static_cast<std::uint32_t>(face));
    const std::vector<std::uint32_t> holes = holeList ? *holeList : std::vector<std::uint32_t>{};
    for (int number = 0; number < 2; ++number) {
        std::unique_ptr<util::Mesh> result;
        Outcome outcome;
        try {
            outcome =
                attempt(number, mesh, face, holes, type, value, byHeight, overhangX, overhangY, gableFaces, result);
        } catch (const BrokenSkeleton&) {
            outcome = Outcome::Failed;
        }
        if (outcome == Outcome::Done)
            return result;
        // An attempt stopped by an exception may already have stored indices that belong to no
        // mesh.
        gableFaces.clear();
        if (outcome == Outcome::NotSimple)
            return nullptr;
    }
    return nullptr;
}

// Removes crossings between an edge and the next but one in each face, cutting off the loop
// between them. Returns true if it added vertices; the corners it replaced stay in the list,
// unused, for the caller to remove.
bool repairRoofFaces(std::vector<util::Vector3f>& vertices, std::vector<util::Mesh::Polygon>& faces, int axis) {
    const std::size_t before = vertices.size();
    auto coordinate = [&](std::uint32_t i) {
        const util::Vector3f& v = vertices.at(i);
        return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
    };
    for (util::Mesh::Polygon& face : faces) {
        auto& idx = face.indices;
        if (idx.size() < 4)
            continue;
        std::size_t g = 0;
        for (std::size_t k = 1; k < idx.size(); ++k)
            if (coordinate(idx[k]) > coordinate(idx[g]))
                g = k;
        // k counts corners from the one highest along the axis. Triangles are left alone, since a
        // cut needs four corners.
        for (std::size_t k = 0; k < idx.size() && idx.size() > 3;) {
            const std::size_t n = idx.size();
            const std::size_t i = (k + g) % n;
            const util::Vector3f p0 = vertices[idx[i]], p1 = vertices[idx[(i + 1) % n]];
            const util::Vector3f p2 = vertices[idx[(i + 2) % n]], p3 = vertices[idx[(i + 3) % n]];
            util::Vector3f dir{p3.x - p2.x, p3.y - p2.y, p3.z - p2.z};
            float dirLength = 0;
            util::Vector3f::normalizeGetLength(dir, dirLength);
            util::Vector3f x;
            float tau = 0;
            auto dist2 = [](const util::Vector3f& a, const util::Vector3f& b) {
                return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z);
            };
            // The crossing must lie within both edges. For (0,0), (4,0), (3,1), (3,-1) it is
            // (3,0), which replaces the two middle corners and leaves (0,0), (3,0), (3,-1).
            if (util::intersectLines(p0, p1, p2, dir, 1, x, tau) && tau >= 0 && std::sqrt(dist2(p1, p0)) > tau &&
                dist2(p3, p2) > dist2(x, p2) && dist2(p3, p2) > dist2(x, p3)) {
                const auto xi = static_cast<std::uint32_t>(vertices.size());
                vertices.push_back(x);
                const std::size_t i1 = (i + 1) % n, i2 = (i + 2) % n;
                std::size_t removed;
                // When the third corner wraps to index 0, the crossing goes there and the last
                // entry is erased, so the corner at i keeps its index.
                if (i2 == 0) {
                    idx[0] = xi;
                    removed = i1;
                } else {
                    idx[i1] = xi;
                    removed = i2;
                }
                idx.erase(idx.begin() + static_cast<std::ptrdiff_t>(removed));
                // Erasing an entry below i shifts the corners, so the start moves down with them.
                // k stays, and the same corner is tested again with its new successors.
                if (removed < i && g > 0)
                    --g;
                continue;
            }
            ++k;
        }
    }
    return vertices.size() != before;
}

} // namespace cgal

// Edge matching of a shape against the initial shape's world mesh (EdgeAttributeMatching.h).
#include "builtins/EdgeAttributeMatching.h"

#include "util/Geometry.h"
#include "util/Matrix.h"
#include "util/PolygonMath.h"
#include "util/Vector3.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace srb::edgeattr {

namespace {

using util::Matrixf;
using util::Mesh;
using util::Vector3f;

constexpr float kTiny = 1e-25f;
// Faces this much farther from the centroid than the nearest one still compete on orientation.
constexpr float kPlaneTolerance = 8e-4f;
// Midpoints at least this far to the -x side count as behind the centre line.
constexpr float kSideTolerance = -8e-4f;

float cosHalfDegree() {
    static const float c = std::cos(0.008726646f);
    return c;
}

Vector3f operator-(const Vector3f& a, const Vector3f& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Vector3f scaled(const Vector3f& v, float s) {
    return {v.x * s, v.y * s, v.z * s};
}

void add(Vector3f& sum, const Vector3f& v) {
    sum.x += v.x;
    sum.y += v.y;
    sum.z += v.z;
}

// A normal carried by the normal matrix, of unit length ((0, 1, 0) when degenerate).
Vector3f carriedNormal(const Matrixf& normals, const Vector3f& n) {
    Vector3f r;
    Matrixf::transformVector(normals, n, r);
    return util::normalized(r);
}

struct Point2 {
    float x, y;
};

// The matching frame: origin c, x axis b, y axis a.
struct Frame {
    Vector3f c, b, a;
    Point2 of(const Vector3f& p) const {
        const Vector3f d = p - c;
        return {Vector3f::dot(b, d), Vector3f::dot(a, d)};
    }
};

// Whether the new segment takes the slice from the present one: nearest the centre line on +x
// wins; the -x side only when nothing lies on +x (within the tolerance).
bool replaces(const Segment& added, const Segment& present) {
    const float v = (added.x0 + added.x1) / 2.0f;
    const float w = (present.x0 + present.x1) / 2.0f;
    const float t = kSideTolerance;
    if (v >= t && w >= t)
        return v < w;
    if (v > t && w < t)
        return true;
    if (v <= t && w > t)
        return false;
    return v > w;
}

} // namespace

void matchEdges(const util::Mesh& world, const core::Shape& shape, SliceMap& slices) {
    slices.clear();
    const util::Geometry* g = shape.geometry.get();
    bool primitives = false;
    for (std::size_t i = 0; g != nullptr && i < g->getMeshCount() && !primitives; ++i)
        primitives = !g->getMesh(i).isEmpty();
    if (!primitives || world.faces.empty())
        return;

    // Placement: W for points; the rigid part (no scope size) for normals.
    Matrixf pivot, scope, a, w;
    shape.getPivotTrafo(pivot);
    shape.getScopeTrafo(scope);
    Matrixf::multiply(a, pivot, scope);
    Matrixf::multiply(w, a, g->getFitTrafo());
    Matrixf rigid = pivot;
    Matrixf::translate(rigid, shape.scopeTranslation);
    Matrixf::rotateEuler(rigid, shape.scopeRotation);
    Matrixf normals;
    Matrixf::cofactors(rigid, normals);

    // Centroid and extent source: every vertex placed.
    std::vector<Vector3f> placed;
    for (std::size_t i = 0; i < g->getMeshCount(); ++i) {
        for (const Vector3f& v : g->getMesh(i).vertices) {
            Vector3f p;
            Matrixf::transformPoint(w, v, p);
            placed.push_back(p);
        }
    }
    if (placed.empty())
        return;
    Vector3f c{0, 0, 0};
    for (const Vector3f& p : placed)
        add(c, p);
    c = scaled(c, 1.0f / static_cast<float>(placed.size()));

    // Orientation: normals weighted by area (faces) and length (edges).
    Vector3f sum{0, 0, 0};
    for (std::size_t i = 0; i < g->getMeshCount(); ++i) {
        const Mesh& mesh = g->getMesh(i);
        for (const Mesh::Polygon& f : mesh.faces) {
            const float area = static_cast<float>(util::computePolygonArea(mesh.vertices, f.indices, f.normal));
            add(sum, scaled(carriedNormal(normals, f.normal), area));
        }
        for (const Mesh::Polygon& e : mesh.edges) {
            if (e.indices.size() < 2)
                continue;
            const float length = util::length(mesh.vertices[e.indices[1]] - mesh.vertices[e.indices[0]]);
            add(sum, scaled(carriedNormal(normals, e.normal), length));
        }
        for (const Mesh::Polygon& p : mesh.points)
            add(sum, carriedNormal(normals, p.normal));
    }
    Vector3f n{0, 1, 0};
    bool defined = false;
    if (const float length = util::length(sum); length > kTiny) {
        n = scaled(sum, 1.0f / length);
        defined = length >= 1e-6f;
    }

    // The face of the world mesh the shape lies on.
    const auto distance = [&](const Mesh::Polygon& f) {
        return std::fabs(Vector3f::dot(world.vertices[f.indices[0]] - c, f.normal));
    };
    std::size_t chosen = world.faces.size();
    float nearest = std::numeric_limits<float>::infinity();
    for (std::size_t i = 0; i < world.faces.size(); ++i) {
        if (world.faces[i].indices.empty())
            continue;
        if (const float d = distance(world.faces[i]); d < nearest) {
            nearest = d;
            chosen = i;
        }
    }
    if (chosen == world.faces.size())
        return;
    float across = std::numeric_limits<float>::max();
    if (defined) {
        float best = std::numeric_limits<float>::infinity();
        for (std::size_t i = 0; i < world.faces.size(); ++i) {
            const Mesh::Polygon& f = world.faces[i];
            if (f.indices.empty() || !(distance(f) < nearest + kPlaneTolerance))
                continue;
            if (const float k = std::fabs(Vector3f::dot(n, f.normal)); k < best) {
                best = k;
                chosen = i;
            }
        }
        across = best;
    }
    const Mesh::HoleMap holes(world.holes);
    const auto facing = [&](std::size_t i) {
        const Vector3f& fn = world.faces[i].normal;
        return holes.getOuter(static_cast<std::uint32_t>(i)) >= 0 ? Vector3f{-fn.x, -fn.y, -fn.z} : fn;
    };
    const Vector3f f = facing(chosen);

    // A shape lying in the face's plane: its first primitive's direction sets the frame.
    if (across > cosHalfDegree()) {
        const Mesh& first = g->getMesh(0);
        const Mesh::Polygon* primitive = !first.points.empty()  ? &first.points[0]
                                         : !first.edges.empty() ? &first.edges[0]
                                         : !first.faces.empty() ? &first.faces[0]
                                                                : nullptr;
        if (primitive == nullptr || primitive->indices.size() < 2)
            return;
        Vector3f p0, p1;
        Matrixf::transformPoint(w, first.vertices[primitive->indices[0]], p0);
        Matrixf::transformPoint(w, first.vertices[primitive->indices[1]], p1);
        const Vector3f x = util::cross(p1 - p0, f);
        const float length = util::length(x);
        if (length <= kTiny)
            return;
        n = scaled(x, 1.0f / length);
    }

    Frame frame{c, {}, util::normalized(util::cross(f, n))};
    frame.b = util::cross(frame.a, f);
    float low = std::numeric_limits<float>::max(), high = -std::numeric_limits<float>::max();
    for (const Vector3f& p : placed) {
        const float y = frame.of(p).y;
        low = std::min(low, y);
        high = std::max(high, y);
    }

    // Segments of the edges running in +y across the extent, on faces facing like the chosen one.
    std::vector<Segment> segments;
    std::vector<float> levels;
    std::vector<bool> marked(world.vertices.size(), false);
    const float facingLimit = 1.0f - cosHalfDegree();
    std::uint32_t firstCorner = 0;
    for (std::size_t i = 0; i < world.faces.size(); ++i) {
        const Mesh::Polygon& face = world.faces[i];
        const std::size_t count = face.indices.size();
        if (count != 0 && Vector3f::dot(facing(i), f) > facingLimit) {
            for (std::size_t k = 0; k < count; ++k) {
                const std::uint32_t from = face.indices[k];
                marked[from] = true;
                Point2 p = frame.of(world.vertices[from]);
                Point2 q = frame.of(world.vertices[face.indices[(k + 1) % count]]);
                if (!(q.y > p.y && q.y > low && p.y < high))
                    continue;
                if (q.y > high) {
                    q.x = p.x + (q.x - p.x) * ((high - p.y) / (q.y - p.y));
                    q.y = high;
                }
                if (p.y < low) {
                    p.x = p.x + (q.x - p.x) * ((low - p.y) / (q.y - p.y));
                    p.y = low;
                }
                segments.push_back({firstCorner + static_cast<std::uint32_t>(k), p.x, p.y, q.x, q.y});
            }
        }
        firstCorner += static_cast<std::uint32_t>(count);
    }
    for (std::size_t v = 0; v < marked.size(); ++v) {
        if (marked[v])
            levels.push_back(frame.of(world.vertices[v]).y);
    }

    // Cuts where a segment crosses the centre line.
    const std::size_t uncut = segments.size();
    for (std::size_t s = 0; s < uncut; ++s) {
        Segment& seg = segments[s];
        if (!((seg.x0 < 0.0f && seg.x1 > 0.0f) || (seg.x0 > 0.0f && seg.x1 < 0.0f)))
            continue;
        const float y = seg.y0 + (seg.y1 - seg.y0) * (-seg.x0 / (seg.x1 - seg.x0));
        if (!(y > seg.y0 && y < seg.y1))
            continue;
        const Segment upper{seg.edge, 0.0f, y, seg.x1, seg.y1};
        seg.x1 = 0.0f;
        seg.y1 = y;
        segments.push_back(upper);
        levels.push_back(y);
    }

    // Cuts at every level inside the extent; the order of the cuts does not change the pieces.
    levels.erase(std::remove_if(levels.begin(), levels.end(), [&](float y) { return !(y > low && y < high); }),
                 levels.end());
    std::sort(levels.begin(), levels.end());
    levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
    for (const Segment& seg : segments) {
        Segment piece = seg;
        for (auto it = std::upper_bound(levels.begin(), levels.end(), seg.y0); it != levels.end() && *it < seg.y1;
             ++it) {
            const float x = seg.x0 + (seg.x1 - seg.x0) * ((*it - seg.y0) / (seg.y1 - seg.y0));
            Segment lower = piece;
            lower.x1 = x;
            lower.y1 = *it;
            if (auto [slot, added] = slices.try_emplace(lower.y0, lower); !added && replaces(lower, slot->second))
                slot->second = lower;
            piece.x0 = x;
            piece.y0 = *it;
        }
        if (auto [slot, added] = slices.try_emplace(piece.y0, piece); !added && replaces(piece, slot->second))
            slot->second = piece;
    }
}

} // namespace srb::edgeattr

// The rectangle search and point location: float rings (an outer ring and up to four holes, at
// most 64 vertices), raw or snapped to a small grid, through both modes of the convex search, the
// region codes and clearance tests along the ring, the contact fits on its edges, and point
// location on a fan of triangles over the outer ring; the search polygon's validation, cut and
// trapezoids, its vertical decomposition and compact copy, and the whole search with holes
// on all rings. Results must keep their shape.
#include "util/TriangleMesh.h"
#include "util/polygon/ConvexRectangle.h"
#include "util/polygon/DanielsPolygon.h"
#include "util/polygon/LargestRectangleDanielsFast.h"
#include "util/polygon/Rect2f.h"
#include "util/polygon/TriangleLocation.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos = 0;
    std::uint8_t byte() { return pos < size ? data[pos++] : 0; }
    float raw() {
        std::uint8_t b[4] = {byte(), byte(), byte(), byte()};
        float f;
        std::memcpy(&f, b, 4);
        return f;
    }
};

[[noreturn]] void finding(const char* what) {
    std::fprintf(stderr, "gnr fuzz finding: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in{data, size};
    const std::uint8_t flags = in.byte();
    const bool snapped = (flags & 1) != 0;
    const int holeCount = (flags >> 1) % 5;
    const float grid[] = {0.5f, 1.0f, 0.25f, 2.0f};
    const float unit = grid[(flags >> 4) & 3];
    auto coordinate = [&] { return snapped ? static_cast<float>(in.byte() % 32) * unit : in.raw(); };

    std::vector<std::vector<util::Vector2f>> rings;
    std::size_t total = 0;
    for (int ring = 0; ring <= holeCount; ++ring) {
        const std::size_t n = in.byte() % 65;
        std::vector<util::Vector2f> points;
        for (std::size_t k = 0; k < n && total < 64; ++k, ++total) {
            const float x = coordinate();
            const float y = coordinate();
            points.push_back({x, y});
        }
        rings.push_back(std::move(points));
    }
    const std::vector<util::Vector2f>& outer = rings[0];

    for (const bool fallback : {false, true}) {
        util::Polygon2d ring(outer);
        const util::Polygon2d r = util::Polygon2DUtils::largestRectangleInConvexPolygon(ring, fallback);
        // An axis-parallel rectangle comes back as a copy of the ring (compared bitwise: NaN stays).
        const bool copy =
            r.points.size() == outer.size() &&
            (outer.empty() || std::memcmp(r.points.data(), outer.data(), outer.size() * sizeof(outer[0])) == 0);
        if (r.points.size() != 4 && !copy)
            finding("the convex search answered neither a rectangle nor the ring");
        if (ring.points.size() != outer.size())
            finding("the convex search changed the ring's vertex count");
    }

    // The search polygon: validation, the cut and its trapezoids.
    util::DanielsPolygon piece;
    const std::vector<std::vector<util::Vector2f>> holes(rings.begin() + 1, rings.end());
    if (piece.load(outer, holes)) {
        util::LargestRectangleDanielsFast evaluator{util::RectangleCandidate()};
        std::vector<util::DanielsPolygon::Interval> intervals;
        piece.getCutIntervals(piece.getSplitX(), intervals);
        for (const auto& interval : intervals)
            (void)piece.evaluateInterval(interval, evaluator, false);
        (void)evaluator.canImprove(piece, false);
        util::DanielsPolygon decomposed = piece;
        std::size_t groups = 0;
        util::decomposeVertically(decomposed, groups, (flags & 0x40) != 0, true);
        for (const util::DanielsVertex& v : decomposed.vertices) {
            if (v.next >= decomposed.vertices.size() || (v.hasUp && v.up >= decomposed.vertices.size()) ||
                (v.hasDown && v.down >= decomposed.vertices.size()))
                finding("the vertical decomposition linked outside the piece");
        }
        util::DanielsPolygon compact;
        decomposed.copyWithoutSteinerPoints(compact);
        if (compact.vertices.size() != piece.vertices.size())
            finding("the copy without inserted points lost or kept vertices");
        piece.reverseRings();
    }

    // The search with holes: a result must be a rectangle within the outer ring's box, and the
    // caller's record is changed only when true is answered.
    {
        util::Polygon2DUtils::Polygon2dWithHoles polygon;
        polygon.outer = std::make_shared<util::Polygon2d>(outer);
        for (const auto& hole : holes)
            polygon.holes.push_back(std::make_shared<util::Polygon2d>(hole));
        util::RectangleCandidate record;
        if (util::Polygon2DUtils::findLargestRectangle(polygon, record)) {
            if (!record.isValid() || !(record.area >= 0.0))
                finding("the search with holes answered an invalid rectangle");
            double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
            for (const util::Vector2f& p : outer) {
                minX = std::fmin(minX, p.x);
                minY = std::fmin(minY, p.y);
                maxX = std::fmax(maxX, p.x);
                maxY = std::fmax(maxY, p.y);
            }
            const double slack =
                1e-3 * (1.0 + std::fmax(std::fabs(minX),
                                        std::fmax(std::fabs(maxX), std::fmax(std::fabs(minY), std::fabs(maxY)))));
            if (record.minX < minX - slack || record.maxX > maxX + slack || record.minY < minY - slack ||
                record.maxY > maxY + slack)
                finding("the search with holes answered a rectangle outside the outer ring's box");
        } else if (record.isValid()) {
            finding("the search with holes changed the record without reporting it");
        }
    }

    // Region codes and clearance of every edge against a rectangle from the next bytes.
    const util::Rect2f rect{coordinate(), coordinate(), coordinate(), coordinate()};
    const util::RectangleCandidate candidate =
        util::RectangleCandidate::fromCorners(rect.minX, rect.minY, rect.maxX, rect.maxY);
    for (std::size_t i = 0; i < outer.size(); ++i) {
        const util::Vector2f& p = outer[i];
        const util::Vector2f& q = outer[(i + 1) % outer.size()];
        (void)rect.isSegmentClear(p, q, rect.getRegionCode(p, 1e-5f), rect.getRegionCode(q, 1e-5f));
        const util::Vector2d pd{p.x, p.y}, qd{q.x, q.y};
        (void)candidate.segmentStaysOutside(pd, qd, candidate.getRegionCode(pd), candidate.getRegionCode(qd));
    }

    // Contact fits on the ring's edges, chosen by the next bytes.
    if (outer.size() >= 2) {
        util::DanielsVertices v;
        for (std::size_t i = 0; i < outer.size(); ++i)
            v.push_back({outer[i].x, outer[i].y, (i + 1) % outer.size()});
        util::LargestRectangleDanielsFast search{util::RectangleCandidate()};
        const std::size_t n = v.size();
        for (int round = 0; round < 8; ++round) {
            const std::size_t a = in.byte() % n, b = in.byte() % n, c = in.byte() % n, d = in.byte() % n;
            util::RectangleCandidate out;
            (void)search.fitTwoContacts(v, a, b, out);
            (void)search.fitThreeContacts(v, a, b, c, (round & 1) != 0, out);
            (void)search.fitFourContacts(v, a, b, c, d, search.best);
            if (n >= 4)
                (void)search.evaluateEdgePair(v, a, b, c, d, (round & 2) != 0);
        }
        if (search.best.isValid() && search.best.area < 0.0)
            finding("a valid best rectangle with a negative area");
    }

    // Point location on a fan over the outer ring.
    util::TriangleMesh::FloatList positions;
    util::TriangleMesh::IndexList indices;
    for (const util::Vector2f& p : outer)
        positions.insert(positions.end(), {p.x, p.y, static_cast<float>(in.byte() % 4)});
    for (std::uint32_t i = 1; i + 1 < outer.size(); ++i)
        indices.insert(indices.end(), {0u, i, i + 1});
    const util::TriangleMesh mesh(positions, std::nullopt, util::TriangleMesh::UVLists{}, indices, std::nullopt);
    const util::Vector3f point{coordinate(), coordinate(), coordinate()};
    const util::Vector3f direction{coordinate(), coordinate(), coordinate()};
    const util::Vector3f normal{0, 0, 1};
    for (const bool nearest : {true, false}) {
        std::array<std::uint64_t, 3> found{~0ull, ~0ull, ~0ull};
        std::array<float, 3> weights{};
        util::locatePointOnTriangles(point, direction, mesh, normal, found, weights, nearest);
        if (indices.empty()) {
            if (found[0] != ~0ull)
                finding("a mesh without triangles changed the outputs");
            continue;
        }
        for (std::uint64_t index : found)
            if (index != ~0ull && index >= outer.size())
                finding("point location answered an index outside the mesh");
    }
    return 0;
}

#pragma once

// The planar half-edge graph of the area split. Points are the distinct split-space positions of
// all input rings (merged on exactly equal coordinates); half-edges come in pairs 2k, 2k + 1 (the
// twin of h is h ^ 1) and are linked around their origin in clockwise order from +y: angles in
// [0, pi] first, then (-pi, 0), both increasing. A half-edge is interior when the inside of an input
// polygon lies to its left; its corner then names the input-space row that supplies the vertex
// attributes of that face at the origin.
//
// Walks around a point, along a face or a cycle are bounded by the half-edge count, and indices
// that name no row are refused, so a corrupted graph fails instead of hanging or reading out of
// range.

#include "util/Vector2.h"
#include "util/poly2d/ColumnSet.h"
#include "util/poly2d/PropertyDataBitVector.h"
#include "util/poly2d/PropertyDataVector.h"
#include "util/poly2d/QuietNaN.h"

#include <cstdint>
#include <unordered_map>
#include <utility>

namespace util::poly2d {

class InputSpaceVertices;
class MultiPolygon;
class PolygonPointTransformer;

// atan2(0, -1), computed once.
double pi();

// Whether angle a comes before angle b in the clockwise order from +y ([0, pi], then (-pi, 0)).
bool anglePrecedes(double a, double b);

class EdgeGraph {
public:
    // The first outgoing half-edge of a point.
    struct PointConnectivity {
        std::uint32_t first = unknownIndex;
    };

    // A half-edge: its angle, target point, corner and the circular links around its origin.
    struct HalfEdgeConnectivity {
        double angle = quietNaN;
        std::uint32_t target = unknownIndex;
        std::uint32_t corner = unknownIndex;
        std::uint32_t next = unknownIndex;
        std::uint32_t prev = unknownIndex;
    };

    static constexpr std::uint32_t positionColumnId = 1;
    static constexpr std::uint32_t pointConnectivityColumnId = 10000;
    static constexpr std::uint32_t cornerRowColumnId = 10001;
    static constexpr std::uint32_t halfEdgeConnectivityColumnId = 10002;
    static constexpr std::uint32_t interiorColumnId = 10003;

    EdgeGraph();
    EdgeGraph(const EdgeGraph&) = delete;
    EdgeGraph& operator=(const EdgeGraph&) = delete;
    ~EdgeGraph();

    std::uint32_t pointCount() const { return std::uint32_t(points.count()); }
    std::uint32_t halfEdgeCount() const { return std::uint32_t(halfEdges.count()); }
    std::uint32_t cornerCount() const { return std::uint32_t(corners.count()); }

    static std::uint32_t twin(std::uint32_t h) { return h ^ 1u; }
    std::uint32_t origin(std::uint32_t h) const { return edge[twin(h)].target; }
    bool isInterior(std::uint32_t h) const { return interior.get(h); }
    // The input-space row of the half-edge's corner, unknownIndex without one.
    std::uint32_t cornerRow(std::uint32_t h) const {
        const std::uint32_t c = edge[h].corner;
        return c < corners.count() ? cornerRows[c] : unknownIndex;
    }

    // Reserves every column of the three sets.
    void reserve(std::uint64_t pointCount, std::uint64_t cornerCount, std::uint64_t halfEdgeCount);

    // The point at the position (-0.0 stored as +0.0) and whether it was added.
    std::pair<std::uint32_t, bool> addPoint(Vector2<double> position);
    // A new corner with the input-space row.
    std::uint32_t addCorner(std::uint32_t row);
    // The pair (h, h + 1) from a to b and back, linked into both circles; h is returned. Corners
    // and interior flags are left to the caller.
    std::uint32_t addEdge(std::uint32_t a, std::uint32_t b);
    // Links h into the point's circle: before the first half-edge the angle precedes, after equal
    // angles.
    void insertOutgoing(std::uint32_t point, std::uint32_t h, double angle);
    // The outgoing half-edge of a that ends at b, or unknownIndex.
    std::uint32_t findHalfEdge(std::uint32_t a, std::uint32_t b) const;
    // Adds every ring of the record with its input rows; false at the first directed edge that is
    // used already (the rest of the record is not added).
    bool addMultiPolygon(const MultiPolygon& record, std::uint32_t polygonIndex, PolygonPointTransformer& transform,
                         InputSpaceVertices& vertices);
    // Splits a at the point n, which has no outgoing half-edges: the new half-edge of a's parity
    // runs from a's origin to n with a's corner and flag, a then runs from n. Returns the new one.
    std::uint32_t splitHalfEdge(std::uint32_t a, std::uint32_t n);
    // Total inside area (outer rings positive, holes negative); NaN when a face does not close.
    double computeArea() const;

    ColumnSet points;
    ColumnSet corners;
    ColumnSet halfEdges;

    PropertyDataVector<Vector2<double>>& position;
    PropertyDataVector<PointConnectivity>& pointLinks;
    PropertyDataVector<std::uint32_t>& cornerRows;
    PropertyDataVector<HalfEdgeConnectivity>& edge;
    PropertyDataBitVector& interior;

private:
    struct PositionHash {
        std::size_t operator()(const Vector2<double>& p) const;
    };
    struct PositionEqual {
        bool operator()(const Vector2<double>& a, const Vector2<double>& b) const;
    };
    std::unordered_map<Vector2<double>, std::uint32_t, PositionHash, PositionEqual> index_;
};

// Splits a at the cut position (parameter t from a's origin) and gives both sides that are
// interior a new corner whose row is interpolated between the rows of the two ends. Returns the
// new half-edge from a's origin to the cut point, or unknownIndex when the position is an existing
// point with outgoing half-edges (crossing input).
std::uint32_t splitAtCut(std::uint32_t a, EdgeGraph& graph, InputSpaceVertices& vertices, double t,
                         Vector2<double> position);

// Joins the origins of lower and upper, which lie on the cut line, by upward interior edges,
// through the cut-line points sorted[cursor, end) in between (the cursor moves past those used or
// below); every upward half-edge of the cut is set in below. Always true.
bool connectCutPoints(EdgeGraph& graph, const std::uint32_t* sorted, std::uint64_t& cursor, std::uint64_t end,
                      std::uint32_t lower, std::uint32_t upper, PropertyDataBitVector& below);

} // namespace util::poly2d

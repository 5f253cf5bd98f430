#pragma once

// A closed cycle of selected half-edges traced from the edge graph, one vertex per half-edge (its
// origin), with the input-space row that supplies the vertex's attributes. Vertices whose point has
// more than two outgoing half-edges are shared: other cycles may pass there too, and their graph
// points are listed in vertex order.

#include "util/Vector2.h"
#include "util/poly2d/ColumnSet.h"
#include "util/poly2d/PropertyDataBitVector.h"
#include "util/poly2d/PropertyDataVector.h"
#include "util/poly2d/QuietNaN.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace util::poly2d {

class EdgeGraph;

class BoundaryCycle {
public:
    static constexpr std::uint32_t rowColumnId = 10000;
    static constexpr std::uint32_t sharedColumnId = 10001;
    static constexpr std::uint32_t halfEdgeColumnId = 10002;

    BoundaryCycle();
    BoundaryCycle(const BoundaryCycle&) = delete;
    BoundaryCycle& operator=(const BoundaryCycle&) = delete;
    ~BoundaryCycle();

    std::uint32_t size() const { return std::uint32_t(vertices.count()); }
    void appendVertex(std::uint32_t row, std::uint32_t halfEdge, bool isShared, std::uint32_t point);
    // The number of shared vertices before position.
    std::uint32_t sharedBefore(std::uint32_t position) const;
    // The position of the k-th shared vertex.
    std::uint32_t sharedPosition(std::uint32_t k) const;
    // Appends other's vertices from `from` up to (not including) `to`, wrapping around the end when
    // to is not greater (the whole cycle when equal), with their shared entries.
    void appendArc(const BoundaryCycle& other, std::uint32_t from, std::uint32_t to);
    // Removes the same range of this cycle.
    void removeArc(std::uint32_t from, std::uint32_t to);
    // Inserts k's vertices, from k's vertex at kPosition around to the one before it, just before
    // this cycle's vertex at position; k is emptied.
    void splice(BoundaryCycle& k, std::uint32_t kPosition, std::uint32_t position);
    void clear();
    void computeBounds(const Vector2<double>* positions);
    // A point strictly inside the cycle (input-space positions), none when the cycle has no strictly
    // convex corner or fewer than three vertices.
    std::optional<Vector2<double>> interiorPoint(const Vector2<double>* positions) const;

    ColumnSet vertices;
    PropertyDataVector<std::uint32_t> rows{unknownIndex};
    PropertyDataBitVector shared{false};
    PropertyDataVector<std::uint32_t> halfEdges{unknownIndex}; // the half-edge leaving each vertex
    std::vector<std::uint32_t> sharedPoints;
    int orientation = 0;
    double area = 0; // signed, shoelace over the input-space positions
    bool hasBounds = false;
    double minX = std::numeric_limits<double>::max();
    double minY = std::numeric_limits<double>::max();
    double maxX = -std::numeric_limits<double>::max();
    double maxY = -std::numeric_limits<double>::max();
    BoundaryCycle* parent = nullptr;
    BoundaryCycle* container = nullptr;
    std::uint32_t recordIndex = unknownIndex;
};

// Even-odd test of the point against the cycle's input-space positions.
bool pointInCycle(const BoundaryCycle& cycle, const Vector2<double>* positions, Vector2<double> point);

// Containment tests of cycles against one candidate container, whose graph points and half-edges are
// kept sorted for bisection while the same candidate is asked about repeatedly.
class ContainmentCache {
public:
    ContainmentCache(const Vector2<double>* positions, const EdgeGraph& graph) : positions_(positions), graph_(graph) {}
    // Whether c lies inside s: c's bounds within s's, no edge shared with s (a cycle on the other side
    // of a common edge bounds another face), and a vertex of c off s's points (else c's interior
    // point) inside s.
    bool contains(const BoundaryCycle& s, const BoundaryCycle& c);

private:
    void select(const BoundaryCycle& s);
    const Vector2<double>* positions_;
    const EdgeGraph& graph_;
    const BoundaryCycle* sorted_ = nullptr;
    std::vector<std::uint32_t> points_;
    std::vector<std::uint32_t> halfEdges_;
};

} // namespace util::poly2d

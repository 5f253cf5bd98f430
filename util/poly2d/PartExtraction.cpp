#include "util/poly2d/PartExtraction.h"

#include "util/poly2d/EdgeGraph.h"
#include "util/poly2d/InputSpaceVertices.h"
#include "util/poly2d/Selection.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

namespace util::poly2d {

void MultiPolygon::appendRingFromCycle(const BoundaryCycle& cycle, std::uint32_t start,
                                       const InputSpaceVertices& rows) {
    if (vertices.count() == 0) {
        const std::uint32_t excluded[] = {InputSpaceVertices::vertexIdColumnId};
        vertices.adoptColumns(rows.inputRows, excluded, true);
    }
    const std::uint64_t first = vertices.count();
    const std::uint32_t length = cycle.size();
    vertices.resize(first + length);
    for (const ColumnEntry& entry : vertices.entries()) {
        const ColumnEntry* source = rows.inputRows.find(entry.id);
        if (source == nullptr || typeid(*source->column) != typeid(*entry.column))
            continue;
        std::uint64_t k = first;
        for (std::uint32_t v = start; v < length; ++v)
            entry.column->copyElement(*source->column, cycle.rows[v], k++);
        for (std::uint32_t v = 0; v < start; ++v)
            entry.column->copyElement(*source->column, cycle.rows[v], k++);
    }
    rings.push_back(Ring{std::uint32_t(first), length});
}

namespace {

using Point = Vector2<double>;

bool identifierLess(const MultiPolygonVertexIdentifier& a, const MultiPolygonVertexIdentifier& b) {
    if (a.polygon != b.polygon)
        return a.polygon < b.polygon;
    if (a.ring != b.ring)
        return a.ring < b.ring;
    return a.vertex < b.vertex;
}

// Orientation from the corner at the lowest-leftmost vertex, else the sign of the shoelace area;
// also stores the area.
void orient(BoundaryCycle& c, const Point* positions) {
    const std::uint32_t n = c.size();
    double sum = 0;
    std::uint32_t lowest = 0;
    for (std::uint32_t v = 0; v < n; ++v) {
        const Point p = positions[c.rows[v]];
        const Point q = positions[c.rows[v + 1 == n ? 0 : v + 1]];
        sum += p.x * q.y - q.x * p.y;
        const Point l = positions[c.rows[lowest]];
        if (p.x < l.x || (p.x == l.x && p.y < l.y))
            lowest = v;
    }
    c.area = 0.5 * sum;
    int orientation = 0;
    if (n >= 3) {
        const Point v = positions[c.rows[lowest]];
        const Point p = positions[c.rows[lowest == 0 ? n - 1 : lowest - 1]];
        const Point q = positions[c.rows[lowest + 1 == n ? 0 : lowest + 1]];
        const double z = (q.x - v.x) * (p.y - v.y) - (q.y - v.y) * (p.x - v.x);
        orientation = z > 0 ? 1 : z < 0 ? -1 : 0;
    }
    if (orientation == 0)
        orientation = c.area > 0 ? 1 : c.area < 0 ? -1 : 0;
    c.orientation = orientation;
}

// Cycles of orientation 0 enclose nothing: no record, no ring.
void dropDegenerate(BoundaryCycleList& cycles) {
    std::erase_if(cycles, [](const std::unique_ptr<BoundaryCycle>& c) { return c->orientation == 0; });
}

// Splits the clockwise cycle at cycles[ci] wherever it passes one point twice: the loop between the
// two passes becomes a hole of its own, with the cycle's orientation and parent, inserted after the
// cycle and its earlier pieces. Pieces that enclose no area are dropped. Returns the number inserted.
std::size_t splitSelfTouchingHole(BoundaryCycleList& cycles, std::size_t ci, const Point* positions) {
    BoundaryCycle& c = *cycles[ci];
    if (c.orientation != -1)
        return 0;
    std::size_t insertAt = ci + 1;
    bool changed = false;
    for (std::uint32_t i = 0; i + 1 < c.sharedPoints.size();) {
        bool split = false;
        for (std::uint32_t j = i + 1; j < c.sharedPoints.size(); ++j) {
            if (c.sharedPoints[i] != c.sharedPoints[j])
                continue;
            const std::uint32_t from = c.sharedPosition(i);
            const std::uint32_t to = c.sharedPosition(j);
            auto piece = std::make_unique<BoundaryCycle>();
            piece->appendArc(c, from, to);
            c.removeArc(from, to);
            orient(*piece, positions);
            piece->orientation = piece->area == 0 ? 0 : c.orientation;
            piece->parent = c.parent;
            if (piece->orientation != 0)
                cycles.insert(cycles.begin() + std::ptrdiff_t(insertAt++), std::move(piece));
            split = true;
            changed = true;
            break;
        }
        if (!split)
            ++i;
    }
    if (changed) {
        const int kept = c.orientation;
        orient(c, positions);
        c.orientation = kept;
    }
    return insertAt - ci - 1;
}

// A clockwise cycle that passes one point twice is two holes.
void splitSelfTouchingHoles(BoundaryCycleList& cycles, const Point* positions) {
    for (std::size_t ci = 0; ci < cycles.size(); ++ci)
        splitSelfTouchingHole(cycles, ci, positions);
}

// Holes get the smallest counter-clockwise cycle around them, counter-clockwise cycles that touch
// other boundaries the smallest hole around them.
void nest(BoundaryCycleList& cycles, const Point* positions, const EdgeGraph& graph) {
    for (auto& c : cycles)
        if (!c->hasBounds)
            c->computeBounds(positions);
    ContainmentCache cache(positions, graph);
    for (auto& s : cycles) {
        for (auto& c : cycles) {
            if (c == s || c->orientation == s->orientation || (c->orientation > 0 && c->sharedPoints.empty()))
                continue;
            if (c->parent != nullptr && std::fabs(c->parent->area) <= std::fabs(s->area))
                continue;
            if (cache.contains(*s, *c))
                c->parent = s.get();
        }
    }
}

void replaceRelative(BoundaryCycleList& cycles, const BoundaryCycle* gone, BoundaryCycle* by) {
    for (auto& c : cycles) {
        if (c->parent == gone)
            c->parent = by;
        if (c->container == gone)
            c->container = by;
    }
}

// A point passed by two cycles: the shared-list index of each there.
struct TouchingPair {
    std::uint32_t x; // shared index in X
    std::uint32_t y; // shared index in Y
};

// The half-edge leaving the cycle's vertex at position, and the reverse of the one arriving there.
std::uint32_t outgoingAt(const BoundaryCycle& c, std::uint32_t position) {
    return c.halfEdges[position];
}
std::uint32_t reverseIncomingAt(const BoundaryCycle& c, std::uint32_t position) {
    return EdgeGraph::twin(c.halfEdges[position == 0 ? c.size() - 1 : position - 1]);
}

// Whether, sweeping the circle of outgoing half-edges from `from` up to (not including) `to`, along
// prev (counter-clockwise) or next, `first` is met and then `second`.
bool sweepMeets(const EdgeGraph& graph, std::uint32_t from, std::uint32_t to, std::uint32_t first, std::uint32_t second,
                bool counterClockwise) {
    const std::uint32_t n = graph.halfEdgeCount();
    bool metFirst = false;
    std::uint32_t h = from;
    for (std::uint32_t steps = 0; steps <= n && h < n; ++steps) {
        if (h == first)
            metFirst = true;
        else if (h == second)
            return metFirst;
        h = counterClockwise ? graph.edge[h].prev : graph.edge[h].next;
        if (h == to || h == from)
            return false;
    }
    return false;
}

// The points where y's corner lies in the sector of x's outside (swept counter-clockwise from x's
// reversed incoming half-edge to its outgoing one) or inside (swept clockwise); all such pairs in
// x's shared order, or the first one only.
std::vector<TouchingPair> findTouchingPoints(const BoundaryCycle& x, const BoundaryCycle& y, const EdgeGraph& graph,
                                             bool counterClockwise, bool firstOnly) {
    std::vector<TouchingPair> pairs;
    for (std::uint32_t a = 0; a < x.sharedPoints.size(); ++a) {
        std::uint32_t xPosition = unknownIndex;
        for (std::uint32_t b = 0; b < y.sharedPoints.size(); ++b) {
            if (x.sharedPoints[a] != y.sharedPoints[b])
                continue;
            if (xPosition == unknownIndex)
                xPosition = x.sharedPosition(a);
            const std::uint32_t yPosition = y.sharedPosition(b);
            if (!sweepMeets(graph, reverseIncomingAt(x, xPosition), outgoingAt(x, xPosition), outgoingAt(y, yPosition),
                            reverseIncomingAt(y, yPosition), counterClockwise))
                continue;
            pairs.push_back({a, b});
            if (firstOnly)
                return pairs;
        }
    }
    return pairs;
}

// Where the island passes a point of its hole twice, the loop between the two passes (the one
// whose outgoing half-edge comes second, sweeping counter-clockwise from the hole's reversed
// incoming half-edge) encloses a hole of the outer cycle: it becomes a clockwise cycle of its own,
// parented to the hole's parent and inserted after the island, and the island keeps one pass.
// Returns the touching pairs of the shortened island; at inserts past the pieces.
std::vector<TouchingPair> splitIslandAtDoubleTouch(BoundaryCycleList& cycles, std::size_t& at, BoundaryCycle& island,
                                                   BoundaryCycle& hole, std::vector<TouchingPair> pairs,
                                                   const EdgeGraph& graph, const Point* positions) {
    for (;;) {
        std::size_t k = 0, j = 0;
        bool found = false;
        for (k = 0; !found && k < pairs.size(); ++k)
            for (j = k + 1; !found && j < pairs.size(); ++j)
                found = pairs[k].y == pairs[j].y;
        if (!found)
            return pairs;
        --k;
        --j;
        const std::uint32_t holePosition = hole.sharedPosition(pairs[k].y);
        const std::uint32_t passK = island.sharedPosition(pairs[k].x);
        const std::uint32_t passJ = island.sharedPosition(pairs[j].x);
        // The pass met first stays with the island; on a circle that decides nothing (corrupted) the
        // earlier one in the island's order is cut off.
        const bool kFirst = sweepMeets(graph, reverseIncomingAt(hole, holePosition), outgoingAt(hole, holePosition),
                                       outgoingAt(island, passK), outgoingAt(island, passJ), true);
        const std::uint32_t second = kFirst ? pairs[j].x : pairs[k].x;
        // The island's next pass of the point after the second one, cyclically.
        const std::uint32_t point = island.sharedPoints[second];
        const auto count = std::uint32_t(island.sharedPoints.size());
        std::uint32_t next = second;
        for (std::uint32_t step = 1; step < count; ++step) {
            const std::uint32_t e = (second + step) % count;
            if (island.sharedPoints[e] == point) {
                next = e;
                break;
            }
        }
        const std::uint32_t from = island.sharedPosition(second);
        const std::uint32_t to = island.sharedPosition(next);
        auto piece = std::make_unique<BoundaryCycle>();
        piece->appendArc(island, from, to);
        island.removeArc(from, to);
        orient(*piece, positions);
        island.area -= piece->area;
        piece->orientation = -1;
        piece->parent = hole.parent;
        const std::size_t pieceAt = at;
        cycles.insert(cycles.begin() + std::ptrdiff_t(at++), std::move(piece));
        at += splitSelfTouchingHole(cycles, pieceAt, positions);
        pairs = findTouchingPoints(island, hole, graph, true, false);
    }
}

// The hole cycles that an island touching its hole at several points leaves: per two consecutive
// touching points (in the island's order), the island's arc between them and the hole's arc back.
void mergeIslandIntoHole(BoundaryCycleList& cycles, BoundaryCycle& island, BoundaryCycle& hole,
                         const std::vector<TouchingPair>& pairs, const Point* positions) {
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        const TouchingPair from = pairs[k];
        const TouchingPair to = pairs[(k + 1) % pairs.size()];
        auto piece = std::make_unique<BoundaryCycle>();
        piece->appendArc(island, island.sharedPosition(from.x), island.sharedPosition(to.x));
        piece->appendArc(hole, hole.sharedPosition(to.y), hole.sharedPosition(from.y));
        orient(*piece, positions);
        piece->computeBounds(positions);
        piece->parent = hole.parent;
        cycles.push_back(std::move(piece));
    }
}

void eraseEmptied(BoundaryCycleList& cycles, std::vector<BoundaryCycle*>& removed) {
    std::erase_if(cycles, [&removed](const std::unique_ptr<BoundaryCycle>& c) {
        return std::find(removed.begin(), removed.end(), c.get()) != removed.end();
    });
    removed.clear();
}

// Islands touching their hole become part of the hole's boundary: spliced in at one touching point,
// or re-formed with it into one hole per two consecutive touching points. An island that does not
// touch its hole waits for the hole to grow by the other islands; passes repeat while one merges
// something and leaves something. Islands still left, and those that touch the hole at a point of
// its outer cycle, become top-level cycles.
void mergeTouchingIslands(BoundaryCycleList& cycles, const Point* positions, const EdgeGraph& graph) {
    const auto isCandidate = [](const BoundaryCycle& c) {
        return c.orientation > 0 && c.parent != nullptr && !c.sharedPoints.empty() && c.size() != 0 &&
               c.parent->size() != 0;
    };
    const auto makeTopLevel = [](BoundaryCycle& island) {
        island.container = island.parent->parent;
        island.parent = nullptr;
    };
    std::vector<BoundaryCycle*> removed;
    for (bool repeat = true; repeat;) {
        bool merged = false;
        bool left = false;
        for (std::size_t ii = 0; ii < cycles.size(); ++ii) {
            BoundaryCycle& island = *cycles[ii];
            if (!isCandidate(island))
                continue;
            BoundaryCycle* hole = island.parent;
            BoundaryCycle* outer = hole->parent;
            std::vector<TouchingPair> pairs = findTouchingPoints(island, *hole, graph, true, false);
            if (pairs.empty()) {
                left = true;
                continue;
            }
            bool alone = false;
            for (std::size_t k = 0; outer != nullptr && !alone && k < pairs.size(); ++k)
                alone = std::find(outer->sharedPoints.begin(), outer->sharedPoints.end(),
                                  island.sharedPoints[pairs[k].x]) != outer->sharedPoints.end();
            if (alone) {
                makeTopLevel(island);
                continue;
            }
            if (pairs.size() > 1) {
                std::size_t at = ii + 1;
                pairs = splitIslandAtDoubleTouch(cycles, at, island, *hole, std::move(pairs), graph, positions);
            }
            if (pairs.size() == 1) {
                hole->splice(island, island.sharedPosition(pairs[0].x), hole->sharedPosition(pairs[0].y));
                replaceRelative(cycles, &island, outer);
            } else {
                const std::size_t firstPiece = cycles.size();
                mergeIslandIntoHole(cycles, island, *hole, pairs, positions);
                replaceRelative(cycles, &island, outer);
                // The hole's other islands go to the piece around them, else stand alone.
                for (std::size_t ci = 0; ci < firstPiece; ++ci) {
                    BoundaryCycle& other = *cycles[ci];
                    if (other.container == hole)
                        other.container = outer;
                    if (other.parent != hole || &other == &island)
                        continue;
                    other.parent = nullptr;
                    if (!other.hasBounds)
                        other.computeBounds(positions);
                    ContainmentCache cache(positions, graph);
                    for (std::size_t pi = firstPiece; pi < cycles.size() && other.parent == nullptr; ++pi)
                        if (cache.contains(*cycles[pi], other))
                            other.parent = cycles[pi].get();
                    if (other.parent == nullptr)
                        other.container = outer;
                }
                hole->clear();
                removed.push_back(hole);
            }
            island.clear();
            removed.push_back(&island);
            merged = true;
        }
        eraseEmptied(cycles, removed);
        repeat = merged && left;
    }
    for (auto& c : cycles)
        if (isCandidate(*c))
            makeTopLevel(*c);
}

// A hole that touches its outer cycle is spliced into it at the first touching point whose corner
// lies inside the outer cycle's corner there; passes repeat while one merges something and leaves
// something.
void mergeTouchingHoles(BoundaryCycleList& cycles, const EdgeGraph& graph) {
    std::vector<BoundaryCycle*> removed;
    for (bool repeat = true; repeat;) {
        bool merged = false;
        bool left = false;
        for (auto& c : cycles) {
            BoundaryCycle* outer = c->parent;
            if (outer == nullptr || c->sharedPoints.empty() || c->orientation >= 0 || c->size() == 0 ||
                outer->size() == 0)
                continue;
            const std::vector<TouchingPair> pairs = findTouchingPoints(*outer, *c, graph, false, true);
            if (pairs.empty()) {
                left = true;
                continue;
            }
            outer->splice(*c, c->sharedPosition(pairs[0].y), outer->sharedPosition(pairs[0].x));
            replaceRelative(cycles, c.get(), outer);
            removed.push_back(c.get());
            merged = true;
        }
        eraseEmptied(cycles, removed);
        repeat = merged && left;
    }
}

} // namespace

bool assembleMultiPolygons(BoundaryCycleList& cycles, const EdgeGraph& graph, const InputSpaceVertices& vertices,
                           MultiPolygonList& records, std::vector<std::uint32_t>& sources) {
    const ColumnEntry* entry = vertices.inputRows.find(positionColumnId);
    const auto* column = entry != nullptr ? dynamic_cast<const MultiPolygon::Positions*>(entry->column) : nullptr;
    if (column == nullptr)
        return false;
    const Point* positions = column->data();

    for (auto& c : cycles)
        orient(*c, positions);
    dropDegenerate(cycles);
    splitSelfTouchingHoles(cycles, positions);
    dropDegenerate(cycles);
    nest(cycles, positions, graph);
    mergeTouchingIslands(cycles, positions, graph);
    mergeTouchingHoles(cycles, graph);

    struct Item {
        BoundaryCycle* cycle;
        std::uint32_t start;
        MultiPolygonVertexIdentifier id;
    };
    std::vector<Item> items;
    items.reserve(cycles.size());
    for (auto& c : cycles) {
        if (c->size() == 0)
            continue;
        Item item{c.get(), 0, MultiPolygonVertexIdentifier{}};
        bool known = false;
        for (std::uint32_t v = 0; v < c->size(); ++v) {
            const MultiPolygonVertexIdentifier& id = vertices.vertexIds[c->rows[v]];
            if (id.polygon != unknownIndex && (!known || identifierLess(id, item.id))) {
                known = true;
                item.start = v;
                item.id = id;
            }
        }
        items.push_back(item);
    }
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return identifierLess(a.id, b.id); });

    MultiPolygonList built;
    std::vector<std::uint32_t> builtSources;
    try {
        for (const Item& item : items) {
            if (item.cycle->parent != nullptr)
                continue;
            item.cycle->recordIndex = std::uint32_t(built.size());
            auto record = std::make_unique<MultiPolygon>();
            record->getPositions();
            record->appendRingFromCycle(*item.cycle, item.start, vertices);
            built.push_back(record.release());
            builtSources.push_back(item.id.polygon);
        }
        for (const Item& item : items) {
            if (item.cycle->parent == nullptr)
                continue;
            // A ring whose parent has no record joins the nearest ancestor that has one.
            const BoundaryCycle* owner = item.cycle->parent;
            for (std::size_t steps = 0; owner != nullptr && owner->recordIndex == unknownIndex && steps < items.size();
                 ++steps)
                owner = owner->parent;
            if (owner == nullptr || owner->recordIndex == unknownIndex)
                continue;
            built[owner->recordIndex]->appendRingFromCycle(*item.cycle, item.start, vertices);
            if (builtSources[owner->recordIndex] == unknownIndex && item.id.polygon != unknownIndex)
                builtSources[owner->recordIndex] = item.id.polygon;
        }
    } catch (...) {
        for (MultiPolygon* record : built)
            delete record;
        throw;
    }
    for (std::uint32_t& source : builtSources)
        if (source == unknownIndex)
            source = 0;
    records.insert(records.end(), built.begin(), built.end());
    sources.insert(sources.end(), builtSources.begin(), builtSources.end());
    cycles.clear();
    return true;
}

bool extractParts(const std::uint64_t* selection, const EdgeGraph& graph, const InputSpaceVertices& vertices,
                  MultiPolygonList& records, std::vector<std::uint32_t>& sources) {
    const std::uint32_t n = graph.halfEdgeCount();
    std::vector<std::uint64_t> left(selection, selection + (n + 63) / 64);
    if (n % 64 != 0)
        left.back() &= lowBits(n % 64);
    const auto isLeft = [&left](std::uint32_t h) { return (left[h / 64] >> (h % 64)) & 1; };
    const auto take = [&left](std::uint32_t h) { left[h / 64] &= ~(std::uint64_t(1) << (h % 64)); };
    const std::uint64_t rowCount = vertices.inputRows.count();

    BoundaryCycleList cycles;
    for (std::uint64_t b = nextSetBit(left.data(), n, 0); b < n; b = nextSetBit(left.data(), n, b + 1)) {
        std::uint32_t h = std::uint32_t(b);
        const std::uint32_t start = graph.origin(h);
        auto cycle = std::make_unique<BoundaryCycle>();
        for (std::uint32_t steps = 0;; ++steps) {
            if (steps > n)
                return false;
            take(h);
            const std::uint32_t row = graph.cornerRow(h);
            if (row >= rowCount)
                return false;
            const auto& link = graph.edge[h];
            cycle->appendVertex(row, h, link.next != link.prev, graph.origin(h));
            if (link.target == start)
                break;
            const std::uint32_t back = EdgeGraph::twin(h);
            std::uint32_t g = graph.edge[back].next;
            for (std::uint32_t turns = 0; g != back; ++turns) {
                if (g >= n || turns > n)
                    return false;
                if (isLeft(g))
                    break;
                g = graph.edge[g].next;
            }
            if (g == back)
                return false;
            h = g;
        }
        cycles.push_back(std::move(cycle));
    }
    return assembleMultiPolygons(cycles, graph, vertices, records, sources);
}

} // namespace util::poly2d

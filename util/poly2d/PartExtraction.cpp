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

// A clockwise cycle that passes one point twice is two holes.
void splitSelfTouchingHoles(BoundaryCycleList& cycles, const Point* positions) {
    for (std::size_t ci = 0; ci < cycles.size(); ++ci) {
        BoundaryCycle& c = *cycles[ci];
        if (c.orientation != -1)
            continue;
        std::size_t insertAt = ci + 1;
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
                piece->parent = c.parent;
                cycles.insert(cycles.begin() + std::ptrdiff_t(insertAt++), std::move(piece));
                split = true;
                break;
            }
            if (!split)
                ++i;
        }
        const int kept = c.orientation;
        orient(c, positions);
        c.orientation = kept;
    }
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

struct TouchingPair {
    std::uint32_t x; // shared index in X
    std::uint32_t y; // shared index in Y
};

std::vector<TouchingPair> touchingPairs(const BoundaryCycle& x, const BoundaryCycle& y) {
    std::vector<TouchingPair> pairs;
    for (std::uint32_t a = 0; a < x.sharedPoints.size(); ++a)
        for (std::uint32_t b = 0; b < y.sharedPoints.size(); ++b)
            if (x.sharedPoints[a] == y.sharedPoints[b])
                pairs.push_back({a, b});
    return pairs;
}

// Islands touching their hole become part of the hole's boundary: spliced in at one touching point,
// or re-formed with it into one hole per two consecutive touching points.
void mergeTouchingIslands(BoundaryCycleList& cycles, const Point* positions) {
    std::vector<BoundaryCycle*> removed;
    const std::size_t count = cycles.size();
    for (std::size_t ii = 0; ii < count; ++ii) {
        BoundaryCycle& island = *cycles[ii];
        BoundaryCycle* hole = island.parent;
        if (island.orientation <= 0 || hole == nullptr || island.sharedPoints.empty() || island.size() == 0 ||
            hole->size() == 0)
            continue;
        BoundaryCycle* outer = hole->parent;
        const std::vector<TouchingPair> pairs = touchingPairs(island, *hole);
        bool alone = pairs.empty() || outer == nullptr;
        for (std::size_t k = 0; !alone && k < pairs.size(); ++k) {
            const std::uint32_t point = island.sharedPoints[pairs[k].x];
            alone = std::find(outer->sharedPoints.begin(), outer->sharedPoints.end(), point) !=
                    outer->sharedPoints.end();
            // An island passing a touching point twice stays a record of its own.
            for (std::size_t j = k + 1; !alone && j < pairs.size(); ++j)
                alone = pairs[j].x == pairs[k].x || pairs[j].y == pairs[k].y;
        }
        if (alone) {
            island.parent = nullptr;
            island.container = outer;
            continue;
        }
        if (pairs.size() == 1) {
            hole->splice(island, island.sharedPosition(pairs[0].x), hole->sharedPosition(pairs[0].y));
            replaceRelative(cycles, &island, outer);
            removed.push_back(&island);
            continue;
        }
        for (std::size_t k = 0; k < pairs.size(); ++k) {
            const TouchingPair from = pairs[k];
            const TouchingPair to = pairs[(k + 1) % pairs.size()];
            auto piece = std::make_unique<BoundaryCycle>();
            piece->appendArc(island, island.sharedPosition(from.x), island.sharedPosition(to.x));
            piece->appendArc(*hole, hole->sharedPosition(to.y), hole->sharedPosition(from.y));
            orient(*piece, positions);
            piece->computeBounds(positions);
            piece->parent = outer;
            cycles.push_back(std::move(piece));
        }
        // Other islands of the hole go on as records of their own.
        for (auto& c : cycles)
            if (c->parent == hole && c.get() != &island)
                c->parent = nullptr;
        replaceRelative(cycles, &island, outer);
        replaceRelative(cycles, hole, outer);
        island.clear();
        hole->clear();
        removed.push_back(&island);
        removed.push_back(hole);
    }
    std::erase_if(cycles, [&removed](const std::unique_ptr<BoundaryCycle>& c) {
        return std::find(removed.begin(), removed.end(), c.get()) != removed.end();
    });
}

// A hole that touches its outer cycle is spliced into it at the first touching point.
void mergeTouchingHoles(BoundaryCycleList& cycles) {
    std::vector<BoundaryCycle*> removed;
    for (auto& c : cycles) {
        BoundaryCycle* outer = c->parent;
        if (outer == nullptr || c->sharedPoints.empty() || c->orientation >= 0 || outer->size() == 0)
            continue;
        const std::vector<TouchingPair> pairs = touchingPairs(*outer, *c);
        if (pairs.empty())
            continue;
        outer->splice(*c, c->sharedPosition(pairs[0].y), outer->sharedPosition(pairs[0].x));
        replaceRelative(cycles, c.get(), outer);
        removed.push_back(c.get());
    }
    std::erase_if(cycles, [&removed](const std::unique_ptr<BoundaryCycle>& c) {
        return std::find(removed.begin(), removed.end(), c.get()) != removed.end();
    });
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
    mergeTouchingIslands(cycles, positions);
    mergeTouchingHoles(cycles);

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

#include "util/PointOctree.h"
#include "util/VertexMerge.h"
#include "util/base/BatchThreads.h"
#include "util/base/RuntimeErrorST.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

namespace util {

namespace {

double squaredDistance(const Vector3f& a, const Vector3f& b) {
    const double dx = double(a.x) - double(b.x);
    const double dy = double(a.y) - double(b.y);
    const double dz = double(a.z) - double(b.z);
    return dx * dx + dy * dy + dz * dz;
}

// Done bits over all vertices; vertices below the candidate start and unmarked ones never join.
std::vector<bool> initialDone(std::size_t n, std::uint32_t candidateStart, const std::vector<bool>* marks) {
    std::vector<bool> done(n, false);
    for (std::size_t i = 0; i < n; ++i) {
        if (i < candidateStart || (marks && (i >= marks->size() || !(*marks)[i])))
            done[i] = true;
    }
    return done;
}

std::string notFoundInOctreeText(const Vector3f& v) {
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << "Merge failed : Vertex (" << v.x << ", " << v.y << ", " << v.z << ") not found in octree.";
    return text.str();
}

bool allFinite(const std::vector<Vector3f>& points) {
    return std::all_of(points.begin(), points.end(), [](const Vector3f& p) {
        return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
    });
}

std::uint32_t bitsOf(float c) {
    return std::bit_cast<std::uint32_t>(c + 0.0f); // -0 counts as +0
}

template <class T> struct Triple {
    T a, b, c;
    bool operator==(const Triple&) const = default;
};

struct TripleHash {
    template <class T> std::uint64_t operator()(const Triple<T>& k) const {
        std::uint64_t h = std::uint64_t(k.a) * 0x9E3779B97F4A7C15ull;
        h ^= std::uint64_t(k.b) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
        h ^= std::uint64_t(k.c) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
        return h ^ (h >> 29);
    }
};

struct PackedHash {
    std::uint64_t operator()(std::uint64_t k) const {
        const std::uint64_t h = k * 0x9E3779B97F4A7C15ull;
        return h ^ (h >> 32);
    }
};

// Open addressing (linear probing, at most half full) from keys to the numbers 0, 1, ... in the
// order of first insertion.
template <class Key, class Hash> class KeyNumbers {
public:
    static constexpr std::uint32_t NONE = 0xFFFFFFFFu;

    explicit KeyNumbers(std::size_t keys) {
        std::size_t capacity = 16;
        while (capacity < 2 * keys)
            capacity *= 2;
        mMask = capacity - 1;
        mKeys.resize(capacity);
        mNumbers.assign(capacity, NONE);
    }
    // The key's number, a new one when it has none.
    std::uint32_t add(const Key& key) {
        const std::size_t s = slotOf(key);
        if (mNumbers[s] == NONE) {
            mNumbers[s] = mCount++;
            mKeys[s] = key;
        }
        return mNumbers[s];
    }
    std::uint32_t find(const Key& key) const { return mNumbers[slotOf(key)]; }
    std::uint32_t size() const { return mCount; }

private:
    std::size_t slotOf(const Key& key) const {
        std::size_t s = static_cast<std::size_t>(Hash()(key)) & mMask;
        while (mNumbers[s] != NONE && !(mKeys[s] == key))
            s = (s + 1) & mMask;
        return s;
    }

    std::size_t mMask = 0;
    std::vector<Key> mKeys;
    std::vector<std::uint32_t> mNumbers;
    std::uint32_t mCount = 0;
};

using Cell3 = Triple<std::int64_t>;

// The grid's cells, numbered, and the positions of each cell in ascending order.
template <class Key, class Hash> struct PositionGrid {
    KeyNumbers<Key, Hash> cells;
    std::vector<std::uint32_t> starts;  // per cell number, where its positions begin in members
    std::vector<std::uint32_t> members; // the positions, cell after cell

    PositionGrid(const std::vector<Key>& keys) : cells(keys.size()) {
        std::vector<std::uint32_t> cellOf(keys.size());
        for (std::size_t u = 0; u < keys.size(); ++u)
            cellOf[u] = cells.add(keys[u]);
        starts.assign(std::size_t{cells.size()} + 1, 0);
        for (const std::uint32_t c : cellOf)
            ++starts[c + 1];
        for (std::uint32_t c = 0; c < cells.size(); ++c)
            starts[c + 1] += starts[c];
        members.resize(keys.size());
        std::vector<std::uint32_t> fill(starts.begin(), starts.end() - 1);
        for (std::size_t u = 0; u < keys.size(); ++u)
            members[fill[cellOf[u]]++] = static_cast<std::uint32_t>(u);
    }
};

// For every position u the lowest position within the tolerance, u itself at the latest, among
// those of the 27 cells around its own (neighbour(u, dx, dy, dz) gives their keys): a cell's list
// is read up to the best found yet, so only positions before u answer.
template <class Key, class Hash, class Neighbour>
void searchGrid(const std::vector<Key>& keys, const std::vector<Vector3f>& points,
                const std::vector<std::uint32_t>& firstOf, double tol2, const Neighbour& neighbour,
                std::vector<std::uint32_t>& nearest) {
    const PositionGrid<Key, Hash> grid(keys);
    for (std::uint32_t u = 0; u < keys.size(); ++u) {
        const Vector3f& p = points[firstOf[u]];
        std::uint32_t best = u;
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dz = -1; dz <= 1; ++dz) {
                    const std::uint32_t c = grid.cells.find(neighbour(u, dx, dy, dz));
                    if (c == KeyNumbers<Key, Hash>::NONE)
                        continue;
                    for (std::uint32_t m = grid.starts[c]; m < grid.starts[c + 1]; ++m) {
                        const std::uint32_t w = grid.members[m];
                        if (w >= best)
                            break;
                        if (squaredDistance(points[firstOf[w]], p) <= tol2) {
                            best = w;
                            break;
                        }
                    }
                }
        nearest[u] = best;
    }
}

// For every point the lowest index of a point within the tolerance (at the latest itself), the
// answer of the octree search in about linear time for finite points and a finite tolerance of
// at least 0. Equal positions are searched once, in the order of their first occurrence; the
// others are looked up on a grid of cells a little wider than the tolerance, where every cell
// lists its positions in that order so that a look-up stops at its first hit.
std::vector<std::uint32_t> firstPointsWithin(const std::vector<Vector3f>& points, float tolerance) {
    const std::size_t n = points.size();
    std::vector<std::uint32_t> idOf(n);
    std::vector<std::uint32_t> firstOf; // per position id, its first point
    {
        KeyNumbers<Triple<std::uint32_t>, TripleHash> positionIds(n);
        for (std::size_t i = 0; i < n; ++i) {
            const Vector3f& p = points[i];
            const std::uint32_t id = positionIds.add({bitsOf(p.x), bitsOf(p.y), bitsOf(p.z)});
            if (id == firstOf.size())
                firstOf.push_back(static_cast<std::uint32_t>(i));
            idOf[i] = id;
        }
    }

    const std::size_t ids = firstOf.size();
    std::vector<std::uint32_t> nearest(ids);
    for (std::uint32_t u = 0; u < ids; ++u)
        nearest[u] = u;
    // Distinct positions lie apart: with a tolerance of 0 each is its own answer.
    const double cell = double(tolerance) * (1.0 + 1e-6);
    if (cell > 0.0 && ids > 1) {
        const double tol2 = double(tolerance) * double(tolerance);
        constexpr double LIMIT = 1e18;
        const auto cellOf = [cell, LIMIT](float c) {
            return static_cast<std::int64_t>(std::clamp(std::floor(double(c) / cell), -LIMIT, LIMIT));
        };
        std::vector<Cell3> homes(ids);
        Cell3 low{INT64_MAX, INT64_MAX, INT64_MAX}, high{INT64_MIN, INT64_MIN, INT64_MIN};
        for (std::uint32_t u = 0; u < ids; ++u) {
            const Vector3f& p = points[firstOf[u]];
            const Cell3 home{cellOf(p.x), cellOf(p.y), cellOf(p.z)};
            homes[u] = home;
            low = {std::min(low.a, home.a), std::min(low.b, home.b), std::min(low.c, home.c)};
            high = {std::max(high.a, home.a), std::max(high.b, home.b), std::max(high.c, home.c)};
        }
        // Cells of a span below 2^21 - 2 per axis packed into one number, 21 bits an axis from 1
        // on, so that a neighbour is the number plus or minus a power of two.
        constexpr std::int64_t SPAN = (std::int64_t{1} << 21) - 2;
        if (high.a - low.a < SPAN && high.b - low.b < SPAN && high.c - low.c < SPAN) {
            std::vector<std::uint64_t> packed(ids);
            for (std::uint32_t u = 0; u < ids; ++u)
                packed[u] = std::uint64_t(homes[u].a - low.a + 1) | std::uint64_t(homes[u].b - low.b + 1) << 21 |
                            std::uint64_t(homes[u].c - low.c + 1) << 42;
            homes = {};
            searchGrid<std::uint64_t, PackedHash>(
                packed, points, firstOf, tol2,
                [&](std::uint32_t u, int dx, int dy, int dz) {
                    return packed[u] + std::uint64_t(std::int64_t(dx) + std::int64_t(dy) * (std::int64_t{1} << 21) +
                                                     std::int64_t(dz) * (std::int64_t{1} << 42));
                },
                nearest);
        } else {
            searchGrid<Cell3, TripleHash>(
                homes, points, firstOf, tol2,
                [&](std::uint32_t u, int dx, int dy, int dz) {
                    return Cell3{homes[u].a + dx, homes[u].b + dy, homes[u].c + dz};
                },
                nearest);
        }
    }
    std::vector<std::uint32_t> result(n);
    for (std::size_t i = 0; i < n; ++i)
        result[i] = firstOf[nearest[idOf[i]]];
    return result;
}

// The groups of findCloseVertexGroupsOctree on a grid: every point within the tolerance of a point
// lies in its cell or in one of the neighbours its ball reaches (at most eight cells), and the same
// distance test in double gives the octree's answer. False, with nothing done, when the grid cannot
// give it: a tolerance not above 0 or not finite, a coordinate not finite or too far out for the
// cells.
bool findCloseVertexGroupsOnGrid(const std::vector<Vector3f>& vertices, float tolerance, std::uint32_t first,
                                 std::uint32_t candidateStart, const std::vector<bool>* marks, MergeGroups& groups) {
    if (!(tolerance > 0.0f) || !std::isfinite(tolerance))
        return false;
    const std::size_t n = vertices.size();
    const std::size_t count = n - candidateStart;
    constexpr double LIMIT = 1073741824.0; // 2^30 cells: the division stays exact enough
    struct Cell {
        std::int32_t x, y, z;
    };
    // Per point its cell and, per axis, the neighbour its ball reaches: bit a set, the lower one;
    // bit a + 3 set, the upper one; neither, none.
    std::vector<Cell> cells(count);
    std::vector<std::uint8_t> sides(count);
    // Open addressing from cell to its number, numbers in order of first appearance.
    constexpr std::uint32_t EMPTY = 0xFFFFFFFFu;
    std::size_t capacity = 16;
    while (capacity < 2 * count)
        capacity *= 2;
    const std::size_t mask = capacity - 1;
    std::vector<Cell> slotCells(capacity);
    std::vector<std::uint32_t> slotIds(capacity);
    const auto slotOf = [&](const Cell& c) {
        std::uint64_t h = std::uint64_t(std::uint32_t(c.x)) * 0x9E3779B97F4A7C15ull;
        h ^= std::uint64_t(std::uint32_t(c.y)) * 0xC2B2AE3D27D4EB4Full;
        h ^= std::uint64_t(std::uint32_t(c.z)) * 0x165667B19E3779F9ull;
        std::size_t s = static_cast<std::size_t>(h ^ (h >> 31)) & mask;
        while (slotIds[s] != EMPTY && (slotCells[s].x != c.x || slotCells[s].y != c.y || slotCells[s].z != c.z))
            s = (s + 1) & mask;
        return s;
    };
    std::vector<std::uint32_t> cellId(count);
    std::uint32_t cellCount = 0;
    // Wide cells (some four tolerances) where the points are sparse: the ball of a point mostly
    // reaches its own cell alone, and the reach (the tolerance in cells, widened far beyond the
    // rounding of the division and of the distance test) tells which neighbours it may reach.
    // Where they hold many points each, narrow cells (a little over two tolerances): the ball
    // reaches the neighbour on the nearer side along every axis, eight cells.
    const auto place = [&](bool wide) {
        // Off the multiples of round lengths, where lattices of points would sit on boundaries.
        const double cell = wide ? 4.0 * double(tolerance) * 1.0371 : 2.0 * double(tolerance) * (1.0 + 1e-5);
        const double REACH = double(tolerance) / cell * (1.0 + 1e-4);
        for (std::size_t k = 0; k < count; ++k) {
            const Vector3f& p = vertices[candidateStart + k];
            const double q[3] = {double(p.x) / cell, double(p.y) / cell, double(p.z) / cell};
            std::int32_t c[3];
            std::uint8_t side = 0;
            for (int a = 0; a < 3; ++a) {
                if (!(std::fabs(q[a]) < LIMIT))
                    return false;
                const double f = std::floor(q[a]);
                c[a] = static_cast<std::int32_t>(f);
                const double within = q[a] - f;
                if (wide ? within <= REACH : within < 0.5)
                    side |= std::uint8_t(1u << a);
                else if (!wide || 1.0 - within <= REACH)
                    side |= std::uint8_t(8u << a);
            }
            cells[k] = {c[0], c[1], c[2]};
            sides[k] = side;
        }
        std::fill(slotIds.begin(), slotIds.end(), EMPTY);
        cellCount = 0;
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t s = slotOf(cells[k]);
            if (slotIds[s] == EMPTY) {
                slotIds[s] = cellCount++;
                slotCells[s] = cells[k];
            }
            cellId[k] = slotIds[s];
        }
        return true;
    };
    constexpr std::size_t DENSE = 8; // points per wide cell on average
    if (!place(true))
        return false;
    if (count > DENSE * std::size_t{cellCount} && !place(false))
        return false;
    // The points of each cell in ascending order.
    std::vector<std::uint32_t> starts(std::size_t{cellCount} + 1, 0);
    for (std::uint32_t id : cellId)
        ++starts[id + 1];
    for (std::uint32_t c = 0; c < cellCount; ++c)
        starts[c + 1] += starts[c];
    std::vector<std::uint32_t> members(count);
    {
        std::vector<std::uint32_t> fill(starts.begin(), starts.end() - 1);
        for (std::size_t k = 0; k < count; ++k)
            members[fill[cellId[k]]++] = static_cast<std::uint32_t>(candidateStart + k);
    }

    std::vector<bool> done = initialDone(n, candidateStart, marks);
    const double tol2 = double(tolerance) * double(tolerance);
    // Appends the points of the cells point i's ball reaches that done does not exclude and that
    // lie within the tolerance, in the order of the cells.
    const auto neighbours = [&](std::size_t i, std::vector<std::uint32_t>& out) {
        const std::size_t k = i - candidateStart;
        const Vector3f& p = vertices[i];
        const auto collect = [&](std::uint32_t id) {
            for (std::uint32_t m = starts[id]; m < starts[id + 1]; ++m) {
                const std::uint32_t v = members[m];
                if (!done[v] && squaredDistance(vertices[v], p) <= tol2)
                    out.push_back(v);
            }
        };
        collect(cellId[k]);
        const std::uint8_t side = sides[k];
        const std::uint8_t reached = static_cast<std::uint8_t>((side | (side >> 3)) & 7u);
        if (reached == 0)
            return;
        const Cell& home = cells[k];
        const std::int32_t step[3] = {(side & 1) ? -1 : 1, (side & 2) ? -1 : 1, (side & 4) ? -1 : 1};
        for (std::uint8_t corner = 1; corner < 8; ++corner) {
            if ((corner & reached) != corner)
                continue;
            Cell c = home;
            if (corner & 1)
                c.x += step[0];
            if (corner & 2)
                c.y += step[1];
            if (corner & 4)
                c.z += step[2];
            const std::size_t s = slotOf(c);
            if (slotIds[s] != EMPTY)
                collect(slotIds[s]);
        }
    };

    // Many points: the neighbours of every point within the tolerance, against the starting done
    // bits only, are searched ahead on the shared batch threads (free, or held by this thread's
    // caller) while the grid is only read, in blocks of points; the loop below then drops those
    // done since, which leaves what it would find itself.
    constexpr std::size_t AHEAD_MIN = 65536, AHEAD_BLOCK = 8192;
    const std::size_t searched = n > first ? n - first : 0;
    const BatchThreads::Lease lease = searched >= AHEAD_MIN ? BatchThreads::tryShared() : BatchThreads::Lease();
    BatchThreads* const threads =
        lease ? &*lease : (searched >= AHEAD_MIN ? BatchThreads::heldByThisThread() : nullptr);
    struct AheadBlock {
        std::vector<std::uint32_t> points; // the sorted neighbour lists one after the other
        std::vector<std::uint32_t> ends;   // per point of the block, where its list ends
    };
    std::vector<AheadBlock> ahead;
    if (threads && threads->size() >= 2) {
        ahead.resize((searched + AHEAD_BLOCK - 1) / AHEAD_BLOCK);
        threads->run(ahead.size(), 1, [&](std::size_t begin, std::size_t end, unsigned) {
            for (std::size_t b = begin; b < end; ++b) {
                AheadBlock& block = ahead[b];
                const std::size_t from = first + b * AHEAD_BLOCK, to = std::min(n, from + AHEAD_BLOCK);
                block.ends.resize(to - from);
                block.points.reserve(2 * (to - from));
                for (std::size_t i = from; i < to; ++i) {
                    const std::size_t at = block.points.size();
                    if (!done[i]) {
                        neighbours(i, block.points);
                        std::sort(block.points.begin() + static_cast<std::ptrdiff_t>(at), block.points.end());
                    }
                    block.ends[i - from] = static_cast<std::uint32_t>(block.points.size());
                }
            }
        });
    }

    std::vector<std::uint32_t> found;
    for (std::size_t i = first; i < n; ++i) {
        if (done[i])
            continue;
        found.clear();
        if (!ahead.empty()) {
            const AheadBlock& block = ahead[(i - first) / AHEAD_BLOCK];
            const std::size_t at = (i - first) % AHEAD_BLOCK;
            for (std::uint32_t m = at != 0 ? block.ends[at - 1] : 0; m < block.ends[at]; ++m)
                if (!done[block.points[m]])
                    found.push_back(block.points[m]);
        } else {
            neighbours(i, found);
        }
        if (found.size() <= 1) {
            done[i] = true;
            continue;
        }
        std::sort(found.begin(), found.end());
        // As the octree search: the lowest free entry (which may lie before first), then every
        // free entry from first on.
        std::vector<std::uint32_t> group;
        for (std::uint32_t v : found) {
            if (done[v] || (!group.empty() && v < first))
                continue;
            group.push_back(v);
            done[v] = true;
        }
        done[i] = true;
        if (group.size() >= 2)
            groups.push_back(std::move(group));
    }
    return true;
}

} // namespace

void findCloseVertexGroups(const std::vector<Vector3f>& vertices, float tolerance, std::uint32_t first,
                           std::uint32_t candidateStart, const std::vector<bool>* marks, MergeGroups& groups) {
    const std::size_t n = vertices.size();
    const double tol2 = double(tolerance) * double(tolerance);
    std::vector<bool> done = initialDone(n, candidateStart, marks);
    for (std::size_t l = first; l < n; ++l) {
        if (done[l])
            continue;
        std::vector<std::uint32_t> group;
        for (std::size_t k = candidateStart; k < l; ++k) {
            if (!done[k] && squaredDistance(vertices[k], vertices[l]) <= tol2) {
                group.push_back(static_cast<std::uint32_t>(k));
                break;
            }
        }
        group.push_back(static_cast<std::uint32_t>(l));
        done[l] = true;
        for (std::size_t m = l + 1; m < n; ++m) {
            if (!done[m] && squaredDistance(vertices[m], vertices[l]) <= tol2) {
                group.push_back(static_cast<std::uint32_t>(m));
                done[m] = true;
            }
        }
        done[group.front()] = true;
        if (group.size() >= 2)
            groups.push_back(std::move(group));
    }
}

void findCloseVertexGroupsOnGridOrBruteForce(const std::vector<Vector3f>& vertices, float tolerance,
                                             std::uint32_t first, std::uint32_t candidateStart,
                                             const std::vector<bool>* marks, MergeGroups& groups) {
    if (candidateStart < vertices.size() &&
        findCloseVertexGroupsOnGrid(vertices, tolerance, first, candidateStart, marks, groups))
        return;
    findCloseVertexGroups(vertices, tolerance, first, candidateStart, marks, groups);
}

void findCloseVertexGroupsOctree(const std::vector<Vector3f>& vertices, float tolerance, std::uint32_t first,
                                 std::uint32_t candidateStart, const std::vector<bool>* marks, MergeGroups& groups) {
    const std::size_t n = vertices.size();
    if (candidateStart >= n)
        return;
    if (findCloseVertexGroupsOnGrid(vertices, tolerance, first, candidateStart, marks, groups))
        return;
    const PointOctree octree(PointOctree::depthFor(n - candidateStart), vertices, candidateStart);
    std::vector<bool> done = initialDone(n, candidateStart, marks);
    std::vector<PointRef> found;
    for (std::size_t i = first; i < n; ++i) {
        if (done[i])
            continue;
        found.clear();
        octree.findWithin(vertices[i], tolerance, found);
        if (found.empty())
            throw RuntimeErrorST(notFoundInOctreeText(vertices[i]));
        if (found.size() == 1) {
            done[i] = true;
            continue;
        }
        std::sort(found.begin(), found.end(), [](const PointRef& a, const PointRef& b) { return a.index < b.index; });
        // Like the brute force: the lowest free entry (which may lie before first), then every
        // free entry from first on.
        std::vector<std::uint32_t> group;
        for (const PointRef& p : found) {
            const std::size_t v = p.index;
            if (done[v] || (!group.empty() && v < first))
                continue;
            group.push_back(static_cast<std::uint32_t>(v));
            done[v] = true;
        }
        done[i] = true;
        if (group.size() >= 2)
            groups.push_back(std::move(group));
    }
}

void removeFromMergeGroup(std::uint32_t vertex, std::vector<std::uint32_t>& group,
                          std::vector<std::uint32_t>& groupOf) {
    const auto it = std::lower_bound(group.begin(), group.end(), vertex);
    if (it == group.end() || *it != vertex)
        return;
    if (group.size() == 2) {
        for (std::uint32_t v : group)
            groupOf[v] = NO_MERGE_GROUP;
        group.clear();
        return;
    }
    group.erase(it);
    groupOf[vertex] = NO_MERGE_GROUP;
}

std::size_t findDuplicatePoints(const std::vector<Vector3f>& points, std::vector<std::uint32_t>& map,
                                std::vector<std::uint32_t>& kept, float tolerance, std::size_t start) {
    const std::size_t n = points.size();
    if (start >= n)
        return 0;
    map.assign(n - start, 0);
    kept.clear();
    const double tol2 = double(tolerance) * double(tolerance);
    // Points before start take part as partners only: a point near one of them maps to it.
    std::unique_ptr<PointOctree> octree;
    std::vector<std::uint32_t> firstNear;
    const bool octreeSearch = useOctreeSearch(n, start);
    if (octreeSearch || useGridSearch(n, start)) {
        if (tolerance >= 0.0f && std::isfinite(tolerance) && allFinite(points))
            firstNear = firstPointsWithin(points, tolerance);
        else if (octreeSearch)
            octree = std::make_unique<PointOctree>(PointOctree::depthFor(n), points, 0);
    }
    std::vector<PointRef> found;
    std::size_t removed = 0;
    for (std::size_t i = start; i < n; ++i) {
        std::size_t earlier = i;
        if (!firstNear.empty()) {
            earlier = firstNear[i];
        } else if (octree) {
            found.clear();
            octree->findWithin(points[i], tolerance, found);
            if (found.empty())
                throw RuntimeErrorST(notFoundInOctreeText(points[i]));
            for (const PointRef& p : found)
                earlier = std::min<std::size_t>(earlier, p.index);
        } else {
            for (std::size_t j = 0; j < i; ++j) {
                if (squaredDistance(points[j], points[i]) <= tol2) {
                    earlier = j;
                    break;
                }
            }
        }
        if (earlier < start) {
            map[i - start] = static_cast<std::uint32_t>(earlier);
            ++removed;
        } else if (earlier < i) {
            map[i - start] = map[earlier - start];
            ++removed;
        } else {
            map[i - start] = static_cast<std::uint32_t>(start + kept.size());
            kept.push_back(static_cast<std::uint32_t>(i));
        }
    }
    return removed;
}

} // namespace util

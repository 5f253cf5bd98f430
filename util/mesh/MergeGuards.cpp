// The guards of vertex welding: each takes vertices out of merge groups that would spoil a face.
#include "util/mesh/MergeGuards.h"
#include "util/PolygonMath.h"

#include <algorithm>
#include <iterator>
#include <map>

namespace util::mesh {

namespace {

// These passes edit one proposed welding held in two structures that must stay in step: groups
// lists each group's vertices, sorted, with the one the others weld to in front, and groupOf is
// the inverse lookup. Two passes read faces as cyclic corner lists and repeat until a full sweep
// changes nothing, because a vertex released for one face can alter another. The two hole passes
// walk the groups instead, and may also exchange vertex positions so that the front index takes
// the place of a hole corner. An emptied group keeps its slot, so the indices in groupOf stay
// valid.
constexpr std::uint32_t NO_GROUP = NO_MERGE_GROUP;

// A vertex past the end of groupOf counts as ungrouped, so face indices can be passed in without a
// range check.
std::uint32_t groupOfVertex(const std::vector<std::uint32_t>& groupOf, std::uint32_t v) {
    return v < groupOf.size() ? groupOf[v] : NO_GROUP;
}

// The coordinates are widened before subtracting, so the differences of close points are not
// rounded to float. No root is taken because the result only serves comparisons.
double squaredDistance(const Vector3f& a, const Vector3f& b) {
    const double dx = double(a.x) - double(b.x);
    const double dy = double(a.y) - double(b.y);
    const double dz = double(a.z) - double(b.z);
    return dx * dx + dy * dy + dz * dz;
}

// Moves the members (sorted, all in group g) out of g: what stays is dissolved when fewer than
// two remain; the moved members form a new group when two or more. Answers the new group's
// index or NO_GROUP.
std::uint32_t splitOff(MergeGroups& groups, std::vector<std::uint32_t>& groupOf, std::uint32_t g,
                       std::vector<std::uint32_t> members) {
    std::vector<std::uint32_t> rest;
    // Both ranges must be sorted for the set difference. With group {2, 5, 9} and members {5, 9},
    // rest is {2}: vertex 2 becomes ungrouped, slot g is emptied and {5, 9} is appended as a new
    // group. With members {9}, {2, 5} stays in slot g and 9 ends up ungrouped.
    std::set_difference(groups[g].begin(), groups[g].end(), members.begin(), members.end(), std::back_inserter(rest));
    if (rest.size() < 2) {
        for (std::uint32_t v : rest)
            groupOf[v] = NO_GROUP;
        rest.clear();
    }
    groups[g] = std::move(rest);
    for (std::uint32_t v : members)
        groupOf[v] = NO_GROUP;
    if (members.size() < 2)
        return NO_GROUP;
    const auto index = static_cast<std::uint32_t>(groups.size());
    for (std::uint32_t v : members)
        groupOf[v] = index;
    // Appending may reallocate groups, so a caller must not hold a reference to one of its
    // elements across this call; indices remain good.
    groups.push_back(std::move(members));
    return index;
}

// The distinct vertices of the face that are in group g, sorted.
std::vector<std::uint32_t> cornersInGroup(const Mesh::Polygon& face, const std::vector<std::uint32_t>& groupOf,
                                          std::uint32_t g) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t v : face.indices) {
        if (groupOfVertex(groupOf, v) == g)
            out.push_back(v);
    }
    std::sort(out.begin(), out.end());
    // A face may visit a vertex more than once. The duplicates go, since splitOff counts members
    // to decide whether a new group is worth forming.
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

bool hasCornerInGroup(const Mesh::Polygon& face, const std::vector<std::uint32_t>& groupOf, std::uint32_t g) {
    return std::any_of(face.indices.begin(), face.indices.end(),
                       [&](std::uint32_t v) { return groupOfVertex(groupOf, v) == g; });
}

} // namespace

bool splitPinchingMerges(const Mesh& mesh, MergeGroups& groups, std::vector<std::uint32_t>& groupOf) {
    using Polygon = Mesh::Polygon;
    const std::vector<Polygon>& faces = mesh.faces;
    bool any = false;
    // The groups of a face's corners, sorted: runs of equal entries give each group's count, in
    // ascending group order.
    std::vector<std::uint32_t> cornerGroups;
    for (bool changed = true; changed;) {
        changed = false;
        for (const Polygon& face : faces) {
            const std::size_t n = face.indices.size();
            // With fewer than four corners, two grouped corners are always neighbours around the
            // face, so a triangle cannot be pinched.
            if (n < 4)
                continue;
            cornerGroups.clear();
            for (std::uint32_t v : face.indices) {
                if (const std::uint32_t g = groupOfVertex(groupOf, v); g != NO_GROUP)
                    cornerGroups.push_back(g);
            }
            if (cornerGroups.size() < 2)
                continue;
            // This list is a snapshot for the face. Removals below change groupOf but not the
            // list, which is why the corner loop tests membership through groupOf again.
            std::sort(cornerGroups.begin(), cornerGroups.end());
            const auto in = [&](std::size_t k, std::uint32_t g) {
                return groupOfVertex(groupOf, face.indices[k % n]) == g;
            };
            for (std::size_t run = 0, next = 0; run < cornerGroups.size(); run = next) {
                const std::uint32_t g = cornerGroups[run];
                next = run + 1;
                while (next < cornerGroups.size() && cornerGroups[next] == g)
                    ++next;
                const std::size_t a = next - run;
                // One corner cannot form two runs, and with at most one corner outside the group
                // the rest are contiguous around the face. Only counts from 2 to n - 2 can leave a
                // gap on both sides.
                if (a < 2 || a > n - 2)
                    continue;
                // Starting at a corner outside the group keeps a run that wraps past the end of
                // the index list in one piece. With n = 6 and grouped corners 0, 1, 3 and 5, start
                // is 2: corner 3 is isolated and leaves, while 5, 0 and 1 are met in succession
                // and stay.
                std::size_t start = 0;
                while (start < n && in(start, g))
                    ++start;
                // The corners of one group must form a single run: keep the first run, take out
                // corners after a gap and corners with no neighbour in the group.
                bool seen = false;
                std::size_t last = 0;
                for (std::size_t j = 0; j < n && !groups[g].empty(); ++j) {
                    const std::size_t k = start + j;
                    if (!in(k, g))
                        continue;
                    // Adding n - 1 steps one corner back without going below zero at k = 0.
                    // Membership is read live, so once the first corner of a later run is removed,
                    // its neighbour may count as isolated too.
                    const bool isolated = !in(k + n - 1, g) && !in(k + 1, g);
                    if ((seen && last + 1 != j) || isolated) {
                        removeFromMergeGroup(face.indices[k % n], groups[g], groupOf);
                        changed = true;
                    } else {
                        seen = true;
                        last = j;
                    }
                }
            }
        }
        // Another sweep follows any removal, since the vertex may have been the middle of a run in
        // a face already passed. The loop ends because this function only takes vertices out and
        // never adds one.
        any = any || changed;
    }
    return any;
}

bool splitHoleMergesStrict(Mesh& mesh, MergeGroups& groups, std::vector<std::uint32_t>& groupOf, std::uint32_t first) {
    std::vector<Mesh::Polygon>& faces = mesh.faces;
    std::vector<Vector3f>& vertices = mesh.vertices;
    const Mesh::HoleMap holeMap(mesh.holes);
    const auto outerOf = [&holeMap](std::uint32_t h) { return holeMap.getOuter(h); };
    const auto validFace = [&faces](std::int64_t f) { return f >= 0 && std::size_t(f) < faces.size(); };
    // The hole faces each vertex is a corner of, in face order.
    std::vector<std::vector<std::uint32_t>> holeFacesOfVertex(vertices.size());
    for (const auto& entry : holeMap.outerByHole) {
        if (!validFace(entry.first))
            continue;
        for (std::uint32_t v : faces[entry.first].indices) {
            if (v >= holeFacesOfVertex.size())
                continue;
            auto& list = holeFacesOfVertex[v];
            // The corners of one face are handled in succession, so comparing with the last entry
            // is enough to keep a face from being listed twice for a vertex it revisits.
            if (list.empty() || list.back() != entry.first)
                list.push_back(entry.first);
        }
    }
    bool changed = false;
    // splitOff appends groups while this loop runs. The fixed bound leaves those out of the outer
    // loop; the one split from an outer face is followed through work within the same round.
    const auto original = static_cast<std::uint32_t>(groups.size());
    for (std::uint32_t g = 0; g < original; ++g) {
        if (groups[g].size() < 2)
            continue;
        std::vector<std::uint32_t> holeSet;
        for (std::uint32_t v : groups[g]) {
            if (v < holeFacesOfVertex.size())
                holeSet.insert(holeSet.end(), holeFacesOfVertex[v].begin(), holeFacesOfVertex[v].end());
        }
        std::sort(holeSet.begin(), holeSet.end());
        holeSet.erase(std::unique(holeSet.begin(), holeSet.end()), holeSet.end());
        if (holeSet.empty())
            continue;
        std::uint32_t work = g;
        // The group touches a hole and also that hole's outer face. One such hole is enough to
        // separate the corners of every hole in the set from the rest of the group.
        const bool onOuter = std::any_of(holeSet.begin(), holeSet.end(), [&](std::uint32_t h) {
            const std::int64_t o = outerOf(h);
            return validFace(o) && hasCornerInGroup(faces[std::size_t(o)], groupOf, g);
        });
        if (onOuter) {
            std::vector<std::uint32_t> members;
            for (std::uint32_t h : holeSet) {
                const auto c = cornersInGroup(faces[h], groupOf, g);
                members.insert(members.end(), c.begin(), c.end());
            }
            std::sort(members.begin(), members.end());
            members.erase(std::unique(members.begin(), members.end()), members.end());
            // From here on work names the group of hole corners alone, while the outer face's
            // other corners stay in g if at least two are left. A single hole corner forms no
            // group, so there is nothing further to do.
            work = splitOff(groups, groupOf, g, std::move(members));
            changed = true;
            if (work == NO_GROUP)
                continue;
        }
        // Hole faces whose run of the group is enclosed by ungrouped corners leave it.
        for (bool progress = true; progress && holeSet.size() > 1 && !groups[work].empty();) {
            progress = false;
            for (auto it = holeSet.begin(); it != holeSet.end(); ++it) {
                const auto& corners = faces[*it].indices;
                const std::size_t n = corners.size();
                const auto in = [&](std::size_t k) { return groupOfVertex(groupOf, corners[k % n]) == work; };
                std::size_t k = 0;
                while (k < n && !in(k))
                    ++k;
                if (k == n)
                    continue;
                // The run is measured in both directions because the first grouped corner found
                // may lie in its middle. With n = 5 and grouped corners 4 and 0, k is 0, back is 1
                // and ahead is 0: the length is 2, the enclosing corners are 3 and 1, and the run
                // is collected as 4, 0.
                std::size_t back = 0; // run corners before k
                while (back + 1 < n && in(k + n - back - 1))
                    ++back;
                std::size_t ahead = 0; // run corners after k
                while (back + ahead + 1 < n && in(k + ahead + 1))
                    ++ahead;
                const std::size_t length = back + ahead + 1;
                // Every corner of the hole is in the group, so no corner encloses the run and the
                // tests below would read the run itself.
                if (length >= n)
                    continue;
                const std::uint32_t before = groupOfVertex(groupOf, corners[(k + n - back - 1) % n]);
                const std::uint32_t after = groupOfVertex(groupOf, corners[(k + ahead + 1) % n]);
                if (before != NO_GROUP || after != NO_GROUP)
                    continue;
                std::vector<std::uint32_t> run;
                for (std::size_t j = 0; j < length; ++j)
                    run.push_back(corners[(k + n - back + j) % n]);
                std::sort(run.begin(), run.end());
                run.erase(std::unique(run.begin(), run.end()), run.end());
                // Two or more distinct vertices of the run still weld to each other in a group of
                // their own; a single one stays unwelded.
                splitOff(groups, groupOf, work, std::move(run));
                holeSet.erase(it);
                progress = changed = true;
                // The erase invalidates the loop's iterators, and the split can turn grouped
                // neighbours of other holes into ungrouped ones. The scan therefore starts over
                // instead of going on.
                break;
            }
        }
        // Hole faces of another outer face than the first one's leave the group.
        if (holeSet.size() > 1 && !groups[work].empty()) {
            // The set is sorted, so the hole with the lowest face index decides which outer face
            // keeps the group. Each hole that does not match is split off by its own call, so two
            // holes of another outer face are not kept together as one group.
            const std::int64_t reference = outerOf(holeSet.front());
            for (auto it = holeSet.begin() + 1; it != holeSet.end() && !groups[work].empty();) {
                if (outerOf(*it) == reference) {
                    ++it;
                    continue;
                }
                splitOff(groups, groupOf, work, cornersInGroup(faces[*it], groupOf, work));
                it = holeSet.erase(it);
                changed = true;
            }
        }
        // The welded vertex takes the place of the first hole corner.
        if (!groups[work].empty() && groups[work].front() >= first) {
            const std::uint32_t rep = groups[work].front();
            bool done = false;
            for (std::uint32_t h : holeSet) {
                for (std::uint32_t v : faces[h].indices) {
                    if (groupOfVertex(groupOf, v) != work)
                        continue;
                    if (v != rep) {
                        // Only the positions change places; the indices in the faces and groups
                        // stay. The front index, which the others weld to, now has the hole
                        // corner's position.
                        std::swap(vertices[rep], vertices[v]);
                        changed = true;
                    }
                    done = true;
                    break;
                }
                if (done)
                    break;
            }
        }
    }
    return changed;
}

bool splitHoleMerges(Mesh& mesh, MergeGroups& groups, std::vector<std::uint32_t>& groupOf, std::uint32_t first) {
    std::vector<Mesh::Polygon>& faces = mesh.faces;
    std::vector<Vector3f>& vertices = mesh.vertices;
    const Mesh::HoleMap holeMap(mesh.holes);
    // Every hole corner is associated with its hole's outer face.
    std::vector<std::int64_t> outerOfCorner(vertices.size(), -1);
    for (const auto& [h, o] : holeMap.outerByHole) {
        if (h >= faces.size())
            continue;
        for (std::uint32_t v : faces[h].indices) {
            // A vertex shared by several holes keeps the outer face of the first one met; a
            // negative value marks a vertex that is no hole corner.
            if (v < outerOfCorner.size() && outerOfCorner[v] < 0)
                outerOfCorner[v] = o;
        }
    }
    const auto isHoleCorner = [&](std::uint32_t v) { return v < outerOfCorner.size() && outerOfCorner[v] >= 0; };
    bool changed = false;
    for (std::uint32_t g = 0; g < groups.size(); ++g) {
        // Holding this reference is fine here because the loop appends no groups, unlike the
        // strict variant with its splitOff calls.
        std::vector<std::uint32_t>& group = groups[g];
        const auto holeCorners = std::count_if(group.begin(), group.end(), isHoleCorner);
        if (holeCorners == 1) {
            const std::uint32_t h = *std::find_if(group.begin(), group.end(), isHoleCorner);
            const std::int64_t o = outerOfCorner[h];
            // A lone hole corner leaves only if its own outer face also has a corner in the group.
            // Otherwise it may weld, and the group moves to its position if the front vertex may
            // be changed.
            if (std::size_t(o) < faces.size() && hasCornerInGroup(faces[std::size_t(o)], groupOf, g)) {
                removeFromMergeGroup(h, group, groupOf);
                changed = true;
            } else if (h != group.front() && group.front() >= first) {
                std::swap(vertices[group.front()], vertices[h]);
                changed = true;
            }
        } else if (holeCorners > 1) {
            // With several hole corners all of them leave, even those of a single hole or of holes
            // in one outer face, which the strict variant can keep welded. Going backwards keeps
            // removals from shifting entries still to be checked: from {3, 7, 8, 12} with hole
            // corners 7 and 12, first 12 goes, then 7. The size is tested again because a removal
            // can shorten the group by more than one.
            for (std::size_t k = group.size(); k-- > 0 && !group.empty();) {
                if (k < group.size() && isHoleCorner(group[k])) {
                    removeFromMergeGroup(group[k], group, groupOf);
                    changed = true;
                }
            }
        }
    }
    return changed;
}

bool splitFlippingMerges(const Mesh& mesh, MergeGroups& groups, std::vector<std::uint32_t>& groupOf) {
    using Polygon = Mesh::Polygon;
    const std::vector<Polygon>& faces = mesh.faces;
    const std::vector<Vector3f>& vertices = mesh.vertices;
    // Faces without a grouped corner are skipped in later sweeps. That holds because groups only
    // shrink here, so an untouched face cannot become affected.
    std::vector<bool> cleared(faces.size(), false);
    bool any = false;
    for (bool changed = true; changed;) {
        changed = false;
        for (std::size_t f = 0; f < faces.size(); ++f) {
            if (cleared[f])
                continue;
            const Polygon& face = faces[f];
            std::vector<std::uint32_t> mapped;
            bool anyMapped = false;
            for (std::uint32_t v : face.indices) {
                std::uint32_t r = v;
                if (const std::uint32_t g = groupOfVertex(groupOf, v); g != NO_GROUP) {
                    r = groups[g].front();
                    anyMapped = true;
                }
                // The face is rebuilt as it would look after welding, without repeated neighbours.
                // Corners {4, 7, 9, 5} with group {4, 5} map to 4, 7, 9, 4, and dropping the
                // closing repeat leaves the triangle 4, 7, 9.
                if (mapped.empty() || mapped.back() != r)
                    mapped.push_back(r);
            }
            while (mapped.size() > 1 && mapped.back() == mapped.front())
                mapped.pop_back();
            if (!anyMapped) {
                cleared[f] = true;
                continue;
            }
            // A face reduced to two corners or fewer has no direction left to flip, so its merges
            // stand.
            if (mapped.size() <= 2)
                continue;
            Vector3f n;
            // The comparison needs face.normal to describe the face before welding. A normal that
            // cannot be computed, or one at a right angle or more to the stored one, counts as a
            // flip.
            if (computePolygonNormal(vertices, &mapped, n) && Vector3f::dot(n, face.normal) > 0.0f)
                continue;
            // The corner that moves farthest gives up its merge.
            std::uint32_t farthest = NO_GROUP;
            double best = 0;
            for (std::uint32_t v : face.indices) {
                const std::uint32_t g = groupOfVertex(groupOf, v);
                if (g == NO_GROUP || groups[g].front() == v)
                    continue;
                const double d = squaredDistance(vertices[v], vertices[groups[g].front()]);
                // A corner already at its representative's position has distance 0 and is not
                // chosen. If no corner moves, the face is left as it is and does not cause another
                // sweep, which keeps the loop finite.
                if (d > best) {
                    best = d;
                    farthest = v;
                }
            }
            if (farthest != NO_GROUP) {
                // One corner per face and sweep is released, and the face is tested again in the
                // next sweep, so no more merges are given up than this order of removal requires.
                removeFromMergeGroup(farthest, groups[groupOf[farthest]], groupOf);
                changed = true;
            }
        }
        any = any || changed;
    }
    return any;
}

} // namespace util::mesh

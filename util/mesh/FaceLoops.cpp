/*
 * Rebuilds faces by cutting and joining their corner loops: a loop that meets itself is split into
 * an outer loop and holes, and two faces sharing a run of corners become one. Vertex, normal and
 * UV indices are parallel lists, so CornerLists settles once which of them a new face carries, and
 * the helpers fill these together, with 0 where a source has no entry. extractAndRemoveHoles
 * repeats extractStep until nothing is left to split. mergeFacesWithSharedEdge finds the run,
 * splices across it and then recomputes the normal.
 */
#include "util/mesh/FaceLoops.h"

#include "util/FaceView.h"
#include "util/IndexList.h"
#include "util/PolygonMath.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace util {

namespace {

using Polygon = Mesh::Polygon;

// Which per-corner lists a face built from others carries.
struct CornerLists {
    bool normals = false;
    std::array<bool, UV_SET_COUNT> uvs{};

    static CornerLists of(const Polygon& p) {
        CornerLists l;
        const FaceView view(p);
        l.normals = !view.normalIndices().empty();
        for (std::size_t k = 0; k < UV_SET_COUNT; ++k)
            l.uvs[k] = view.hasUVs(k);
        return l;
    }
};

// An empty face with the normal and flag of like.
Polygon emptyLike(const Polygon& like) {
    Polygon p;
    p.normal = like.normal;
    p.edgeNormals = like.edgeNormals;
    return p;
}

// Appends the source's corner at column to out, keeping the lists out carries in step (a list
// the source lacks gives entry 0).
void pushCorner(Polygon& out, const CornerLists& lists, const Polygon& source, std::size_t column) {
    const FaceView view(source);
    out.indices.push_back(view.vertexIndices()[column]);
    if (lists.normals) {
        const std::span<const std::uint32_t> normalIndices = view.normalIndices();
        out.normalIndices.push_back(column < normalIndices.size() ? normalIndices[column] : 0u);
    }
    for (std::size_t k = 0; k < UV_SET_COUNT; ++k) {
        if (!lists.uvs[k])
            continue;
        const std::span<const std::uint32_t> uvs = view.uvIndices(k);
        out.uvIndices[k].push_back(column < uvs.size() ? uvs[column] : 0u);
    }
}

Vector3f normalizedOrUp(Vector3f v) {
    float length = 0.0f;
    Vector3f::normalizeGetLength(v, length);
    return v;
}

// Brings a position of either sign into 0 ... n - 1, for n > 0. The % operator keeps the sign of
// its left side: with n = 5, -2 % 5 is -2, adding 5 gives 3, and the last % leaves 3.
std::size_t wrap(std::int64_t position, std::size_t n) {
    const auto count = static_cast<std::int64_t>(n);
    return static_cast<std::size_t>(((position % count) + count) % count);
}

// Turns a loop collected backwards into the face's direction.
void turnLoop(Polygon& loop, bool faceFlag) {
    reverseIndexList(loop.indices, 1);
    for (auto& uv : loop.uvIndices)
        reverseIndexList(uv, 1);
    reverseIndexList(loop.normalIndices, faceFlag ? 0 : 1);
    // The normal belonged to the loop in its collected order; reversing the corners turns the loop
    // over, so the normal has to follow.
    loop.normal = Vector3f{-loop.normal.x, -loop.normal.y, -loop.normal.z};
}

enum class Step { Done, Again, Hole };

// One pass of the hole extraction over face: Done when it ends, Again to look at the changed face
// once more, Hole when face became the outer loop and hole holds the loop split off.
Step extractStep(const std::vector<Vector3f>& vertices, Polygon& face, Polygon& hole, bool removeSpikes) {
    const auto& idx = face.indices;
    const std::size_t n = idx.size();
    // The smallest position e repeated later, at i (its first repeat).
    std::unordered_map<std::uint32_t, std::pair<std::size_t, std::size_t>> seen;
    // Maps a vertex to its first position and its first repeat, with n meaning no repeat yet. Loop
    // 0, 1, 2, 3, 1, 4 ends with first = 1 and second = 4.
    seen.reserve(n);
    std::size_t first = n, second = n;
    for (std::size_t p = 0; p < n; ++p) {
        auto [it, inserted] = seen.try_emplace(idx[p], p, n);
        if (!inserted && it->second.second == n) {
            it->second.second = p;
            if (it->second.first < first) {
                first = it->second.first;
                second = p;
            }
        }
    }
    if (first == n)
        return Step::Done;

    // The two walks below find both ends of a doubled path. In 0, 1, 4, 5, 6, 4, 1, 2, 3 the path
    // 1-4 joins an outer loop to an inner one: e = 1 and i = 6 stay, while v goes to 5 and d to 2.
    // The positions are signed because e drops below 0 when the path runs across the start of the
    // list.
    auto e = static_cast<std::int64_t>(first);
    auto i = static_cast<std::int64_t>(second);
    const auto count = static_cast<std::int64_t>(n);
    auto at = [&](std::int64_t position) { return idx[wrap(position, n)]; };
    // Outwards only while i + 1 and e - 1 are distinct positions, else a loop such as 0, 1, 2, 1
    // keeps matching forever.
    while (i - e + 2 < count && at(i + 1) == at(e - 1)) {
        ++i;
        --e;
    }
    // Inwards only while v - 1 and d + 1 are distinct positions: at the tip of a spike A, B, A
    // the middle corner must not be compared with itself.
    std::int64_t v = i, d = e;
    while (v - 1 > d + 1 && at(v - 1) == at(d + 1)) {
        --v;
        ++d;
    }

    // d == e means that neither walk moved, so the loop meets itself at a single corner and not
    // along a path. After a removal the positions found here no longer hold, hence the fresh pass.
    if (d == e && removeSpikes) {
        if (vertexAngle(vertices, at(e - 1), at(e), at(e + 1)) < 0.5f) {
            face.removeCorner(wrap(e, n), vertices);
            return Step::Again;
        }
        if (vertexAngle(vertices, at(i - 1), at(e), at(i + 1)) < 0.5f) {
            face.removeCorner(wrap(i, n), vertices);
            return Step::Again;
        }
    }

    const CornerLists lists = CornerLists::of(face);
    Polygon loopA = emptyLike(face);
    // Loop A takes the corners after d up to v, loop B those from e - 1 back to i one turn
    // earlier, so a shared corner enters each loop once and the inside of a doubled path enters
    // neither. The example above gives A = 5, 6, 4 and B = 0, 3, 2, 1, which turnLoop later puts
    // back into the face's direction.
    for (std::int64_t p = d + 1; p <= v; ++p)
        pushCorner(loopA, lists, face, wrap(p, n));
    Polygon loopB = emptyLike(face);
    for (std::int64_t p = e - 1; p >= i - count; --p)
        pushCorner(loopB, lists, face, wrap(p, n));

    const bool bigA = loopA.indices.size() >= 3;
    const bool bigB = loopB.indices.size() >= 3;
    if (bigA && bigB) {
        const Vector3f faceNormal = face.normal;
        // Both normals are computed before loop B is turned, since turnLoop negates the normal
        // along with the order.
        const bool validA = computePolygonNormal(vertices, &loopA.indices, loopA.normal);
        const bool validB = computePolygonNormal(vertices, &loopB.indices, loopB.normal);
        turnLoop(loopB, face.edgeNormals);
        // With one degenerate loop, the other becomes the face and no hole is reported. It may
        // still meet itself elsewhere, so it gets another pass.
        if (validA != validB) {
            face = validA ? std::move(loopA) : std::move(loopB);
            return Step::Again;
        }
        // The outer loop keeps the side of the old face normal and a hole faces the other way.
        // When the signs don't separate the two, the larger area is the outer loop, and a tie goes
        // to loop A.
        const float a = Vector3f::dot(loopA.normal, faceNormal);
        const float b = Vector3f::dot(loopB.normal, faceNormal);
        bool outerA;
        if (a > 0.0f && b < 0.0f)
            outerA = true;
        else if (b > 0.0f && a < 0.0f)
            outerA = false;
        else
            outerA = computePolygonArea(vertices, loopA.indices, loopA.normal) >=
                     computePolygonArea(vertices, loopB.indices, loopB.normal);
        face = outerA ? std::move(loopA) : std::move(loopB);
        hole = outerA ? std::move(loopB) : std::move(loopA);
        return Step::Hole;
    }
    if (bigB) {
        const Vector3f faceNormal = face.normal;
        turnLoop(loopB, face.edgeNormals);
        // No normal was computed on this path, so the old one replaces the copy that turnLoop has
        // just negated. Loop A was not turned and needs no such step.
        loopB.normal = faceNormal;
        face = std::move(loopB);
    } else if (bigA) {
        face = std::move(loopA);
    } else {
        face.clear();
    }
    return Step::Done;
}

} // namespace

void appendToIndexMap(FaceLoopMap& map, std::uint32_t key, std::uint32_t value) {
    map[key].push_back(value);
}

void flattenFaceLoops(const FaceLoopMap& map, std::vector<std::uint32_t>& out) {
    out.clear();
    // A map of 3 to {7, 8} and 5 to {9} gives 3, 7, 8, END, 5, 9, END. A key with an empty list
    // still writes the key and its end mark.
    for (const auto& [key, list] : map) {
        out.push_back(key);
        out.insert(out.end(), list.begin(), list.end());
        out.push_back(HOLE_GROUP_END);
    }
}

float vertexAngle(const std::vector<Vector3f>& vertices, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    const Vector3f& pb = vertices.at(b);
    const Vector3f& pa = vertices.at(a);
    const Vector3f& pc = vertices.at(c);
    const Vector3f u = normalizedOrUp(Vector3f{pa.x - pb.x, pa.y - pb.y, pa.z - pb.z});
    const Vector3f w = normalizedOrUp(Vector3f{pc.x - pb.x, pc.y - pb.y, pc.z - pb.z});
    // The factor is 180 / pi, turning radians into degrees.
    return angleBetween(u, w) * 57.29578f;
}

bool nudgePolygonVertex(std::vector<Vector3f>& vertices, Mesh::Polygon& face, std::size_t k) {
    const std::size_t n = face.indices.size();
    if (n == 0)
        return false;
    const Vector3f& nrm = face.normal;
    const Vector3f a = vertices.at(face.indices[(k + n - 1) % n]);
    const Vector3f b = vertices.at(face.indices[(k + 1) % n]);
    // A reference into the shared vertex list: moving c moves the corner in all faces that use
    // this vertex, but only this face's normal is recomputed below.
    Vector3f& c = vertices.at(face.indices[k % n]);
    Vector3f ta, tb;
    // Normal x edge direction points into the face when the loop runs counterclockwise about its
    // normal. With normal (0, 0, 1), a = (0, 0, 0), c = (1, 0, 0) and b = (1, 1, 0), ta is (0, 1,
    // 0) and tb is (-1, 0, 0), so c moves to about (0.9989, 0.0011, 0).
    Vector3f::cross(ta, nrm, Vector3f{c.x - a.x, c.y - a.y, c.z - a.z});
    Vector3f::cross(tb, nrm, Vector3f{b.x - c.x, b.y - c.y, b.z - c.z});
    ta = normalizedOrUp(ta);
    tb = normalizedOrUp(tb);
    Vector3f dir{ta.x + tb.x, ta.y + tb.y, ta.z + tb.z};
    float length = 0.0f;
    // Where the loop doubles back on itself, the two inward directions cancel and leave no
    // bisector; the corner then moves towards the next one.
    if (!Vector3f::normalizeGetLength(dir, length))
        dir = normalizedOrUp(Vector3f{b.x - c.x, b.y - c.y, b.z - c.z});
    c = Vector3f{c.x + 0.0016f * dir.x, c.y + 0.0016f * dir.y, c.z + 0.0016f * dir.z};
    return computePolygonNormal(vertices, &face.indices, face.normal);
}

bool hasDistinctIndices(std::span<const std::uint32_t> list) {
    // The sort runs on a copy, so the caller's order stays. It brings equal indices side by side:
    // 4, 2, 4 becomes 2, 4, 4 and fails the test.
    std::vector<std::uint32_t> indices(list.begin(), list.end());
    std::sort(indices.begin(), indices.end());
    return std::adjacent_find(indices.begin(), indices.end()) == indices.end();
}

void removeEmptyPolygons(std::vector<Mesh::Polygon>& faces) {
    // Later faces move down to fill the gaps, so face indices held elsewhere, as in a hole table,
    // no longer match afterwards.
    std::erase_if(faces, [](const Polygon& p) { return p.isEmpty(); });
}

// Starts at vertex and goes on to the end of this face's list until a corner also lies in other,
// then extends the match both ways. Start is the run's first position in this face; partner is the
// position in other of the run's last corner. For 0, 1, 2, 3 and 2, 1, 4, 5 with vertex 1 the
// result is start 1, partner 0, length 2. Length 0 means no common corner was found, and 1 a
// corner without a shared edge.
Mesh::Polygon::SharedRun Mesh::Polygon::findSharedRun(const Polygon& other, std::uint32_t vertex) const {
    SharedRun run;
    const CornerIndexList& f1 = indices;
    const auto& f2 = other.indices;
    const std::size_t c1 = f1.size(), c2 = f2.size();
    const auto from = std::find(f1.begin(), f1.end(), vertex);
    if (from == f1.end() || c2 == 0)
        return run;
    // The cap ends the cyclic walks after one turn of the shorter loop; two equal loops would
    // otherwise match forever.
    const std::size_t most = std::min(c1, c2);
    for (auto m = static_cast<std::size_t>(from - f1.begin()); m < c1; ++m) {
        const auto hit = std::find(f2.begin(), f2.end(), f1[m]);
        if (hit == f2.end())
            continue;
        std::size_t b = static_cast<std::size_t>(hit - f2.begin());
        // Backwards in this face, forwards in the other.
        std::size_t d = m, after = b, matched = 1;
        while (matched < most && f1[(d + c1 - 1) % c1] == f2[(after + 1) % c2]) {
            d = (d + c1 - 1) % c1;
            after = (after + 1) % c2;
            ++matched;
        }
        // Both faces are the same loop in opposite directions, and the first walk has already
        // covered all of it.
        if (c1 == c2 && matched == c1) {
            run.start = d;
            run.partner = (after + 1) % c2;
            run.length = c1;
            return run;
        }
        // Forwards in this face, backwards in the other.
        std::size_t end = m;
        while (matched < most && f1[(end + 1) % c1] == f2[(b + c2 - 1) % c2]) {
            end = (end + 1) % c1;
            b = (b + c2 - 1) % c2;
            ++matched;
        }
        run.start = d;
        run.partner = b;
        // Adding c1 handles a run across the list's start: d = 3, end = 0 and c1 = 4 give (0 + 4 -
        // 3) % 4 + 1 = 2.
        run.length = (end + c1 - d) % c1 + 1;
        return run;
    }
    return run;
}

namespace {

// Appends count entries of the cyclic list of n corners from position from (any number) on; a
// list shorter than the corners gives entry 0 past its end.
void appendCyclic(CornerIndexList& out, const CornerIndexList& list, std::size_t n, std::size_t from,
                  std::size_t count) {
    // Has to come before the modulo, as n may be 0 when there is nothing to copy.
    if (count == 0)
        return;
    from %= n;
    if (list.size() >= n) {
        while (count > 0) {
            const std::size_t take = std::min(count, n - from);
            out.insert(out.end(), list.begin() + static_cast<std::ptrdiff_t>(from),
                       list.begin() + static_cast<std::ptrdiff_t>(from + take));
            count -= take;
            from = 0;
        }
        return;
    }
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t column = (from + k) % n;
        out.push_back(column < list.size() ? list[column] : 0u);
    }
}

} // namespace

Mesh::Polygon splicedSharedRun(const Mesh::Polygon& face1, const Mesh::Polygon& face2,
                               const Mesh::Polygon::SharedRun& run) {
    // Takes the corners of face 2 outside the run, then face 1 from the run's last corner round to
    // its first. Both run ends stay, hence the + 2, and the corners between them vanish. With the
    // faces from findSharedRun's example, 4, 5 is followed by 2, 3, 0, 1. The counts are unsigned,
    // so run.length must not exceed either face's size.
    const std::size_t c1 = face1.indices.size(), c2 = face2.indices.size();
    const CornerLists lists = CornerLists::of(face1);
    Polygon merged = emptyLike(face1);
    const std::size_t count2 = c2 - run.length, count1 = c1 - run.length + 2;
    const std::size_t from2 = run.partner + run.length, from1 = run.start + run.length - 1;
    const auto append = [&](CornerIndexList& out, const CornerIndexList& list1, const CornerIndexList& list2) {
        out.reserve(count1 + count2);
        appendCyclic(out, list2, c2, from2, count2);
        appendCyclic(out, list1, c1, from1, count1);
    };
    append(merged.indices, face1.indices, face2.indices);
    if (lists.normals)
        append(merged.normalIndices, face1.normalIndices, face2.normalIndices);
    for (std::size_t k = 0; k < UV_SET_COUNT; ++k) {
        if (lists.uvs[k])
            append(merged.uvIndices[k], face1.uvIndices[k], face2.uvIndices[k]);
    }
    return merged;
}

void Mesh::Polygon::spliceSharedRun(const Polygon& other, const SharedRun& run) {
    *this = splicedSharedRun(*this, other, run);
}

// Inserts all corners of other before position a, beginning with its corner b and wrapping round:
// 0, 1, 2 with a = 1 and 7, 8, 9 with b = 2 gives 0, 9, 7, 8, 1, 2. This face decides which lists
// are kept, unless it is empty. The result is built apart, because its corners are still being
// read from this face.
void Mesh::Polygon::insertLoop(std::size_t a, const Polygon& other, std::size_t b) {
    const std::size_t n = indices.size(), m = other.indices.size();
    const CornerLists lists = CornerLists::of(n > 0 ? *this : other);
    Polygon result = emptyLike(*this);
    if (a == n && m > 0)
        result.edgeNormals = other.edgeNormals;
    for (std::size_t k = 0; k < a && k < n; ++k)
        pushCorner(result, lists, *this, k);
    for (std::size_t k = 0; k < m; ++k)
        pushCorner(result, lists, other, (b + k) % m);
    for (std::size_t k = a; k < n; ++k)
        pushCorner(result, lists, *this, k);
    *this = std::move(result);
}

void mergeFacesWithSharedEdge(const std::vector<Vector3f>& vertices, Mesh::Polygon& face1, Mesh::Polygon& face2,
                              std::uint32_t vertex) {
    const Polygon::SharedRun run = face1.findSharedRun(face2, vertex);
    if (run.length <= 1)
        return;
    // Two faces covering the same loop in opposite directions cancel out, so no merged face
    // remains.
    if (run.length == face1.indices.size() && run.length == face2.indices.size()) {
        face1.clear();
    } else {
        face1.spliceSharedRun(face2, run);
        // The splice leaves face 1's old normal in place, which need not fit the larger loop.
        computePolygonNormal(vertices, &face1.indices, face1.normal);
    }
    face2.clear();
}

bool extractAndRemoveHoles(const std::vector<Vector3f>& vertices, Mesh::Polygon& face,
                           std::vector<Mesh::Polygon>& holes, bool removeSpikes) {
    // Loops split off wait here while their own holes are extracted (no recursion: a crafted
    // face could nest loops deep enough to exhaust the stack).
    std::vector<Polygon> pending;
    for (;;) {
        // Fetched anew in each round, since the push_back below may move the list's elements and
        // leave this reference dangling.
        Polygon& current = pending.empty() ? face : pending.back();
        Polygon hole;
        const Step step = extractStep(vertices, current, hole, removeSpikes);
        if (step == Step::Hole) {
            // The outer loop stays where it was and the hole goes on top, so the hole is finished
            // first. That puts a hole's own holes before it in the output, and face itself is
            // finished last.
            pending.push_back(std::move(hole));
        } else if (step == Step::Done) {
            if (pending.empty())
                return true;
            holes.push_back(std::move(pending.back()));
            pending.pop_back();
        }
    }
}

} // namespace util

// Cutting single polygons along the zero level of a field.
#include "util/mesh/FaceCut.h"
#include "util/FaceView.h"
#include "util/PolygonMath.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

namespace util {

namespace {

// Splits polygons where a scalar field sampled at their corners passes through zero, sorting the
// pieces into a positive and a negative side. A field range test settles polygons on one side,
// then each edge gets a crossing parameter, a filter leaves an even number of crossings, and a
// stack walk builds the pieces. Entry i of the crossing list belongs to the edge from corner i to
// corner i+1, and a negative entry means no crossing. cutFace works on a face in the mesh and
// hands the negative side back separately, while cutPiece puts both sides into one list.
constexpr float FLOAT_MAX = 3.4028235e38f;

// Without an explicit list the polygon's own vertex indices address the field. The span only
// borrows, so the chosen list must outlive its use.
std::span<const std::uint32_t> valueList(const Mesh::Polygon& p, const std::vector<std::uint32_t>* valueIndices) {
    if (valueIndices)
        return *valueIndices;
    return p.indices;
}

// Rotates every index list right by one place (the last entry first).
void rotateRightByOne(Mesh::Polygon& p) {
    if (p.indices.size() == 1)
        return;
    // Lists of zero or one entry are left alone. Turning the filled ones by the same step keeps
    // each corner's vertex, normal and UV together: 5, 6, 7 becomes 7, 5, 6.
    const auto rotate = [](CornerIndexList& list) {
        if (list.size() > 1)
            std::rotate(list.rbegin(), list.rbegin() + 1, list.rend());
    };
    rotate(p.indices);
    rotate(p.normalIndices);
    for (auto& uv : p.uvIndices)
        rotate(uv);
}

// A value index beyond the field is a caller's fault: reported, never read.
void checkValueIndices(std::span<const std::uint32_t> values, const std::vector<float>& field) {
    for (std::uint32_t v : values) {
        if (v >= field.size())
            throw std::out_of_range("util::Mesh: a cut field holds no value for index " + std::to_string(v));
    }
}

bool isFinite(const Vector3f& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Whether every value and every corner position of the polygon is finite (value indices already
// checked): crossings of anything else would break the ordering of the crossing map.
bool isCuttable(const Mesh::Polygon& p, std::span<const std::uint32_t> values, const std::vector<float>& field,
                const std::vector<Vector3f>& vertices) {
    for (std::uint32_t v : values) {
        if (!std::isfinite(field[v]))
            return false;
    }
    for (std::uint32_t v : p.indices) {
        if (v >= vertices.size() || !isFinite(vertices[v]))
            return false;
    }
    // Entry i of the value list has to describe corner i, so the lengths must agree.
    return values.size() == p.indices.size();
}

} // namespace

// Starts from an inverted range, so an empty list returns min above max. NaN fails both
// comparisons and leaves the range alone. Indices aren't checked here; cutFace and cutPiece run
// checkValueIndices first.
void Mesh::Polygon::getFieldRange(const std::vector<float>& field, float& min, float& max,
                                  const std::vector<std::uint32_t>* valueIndices) const {
    min = FLOAT_MAX;
    max = -FLOAT_MAX;
    for (std::uint32_t v : valueList(*this, valueIndices)) {
        const float f = field[v];
        if (f < min)
            min = f;
        if (f > max)
            max = f;
    }
}

// A crossing is stored as the fraction of the way along its edge. A corner exactly at zero is
// reported as 0 by the edge that leaves it, while an edge arriving from a nonzero corner gets -1,
// so the corner isn't counted twice.
void Mesh::Polygon::getEdgeCrossings(const std::vector<float>& field, std::vector<float>& crossings,
                                     const std::vector<std::uint32_t>* valueIndices) const {
    const std::span<const std::uint32_t> values = valueList(*this, valueIndices);
    const std::size_t n = values.size();
    crossings.assign(n, -1.0f);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t a = values[i];
        const std::uint32_t b = values[(i + 1) % n];
        const float s = field[a];
        const float e = field[b];
        // The last two cases build on the same quotient, so polygons walking a shared edge in
        // opposite directions agree on the point. With -1 at index 4 and 3 at index 7, walking 4
        // to 7 gives -1 / -4 = 0.25, and walking 7 to 4 gives 1 - 0.25 = 0.75.
        if ((s < 0 && e <= 0) || (s > 0 && e >= 0))
            crossings[i] = -1.0f;
        else if (s == 0 && e == 0)
            crossings[i] = 0.0f;
        else if (a < b)
            crossings[i] = s / (s - e);
        else
            crossings[i] = 1.0f - e / (e - s);
    }
}

namespace mesh {

// Keys each crossing by its offset along the widest axis of the box around all crossing points.
// Extents of 2, 5 and 1 select y, so crossings at y = 10 and y = 15 get keys 0 and 5. Edges with
// exactly equal keys share an entry, in ascending order.
void sortCrossingsAlongCut(const Mesh& mesh, const Mesh::Polygon& polygon, const std::vector<float>& crossings,
                           CrossingMap& out) {
    const std::vector<Vector3f>& vertices = mesh.vertices;
    out.clear();
    const std::size_t n = polygon.indices.size();
    std::vector<std::pair<Vector3f, std::uint32_t>> points;
    float lo[3] = {FLOAT_MAX, FLOAT_MAX, FLOAT_MAX};
    float hi[3] = {-FLOAT_MAX, -FLOAT_MAX, -FLOAT_MAX};
    for (std::size_t i = 0; i < n && i < crossings.size(); ++i) {
        const float t = crossings[i];
        if (t < 0)
            continue;
        const Vector3f& p0 = vertices[polygon.indices[i]];
        const Vector3f& p1 = vertices[polygon.indices[(i + 1) % n]];
        Vector3f p = p0;
        // The end corner is taken as it is rather than interpolated, so crossings that meet in one
        // corner get identical coordinates and the same key.
        if (t >= 1)
            p = p1;
        else if (t > 0)
            p = Vector3f{t * p1.x + (1 - t) * p0.x, t * p1.y + (1 - t) * p0.y, t * p1.z + (1 - t) * p0.z};
        const float c[3] = {p.x, p.y, p.z};
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], c[k]);
            hi[k] = std::max(hi[k], c[k]);
        }
        points.emplace_back(p, static_cast<std::uint32_t>(i));
    }
    const float ex = hi[0] - lo[0], ey = hi[1] - lo[1], ez = hi[2] - lo[2];
    const int axis = (ez > ey && ez > ex) ? 2 : (ey > ex ? 1 : 0);
    for (const auto& [p, edge] : points) {
        const float c[3] = {p.x, p.y, p.z};
        out[c[axis] - lo[axis]].push_back(edge);
    }
}

// Edits the crossings in place until splitPolygonAtCrossings can walk them. On false the polygon
// can't be cut, though the list may already have been altered.
bool filterCrossings(const Mesh& mesh, const Mesh::Polygon& polygon, std::span<const std::uint32_t> valueIndices,
                     const std::vector<float>& field, std::vector<float>& crossings) {
    const std::size_t n = crossings.size();
    if (n == 0)
        return false;
    // 1. zero edges
    std::vector<bool> marked(n);
    std::size_t markedCount = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // A lone zero corner is marked too, not just an edge lying in the cut. The marks aren't
        // updated later: step 4 needs them to follow a path whose inner corners step 2 has
        // cleared.
        marked[i] = crossings[i] == 0.0f;
        markedCount += marked[i] ? 1 : 0;
    }
    // 2. interior corners of paths along the cut
    if (n > 2 && markedCount < n) {
        std::size_t u = 0;
        // Starting after an unmarked edge keeps a run that wraps past the last corner in one
        // piece. The search ends because markedCount is below n.
        while (marked[u])
            ++u;
        std::size_t runStart = 0, runLength = 0;
        const auto closeRun = [&] {
            if (runLength >= 3) {
                // Only the two ends of a run survive: with corners 2, 3, 4 and 5 on the cut,
                // entries 3 and 4 are cleared.
                for (std::size_t k = 1; k + 1 < runLength; ++k)
                    crossings[(runStart + k) % n] = -1.0f;
            }
            runLength = 0;
        };
        for (std::size_t step = 1; step <= n; ++step) {
            const std::size_t e = (u + step) % n;
            if (marked[e]) {
                if (runLength == 0)
                    runStart = e;
                ++runLength;
            } else {
                closeRun();
            }
        }
        closeRun();
    }
    // 3. coincident crossings
    CrossingMap groups;
    sortCrossingsAlongCut(mesh, polygon, crossings, groups);
    bool changed = false;
    for (const auto& [key, edges] : groups) {
        // Rounds down to an even count, so crossings at one point cancel in pairs. Of three edges
        // the first two are dropped and the last stays, which preserves the parity.
        const std::size_t m = edges.size() & ~std::size_t(1);
        for (std::size_t k = 0; k < m && edges.size() >= 2; ++k) {
            crossings[edges[k]] = -1.0f;
            changed = true;
        }
    }
    if (changed)
        sortCrossingsAlongCut(mesh, polygon, crossings, groups);
    // 4. boundary paths along the cut count as one crossing when the polygon passes through
    const auto value = [&](std::size_t corner) { return field[valueIndices[corner % n]]; };
    // Walks the boundary forward, wrapping at n, and requires a mark on both ends and on
    // everything between them.
    const auto allMarked = [&](std::size_t from, std::size_t to) {
        for (std::size_t e = from, steps = 0; steps < n; e = (e + 1) % n, ++steps) {
            if (!marked[e])
                return false;
            if (e == to)
                return true;
        }
        return false;
    };
    std::vector<const std::vector<std::uint32_t>*> ordered;
    ordered.reserve(groups.size());
    for (const auto& entry : groups)
        ordered.push_back(&entry.second);
    bool toggle = false;
    for (std::size_t g = 0; g + 1 < ordered.size();) {
        const std::size_t a = ordered[g]->front();
        const std::size_t b = ordered[g + 1]->front();
        std::size_t p = 0, q = 0;
        bool joined = false;
        // The boundary may run with or against the order along the cut, so both directions are
        // tried; p is where the path begins and q where it ends.
        if (allMarked(a, b)) {
            p = a, q = b, joined = true;
        } else if (allMarked(b, a)) {
            p = b, q = a, joined = true;
        }
        bool through = false;
        if (joined) {
            // Adding n before subtracting keeps the unsigned index from wrapping when p is 0.
            const float before = value(p + n - 1);
            const float after = value(q + 1);
            // Opposite signs mean the path carries the boundary across the cut. Corner values -1,
            // 0, 0, 1 give entries on edges 1, 2 and 3, and dropping one end of the path leaves an
            // even two. With equal signs both ends stay, as entry and exit.
            through = (before < 0 && after > 0) || (before > 0 && after < 0);
        }
        if (through) {
            crossings[toggle ? b : a] = -1.0f;
            g += 2;
        } else {
            g += 1;
        }
        // Flips in every round, whether or not an entry was dropped, so the end that goes depends
        // on the position along the cut.
        toggle = !toggle;
    }
    // 5. a corner that only touches the cut enters and leaves there
    for (std::size_t j = 0; j < n; ++j) {
        if (crossings[j] != 0.0f)
            continue;
        // The edge before the corner gets 1 and the edge after it keeps 0, making two crossings at
        // one point. For values 1, 0, 1 at corners 1 to 3, entry 1 becomes 1 and entry 2 stays 0.
        const float before = value(j + n - 1);
        const float after = value(j + 1);
        if ((before < 0 && after < 0) || (before > 0 && after > 0))
            crossings[(j + n - 1) % n] = 1.0f;
    }
    // 6.
    const auto count = std::count_if(crossings.begin(), crossings.end(), [](float t) { return t >= 0; });
    // Each crossing switches sides and a closed walk must end on the side where it began, so an
    // odd count can't be split.
    return count > 0 && count % 2 == 0;
}

// Flattens the groups in order along the cut, so entries 2k and 2k+1 are the two ends of one cut
// segment. The order 0, 5, 2, 3 pairs 0 with 5 and 2 with 3.
void getCrossingPairs(const Mesh& mesh, const Mesh::Polygon& polygon, const std::vector<float>& crossings,
                      std::vector<std::uint32_t>& positions) {
    positions.clear();
    const std::size_t n = polygon.indices.size();
    CrossingMap groups;
    sortCrossingsAlongCut(mesh, polygon, crossings, groups);
    for (const auto& [key, edges] : groups) {
        // A crossing at the end of an edge is named by the corner it lands on.
        // splitPolygonAtCrossings converts it the same way, which isPair relies on.
        for (std::uint32_t e : edges)
            positions.push_back(crossings[e] >= 1 ? static_cast<std::uint32_t>((e + 1) % n) : e);
    }
}

// Weights the start corner by 1 - t and the end corner by t, so t = 0.25 keeps three quarters of
// corner i. Each call appends a new vertex without looking for an existing one, and the cut field
// gets no value for it.
void addCrossingCorner(Mesh& mesh, Mesh::Polygon& piece, const Mesh::Polygon& polygon, std::size_t i, float t) {
    std::vector<Vector3f>& vertices = mesh.vertices;
    std::vector<Vector3f>& normals = mesh.normals;
    const std::size_t n = polygon.indices.size();
    const std::size_t j = (i + 1) % n;
    const float s = 1 - t;
    // Copied by value because the push_back below can reallocate the vertex array.
    const Vector3f a = vertices[polygon.indices[i]];
    const Vector3f b = vertices[polygon.indices[j]];
    piece.indices.push_back(static_cast<std::uint32_t>(vertices.size()));
    vertices.push_back(Vector3f{s * a.x + t * b.x, s * a.y + t * b.y, s * a.z + t * b.z});
    if (const std::span<const std::uint32_t> pn = FaceView(polygon).normalIndices(); !pn.empty()) {
        const Vector3f na = normals[pn[i]];
        const Vector3f nb = normals[pn[j]];
        Vector3f nn{s * na.x + t * nb.x, s * na.y + t * nb.y, s * na.z + t * nb.z};
        float len = 0;
        // Blending two different unit vectors gives a shorter one, so the length is restored.
        Vector3f::normalizeGetLength(nn, len);
        piece.normalIndices.push_back(static_cast<std::uint32_t>(normals.size()));
        normals.push_back(nn);
    }
    for (std::size_t k = 0; k < UV_SET_COUNT; ++k) {
        const std::span<const std::uint32_t> uv = FaceView(polygon).uvIndices(k);
        if (uv.empty())
            continue;
        std::vector<Vector2f>& set = mesh.uvSets[k];
        const Vector2f ua = set[uv[i]];
        const Vector2f ub = set[uv[j]];
        piece.uvIndices[k].push_back(static_cast<std::uint32_t>(set.size()));
        set.push_back(Vector2f{t * ub.x + s * ua.x, t * ub.y + s * ua.y});
    }
}

// Walks the corners once with a stack of open pieces: a crossing either opens a piece on the other
// side or closes the innermost one. A square crossed on edges 1 and 3 at X and Y yields 0, 1, X, Y
// on the start side and X, 2, 3, Y on the other. The crossing count must be even, as
// filterCrossings ensures.
void splitPolygonAtCrossings(Mesh& mesh, const Mesh::Polygon& polygon, bool startPositive,
                             const std::vector<float>& crossings, std::vector<Mesh::Polygon>& positive,
                             std::vector<Mesh::Polygon>& negative) {
    using Polygon = Mesh::Polygon;
    const std::size_t n = polygon.indices.size();
    std::vector<std::uint32_t> pairs;
    const auto crossingCount = std::count_if(crossings.begin(), crossings.end(), [](float t) { return t >= 0; });
    // With exactly two crossings the second closes what the first opened, so no pairing is needed.
    const bool withPairs = crossingCount != 2;
    if (withPairs)
        getCrossingPairs(mesh, polygon, crossings, pairs);
    const std::size_t firstPositive = positive.size();
    const std::size_t firstNegative = negative.size();
    positive.reserve(positive.size() + n);
    negative.reserve(negative.size() + n);

    // Open pieces by list and position: the lists may grow while pieces are open.
    struct Open {
        std::vector<Polygon>* list;
        std::size_t index;
    };
    std::vector<Open> open;
    // Holds the crossing that opened each piece above the first, so it stays one shorter than the
    // stack.
    std::vector<std::uint32_t> entries;
    const auto openPiece = [&](bool onPositive) {
        std::vector<Polygon>& list = onPositive ? positive : negative;
        list.emplace_back();
        Polygon& piece = list.back();
        piece.indices.reserve(polygon.indices.size());
        piece.normalIndices.reserve(polygon.normalIndices.size());
        for (std::size_t k = 0; k < UV_SET_COUNT; ++k)
            piece.uvIndices[k].reserve(polygon.uvIndices[k].size());
        // Provisional: finish recomputes the normal from the piece's own corners.
        piece.normal = polygon.normal;
        piece.edgeNormals = polygon.edgeNormals;
        open.push_back({&list, list.size() - 1});
    };
    const auto top = [&]() -> Polygon& { return (*open.back().list)[open.back().index]; };
    bool side = startPositive;
    bool skip = false;
    openPiece(side);
    const auto isPair = [&](std::uint32_t a, std::uint32_t b) {
        for (std::size_t k = 0; k + 1 < pairs.size(); k += 2) {
            if ((pairs[k] == a && pairs[k + 1] == b) || (pairs[k] == b && pairs[k + 1] == a))
                return true;
        }
        return false;
    };
    for (std::size_t i = 0; i < n; ++i) {
        Polygon::appendCorner(top(), polygon, i, skip);
        const float t = i < crossings.size() ? crossings[i] : -1.0f;
        if (t < 0)
            continue;
        std::uint32_t e = static_cast<std::uint32_t>(i);
        // The crossing lies on the next corner, which has to reach this piece before the side
        // changes. A t of 0 adds nothing, since corner i itself is the crossing.
        if (t >= 1) {
            skip = true;
            e = static_cast<std::uint32_t>((i + 1) % n);
            Polygon::appendCorner(top(), polygon, e, skip);
        } else if (t > 0) {
            addCrossingCorner(mesh, top(), polygon, i, t);
        }
        const bool before = side;
        side = !side;
        // Only the partner of the crossing that opened the innermost piece may close it; another
        // one starts a nested piece. The size test must come first, because entries is empty while
        // one piece is open.
        if (open.size() == 1 || (withPairs && !isPair(entries.back(), e))) {
            openPiece(!before);
            // Looked up after opening: the list may have grown.
            const Open& prev = open[open.size() - 2];
            const Polygon& previous = (*prev.list)[prev.index];
            // The crossing corner belongs to both sides, so the new piece starts with the last
            // corner of the previous one.
            Polygon::appendCorner(top(), previous, previous.indices.size() - 1, skip);
            entries.push_back(e);
        } else {
            const Open closed = open.back();
            open.pop_back();
            const Polygon& piece = (*closed.list)[closed.index];
            // Handing the closing corner back completes the cut edge in the piece beneath.
            Polygon::appendCorner(top(), piece, piece.indices.size() - 1, skip);
            entries.pop_back();
        }
    }
    // Drops pieces of fewer than three corners, such as those left where a corner only touches the
    // cut. Beginning at first leaves pieces from earlier calls alone.
    const auto finish = [&](std::vector<Polygon>& list, std::size_t first) {
        list.erase(std::remove_if(list.begin() + static_cast<std::ptrdiff_t>(first), list.end(),
                                  [](const Polygon& p) { return p.indices.size() < 3; }),
                   list.end());
        for (std::size_t k = first; k < list.size(); ++k)
            computePolygonNormal(mesh.vertices, &list[k].indices, list[k].normal);
    };
    finish(positive, firstPositive);
    finish(negative, firstNegative);
}

// Positive pieces stay in the mesh, the first in the face's own slot and the rest appended.
// Returns false when the field range lies strictly on one side of zero; true also covers faces
// that touch zero and faces left whole because they couldn't be cut. A bad value index throws
// before anything changes.
bool cutFace(Mesh& mesh, std::size_t face, std::span<const std::uint32_t> valueIndicesIn,
             const std::vector<float>& field, std::vector<Mesh::Polygon>& negative) {
    using Polygon = Mesh::Polygon;
    std::vector<Polygon>& faces = mesh.faces;
    // The value list may belong to the face, which changes below.
    const std::vector<std::uint32_t> values(valueIndicesIn.begin(), valueIndicesIn.end());
    checkValueIndices(values, field);
    float min = 0, max = 0;
    faces[face].getFieldRange(field, min, max, &values);
    // Must precede the next test, which would otherwise move a face lying entirely in the cut to
    // the negative side.
    if (min == 0 && max == 0) {
        faces[face].clear();
        return true;
    }
    if (max <= 0) {
        // The moved-from lists are empty; clear() keeps normal and flag as before.
        negative.push_back(std::move(faces[face]));
        faces[face].clear();
        return max == 0;
    }
    if (min >= 0)
        return min == 0;
    if (!isCuttable(faces[face], values, field, mesh.vertices))
        return true;
    std::vector<float> crossings;
    faces[face].getEdgeCrossings(field, crossings, &values);
    if (!filterCrossings(mesh, faces[face], values, field, crossings))
        return true;
    const std::size_t n = values.size();
    bool parity = false;
    bool startPositive = false;
    // Derives the side of corner 0 from the first nonzero corner, undoing one switch per crossing
    // passed. With values 0, 3 and a crossing on edge 0, parity is true at corner 1, so the walk
    // starts negative.
    for (std::size_t i = 0; i < n; ++i) {
        const float v = field[values[i]];
        if (v > 0) {
            startPositive = !parity;
            break;
        }
        if (v < 0) {
            startPositive = parity;
            break;
        }
        if (crossings[i] >= 0)
            parity = !parity;
    }
    const std::size_t faceCount = faces.size();
    const std::size_t negativeStart = negative.size();
    std::vector<Polygon> positive;
    const Polygon source = faces[face];
    splitPolygonAtCrossings(mesh, source, startPositive, crossings, positive, negative);
    if (positive.empty()) {
        // Emptying the face instead of erasing it keeps the indices of the other faces valid.
        faces[face].clear();
    } else {
        faces[face] = positive.front();
        faces.insert(faces.end(), positive.begin() + 1, positive.end());
    }
    // Pieces opposite the start side begin at their entry crossing and end at their exit. Rotation
    // turns X, 2, 3, Y into Y, X, 2, 3, making the cut edge the first edge.
    if (crossings[0] < 0) {
        if (startPositive) {
            for (std::size_t k = negativeStart; k < negative.size(); ++k)
                rotateRightByOne(negative[k]);
        } else {
            if (!positive.empty())
                rotateRightByOne(faces[face]);
            for (std::size_t k = faceCount; k < faces.size(); ++k)
                rotateRightByOne(faces[k]);
        }
    }
    return true;
}

// Applies the same rotation as cutFace, but collects both sides in one list, positive pieces
// first.
void splitPiece(Mesh& mesh, const Mesh::Polygon& piece, bool startPositive, const std::vector<float>& crossings,
                std::vector<Mesh::Polygon>& out) {
    std::vector<Mesh::Polygon> positive, negative;
    splitPolygonAtCrossings(mesh, piece, startPositive, crossings, positive, negative);
    if (!crossings.empty() && crossings[0] < 0) {
        for (Mesh::Polygon& p : startPositive ? negative : positive)
            rotateRightByOne(p);
    }
    out.insert(out.end(), positive.begin(), positive.end());
    out.insert(out.end(), negative.begin(), negative.end());
}

// Vertex indices double as value indices, so the field must also cover vertices added by earlier
// cuts or checkValueIndices throws. A piece that isn't cut is passed on unchanged.
void cutPiece(Mesh& mesh, const Mesh::Polygon& piece, const std::vector<float>& field,
              std::vector<Mesh::Polygon>& out) {
    checkValueIndices(piece.indices, field);
    float min = 0, max = 0;
    piece.getFieldRange(field, min, max);
    if (max <= 0 || min >= 0 || !isCuttable(piece, piece.indices, field, mesh.vertices)) {
        out.push_back(piece);
        return;
    }
    std::vector<float> crossings;
    piece.getEdgeCrossings(field, crossings);
    if (!filterCrossings(mesh, piece, piece.indices, field, crossings)) {
        out.push_back(piece);
        return;
    }
    // Both sides end up in the same list, so this choice affects only the order of the pieces and
    // which of them are rotated.
    bool startPositive = false;
    for (std::size_t i = 0; i < piece.indices.size(); ++i) {
        const float v = field[piece.indices[i]];
        if (v > 0) {
            startPositive = true;
            break;
        }
        if (v < 0)
            break;
        if (crossings[i] >= 0)
            break;
    }
    splitPiece(mesh, piece, startPositive, crossings, out);
}

} // namespace mesh

} // namespace util

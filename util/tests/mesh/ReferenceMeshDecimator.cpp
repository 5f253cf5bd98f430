/*
 * Simplifies a mesh by vertex collapses and keeps the bookkeeping needed to choose the next one.
 * The constructor lists the faces around each vertex, locks the vertices that must stay and queues
 * the rest by cost. decimate takes the cheapest entries, collapse rewrites the faces and marks the
 * vertices around them dirty, and updateDirtyCosts gives these fresh costs and queue entries.
 * Within a round some queued costs are therefore out of date, and the dirty flags keep such
 * entries from being used.
 */
#include "ReferenceMeshDecimator.h"

#include "util/MeshDecimator.h"

#include "util/EdgeMap.h"
#include "util/PolygonMath.h"
#include "util/PolygonPredicates.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace meshtest {

using namespace util;

namespace {

// Start value of the minimum searches, and the cost of a vertex without neighbours, which puts it
// beyond decimate's limit of 1000.
constexpr float FLOAT_MAX = 3.4028235e38f;
constexpr float RAD_TO_DEG = 57.29578f;

Vector3f direction(const Vector3f& from, const Vector3f& to) {
    Vector3f d{to.x - from.x, to.y - from.y, to.z - from.z};
    float length;
    Vector3f::normalizeGetLength(d, length);
    return d;
}

} // namespace

// Fills angles with one value in degrees per corner, in corner order. The table is indexed by the
// size of the cosine and its entries are taken as radians; the cosine's sign and the reflex test
// then pick the quarter of the circle. Where the entry for 0.5 comes to 60 degrees, a convex
// corner gives 60 for a cosine of 0.5 and 120 for -0.5, a reflex one 300 and 240.
static void getCornerAnglesRef(const Mesh::Polygon& face, const std::vector<Vector3f>& vertices,
                               std::vector<float>& angles) {
    const auto& indices = face.indices;
    const auto& normal = face.normal;
    angles.clear();
    const std::size_t n = indices.size();
    const std::vector<float>& table = util::MeshDecimator::cornerAngleTable();
    static const float step = 1.0f - std::cos(0.017453292f);
    for (std::size_t i = 0; i < n; ++i) {
        const Vector3f& p = vertices.at(indices[i]);
        const Vector3f e = direction(p, vertices.at(indices[(i + 1) % n]));
        const Vector3f d = direction(p, vertices.at(indices[(i + n - 1) % n]));
        const float c = Vector3f::dot(e, d);
        bool reflex = false;
        // A triangle has no reflex corner, so the test starts at four corners. With a normal that
        // follows the winding, the cross product of the next and the previous side points along it
        // at a convex corner and against it at a reflex one. Comparing the dominant component is
        // enough to tell the two apart.
        if (n >= 4) {
            Vector3f w;
            Vector3f::cross(w, e, d);
            const float ax = std::fabs(w.x), ay = std::fabs(w.y), az = std::fabs(w.z);
            if (ax > ay && ax > az)
                reflex = w.x * normal.x < 0;
            else if (ay > ax && ay > az)
                reflex = w.y * normal.y < 0;
            else
                reflex = w.z * normal.z < 0;
        }
        // A NaN cosine must not index outside the table.
        const float scaled = std::fabs(c) / step;
        std::size_t k = 0;
        // Clamping before the conversion keeps a cosine that rounding has pushed above 1 inside
        // the table.
        if (scaled >= float(table.size() - 1))
            k = table.size() - 1;
        else if (scaled > 0)
            k = static_cast<std::size_t>(scaled);
        const float a = table[k] * RAD_TO_DEG;
        if (!reflex)
            angles.push_back(c >= 0 ? a : 180.0f - a);
        else
            angles.push_back(c >= 0 ? 360.0f - a : 180.0f + a);
    }
}

ReferenceMeshDecimator::ReferenceMeshDecimator(const std::vector<Vector3f>& vertices, std::vector<Mesh::Polygon>& faces,
                                               const Mesh::HoleMap& holeMap)
    : mVertices(vertices), mFaces(faces), mLocked(vertices.size(), false), mVertexFaces(vertices.size()),
      mRecords(vertices.size()), mIsDirty(vertices.size(), false) {
    const auto lock = [this](std::uint32_t v) {
        if (v < mLocked.size())
            mLocked[v] = true;
    };
    for (std::uint32_t f = 0; f < mFaces.size(); ++f) {
        for (std::uint32_t v : mFaces[f].indices) {
            // Faces are visited in ascending order, so a look at the last entry is enough to list
            // a face once even if it repeats the vertex.
            if (v < mVertexFaces.size() && (mVertexFaces[v].empty() || mVertexFaces[v].back() != f))
                mVertexFaces[v].push_back(f);
        }
    }
    for (const auto& [key, count] : buildEdgeMap(mFaces)) {
        // An edge counted once has a face on one side only, so it is a border edge. The key packs
        // its vertices into the low and high 32 bits: 7 * 2^32 + 3 locks vertices 3 and 7.
        if (count == 1) {
            lock(static_cast<std::uint32_t>(key & 0xFFFFFFFFu));
            lock(static_cast<std::uint32_t>(key >> 32));
        }
    }
    for (const auto& [outer, holeFaces] : holeMap.holesByOuter) {
        if (holeFaces.empty())
            continue;
        std::vector<std::uint32_t> group = holeFaces;
        group.push_back(outer);
        for (std::uint32_t f : group) {
            if (f < mFaces.size()) {
                for (std::uint32_t v : mFaces[f].indices)
                    lock(v);
            }
        }
    }
    // Has to follow the locking, because updateCost reads mLocked. The multimap keeps equal costs
    // in insertion order, so ties go to the lower vertex index.
    for (std::uint32_t u = 0; u < mVertices.size(); ++u) {
        updateCost(u);
        if (!mRecords[u].flag)
            mCandidates.emplace(mRecords[u].cost, u);
    }
}

bool ReferenceMeshDecimator::faceHas(std::uint32_t face, std::uint32_t v) const {
    const auto& indices = mFaces[face].indices;
    return std::find(indices.begin(), indices.end(), v) != indices.end();
}

// Returns the vertices one side away from u, without repeats; the opposite corner of a quad is not
// among them. Their order matters, because updateCost keeps the first of several equal costs.
std::vector<std::uint32_t> ReferenceMeshDecimator::collectNeighbours(std::uint32_t u) const {
    std::vector<std::uint32_t> out;
    const auto add = [&out](std::uint32_t w) {
        if (std::find(out.begin(), out.end(), w) == out.end())
            out.push_back(w);
    };
    for (std::uint32_t f : mVertexFaces[u]) {
        const auto& indices = mFaces[f].indices;
        const std::size_t n = indices.size();
        const auto it = std::find(indices.begin(), indices.end(), u);
        if (it == indices.end())
            continue;
        const std::size_t k = std::size_t(it - indices.begin());
        add(indices[(k + n - 1) % n]);
        add(indices[(k + 1) % n]);
    }
    return out;
}

// Covers all corners of the faces around u, not just those at u, since a collapse reshapes the
// whole face. Without faces the range stays at its inverted start values.
ReferenceMeshDecimator::AngleRange ReferenceMeshDecimator::getAngleRange(std::uint32_t u) const {
    AngleRange range{FLOAT_MAX, 0.0f};
    for (std::uint32_t f : mVertexFaces[u]) {
        getCornerAnglesRef(mFaces[f], mVertices, mAngles);
        for (float a : mAngles) {
            range.smallest = std::min(range.smallest, a);
            range.largest = std::max(range.largest, a);
        }
    }
    return range;
}

ReferenceMeshDecimator::AngleRange ReferenceMeshDecimator::simulateCollapse(std::uint32_t u, std::uint32_t v,
                                                                            bool& flip) const {
    AngleRange after{FLOAT_MAX, 0.0f};
    flip = false;
    Mesh::Polygon& moved = mMoved;
    for (std::uint32_t f : mVertexFaces[u]) {
        const Mesh::Polygon& face = mFaces[f];
        // A shared triangle vanishes in the collapse, so it has no corners left to judge. A larger
        // shared face loses u, and other faces get v in its place: quad u, v, a, b becomes v, a,
        // b, while u, a, b, c becomes v, a, b, c.
        const bool shared = faceHas(f, v);
        if (shared && face.indices.size() == 3)
            continue;
        moved.indices.clear();
        for (std::uint32_t w : face.indices) {
            if (w != u)
                moved.indices.push_back(w);
            else if (!shared)
                moved.indices.push_back(v);
        }
        computePolygonNormal(mVertices, &moved.indices, moved.normal);
        getCornerAnglesRef(moved, mVertices, mAngles);
        for (float a : mAngles) {
            after.smallest = std::min(after.smallest, a);
            after.largest = std::max(after.largest, a);
        }
        // A triangle counts as flipped once its normal turns by more than about 84 degrees, the
        // arc cosine of 0.1; the negated comparison makes a NaN count too. Larger faces are tested
        // for self-intersection instead.
        if (moved.indices.size() == 3)
            flip = flip || !(Vector3f::dot(moved.normal, face.normal) >= 0.1f);
        else
            flip = flip || isSelfIntersecting(moved.indices, moved.normal, mVertices);
    }
    return after;
}

float ReferenceMeshDecimator::collapseCost(std::uint32_t u, std::uint32_t v, const AngleRange& before) const {
    std::vector<std::uint32_t> shared;
    for (std::uint32_t f : mVertexFaces[u]) {
        if (faceHas(f, v))
            shared.push_back(f);
    }
    // Each face of u is compared with the shared face closest to it in direction, and the worst
    // result counts. Shared faces score 0 against themselves, so sliding along a crease is cheap.
    // Leaving a right-angled crease is not: the far face has a dot product of 0 and scores 0.5,
    // which over an edge of length 2 costs 1.
    float curvature = 0.0f;
    for (std::uint32_t f : mVertexFaces[u]) {
        float smallest = FLOAT_MAX;
        for (std::uint32_t s : shared)
            smallest = std::min(smallest, (1.0f - Vector3f::dot(mFaces[f].normal, mFaces[s].normal)) * 0.5f);
        curvature = std::max(curvature, std::max(smallest, 0.0f));
    }
    bool flip = false;
    const AngleRange after = simulateCollapse(u, v, flip);
    float penalty = 0.0f;
    // A bad corner costs extra only if the collapse makes it worse: a smallest angle going from 15
    // to 12 degrees adds 1, from 15 to 18 nothing.
    if (after.smallest < 20.0f && after.smallest < before.smallest)
        penalty += 1.0f;
    if (after.largest > 160.0f && after.largest > before.largest)
        penalty += 1.0f;
    // The other terms are not negative, so this alone lifts the cost to the limit at which
    // decimate stops.
    if (flip)
        penalty += 1000.0f;
    const Vector3f& a = mVertices[u];
    const Vector3f& b = mVertices[v];
    const float distance = std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
    return curvature * distance + penalty;
}

// Refreshes the record but not the queue; the callers add the entry themselves.
void ReferenceMeshDecimator::updateCost(std::uint32_t u) {
    Record& record = mRecords[u];
    if (mLocked[u]) {
        record.flag = true;
        return;
    }
    const std::vector<std::uint32_t> neighbours = collectNeighbours(u);
    const AngleRange before = getAngleRange(u);
    float best = FLOAT_MAX;
    std::uint32_t target = 0;
    bool found = false;
    for (std::uint32_t w : neighbours) {
        const float cost = collapseCost(u, w, before);
        if (!found || cost < best) {
            best = cost;
            target = w;
            found = true;
        }
    }
    record.flag = false;
    record.target = found ? target : 0;
    record.cost = found ? best : FLOAT_MAX;
}

void ReferenceMeshDecimator::markDirty(std::uint32_t v) {
    if (!mIsDirty[v]) {
        mIsDirty[v] = true;
        mDirty.push_back(v);
    }
}

// Relies on decimate having dropped the old queue entries of the dirty vertices, or they would be
// queued twice. Sorting makes ties depend on the vertex index instead of the order of the
// collapses.
void ReferenceMeshDecimator::updateDirtyCosts() {
    std::sort(mDirty.begin(), mDirty.end());
    for (std::uint32_t u : mDirty) {
        mIsDirty[u] = false;
        updateCost(u);
        if (!mRecords[u].flag)
            mCandidates.emplace(mRecords[u].cost, u);
    }
    mDirty.clear();
}

// Expects a vertex that is not dirty. Removing its target would have marked it, so a clean vertex
// has a target that still stands.
void ReferenceMeshDecimator::collapse(std::uint32_t u) {
    const std::uint32_t v = mRecords[u].target;
    std::vector<std::uint32_t> shared;
    for (std::uint32_t f : mVertexFaces[u]) {
        if (std::find(mVertexFaces[v].begin(), mVertexFaces[v].end(), f) != mVertexFaces[v].end())
            shared.push_back(f);
    }
    // Gathered before any face is rewritten, while the faces still name all the vertices around
    // both ends.
    std::set<std::uint32_t> affected;
    for (std::uint32_t w : {u, v}) {
        for (std::uint32_t f : mVertexFaces[w])
            affected.insert(mFaces[f].indices.begin(), mFaces[f].indices.end());
    }
    affected.erase(u);

    // Moved corners take over the normal and UV indices that v has in the first shared face, as
    // their own belonged to the place of u. With v at corner 2 there, entry 2 is copied.
    const Mesh::Polygon* s0 = shared.empty() ? nullptr : &mFaces[shared.front()];
    std::size_t j = 0;
    if (s0)
        j = std::size_t(std::find(s0->indices.begin(), s0->indices.end(), v) - s0->indices.begin());
    for (std::uint32_t f : mVertexFaces[u]) {
        if (std::find(shared.begin(), shared.end(), f) != shared.end())
            continue;
        Mesh::Polygon& face = mFaces[f];
        for (std::size_t k = 0; k < face.indices.size(); ++k) {
            if (face.indices[k] != u)
                continue;
            face.indices[k] = v;
            if (!s0)
                continue;
            if (!s0->normalIndices.empty() && k < face.normalIndices.size())
                face.normalIndices[k] = s0->normalIndices[j];
            for (std::size_t set = 0; set < UV_SET_COUNT; ++set) {
                if (!s0->uvIndices[set].empty() && k < face.uvIndices[set].size())
                    face.uvIndices[set][k] = s0->uvIndices[set][j];
            }
        }
        if (s0)
            face.edgeNormals = s0->edgeNormals;
        computePolygonNormal(mVertices, &face.indices, face.normal);
        // The face was not shared, so it cannot be in the list of v yet.
        mVertexFaces[v].push_back(f);
    }
    for (std::uint32_t f : shared) {
        Mesh::Polygon& face = mFaces[f];
        if (face.indices.size() > 3) {
            const auto k = std::size_t(std::find(face.indices.begin(), face.indices.end(), u) - face.indices.begin());
            // The corner count is captured before anything is erased. A list without one entry per
            // corner, such as an empty UV list, is left alone.
            const auto eraseAt = [k, n = face.indices.size()](util::CornerIndexList& list) {
                if (list.size() == n)
                    list.erase(list.begin() + std::ptrdiff_t(k));
            };
            eraseAt(face.normalIndices);
            for (auto& list : face.uvIndices)
                eraseAt(list);
            eraseAt(face.indices);
            computePolygonNormal(mVertices, &face.indices, face.normal);
        } else {
            for (std::uint32_t w : face.indices) {
                if (w == u)
                    continue;
                auto& list = mVertexFaces[w];
                list.erase(std::remove(list.begin(), list.end(), f), list.end());
            }
            face.clear();
        }
    }
    mVertexFaces[u].clear();
    mRecords[u].flag = true;
    for (std::uint32_t w : affected) {
        if (w < mRecords.size() && !mRecords[w].flag)
            markDirty(w);
    }
}

// Works in rounds, recomputing costs between them instead of after each collapse. Skipped dirty
// entries use up the round's budget as well: with n = 10, a round may end after 6 removals and 4
// skips, and the next one has room for the remaining 4.
std::size_t ReferenceMeshDecimator::decimate(std::size_t n) {
    std::size_t removed = 0;
    for (;;) {
        std::size_t skipped = 0;
        while (removed + skipped < n && !mCandidates.empty() && mRecords[mCandidates.begin()->second].cost < 1000.0f) {
            const std::uint32_t u = mCandidates.begin()->second;
            mCandidates.erase(mCandidates.begin());
            if (mIsDirty[u]) {
                ++skipped;
                continue;
            }
            collapse(u);
            if (++removed == n)
                return removed;
        }
        const bool exhausted = mCandidates.empty() || !(mRecords[mCandidates.begin()->second].cost < 1000.0f);
        // After a skip the search goes on even with the queue exhausted, because the recomputed
        // costs may fall below the limit.
        if (exhausted && skipped == 0)
            return removed;
        // Dirty vertices that were not reached still have entries under their old cost. These must
        // go before updateDirtyCosts queues the new ones.
        for (auto it = mCandidates.begin(); it != mCandidates.end();) {
            if (mIsDirty[it->second])
                it = mCandidates.erase(it);
            else
                ++it;
        }
        updateDirtyCosts();
    }
}

} // namespace meshtest

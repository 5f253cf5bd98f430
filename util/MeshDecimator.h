#pragma once

#include "util/Mesh.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <vector>

namespace util {

class BatchThreads;

// Removes vertices of a mesh one at a time by collapsing each onto a neighbour, cheapest first:
// cost is curvature times edge length, with penalties for thin or wide corners and a
// prohibitive one for flipping faces. Border vertices and the vertices of holes and of faces
// with holes never move. Works on the faces in place and never renumbers: the caller removes the
// emptied faces and orphaned vertices and resets the mesh cache.
//
// Candidates are taken in passes: a pass collapses the cheapest vertices whose neighbourhood has
// not changed in it and skips the others; between passes the changed vertices are evaluated
// again. Equal costs go in the order they were evaluated.
//
// On large meshes the evaluations (the first of every vertex, then each pass's batch) run on
// the shared batch threads (BatchThreads::tryShared), batch by batch whenever no other
// decimation holds them, else on the calling thread; each is a function of the mesh between
// passes and the records are queued in vertex order as on one thread, so the result is the same.
class MeshDecimator {
public:
    MeshDecimator(const std::vector<Vector3f>& vertices, std::vector<Mesh::Polygon>& faces,
                  const Mesh::HoleMap& holeMap);
    ~MeshDecimator();
    MeshDecimator(const MeshDecimator&) = delete;
    MeshDecimator& operator=(const MeshDecimator&) = delete;

    // Removes up to n vertices; returns the number removed.
    std::size_t decimate(std::size_t n);

    // Whether the decimator can hold the faces: each of fewer than 2^30 corners, and fewer than
    // 2^32 corners in the faces of more than four. Meshes beyond that are left as they are.
    static bool fits(const std::vector<Mesh::Polygon>& faces);

    // The process-wide table of acos(i * s), s = 1 - cos(1 degree), built once.
    static const std::vector<float>& cornerAngleTable();

    // Unit direction of an edge; (0, 1, 0) with ok false for a degenerate one.
    struct EdgeDirection {
        Vector3f d;
        bool ok;
    };

private:
    friend struct MeshDecimatorTestAccess;

    // threads: how many evaluate (the calling thread among them) on threads of the decimator's
    // own; 0 chooses by the mesh's size and takes the shared threads. The result is the same for
    // every count.
    MeshDecimator(const std::vector<Vector3f>& vertices, std::vector<Mesh::Polygon>& faces,
                  const Mesh::HoleMap& holeMap, unsigned threads);

    struct Record {
        std::uint32_t target = 0;
        float cost = 0;
    };
    struct AngleRange {
        float smallest;
        float largest;
    };
    // A queue entry; it is stale once its vertex has been taken or evaluated again. The rank is
    // the cost's key (sortKey, whose unsigned order is the cost order) above the evaluation order.
    struct Candidate {
        std::uint64_t rank;
        std::uint32_t vertex;
    };

    // What an evaluation writes besides the vertex's record and flags: one per thread.
    static constexpr std::size_t FAN_SIZE = 32;
    static constexpr std::uint32_t NO_SIDE = 0xFFFFFFFFu;
    struct Scratch {
        std::vector<std::uint32_t> neighbours;
        // Per face of the vertex collected: the neighbour indices of its corners before and after
        // the vertex (NO_SIDE for a face without it).
        struct FaceSides {
            std::uint32_t before;
            std::uint32_t after;
        };
        std::vector<FaceSides> faceSides;
        std::vector<std::uint32_t> shared;
        std::vector<float> base;
        std::vector<std::uint64_t> sharedMask;
        std::vector<float> terms;
        std::vector<std::uint32_t> order;
        // Whether the faces of the vertex in baseCosts are all triangles holding it once.
        bool fan = false;
        // The fan's ring edges (after to before, per face) once computed in this evaluation, and
        // the directions from the target to each neighbour.
        bool ringReady = false;
        struct FanScratch {
            // The neighbours' positions, the ring edges and the directions from the target.
            alignas(16) float nx[FAN_SIZE], ny[FAN_SIZE], nz[FAN_SIZE];
            alignas(16) float rx[FAN_SIZE], ry[FAN_SIZE], rz[FAN_SIZE];
            alignas(16) float sx[FAN_SIZE], sy[FAN_SIZE], sz[FAN_SIZE];
            std::uint32_t ringOk = 0;
            std::uint32_t spokeOk = 0;
        };
        FanScratch fanScratch{};
        // The cosine bounds of the last thin and wide angles (NaN: none yet), and the
        // plain-triangle bound of penalty() for the last pair.
        struct CornerBounds {
            float thin = std::numeric_limits<float>::quiet_NaN();
            float wide = std::numeric_limits<float>::quiet_NaN();
            float thinCosine = 0.0f;
            float wideCosine = 0.0f;
            bool thinValid = false;
            bool wideValid = false;
        };
        CornerBounds bounds;
        struct PlainBound {
            float thin = std::numeric_limits<float>::quiet_NaN();
            float wide = std::numeric_limits<float>::quiet_NaN();
            float bound = -1.0f;
        };
        PlainBound plainBound;
        // positionCosine per table position once asked (negative: not yet).
        std::vector<float> positionCosines;
        Mesh::Polygon moved;
        std::vector<EdgeDirection> edges;
    };

    void lockBorders();
    void collectNeighbours(Scratch& s, std::uint32_t u) const;
    // The face's corner angle range, computed once after each change of the face.
    const AngleRange& faceAngleRange(std::uint32_t face, std::vector<EdgeDirection>& edges);
    AngleRange getAngleRange(Scratch& s, std::uint32_t u);
    // The cost of collapsing u onto v without its penalties, and the shared faces in mShared.
    float baseCost(Scratch& s, std::uint32_t u, std::uint32_t v) const;
    // baseCost of u onto each of its neighbours into s.base.
    void baseCosts(Scratch& s, std::uint32_t u) const;
    // The penalties of collapsing u onto v into out; false, early, once base plus penalties
    // passes the bound (or reaches it, with loseOnTie).
    // sharedMask, when given, holds bit j set for each face j of u that has v (baseCosts); a
    // moved triangle whose corners all have absolute cosines below plainBound adds no angle
    // penalty.
    bool penalty(Scratch& s, std::uint32_t u, std::uint32_t v, const std::uint64_t* sharedMask,
                 const AngleRange& before, float plainBound, float base, float bound, bool loseOnTie, float& out) const;
    // penalty() for an evaluation whose faces are all triangles holding u once (s.fan), onto
    // neighbour i; decided false when it cannot tell (penalty() decides then).
    bool fanPenalty(Scratch& s, std::uint32_t u, std::size_t i, float base, float bound, bool loseOnTie, float& out,
                    bool& decided) const;
    // Sets s.bounds for the thresholds; whether the cosine bounds exist.
    static bool cornerBounds(Scratch& s, float thin, float wide);
    // plainCosine of the thresholds, kept for the last pair.
    static float plainBound(Scratch& s, float thin, float wide);
    // Evaluates u: its record (left as it is for a locked vertex). Reads the mesh state only,
    // apart from the face angle ranges it computes when they are stale (none, with threads: see
    // mStaleAngles).
    void updateCost(Scratch& s, std::uint32_t u);
    // updateCost of each of the vertices, on the threads when they are many.
    void updateCosts(const std::vector<std::uint32_t>& vertices);
    void refreshAngles();
    // work(begin, end, slot) over [0, count): on the threads in chunks when there are threads and
    // at least parallelFrom items, else as one range on the calling thread.
    template <class Work>
    void forRange(std::size_t count, std::size_t chunk, std::size_t parallelFrom, const Work& work);
    void updateDirtyCosts();
    void collapse(std::uint32_t u);
    std::size_t decimateFaces(std::size_t n);
    void prefetchAhead() const;
    void writeBack();
    bool faceHas(std::uint32_t face, std::uint32_t v) const;
    std::span<const std::uint32_t> facesOf(std::uint32_t v) const {
        const VertexData& list = mVertex[v];
        if (list.count == VertexData::SPILLED)
            return mSpilledFaces[list.items[0]];
        return {list.items, list.count};
    }
    void addFace(std::uint32_t v, std::uint32_t f);
    void removeFace(std::uint32_t v, std::uint32_t f);
    void clearFaces(std::uint32_t v);
    void markDirty(std::uint32_t v);
    // Marks u's queue entry, if any, stale.
    void dropLive(std::uint32_t u);
    static std::uint32_t sortKey(float cost);
    // sortKey(1000): a collapse of this cost or more is never made.
    static const std::uint32_t PROHIBITIVE_KEY;
    bool isLive(const Candidate& c) const;
    // Adds u's record to the entries that settleQueue merges into the queue.
    void push(std::uint32_t u);
    void settleQueue();
    void renumber();
    // Steps past stale entries at the head of the queue; whether a live one is left.
    bool hasLiveTop();

    const std::uint32_t* corners(std::uint32_t face) const {
        const FaceData& data = mFace[face];
        return (data.bits & FaceData::PACKED) != 0 ? mCorners.data() + data.at[0] : data.at;
    }
    std::uint32_t* corners(std::uint32_t face) {
        FaceData& data = mFace[face];
        return (data.bits & FaceData::PACKED) != 0 ? mCorners.data() + data.at[0] : data.at;
    }

    const std::vector<Vector3f>& mVertices;
    std::vector<Mesh::Polygon>& mFaces;
    // What a collapse and the evaluation read of a face, kept equal to mFaces, in half a cache
    // line: its corners (up to INLINE in place, more in mCorners from at[0]), their count and
    // its normal.
    struct alignas(32) FaceData {
        static constexpr std::uint32_t INLINE = 4;
        // Flags above the count (faces hold fewer than 2^30 corners): the corners lie in
        // mCorners; the face changed since its angle range in mAngles was computed.
        static constexpr std::uint32_t PACKED = 0x80000000u;
        static constexpr std::uint32_t STALE = 0x40000000u;
        static constexpr std::uint32_t COUNT = 0x3FFFFFFFu;
        std::uint32_t at[INLINE] = {};
        std::uint32_t bits = STALE;
        Vector3f normal{};
        std::uint32_t size() const { return bits & COUNT; }
        void setSize(std::uint32_t n) { bits = (bits & ~COUNT) | n; }
    };
    std::vector<FaceData> mFace;
    // The corners of the faces with more than FaceData::INLINE.
    std::vector<std::uint32_t> mCorners;
    // Each face's corner angle range, valid while the face is not STALE.
    std::vector<AngleRange> mAngles;
    std::vector<std::uint8_t> mLocked;
    // What a collapse and an evaluation read of a vertex, in one cache line: its faces (up to
    // INLINE in place, more in a list of mSpilledFaces whose index then sits in items[0]; a list
    // once spilled stays there) and its record.
    struct alignas(64) VertexData {
        static constexpr std::uint32_t INLINE = 12;
        static constexpr std::uint32_t SPILLED = 0xFFFFFFFFu;
        std::uint32_t count = 0;
        std::uint32_t items[INLINE];
        Record record;
    };
    std::vector<VertexData> mVertex;
    // The order of each vertex's live queue entry (0: none), apart from mVertex: most entries a
    // pass takes are stale or skipped, and this array is a sixteenth of the size.
    std::vector<std::uint32_t> mLiveOrder;
    std::vector<std::vector<std::uint32_t>> mSpilledFaces;
    // A bit per vertex (a collapse reads those of its neighbourhood: the bits stay in cache).
    struct VertexBits {
        explicit VertexBits(std::size_t n) : words((n + 63) / 64, 0) {}
        bool test(std::uint32_t v) const { return (words[v / 64] >> (v % 64) & 1) != 0; }
        void set(std::uint32_t v) { words[v / 64] |= std::uint64_t(1) << (v % 64); }
        void reset(std::uint32_t v) { words[v / 64] &= ~(std::uint64_t(1) << (v % 64)); }
        std::vector<std::uint64_t> words;
    };
    // Not a candidate: locked or taken. Only the calling thread writes these, between batches.
    VertexBits mInactive;
    // Without normal or UV index lists, the faces' corners and normals live in the packed
    // arrays while decimating and the changed faces (mTouched) are written back at the end.
    bool mPlain = false;
    std::vector<bool> mFaceTouched;
    std::vector<std::uint32_t> mTouched;
    // The queue sorted by rank from mHead on (the entries before it are taken), the entries
    // added since it was last settled, and the merge's space.
    std::vector<Candidate> mQueue;
    std::size_t mHead = 0;
    std::vector<Candidate> mIncoming;
    std::vector<Candidate> mMerged;
    std::uint32_t mNextOrder = 1;
    // Vertices with a live entry (a non-zero mLiveOrder).
    std::size_t mLiveCount = 0;
    // The dirty vertices: a bit per vertex and the list, in vertex order when it is worked off.
    VertexBits mDirtyBits;
    std::vector<std::uint32_t> mDirty;
    // Whether a vertex's faces changed since its record was evaluated: a dirty vertex whose
    // faces did not (it only shares a face with the target of a collapse) keeps its record, as
    // its evaluation reads nothing else that a collapse changes.
    VertexBits mFacesChanged;
    // Changed faces whose angle ranges are computed before the next batch of evaluations (with
    // threads: the evaluations then only read them).
    std::vector<std::uint32_t> mStaleAngles;
    std::vector<std::uint32_t> mShared;
    std::vector<std::uint32_t> mEvaluate;
    // One per thread a batch may run on.
    std::vector<Scratch> mScratch;
    // Whether batches may run on threads: then the face angle ranges are computed ahead.
    bool mParallel = false;
    // Threads of its own when a count was asked for, else the shared ones are taken per batch.
    std::unique_ptr<BatchThreads> mOwnThreads;
};

} // namespace util

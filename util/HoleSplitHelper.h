#pragma once

#include "util/Mesh.h"

#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <vector>

namespace util {

// Marks the vertices lying on a cut: below the old vertex count by a field value of exactly 0
// (with a UV set, through the corners' UV indices, the last corner visited deciding), from the
// old count to the new one always.
void getOnCutVertexBits(std::size_t oldVertexCount, std::size_t newVertexCount, const std::vector<float>& field,
                        std::optional<std::size_t> uvSet, const std::vector<Mesh::Polygon>& faces,
                        std::vector<bool>& bits);

// Rebuilds a mesh's hole table after a cut: records which faces replaced each face of the table
// on either side, rebuilds each side's table, and merges holes the cut opened into the pieces of
// their outer face.
class HoleSplitHelper {
public:
    // Walks the cut line through an outer face and the holes the cut opened, yielding hole-free
    // faces that follow the outer boundary, the line and the notches.
    class OverlappingEdgesIterator {
    public:
        struct CutPoint {
            std::uint64_t face = 0;
            std::uint64_t corner = 0;
            bool isRunStart = false;
            bool isHole = false;
            bool visited = false;
        };

        // The lists must outlive the iterator and stay unchanged while it is used.
        OverlappingEdgesIterator(const std::vector<Vector3f>& vertices, const std::vector<bool>& onCut,
                                 std::uint32_t outerFace, const std::vector<std::uint32_t>& cutHoles,
                                 const std::vector<Mesh::Polygon>& faces);
        // The next face, from the first unvisited cut point; RuntimeErrorST when all are visited.
        Mesh::Polygon getNextFace();
        std::uint64_t getVisitedCount() const { return mVisitedCount; }
        std::size_t getCutPointCount() const { return mCutPointDataMap.size(); }
        const std::map<float, CutPoint>& getCutPoints() const { return mCutPointDataMap; }

    private:
        void appendCorner(Mesh::Polygon& target, std::uint64_t face, std::uint64_t corner) const;

        const std::vector<Mesh::Polygon>* mFaces;
        std::map<float, CutPoint> mCutPointDataMap;
        std::map<std::uint64_t, std::set<std::uint64_t>> mCutCorners;
        std::map<float, CutPoint>::iterator mCurrent;
        std::uint64_t mVisitedCount = 0;
    };

    explicit HoleSplitHelper(const std::vector<std::uint32_t>& holeTable);

    // Corners i whose next corner (previous with reverse) lies on the cut while the one after it
    // does not.
    static std::vector<std::uint32_t> findStartCorners(const Mesh::Polygon& face, const std::vector<bool>& onCut,
                                                       bool reverse);
    // One side's table from the old table and that side's replacement map; only groups with holes.
    void rebuildHoleTable(const std::vector<Vector3f>& vertices, const std::vector<Mesh::Polygon>& faces,
                          const std::map<std::uint32_t, std::vector<std::uint32_t>>& sideMap,
                          std::vector<std::uint32_t>& table) const;
    // Replaces every group of the table by the result of mergeCutHoleGroup.
    void mergeCutHoles(const std::vector<Vector3f>& vertices, std::uint32_t firstNewVertex,
                       const std::vector<bool>& onCut, std::vector<Mesh::Polygon>& faces,
                       std::vector<std::uint32_t>& sideFaces, std::vector<std::uint32_t>& table) const;
    void mergeCutHoleGroup(const std::vector<Vector3f>& vertices, std::uint32_t firstNewVertex,
                           const std::vector<bool>& onCut, std::uint32_t outerFace,
                           std::span<const std::uint32_t> holes, std::vector<Mesh::Polygon>& faces,
                           std::vector<std::uint32_t>& sideFaces, std::vector<std::uint32_t>& out) const;

    std::vector<std::uint32_t> mHoleTable;
    std::set<std::uint32_t> mHoleFaces;
    std::map<std::uint32_t, std::vector<std::uint32_t>> mPositiveFaces;
    std::map<std::uint32_t, std::vector<std::uint32_t>> mNegativeFaces;
    std::vector<std::uint32_t> mPositiveHoleTable;
    std::vector<std::uint32_t> mNegativeHoleTable;
};

} // namespace util

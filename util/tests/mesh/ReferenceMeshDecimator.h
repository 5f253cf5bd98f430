#pragma once

#include "util/Mesh.h"

#include <cstdint>
#include <map>
#include <vector>

namespace meshtest {

using util::Mesh;
using util::Vector3f;

// The decimator as first written, kept as the reference its faster successor must match face for
// face. Removes vertices of a mesh one at a time by collapsing each onto a neighbour, cheapest first:
// cost is curvature times edge length, with penalties for thin or wide corners and a
// prohibitive one for flipping faces. Border vertices and the vertices of holes and of faces
// with holes never move. Works on the faces in place and never renumbers: the caller removes the
// emptied faces and orphaned vertices and resets the mesh cache.
class ReferenceMeshDecimator {
public:
    ReferenceMeshDecimator(const std::vector<Vector3f>& vertices, std::vector<Mesh::Polygon>& faces,
                           const Mesh::HoleMap& holeMap);

    // Removes up to n vertices; returns the number removed.
    std::size_t decimate(std::size_t n);

private:
    struct Record {
        bool flag = true; // not a candidate: locked or not evaluated yet
        std::uint32_t target = 0;
        float cost = 0;
    };
    struct AngleRange {
        float smallest;
        float largest;
    };

    std::vector<std::uint32_t> collectNeighbours(std::uint32_t u) const;
    AngleRange getAngleRange(std::uint32_t u) const;
    float collapseCost(std::uint32_t u, std::uint32_t v, const AngleRange& before) const;
    // The corner angle range after collapsing u onto v; flip is set when a face would flip.
    AngleRange simulateCollapse(std::uint32_t u, std::uint32_t v, bool& flip) const;
    void updateCost(std::uint32_t u);
    void updateDirtyCosts();
    void collapse(std::uint32_t u);
    bool faceHas(std::uint32_t face, std::uint32_t v) const;
    void markDirty(std::uint32_t v);

    const std::vector<Vector3f>& mVertices;
    std::vector<Mesh::Polygon>& mFaces;
    std::vector<bool> mLocked;
    std::vector<std::vector<std::uint32_t>> mVertexFaces;
    std::vector<Record> mRecords;
    std::multimap<float, std::uint32_t> mCandidates;
    // The dirty vertices: a flag per vertex and the list, sorted when it is worked off.
    std::vector<bool> mIsDirty;
    std::vector<std::uint32_t> mDirty;
    // Scratch space of the cost evaluation (one decimator serves one thread).
    mutable std::vector<float> mAngles;
    mutable Mesh::Polygon mMoved;
};

} // namespace meshtest

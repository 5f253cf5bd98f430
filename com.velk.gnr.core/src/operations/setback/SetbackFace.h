#pragma once

// One face of a setback: per edge a band (the part of the face within the edge's distance of
// the edge), the remainder outside all bands, and the meshes of groups of bands and of the
// remainder. The planar work runs in the face's own frame on integer polygon sets
// (operations/PolygonSet.h); result meshes come back in mesh coordinates.

#include "operations/PolygonSet.h"

#include "util/Matrix.h"
#include "util/Mesh.h"
#include "util/Vector3.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace util {
class FaceAttributeInterpolator;
class Triangulator;
} // namespace util

namespace core::ops {

class OperationContext;
class SetbackFace;

// Where the distances of one setback call come from. Per-edge lists are indexed by the global
// edge number of the calling operation (all faces of all meshes, hole faces included).
struct SetbackParameters {
    double targetArea = 0.0; // the remainder area wanted (by area only)
    bool byArea = false;
    double defaultDistance = 0.0; // edges without a value in distances
    std::vector<double> distances;
    std::vector<double> maximumDistances; // by area only; missing values mean no maximum

    // The area search (SetbackToArea.cpp): one extra distance for every selected edge of every
    // record, chosen so that the records' remainders together have the target area; the records
    // are left with the bands and remainders of that distance. Returns the number of evaluations
    // (band builds of all records) it made.
    std::size_t solveDistanceForArea(const std::vector<std::unique_ptr<SetbackFace>>& records) const;
};

struct SetbackBand {
    std::unique_ptr<PolygonSet> polygon; // null until the bands are built
    double distance = 0.0;
};

namespace setbackrules {
// Edges with a smaller distance get no band; also the tolerance of every intersection.
inline constexpr double MIN_DISTANCE = static_cast<double>(0.0008f);
inline constexpr double PARALLEL_LIMIT = 1e-25;
inline constexpr double STRAIGHT_CORNER_DEGREES = 165.0;
inline constexpr double REFLEX_CORNER_DEGREES = 225.0;
inline constexpr double RIGHT_CORNER_DEGREES = 90.0;
inline constexpr double NULL_CORNER_DEGREES = 0.001;
inline constexpr double FULL_TURN_CAP_DEGREES = 359.999;
// Squared distances: a result vertex keeping an outline corner, a vertex on an outline edge.
inline constexpr double VERTEX_MATCH_SQUARED = 1.024e-5;
inline constexpr double ON_EDGE_SQUARED = 6.4e-7;
// "all groups" for buildSelectorMesh.
inline constexpr std::int32_t ALL_GROUPS = -1;
} // namespace setbackrules

class SetbackFace {
public:
    using Point = std::array<double, 2>;

    // Captures face `face` of the mesh (not owned; it must outlive the record), its holes by the
    // hole map and its attributes through the triangulator (used during construction only).
    SetbackFace(const util::Mesh& mesh, const util::Mesh::HoleMap& holeMap, std::size_t face, std::uint32_t edgeOffset,
                std::size_t groupCount, util::Triangulator& triangulator);
    SetbackFace(const SetbackFace&) = delete;
    SetbackFace& operator=(const SetbackFace&) = delete;
    ~SetbackFace();

    // Enters the distances of group k's edges into the bands map; extra grows each distance up
    // to its maximum (by area).
    void setDistances(std::size_t group, const SetbackParameters& parameters, double extra);
    // Clears the bands map, then setDistances for every group in order.
    void resetDistances(const SetbackParameters& parameters, double extra);
    // Traces every band of the map and the remainder; withGroups treats consecutive edges of one
    // group as one run. std::runtime_error "Setback failed, parallel lines!" from a ray.
    void buildBands(bool withGroups);

    // Area of the current remainder, holes cut out; 0 without one.
    double remainderArea() const;
    // The remainder in mesh coordinates, or null.
    std::unique_ptr<util::Mesh> buildRemainderMesh() const;
    // The union of the bands of group k (setbackrules::ALL_GROUPS: of every group in group order) in
    // mesh coordinates, or null; consumes those bands, and cuts their area out of the bands left,
    // so that a group served earlier keeps an overlap.
    std::unique_ptr<util::Mesh> buildSelectorMesh(std::int32_t group, const util::Mesh* remainder);
    // Cuts the face's holes out of a result mesh.
    void imprintHoles(util::Mesh& mesh) const;
    // Gives a result mesh the source face's normals and texture coordinates (it may be replaced).
    void applyAttributes(std::unique_ptr<util::Mesh>& mesh) const;

    // Fills group k with the edges the selector picks that no group holds yet, then fills short
    // gaps (gapTolerance < 0: none). Defined with the selectors (SetbackSelectors.cpp).
    void assignSelectorEdges(OperationContext& context, std::size_t group, std::int32_t selector, double indexValue,
                             std::size_t uvSet, float gapTolerance);

    const util::Mesh& mesh() const { return mMesh; }
    std::size_t faceIndex() const { return mFace; }
    std::uint32_t edgeOffset() const { return mEdgeOffset; }
    float meanHeight() const { return mMeanHeight; }
    const std::vector<Point>& outline() const { return mOutline; }
    const util::Matrixf& toMesh() const { return mToMesh; }
    const std::map<std::uint32_t, SetbackBand>& bands() const { return mBands; }
    const PolygonSet* remainderPolygon() const { return mRemainder.get(); }
    std::vector<std::uint32_t>& selectorEdges(std::size_t group) { return mSelectorEdges.at(group); }
    const std::vector<std::uint32_t>& selectorEdges(std::size_t group) const { return mSelectorEdges.at(group); }
    std::size_t groupCount() const { return mSelectorEdges.size(); }
    bool hasHoles() const { return !mHolePrisms.empty(); }

private:
    enum class Direction { Forward, Backward };
    struct Tracer;

    // Appends the side of edge e's band walked in the given direction to side (which holds its
    // first point).
    void traceSide(std::uint32_t e, double d, Direction direction, const std::vector<std::int32_t>* groupOf,
                   std::vector<Point>& side) const;
    // Cleans a mesh made from a polygon set in the face frame: overlapping edges joined, sharp
    // corners removed; the returned selection marks the vertices that keep no outline corner.
    std::vector<bool> cleanRounding(util::Mesh& mesh) const;
    // Rotates every face so that it starts on the outline edge it lies on (or next to the first
    // outline edge) and orders the faces by that edge.
    void orderFaces(util::Mesh& mesh, const std::vector<std::uint32_t>& edges) const;

    const util::Mesh& mMesh;
    std::size_t mFace;
    std::uint32_t mEdgeOffset;
    float mMeanHeight = 0.0f;
    std::vector<Point> mOutline;
    util::Matrixf mToMesh = util::Matrixf::identity();
    std::unique_ptr<PolygonSet> mFacePolygon;
    // The face polygon's ring without its repeat, empty when it is not simple.
    std::vector<PolygonPoint> mFaceRing;
    std::unique_ptr<PolygonSet> mRemainder;
    std::vector<std::vector<std::uint32_t>> mSelectorEdges;
    std::vector<std::unique_ptr<util::Mesh>> mHolePrisms;
    std::unique_ptr<util::FaceAttributeInterpolator> mInterpolator;
    util::Vector3f mHoleDirection{0, 0, 1};
    // Traced distances are clamped to the outline's diagonal + 1 (set by buildBands).
    double mTraceLimit = 0.0;
    std::map<std::uint32_t, SetbackBand> mBands;
};

} // namespace core::ops

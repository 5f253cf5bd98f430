#pragma once

// The steps of the envelope construction (buildFaceEnvelope), exposed for their tests. All slab
// geometry is in the local frame of the flat face: base plane y = constant, y up.

#include "util/Mesh.h"
#include "util/Vector3.h"
#include "util/envelope/EnvelopeSlabs.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace util {

// --- side planes ---
// One quad per base edge k ("sidePlanesMesh", face k = [4k, ..., 4k + 3]): the edge extended by
// 20 at both ends, rising 20 along the slope at edgeAngles[edgeIds[k]] degrees; slopes below 1
// degree are raised to 1 degree with a warning line. Normals point away from the volume.
std::unique_ptr<Mesh> buildSidePlanes(const Mesh& base, const std::vector<float>& edgeAngles,
                                      const std::vector<std::uint32_t>& edgeIds, const Vector3f& direction,
                                      std::wstring* warnings);
// Trims every side plane against its neighbours (a vertical corner plane where they are within
// the cosine threshold of parallel); failed receives the faces that vanished. Never null.
std::unique_ptr<Mesh> bicut(const Mesh& base, const Mesh& sidePlanes, float threshold,
                            std::vector<std::uint32_t>& failed);

// --- new base meshes ---
// The top outline of the cut side faces split into simple loops, one "baseMesh" each with the
// source edge id of every edge; pinch and touch points with the edge whose side face gets them.
void extractNewBaseMeshes(const Mesh& sideMesh, const std::vector<std::uint32_t>& edgeIds,
                          std::vector<std::unique_ptr<Mesh>>& baseMeshes,
                          std::vector<std::vector<std::uint32_t>>& edgeIdLists,
                          std::vector<std::uint32_t>& splitEdgeIds, std::vector<Vector3f>& splitPoints);
// Where the loop touches itself: an edge position and the vertex position touching it.
bool findLoopTouch(const std::vector<Vector3f>& points, const std::vector<std::uint32_t>& loop, std::size_t& edge,
                   std::size_t& vertex);
// The two loops a touch of vertex position v on edge position e makes; both keep the touch point.
void splitLoopAt(const std::vector<std::uint32_t>& loop, const std::vector<std::uint32_t>& ids, std::size_t e,
                 std::size_t v, std::vector<std::uint32_t>& loopA, std::vector<std::uint32_t>& loopB,
                 std::vector<std::uint32_t>& idsA, std::vector<std::uint32_t>& idsB);

// --- slab cut ---
// Grows the slab above item (group, item): stores its side mesh and split lists, may mark it done
// and appends the items above to the next group. 1 when the trimmed side faces lost a face.
int cutY(SlabGroups& groups, std::size_t group, std::size_t item, float maxHeight, const std::vector<float>& edgeAngles,
         const std::vector<EnvelopeLevel>& levels, const Vector3f& direction, std::wstring* warnings);
// The lowest height above the base where a corner ridge pierces another side face.
float lowestSplitHeight(const Mesh& sideFaces);
// Makes consecutive side faces share their top corners.
void enforceSideFaces(std::unique_ptr<Mesh>& sideFaces, float tolerance);

// --- side faces of the volume ---
// The slab faces of source edge k stacked and merged ("combined side faces"); a new polygon
// starts at the split height. Null when no item has a side face for k.
std::unique_ptr<Mesh> combineSideFaces(const SlabGroups& groups, std::uint32_t edge, float splitHeight);

// --- non-planar faces ---
// The volume with its vertices moved by the height of the face beneath them.
std::unique_ptr<Mesh> nonplanarizeEnvelope(const Mesh& flatFace, const std::vector<float>& heights,
                                           const Vector3f& direction, const Mesh& volume);
void distributeOffsets(std::vector<Vector3f>& positions, const std::vector<const Mesh::Polygon*>& faces,
                       const std::vector<Vector3f>& directions, const std::vector<float>& lengths,
                       std::vector<float>& applied);
bool pointsIntoCorner(const std::vector<Vector3f>& positions, const Mesh::Polygon& face, std::size_t corner,
                      const Vector3f& u);
float distanceToOppositeEdge(const std::vector<Vector3f>& positions, const Mesh::Polygon& face, std::size_t corner,
                             const Vector3f& u);

// --- holes ---
// The punched volume with inner side faces along every edge of the hole face, their bottoms on
// the hole's corners ("EnvelopeWithInnerFaces"). Throws std::runtime_error.
std::unique_ptr<Mesh> addInnerSideFacesAndNonplanarizeHoles(const Mesh& volume, const Mesh& source,
                                                            std::size_t holeFace, const Vector3f& direction);
// The lowest and highest vertex near the ray; throws when the ray meets no vertex at all.
bool findVertexClosestToRay(const std::vector<Vector3f>& vertices, const Vector3f& origin, const Vector3f& u,
                            std::uint32_t& lower, std::uint32_t& upper);
// Whether vertex x, moved along u, lands on the segment from vertex i to vertex j.
bool projectsOntoSegment(const std::vector<Vector3f>& vertices, std::uint32_t i, std::uint32_t j, std::uint32_t x,
                         const Vector3f& u);
// The chain of successors from start to target (both excluded); false when it breaks off, meets
// a forbidden vertex or runs longer than the map (a cycle).
bool followSuccessors(const std::map<std::uint32_t, std::uint32_t>& successors, std::uint32_t start,
                      std::uint32_t target, std::uint32_t forbiddenA, std::uint32_t forbiddenB,
                      std::vector<std::uint32_t>* chain);

} // namespace util

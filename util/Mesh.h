#pragma once

#include "util/Material.h"
#include "util/Matrix.h"
#include "util/MeshBase.h"
#include "util/VertexMerge.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace util {

class BatchThreads;

class MeshEdges;
class MeshEdgesCache;

// Undirected edge key to its number of face sides (util/EdgeMap.h): pairs sorted by key, in one
// array, read like a const std::map.
class EdgeMap {
public:
    using value_type = std::pair<std::uint64_t, std::int32_t>;
    using const_iterator = std::vector<value_type>::const_iterator;

    EdgeMap() = default;
    // Pairs with strictly increasing keys.
    explicit EdgeMap(std::vector<value_type> sorted) : mEntries(std::move(sorted)) {}

    const_iterator begin() const { return mEntries.begin(); }
    const_iterator end() const { return mEntries.end(); }
    std::size_t size() const { return mEntries.size(); }
    bool empty() const { return mEntries.empty(); }
    const_iterator find(std::uint64_t key) const {
        const auto it = std::lower_bound(mEntries.begin(), mEntries.end(), key,
                                         [](const value_type& e, std::uint64_t k) { return e.first < k; });
        return it != mEntries.end() && it->first == key ? it : mEntries.end();
    }
    // The count of a key present; std::out_of_range otherwise.
    std::int32_t at(std::uint64_t key) const {
        const auto it = find(key);
        if (it == end())
            throw std::out_of_range("EdgeMap::at: no such edge");
        return it->second;
    }

private:
    std::vector<value_type> mEntries;
};

inline constexpr std::uint32_t HOLE_GROUP_END = 0xFFFFFFFFu;
// Kinds of per-mesh cache ids (util/MeshCacheIds.h).
inline constexpr unsigned MESH_CACHE_KINDS = 5;

// The hole table normalised against the face count: empty unless it holds at least two values
// and ends a group; groups headed by a face beyond the faces go whole; holes beyond the faces,
// equal to their outer face or already listed for it go; groups of one outer face are joined in
// order of first appearance; outer faces left without holes are left out (util/mesh/HoleRepair.h
// repairs the faces by it).
void readHoleTable(const std::uint32_t* table, std::size_t length, std::size_t faceCount,
                   std::vector<std::uint32_t>& out);

// An edge between two vertices; cap collectors store an edge of a face reversed.
struct DirectedEdge {
    std::uint32_t from = 0;
    std::uint32_t to = 0;
};

// The core polygon mesh: vertices, vertex normals, ten UV sets, faces (with holes), edges or
// points, materials, and lazily computed properties guarded by the mesh's own lock.
//
// A mesh is changed by one thread at a time; only the cached properties may be asked for from
// several threads at once. Every operation that changes vertices, faces or holes resets the
// cache before it returns. Passes over a mesh (clean-up, merging, orientation, clipping, meshes
// derived from its faces) are free functions of util::mesh, one header each in util/mesh/.
class Mesh : public MeshBase {
public:
    // One face, edge (two corners) or point (one corner).
    class Polygon {
    public:
        Polygon() = default;
        explicit Polygon(const std::vector<std::uint32_t>& vertexIndices);
        Polygon(const std::vector<std::uint32_t>& vertexIndices, const Vector3f& faceNormal,
                const std::array<std::vector<std::uint32_t>, UV_SET_COUNT>& uvIndexLists);
        // An edge (a, b) with its stored direction.
        Polygon(std::uint32_t a, std::uint32_t b, const Vector3f& edgeNormal);
        // A point with its stored direction.
        Polygon(std::uint32_t a, const Vector3f& pointNormal);
        // A face (or point) from its vertex indices and normal; no normal or UV indices.
        Polygon(const std::vector<std::uint32_t>& vertexIndices, const Vector3f& faceNormal);

        // Empties the twelve index lists; normal and flag stay.
        void clear();
        // Sets the vertex list to n entries and, when not empty, the normal list; every UV list
        // that is not empty is cut to n or grown to n with index 0.
        void resize(std::size_t n);
        bool isEmpty() const { return indices.empty(); }
        // Reverses the cyclic order of every index list (the old second corner becomes the
        // first) and negates the normal. With per-edge normals each edge keeps its entry.
        void reverse();
        // Removes corner i with its UV entries and normal entry; with per-edge normals the
        // merged edge keeps the normal of the longer of its two edges (the previous one on a
        // tie). The face normal stays.
        void removeCorner(std::size_t i, const std::vector<Vector3f>& vertices);
        // Inserts the source's corner c at position i, keeping every list of this polygon
        // parallel: a list this polygon lacks gets no entry, one the source lacks repeats this
        // polygon's entry (i + a - 1) mod a; with per-edge normals the split edge's normal is
        // repeated. Inserted at 0 the new corner ends last and a (the old count) is returned,
        // else i. An empty polygon takes every list the source has.
        std::size_t insertCorner(const Polygon& source, std::size_t c, std::size_t i);
        // Rotates every index list right by k (each by its own length); nothing when k equals
        // the corner count. Shape, winding and attributes stay; only the first corner changes.
        void rotate(std::size_t k);
        // Appends to side, for every UV set the source carries, the UV indices of the source's
        // corners j, j + 1, j + 1, j: the wall quad over edge j repeats the edge's UVs on top.
        static void appendSideUVIndices(const Polygon& source, Polygon& side, std::size_t j);

        // Appends the source's corner at column to the target (vertex, normal and the UV
        // indices the source has) and takes over its normal and flag. With skipRepeats nothing
        // happens when the vertex equals the target's first or last one.
        static void appendCorner(Polygon& target, const Polygon& source, std::size_t column, bool skipRepeats);
        // Removes consecutive repeated corners, cyclically, from every index list; a polygon of
        // fewer than three distinct corners is emptied. True when anything changed.
        bool removeDuplicateCorners();
        // The same, under the name the welding and merging routines use.
        bool removeRepeatedIndices();
        // Every visit of a repeated vertex but its last gets a copy of that vertex appended to
        // the vertices and is re-pointed to it; the last visit keeps the vertex.
        void detachRepeatedCorners(std::vector<Vector3f>& vertices);
        // Re-derives the UVs and normal of corner i (whose vertex moved) from the triangle of its
        // neighbours and the first further corner spanning a non-degenerate triangle with them.
        // Faces of three corners or fewer, and faces with neither UVs nor per-corner normals,
        // stay. A value differing enough from the stored one is appended and the corner
        // re-pointed; stored entries never change (CornerReinterpolation.cpp).
        void reinterpolateCorner(const std::vector<Vector3f>& vertices, UVSets& uvSets,
                                 std::vector<Vector3f>& normals, std::size_t i);
        // Interior angle in degrees at each corner, through the cosine table (reflex corners
        // against the stored normal above 180).
        void getCornerAngles(const std::vector<Vector3f>& vertices, std::vector<float>& angles) const;

        // --- cutting along a field (util/mesh/FaceCut.cpp); values are read through the value indices
        // (the vertex indices when null) ---
        // Minimum and maximum value over the corners; (3.4028235e38, -3.4028235e38) when empty.
        void getFieldRange(const std::vector<float>& field, float& min, float& max,
                           const std::vector<std::uint32_t>* valueIndices = nullptr) const;
        // One entry per edge: -1 no crossing, 0 at the start corner, (0, 1) inside the edge, 1 at
        // the end corner. The parameter is computed from the end with the smaller value index.
        void getEdgeCrossings(const std::vector<float>& field, std::vector<float>& crossings,
                              const std::vector<std::uint32_t>* valueIndices = nullptr) const;

        // This ring of the source appended to the target in a new frame: per corner a new vertex
        // rotationT (sourceFrame v - origin) and, for every UV set the ring uses, a new UV
        // coordinate; the copy indexes them, with normal (0, 0, 1) (util/mesh/FaceInFrame.cpp).
        Polygon copyInFrame(const Mesh& source, const Matrixf& sourceFrame, const Vector3f& origin,
                            const Matrixf& rotationT, Mesh& target) const;

        // --- shared runs and loops (util/mesh/FaceLoops.cpp) ---
        // Corners this face visits at start, start + 1, ... that the other face visits in the
        // opposite direction; partner is the other face's position of the run's last corner.
        struct SharedRun {
            std::size_t start = 0;
            std::size_t partner = 0;
            std::size_t length = 0;
        };
        // The run through the first occurrence of the vertex (length 0 when there is none).
        SharedRun findSharedRun(const Polygon& other, std::uint32_t vertex) const;
        // Replaces this face by the corners of other outside the run, then its own corners from
        // the run's last to its first: every list this face carries stays in step (corners of
        // other get entry 0 in a list other lacks).
        void spliceSharedRun(const Polygon& other, const SharedRun& run);
        // Inserts all corners of other, from position b on, before this face's position a.
        void insertLoop(std::size_t a, const Polygon& other, std::size_t b);
        // Reserves room in every index list for as many entries as other's list holds.
        void reserveLike(const Polygon& other);

        std::vector<std::uint32_t> indices;
        std::vector<std::uint32_t> normalIndices; // empty or one per corner (one per edge with edgeNormals)
        std::array<std::vector<std::uint32_t>, UV_SET_COUNT> uvIndices;
        Vector3f normal{0, 0, 0};
        bool edgeNormals = false;
    };

    // The flat hole table inverted: hole faces per outer face and the outer face of each hole.
    class HoleMap {
    public:
        explicit HoleMap(const std::vector<std::uint32_t>& holeTable);
        // The hole faces of an outer face in table order, or null when it has none.
        const std::vector<std::uint32_t>* getHoles(std::uint32_t outerFace) const;
        // The outer face of a hole face, or -1.
        std::int64_t getOuter(std::uint32_t holeFace) const;

        std::map<std::uint32_t, std::vector<std::uint32_t>> holesByOuter;
        std::map<std::uint32_t, std::uint32_t> outerByHole;
    };

    // The lazily computed properties. Getters compute under the lock and never call another
    // locking getter of the same mesh (the lock is not recursive).
    class Cache {
    public:
        Cache() = default;
        Cache(const Cache&) = delete;
        Cache& operator=(const Cache&) = delete;

        std::mutex mutex;
        std::unique_ptr<std::array<float, 6>> boundingBox;
        bool closednessComputed = false;
        bool closed = false;
        std::shared_ptr<const EdgeMap> connectivity;
        std::shared_ptr<const void> extra;
        // Ids under which the caches of each kind know this mesh (util/MeshCacheIds.h); 0 until
        // first used.
        std::unique_ptr<std::array<std::uint64_t, MESH_CACHE_KINDS>> cacheIds;
    };

    explicit Mesh(std::string name);
    Mesh(std::string name, const Material& material);
    Mesh(std::string name, const std::vector<Vector3f>& vertices, const std::vector<Polygon>& faces);
    Mesh(std::string name, const std::vector<Vector3f>& vertices, const std::vector<Polygon>& faces,
         const Material& material);
    Mesh(std::string name, const std::vector<Vector3f>& vertices, const std::vector<Vector3f>& normals,
         const std::vector<Polygon>& faces);
    Mesh(std::string name, std::vector<Vector3f> vertices, std::vector<Polygon> edges, std::vector<Polygon> points,
         const Material& material);
    Mesh(std::string name, const std::vector<Vector3f>& vertices, const std::vector<Vector3f>& normals,
         const std::vector<std::vector<Vector2f>>& uvs, const std::vector<Polygon>& faces, const Material& material);
    // The vectors are taken by value: moved-in ones are not copied.
    Mesh(std::string name, std::vector<Vector3f> vertices, std::vector<Vector3f> normals,
         std::vector<std::vector<Vector2f>> uvs, std::vector<Polygon> faces, const Material& material,
         std::vector<std::uint32_t> holes);
    Mesh(std::string name, const std::vector<Vector3f>& vertices, const std::vector<Polygon>& faces,
         const std::vector<std::uint32_t>& holes);
    Mesh(std::string name, const std::vector<Vector3f>& vertices, const Polygon& face);
    // Every field copied, the cache empty.
    Mesh(const Mesh& other);
    // A copy with the vertices transformed by m, normals by its cofactor matrix (normalised) and
    // face normals recomputed. A given material replaces the material and all face materials.
    Mesh(const Mesh& source, const Matrixf& m, const Material* materialOverride = nullptr);
    // A plain copy of the geometry with the given material; no face materials, the cache empty.
    Mesh(const Mesh& source, const Material& newMaterial);
    // Face f of the source alone (util/mesh/SingleFaceMeshes.cpp), its corners transformed by m:
    // one vertex per corner, no normals or UVs, the default material, face normal recomputed.
    Mesh(const Mesh& source, std::size_t face, const Matrixf& m);
    Mesh& operator=(const Mesh& other);
    virtual ~Mesh();

    // A transformed copy of this mesh (a plain mesh unless a subclass keeps its own fields).
    virtual std::unique_ptr<Mesh> clone(const Matrixf& m) const;
    // A plain copy with transformed vertices and one primitive kind only: points, else edges
    // (with the material), else faces and the hole table.
    virtual std::unique_ptr<Mesh> cloneGeometry(const Matrixf& m) const;

    // Transforms vertices, normals and stored edge and point directions in place, recomputes
    // the face normals and drops the cache. The caller must hold the only reference.
    void transform(const Matrixf& m);

    // Appends all of other; with mergeMaterials the material ranges are reconciled.
    void append(const Mesh& other, bool mergeMaterials);
    // The same, taking other's primitives over instead of copying them; other keeps its vertex
    // data and is left without faces, edges, points and holes.
    void append(Mesh&& other, bool mergeMaterials);
    // The same as append(Mesh(other, m), mergeMaterials), without the intermediate copy: other's
    // primitives are copied once and the appended vertices, normals and face normals transformed
    // in place.
    void appendTransformed(const Mesh& other, const Matrixf& m, bool mergeMaterials);
    // The same as append(Mesh(other, first), false) after the copy was transformed by second
    // (transform(second)), without the intermediate copy: the appended vertices, normals and
    // stored directions are transformed by first, then by second, and the face normals computed
    // once. Materials are not reconciled.
    void appendTransformed(const Mesh& other, const Matrixf& first, const Matrixf& second);
    // One mesh of appendAllTransformed with its two matrices.
    struct TransformedSource {
        const Mesh* mesh;
        Matrixf first;
        Matrixf second;
    };
    // appendTransformed(source, first, second) for every source in turn, with the same result,
    // the sources copied and transformed on up to `threads` of the batch threads at once. Only
    // for an empty mesh and sources of faces alone (no points or edges, vertex indices in range)
    // that all have vertex normals or all have none, and where each UV set is on every face of
    // every source or on no source; otherwise nothing changes and false is returned.
    bool appendAllTransformed(const std::vector<TransformedSource>& sources, BatchThreads& batch, unsigned threads);
    void append(const std::vector<Vector3f>& vertices, const std::vector<Vector3f>& normals, const UVSets& uvs,
                const std::vector<Polygon>& faces, const std::vector<Polygon>& points,
                const std::vector<Polygon>& edges, const std::vector<std::uint32_t>& holes, const Material& material,
                const std::vector<Material>& faceMaterials, const std::vector<std::uint32_t>& faceMaterialStarts,
                bool mergeMaterials);

    // Face normals from the vertices; edges and points keep theirs. The cache stays.
    void updateFaceNormals();
    // Sum of the face areas less the hole faces (each hole was counted once in the sum).
    double getArea() const;
    // The normalised sum of the face normals, hole faces subtracted ((0, 1, 0) for a sum not
    // longer than 1e-25), and whether every face (a hole with its normal reversed) lies within
    // the angle in degrees of it (util/mesh/PlanarNormal.cpp).
    bool getPlanarNormal(float angleDegrees, Vector3f& normal) const;
    // Box (min x, y, z, max x, y, z) of the transformed vertices; no axis is collapsed.
    std::array<float, 6> getBoundingBox(const Matrixf& m) const;
    // The cached box; an axis thinner than 4e-4 is collapsed to its midpoint.
    std::array<float, 6> getBoundingBox() const;
    // Reverses every face and negates every vertex normal; edges and points stay.
    void reverseNormals();
    // Drops every cached property.
    void resetCache() const;
    // Scale and translation that map the cached bounding box onto the unit cube; an axis of
    // extent not above 1e-25 keeps scale 1.
    Matrixf getUnitBoxTrafo() const;
    // The edge map of the faces, built on first use and kept until the cache is dropped. Shared,
    // so a reader keeps it while another thread resets the cache.
    std::shared_ptr<const EdgeMap> getConnectivity() const;
    // Every edge of the faces used by exactly two face sides (and at least one edge); cached.
    bool isClosedSurface() const;
    // The mesh's id for the cache kind: stores `candidate` when the mesh has none yet, then
    // returns the id kept. Dropped with the rest of the cache, never copied with the mesh.
    std::uint64_t claimCacheId(unsigned kind, std::uint64_t candidate) const;

    // Hole table queries; the first group a face heads counts.
    std::size_t getFaceHolesCount(std::uint32_t face) const;
    // The k-th hole of the face; std::runtime_error "illegal hole index." when the face heads
    // no group or has fewer than k + 1 holes.
    std::uint32_t getFaceHoleIndex(std::uint32_t face, std::size_t k) const;
    // Whether the face is a hole of some group.
    bool isHoleFace(std::uint32_t face) const;
    // Empties and removes every hole face; the list receives the removed face indices.
    void deleteHoles(std::vector<std::uint32_t>* removedFaces = nullptr);
    // Removes the faces without vertices, renumbering the hole table (groups of removed heads
    // and groups left without holes go) and the face material ranges (empty ones go, equal
    // neighbours join, a single one becomes the mesh material); the list is cleared first and
    // receives the removed indices in ascending order.
    std::size_t removeEmptyFaces(std::vector<std::uint32_t>* removedFaces = nullptr);
    // Removes the vertices no face, edge or point uses; a given vertex selection is compacted
    // with them.
    std::size_t removeUnusedVertices(std::vector<bool>* selection = nullptr);

    // Corners of the face plus those of all its holes; std::runtime_error "illegal hole index."
    // when a hole cannot be found in the table or lies beyond the faces.
    std::size_t getFaceVertexCountWithHoles(std::uint32_t face) const;
    // Per-face materials of a mesh triangulated from the source, given the source face of each
    // result face: consecutive faces from one source range, or from ranges of equal materials,
    // share a range; a single range becomes the result's material.
    static void rebuildFaceMaterials(const Mesh& source, Mesh& result, const std::vector<std::uint32_t>& faceMap);

    // Cleans the face index lists after vertices were merged or faces rewritten: removes
    // consecutive repeated corners (emptying faces of fewer than three corners), unless
    // noSplitting splits faces that visit a vertex twice into their loops, and unless
    // skipHoleChecks empties holes that no longer fit their outer face. Unless keepEmptyFaces the
    // emptied faces are removed (their old indices go to removedFaces). True when a face was
    // changed, a face visited a vertex twice or a hole was emptied.
    bool cleanupFaceIndices(bool keepEmptyFaces, bool noSplitting, std::vector<std::uint32_t>* removedFaces,
                            bool skipHoleChecks);
    // Empties every face whose area is below the threshold; unless keep, then removes the empty
    // faces and the unused vertices. Returns the number of faces emptied.
    std::size_t removeFacesBelowArea(float area, bool keep);

    // Empties holes whose outer face is empty or which no longer lie inside it (a corner of the
    // outer face inside the hole, a hole corner outside the outer face, or crossing edges).
    // Returns the count.
    static std::size_t removeInvalidHoles(std::vector<Polygon>& faces, const std::vector<Vector3f>& vertices,
                                          const std::vector<std::uint32_t>& holes);

    // Vertex welding (VertexMerge.cpp): welds vertices within the tolerance. Vertices from first
    // on may be merged away, those from candidateStart on may absorb them; below candidateStart
    // nothing is touched. Guards (util/mesh/MergeGuards.h) keep faces from pinching, holes from
    // welding to their outer face and (above 0.15) faces from flipping; the face clean-up
    // follows. Returns the vertices removed.
    std::size_t mergeVertices(float tolerance, std::uint32_t first = 0, std::uint32_t candidateStart = 0,
                              bool keepFaces = false, std::vector<std::uint32_t>* removedFaces = nullptr,
                              bool holeMode = false, std::vector<bool>* marks = nullptr);

    // Whether collapseShortEdges(length) would collapse anything: a face side between two
    // distinct vertices not longer than the length. Builds no edge table.
    bool hasShortEdge(float length) const;

    // Normal and UV clean-up (MeshAttributeCleanup.cpp): the merges map entries from start on
    // within the tolerance of an earlier one onto it; entries below start stay.
    std::size_t mergeDuplicateNormals(float tolerance, std::size_t start);
    std::size_t mergeDuplicateUVs(std::size_t uvSet, float tolerance, std::size_t start);
    // Removes the coordinates of the set that no face uses.
    std::size_t removeUnusedUVs(std::size_t uvSet);
    // The same, a long face list's passes on up to `threads` of the batch threads (all on the
    // calling thread without a batch).
    std::size_t removeUnusedUVs(std::size_t uvSet, BatchThreads* batch, unsigned threads);
    // Per vertex, the edge records (indices into the table) that end at it, in table order;
    // with a selection only selected vertices get entries.
    void getVertexEdges(std::vector<std::vector<std::int32_t>>& out, const MeshEdges& edgeTable,
                        const std::vector<bool>* selection) const;
    // Whether corner i of face a and corner j of face b agree: equal materials and, for every UV
    // set face a carries, UVs closer than 0.001 (false when face b lacks that set).
    bool cornerAttributesMatch(std::size_t a, std::size_t b, std::size_t i, std::size_t j) const;
    // Whether, in every UV set the face carries, the corner's UV lies within 0.001 of its
    // neighbours' UVs interpolated by the lengths of its two edges (halves when both are 0).
    bool isCornerUVLinear(const Polygon& face, std::size_t i) const;
    // Vertex normals from face normals (MeshNormals.cpp); hole faces count with their normal
    // negated. clearNormals empties the normals and the faces' normal indices; softenNormals
    // gives each corner the sum of the normals of the faces around its vertex within the crease
    // angle (degrees; 180 and above: one average per vertex, 0 and below: clearNormals);
    // fillMissingNormals gives flat normals to the faces, points and edges without any.
    void clearNormals();
    void softenNormals(double creaseAngle);
    void fillMissingNormals();
    // The same, the faces' part on up to `threads` of the batch threads (all on the calling
    // thread without a batch): the same normals in the same order.
    void fillMissingNormals(BatchThreads* batch, unsigned threads);
    // Per vertex, the primitives (points, else edges, else faces) using it, in order; holes of
    // the map and vertices outside the selection are skipped.
    void getVertexPrimitives(std::vector<std::vector<std::int32_t>>& out, const HoleMap* holeMap,
                             const std::vector<bool>* selection) const;
    // Per vertex, the normalised sum of the normals of its primitives (holes negated); (0, 1, 0)
    // for an unused vertex, a single primitive's normal unchanged.
    void averageFaceNormals(const HoleMap& holeMap, const std::vector<std::vector<std::int32_t>>& vertexPrimitives,
                            std::vector<Vector3f>& out) const;
    // Removes the normals no face, edge or point uses (all of them without primitives).
    std::size_t removeUnusedNormals();
    // The same, a long list's passes on up to `threads` of the batch threads (all on the
    // calling thread without a batch).
    std::size_t removeUnusedNormals(BatchThreads* batch, unsigned threads);
    // Empties the vertex normals and every normal index list; resets the cache.
    void removeVertexNormals();
    // The number of vertex normals shorter (in float) than the length.
    std::size_t countShortNormals(float length) const;
    // Sets the material and drops the per-face materials.
    void setMaterial(const Material& m);

    // Range of component (0 u, 1 v) of the coordinates the faces' index lists of the set
    // reference; from (3.4028235e38, -3.4028235e38) when no face references one. Nothing is
    // written when the set has no coordinates. Indices beyond the set are skipped.
    void getUVBounds(std::size_t uvSet, int component, float& min, float& max) const;

    // --- face measures for scope fitting (MeshFaceMeasures.cpp); edge k of a face runs from
    // corner k to corner k + 1 (cyclically), positions are carried by m ---
    // The face's rectangle in the frame whose x axis runs along edge e (while that edge is
    // shorter than 8e-4 the next one, at most n - 1 times) and whose y axis is the mapped face
    // normal crossed with it; holes are not looked at. Returns the maximum corner.
    Vector3f getEdgeAlignedFaceRect(std::uint32_t face, const Matrixf& m, std::uint32_t edge, Vector3f& xAxis,
                                    Vector3f& yAxis, float& width, float& height, Vector3f& minCorner,
                                    Vector3f& maxCorner) const;
    // The spread of the face's corners and its holes' corners along d: the extent and the
    // offset of the minimum from the first corner. The face must have corners.
    void getFaceExtent(std::uint32_t face, const Matrixf& m, const Vector3f& d, float& offset, float& extent) const;
    // The lowest face in y among those with the most horizontal normals; 0 without faces.
    std::uint32_t findBottomFace() const;
    // The longest edge of the face lying on its lowest level, else the edge touching that level
    // whose upper end is lowest; a face without corners leaves edge as it was.
    void findBottomEdge(std::uint32_t face, std::uint32_t& edge) const;
    // Over all faces, the flattest edge at the lowest vertex level, preferring horizontal faces
    // and then long edges; ties go to the lowest face and edge index. 0, 0 when none qualifies.
    void findLowestEdge(std::uint32_t& face, std::uint32_t& edge) const;
    // Wraps a face index over the faces that are no holes and an edge index over that face's
    // edges, holes' edges included (a hole edge makes its hole the face and negates upAxis).
    // False, with nothing written, when a wrap would be modulo 0.
    bool resolveFaceEdgeIndex(std::int32_t& upAxis, std::int32_t& face, std::int32_t& edge) const;
    // The step of resolveFaceEdgeIndex for meshes with holes: the outer face numbered faceRank
    // and the face (itself or one of its holes) and local edge of its edge index.
    bool resolveHoleEdge(const HoleMap& holeMap, std::int32_t faceRank, std::int32_t& face,
                         std::int32_t& edge) const;

    const Material& getFaceMaterial(std::size_t face) const;
    bool isEmpty() const { return faces.empty() && edges.empty() && points.empty(); }
    // True at the first corner where (incoming x outgoing) points against the stored normal.
    bool hasConcaveCorner(const Polygon& polygon) const;
    // Concave: any hole-table entry, or a reflex corner of a face of four or more corners.
    bool isConcave() const;
    // Planar: every face of three or more corners turns, at each corner that is not straight
    // (below 2 degrees), about an axis within the tolerance (degrees) of its face normal, either
    // way round; a face of fewer than three corners is not planar.
    bool isPlanar(float toleranceDegrees) const;
    // The planarity rule of isPlanar for one face: fewer than three corners false, a triangle true.
    bool isFacePlanar(std::size_t face, double toleranceDegrees) const;

    // --- shape measures (util/mesh/ShapeMeasures.cpp) ---
    // Points: 0; edges: their summed lengths; faces: the summed lengths of the vertex pairs used
    // by exactly one face side.
    float getBoundaryLength() const;
    // The least top of the corner pairs of a face lying within 0.5 of each other in x and z,
    // less the lowest y of all corners but each face's last; 0 without such a pair.
    float getVerticalPairHeight() const;
    // Whether the mesh is a prism across the axis between the planes at c and e: every vertex
    // within t of one of them, every face a cap (normal along the axis) or a planar side (normal
    // across it), 0 or 2 caps (util::mesh::isPrismAlongAxis with planar sides).
    bool isSlab(int axis, float t, float c, float e) const;

    // One new mesh per distinct face material range material, in material order, appended to
    // the list: the faces of its ranges, the holes among them, all vertices trimmed to the used
    // ones. Named after this mesh, with "_" and the list's new length when there are several.
    // A mesh without face material ranges gives nothing.
    void splitByMaterial(std::vector<std::unique_ptr<Mesh>>& out) const;
    // Whether the face turns by less than maxDegrees at the corner: the angle between the unit
    // directions of its incoming and outgoing edges (each (0, 1, 0) when not longer than 1e-25).
    bool isStraightCorner(const Polygon& face, std::size_t corner, float maxDegrees) const;
    bool isFaceRectangular(std::size_t face, double toleranceDegrees) const;

    // --- cutting along a field (MeshCut.cpp; util/mesh/FaceCut.h cuts single faces); a field
    // holds one value per vertex, or per UV coordinate of one set; 0 lies on the cut, the sign
    // gives the side ---
    // Field producers (all resize the output): signed distances to the plane a x + b y + c z + d
    // (below the tolerance, compared in double: 0); snapToPlane also moves those vertices onto the
    // plane; position minus the axis coordinate (below 8e-4: 0); position minus u or v per UV
    // coordinate of the set; distances to the plane of another mesh's face, for new vertices only.
    void getPlaneDistances(std::vector<float>& out, const float plane[4], float tolerance) const;
    void snapToPlane(std::vector<float>& out, const float plane[4], float tolerance);
    void getAxisDistances(int axis, float position, std::vector<float>& out) const;
    void getUVDistances(std::size_t uvSet, bool useV, float position, float tolerance, std::vector<float>& out) const;
    void updateFacePlaneDistances(std::vector<float>& cache, const Mesh& other, std::size_t face,
                                  float tolerance) const;
    // Cuts the mesh along the field: the positive side stays, the negative side goes to a new
    // mesh (keepNegative and newMesh given) or is dropped; vertices on the cut are merged, the cut
    // optionally capped, holes and face materials rebuilt. False when no face touched the cut.
    bool cutByField(const std::vector<float>& field, bool cap, std::unique_ptr<Mesh>* newMesh, bool keepNegative,
                    std::optional<std::size_t> uvSet, bool merge, float mergeTolerance, bool dropSmallFaces,
                    std::vector<bool>* marks);
    // Cuts every face into pieces by a per-vertex field; both sides stay in the mesh.
    void cutByFieldInPlace(const std::vector<float>& field);
    // Keeps the non-negative side of the plane (no caps).
    void trimByPlane(float a, float b, float c, float d);
    // Cuts at a coordinate value; the part below the position stays.
    void cutAtAxisValue(int axis, float position, bool cap, std::unique_ptr<Mesh>* newMesh, bool keepNegative);

    // Cap faces (MeshCaps.cpp): reversed edges of the listed faces whose ends are both flagged;
    // the same for the edges of this mesh lying in the plane of another mesh's face.
    void collectFlaggedEdges(const std::vector<std::uint32_t>& faceList, const std::vector<bool>& flags,
                             std::list<DirectedEdge>& out) const;
    void collectEdgesInFacePlane(const Mesh& other, std::size_t face, std::list<DirectedEdge>& out,
                                 float tolerance) const;
    // The edges (a, b) of the faces, in face order and not reversed, whose two ends lie within the
    // tolerance of the plane through the point with the normal.
    void collectEdgesInPlane(const Vector3f& normal, const Vector3f& point, std::vector<DirectedEdge>& out,
                             float tolerance) const;
    // Chains the edges into loops and appends a face per loop; nested caps of opposite facing
    // become holes.
    void addCapFaces(std::list<DirectedEdge>& edges);

    // The number of corners of all faces.
    std::size_t getFaceCornerCount() const;

    std::vector<Polygon> faces;
    std::vector<Polygon> edges;
    std::vector<Polygon> points;
    Material material;
    std::vector<Material> faceMaterials;
    std::vector<std::uint32_t> faceMaterialStarts;
    std::vector<std::uint32_t> holes;

private:
    void copyFrom(const Mesh& other);
    // The append above; the primitives of movable (the lists given, when not null) are moved.
    void appendFrom(const std::vector<Vector3f>& vertices, const std::vector<Vector3f>& normals, const UVSets& uvs,
                    const std::vector<Polygon>& faces, const std::vector<Polygon>& points,
                    const std::vector<Polygon>& edges, const std::vector<std::uint32_t>& holes,
                    const Material& material, const std::vector<Material>& faceMaterials,
                    const std::vector<std::uint32_t>& faceMaterialStarts, bool mergeMaterials, Mesh* movable);
    std::array<float, 6> computeBoundingBox(const Matrixf* m) const;
    // The first group the face heads: the position after its head, or npos.
    std::size_t findHoleGroup(std::uint32_t face) const;
    // Expects the cache lock to be held.
    const std::shared_ptr<const EdgeMap>& connectivityLocked() const;
    // The guards and the renumbering of mergeVertices; returns the vertices merged away.
    std::size_t weldGroups(MergeGroups& groups, std::uint32_t first, float tolerance, bool holeMode,
                           std::vector<bool>* marks);

    mutable Cache mCache;
};

// The marker sphere "Sphere" of diameter 1 centred at (0.5, 0.5, 0.5): 26 vertices with their
// normals, 32 faces wound outward. Built on first use and kept for the life of the process (its
// material lives in the runtime's tables, which may be gone by the time statics are destroyed).
const Mesh& getPointMarkerMesh();

} // namespace util

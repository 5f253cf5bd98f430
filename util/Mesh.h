#pragma once

#include "util/CornerIndexList.h"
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
        explicit Polygon(const CornerIndexList& vertexIndices);
        Polygon(const CornerIndexList& vertexIndices, const Vector3f& faceNormal,
                const std::array<std::vector<std::uint32_t>, UV_SET_COUNT>& uvIndexLists);
        Polygon(const CornerIndexList& vertexIndices, const Vector3f& faceNormal,
                const std::array<CornerIndexList, UV_SET_COUNT>& uvIndexLists);
        // An edge (a, b) with its stored direction.
        Polygon(std::uint32_t a, std::uint32_t b, const Vector3f& edgeNormal);
        // A point with its stored direction.
        Polygon(std::uint32_t a, const Vector3f& pointNormal);
        // A face (or point) from its vertex indices and normal; no normal or UV indices.
        Polygon(const CornerIndexList& vertexIndices, const Vector3f& faceNormal);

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
        void reinterpolateCorner(const std::vector<Vector3f>& vertices, UVSets& uvSets, std::vector<Vector3f>& normals,
                                 std::size_t i);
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

        // Each list holds a triangle's or quad's entries without a heap block (CornerIndexList.h).
        CornerIndexList indices;
        CornerIndexList normalIndices; // empty or one per corner (one per edge with edgeNormals)
        std::array<CornerIndexList, UV_SET_COUNT> uvIndices;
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

    // Corners of the face plus those of all its holes; std::runtime_error "illegal hole index."
    // when a hole cannot be found in the table or lies beyond the faces.
    std::size_t getFaceVertexCountWithHoles(std::uint32_t face) const;
    // Per-face materials of a mesh triangulated from the source, given the source face of each
    // result face: consecutive faces from one source range, or from ranges of equal materials,
    // share a range; a single range becomes the result's material.
    static void rebuildFaceMaterials(const Mesh& source, Mesh& result, const std::vector<std::uint32_t>& faceMap);

    // Whether collapseShortEdges(length) would collapse anything: a face side between two
    // distinct vertices not longer than the length. Builds no edge table.
    bool hasShortEdge(float length) const;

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
    // Sets the material and drops the per-face materials.
    void setMaterial(const Material& m);

    // Range of component (0 u, 1 v) of the coordinates the faces' index lists of the set
    // reference; from (3.4028235e38, -3.4028235e38) when no face references one. Nothing is
    // written when the set has no coordinates. Indices beyond the set are skipped.
    void getUVBounds(std::size_t uvSet, int component, float& min, float& max) const;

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

    // Whether the face turns by less than maxDegrees at the corner: the angle between the unit
    // directions of its incoming and outgoing edges (each (0, 1, 0) when not longer than 1e-25).
    bool isStraightCorner(const Polygon& face, std::size_t corner, float maxDegrees) const;
    bool isFaceRectangular(std::size_t face, double toleranceDegrees) const;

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

    mutable Cache mCache;
};

// The marker sphere "Sphere" of diameter 1 centred at (0.5, 0.5, 0.5): 26 vertices with their
// normals, 32 faces wound outward. Built on first use and kept for the life of the process (its
// material lives in the runtime's tables, which may be gone by the time statics are destroyed).
const Mesh& getPointMarkerMesh();

} // namespace util

#pragma once

#include "util/Mesh.h"
#include "util/TriangleMesh.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

struct GLUtesselator;

namespace util {

// Turns the faces of a mesh, holes included, into triangles through the GLU tessellator: into a
// new triangle mesh with an optional map from each triangle to its source face, into flat
// triangle arrays with one vertex per corner, or into triangles indexing a given vertex list.
//
// Faces listed as holes are tessellated with their outer face; faces of fewer than three corners
// give nothing. Faces of a thousand corners or more on which the tessellator's sweep would be
// slow (many edges side by side: stars, combs, many holes) get a constrained Delaunay
// triangulation of the same region instead, unless their rings cross, touch or repeat a corner.
// A face with a non-finite coordinate (in its own corners or in a hole) gives no triangle and a
// warning in the log, whether it is tessellated or, as a triangle, output as it is; only the faces
// triangulateFacesWithHoles copies whole stay as they are.
//
// One thread at a time: callers make one triangulator per task and reuse it across calls.
class Triangulator {
public:
    class TriangleMeshFactory {
    public:
        virtual ~TriangleMeshFactory();
        // A triangle mesh that takes over the five lists.
        virtual std::shared_ptr<TriangleMesh> create(TriangleMesh::FloatList&& vertices,
                                                     std::optional<TriangleMesh::FloatList>&& normals,
                                                     TriangleMesh::UVLists&& uvSets, TriangleMesh::IndexList&& indices,
                                                     std::optional<TriangleMesh::IndexList>&& edges) const;
        // The shared default factory.
        static const TriangleMeshFactory& getDefault();
    };

    // std::bad_alloc when no tessellator can be made. The factory must outlive the triangulator.
    explicit Triangulator(const TriangleMeshFactory& factory = TriangleMeshFactory::getDefault());
    Triangulator(const Triangulator&) = delete;
    Triangulator& operator=(const Triangulator&) = delete;
    ~Triangulator();

    // A new mesh of triangles with the source's vertices, normals, UV sets and material; no hole
    // table. A face map, when given, receives the source face of every result face. With
    // keepFaceMaterials and a face map the source's per-face materials are carried over.
    std::unique_ptr<Mesh> triangulate(const Mesh& mesh, std::vector<std::uint32_t>* faceMap = nullptr,
                                      bool keepFaceMaterials = false);
    // The same, but only faces with holes are tessellated; the others are copied whole. With a
    // face map the per-face materials are always carried over.
    std::unique_ptr<Mesh> triangulateFacesWithHoles(const Mesh& mesh, std::vector<std::uint32_t>* faceMap = nullptr);
    // Flat triangle arrays with one output vertex per corner, its normal and the UV sets in use
    // (those of the mesh and those the material's textures read); uvSetCount caps the sets
    // considered. Edges: every face edge, mapped to the last output vertex made from each end.
    std::shared_ptr<TriangleMesh> triangulateToTriangleMesh(const Mesh& mesh, const Material& material,
                                                            std::size_t uvSetCount);
    // Triangles indexing the given vertex list (three floats per mesh vertex, usually a copy or
    // transform of the mesh's), which receives the vertices the tessellator creates. edgeMode 0
    // adds nothing, 1 the face edge list, 2 every edge primitive (a, b) as the triangle (a, b, b).
    std::shared_ptr<TriangleMesh> triangulateFace(const Mesh& mesh, std::vector<float> vertices, int edgeMode);

    // Tessellator errors reported during the last call (each is also printed to stderr).
    std::size_t getTessellationErrorCount() const { return mErrorCount; }
    // Faces skipped for non-finite coordinates during the last call.
    std::size_t getSkippedFaceCount() const { return mSkippedFaces; }
    // Whether the last mesh call added coordinates (corners where edges cross).
    bool addedCoordinates() const { return mHasPrivateCopies; }
    // Vertices the tessellator created during the last call.
    std::size_t getCombinedVertexCount() const { return mCombinedCount; }

    // Frees the working lists of the mesh output.
    void freeBuffers();

private:
    // A tessellator vertex: the polygon a corner belongs to and its corner number (mesh output),
    // or null and the output vertex index (triangle arrays).
    struct Record {
        const Mesh::Polygon* polygon = nullptr;
        std::uint32_t corner = 0;
    };

    // The hole groups of a mesh, looked up once per call.
    struct HoleIndex;

    static void beginCallback(unsigned int type, void* self);
    static void vertexCallback(void* vertex, void* self);
    static void endCallback(void* self);
    static void errorCallback(unsigned int error);
    static void combineCallback(double coords[3], void* neighbours[4], float weights[4], void** out, void* self);

    void begin(unsigned int type);
    void end();
    void emitTriangle(const Record& a, const Record& b, const Record& c);
    Record* combine(const double coords[3], void* const neighbours[4], const float weights[4]);
    Record* combineMesh(const double coords[3], void* const neighbours[4], const float weights[4]);
    Record* combineFlat(const double coords[3], void* const neighbours[4], const float weights[4]);

    void reset(int mode);
    std::unique_ptr<Mesh> triangulateMesh(const Mesh& mesh, std::vector<std::uint32_t>* faceMap, bool keepFaceMaterials,
                                          bool onlyFacesWithHoles);
    // A vertex position, from the mesh or from the given vertex list; std::out_of_range beyond it.
    Vector3d position(const Mesh& mesh, std::uint32_t vertex) const;
    // Collects the coordinates of the face's ring and its hole rings. A face with a non-finite
    // coordinate is counted, logged and refused (false) before anything of it is output.
    bool prepare(const Mesh& mesh, std::uint32_t face, std::span<const std::uint32_t> holes);
    void setTessNormal(const Mesh::Polygon& face);
    // Feeds the prepared rings with their records; rethrows a failure of a callback.
    void tessellate();
    // Triangulates a large prepared face whose rings GLU's sweep would be slow on by a
    // constrained Delaunay triangulation; false (nothing output) for any other face, and for
    // rings that one does not take (crossing, touching, repeated corners), which GLU then gets.
    bool tessellateLarge();
    void appendFlatCorner(const Mesh& mesh, const Mesh::Polygon& polygon, std::size_t k, bool negateStoredNormal);

    GLUtesselator* mTess = nullptr;
    const TriangleMeshFactory& mFactory;
    int mMode = 0;

    std::size_t mErrorCount = 0;
    std::size_t mSkippedFaces = 0;
    std::size_t mCombinedCount = 0;
    std::exception_ptr mCallbackError;

    // The primitive being reported.
    unsigned int mPrimitiveType = 0;
    std::vector<const Record*> mPrimitive;

    // Corner records of the polygon being tessellated; never grown while it is tessellated.
    std::vector<Record> mRecords;
    std::vector<std::array<double, 3>> mCoords;
    std::vector<std::size_t> mContourEnds;
    std::array<double, 3> mTessNormal{};
    // Working lists of the large-face path.
    std::vector<std::array<double, 2>> mPlanar;
    std::vector<std::pair<double, int>> mSweepEvents;
    std::vector<std::array<std::uint32_t, 3>> mTriangles;
    bool mPositionsFromList = false;
    // Records of created vertices: a deque, so the addresses handed to the tessellator never move.
    std::deque<Record> mCombined;

    // Mesh output.
    const Mesh* mSource = nullptr;
    const Mesh::Polygon* mFace = nullptr;
    std::vector<Mesh::Polygon> mFaces;
    std::vector<std::uint32_t>* mFaceMap = nullptr;
    std::uint32_t mFaceIndex = 0;
    // The index lists any ring of the face has (bits of indexLists).
    std::uint32_t mFaceLists = 0;
    bool mHasCombinedPolygon = false;
    bool mHasPrivateCopies = false;
    Mesh::Polygon mCombinedPolygon;
    std::vector<Vector3f> mVertices;
    std::vector<Vector3f> mNormals;
    UVSets mUVs;

    // Triangle array output.
    TriangleMesh::IndexList mOutIndices;
    TriangleMesh::FloatList mOutVertices;
    std::optional<TriangleMesh::FloatList> mOutNormals;
    TriangleMesh::UVLists mOutUVs;
    std::array<int, UV_SET_COUNT> mTextureFlags{};
    std::vector<std::uint32_t> mLastOutput;
    std::vector<bool> mWasOutput;
};

} // namespace util

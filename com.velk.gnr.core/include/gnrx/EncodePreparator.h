#pragma once

#include "gnr/Export.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gnrx/NamePreparator.h"

namespace gnr {
class AttributeMap;
class Cache;
class SimpleOutputCallbacks;
} // namespace gnr

namespace gnrx {

class BoundingBox;
class GenerateContext;
class Geometry;
class InitialShape;
class Material;
class MaterialBuilder;
class Reports;
class Shape;

// How meshes not kept as prototypes are combined.
namespace MeshMerging {
enum Action : std::int32_t {
    NONE = 0,              // every mesh stays a result of its own
    MERGE_BY_MATERIAL = 1, // one mesh per distinct material and primitive kind
    MERGE_ALL = 2,         // one mesh per primitive kind, materials kept per face
};
} // namespace MeshMerging

// What is done to vertex normals.
namespace VertexNormalProcessor {
enum Action : std::int32_t {
    PASS = 0,        // left as they are
    NONE = 1,        // all vertex normals and normal index lists removed
    SET_MISSING = 2, // primitives without normal indices get their primitive normal
    SET_ALL = 3,     // NONE, then SET_MISSING
};
} // namespace VertexNormalProcessor

// What is done to faces with holes when not triangulating.
namespace HoleProcessor {
enum Action : std::int32_t {
    PASS = 0,                         // the hole table is kept
    TRIANGULATE_FACES_WITH_HOLES = 1, // faces with holes are tessellated with their holes
    DELETE_HOLES = 2,                 // hole faces removed, outer faces stay
    DROP_HOLE_TABLE = 3,              // hole faces stay as ordinary faces
};
} // namespace HoleProcessor

// Writes the material values an encoder's host wants changed into the builder.
class GNR_API MaterialTransformer {
public:
    // The attribute map is the one given to EncodePreparator::addShape (may be null).
    virtual void transform(const gnr::AttributeMap* initialShapeAttributes, const std::shared_ptr<Material>& material,
                           MaterialBuilder& builder) const = 0;
    virtual ~MaterialTransformer();
};

// Turns generated shapes into finished, named, world-placed meshes for an encoder: add shapes,
// then fetch finalized instances with the preparation flags. A preparator, its name preparator
// and its namespaces serve one thread at a time.
class GNR_API EncodePreparator {
public:
    // The options of one fetch. Setters store, return the record and chain; getters are const.
    class GNR_API PreparationFlags {
    public:
        // Which per-corner index lists are unified with the vertex index list (read as bits:
        // 6 or 7 unify all sets; else 1 the normals, 2 the first UV set).
        enum IndexSharing : std::int32_t {
            INDICES_SEPARATE = 0,
            INDICES_SAME_FOR_VERTICES_AND_NORMALS = 1,
            INDICES_SAME_FOR_VERTICES_AND_FIRST_UVS = 2,
            INDICES_SAME_FOR_VERTICES_NORMALS_AND_FIRST_UVS = 3,
            INDICES_SAME_FOR_ALL_VERTEX_ATTRIBUTES = 7,
        };

        PreparationFlags();
        PreparationFlags(const PreparationFlags& other);
        PreparationFlags(PreparationFlags&& other) noexcept;
        PreparationFlags& operator=(const PreparationFlags& other);
        PreparationFlags& operator=(PreparationFlags&& other) noexcept;
        ~PreparationFlags();

        PreparationFlags& instancing(bool value);
        bool instancing() const;
        PreparationFlags& meshMerging(MeshMerging::Action value);
        MeshMerging::Action meshMerging() const;
        // true: meshMerging 1, false: 0.
        PreparationFlags& mergeByMaterial(bool value);
        // Whether meshMerging is 1.
        bool mergeByMaterial() const;
        PreparationFlags& cutoutTextures(bool value);
        bool cutoutTextures() const;
        PreparationFlags& createTextureAtlases(bool value);
        bool createTextureAtlases() const;
        PreparationFlags& atlasRepeatingTextures(bool value);
        bool atlasRepeatingTextures() const;
        PreparationFlags& maxAtlasDim(std::int32_t value);
        std::int32_t maxAtlasDim() const;
        PreparationFlags& atlasAddWrapBorder(bool value);
        bool atlasAddWrapBorder() const;
        PreparationFlags& forceAtlasing(bool value);
        bool forceAtlasing() const;
        PreparationFlags& maxTexSize(std::uint32_t value);
        std::uint32_t maxTexSize() const;
        PreparationFlags& triangulate(bool value);
        bool triangulate() const;
        PreparationFlags& determineMeshProperties(bool value);
        bool determineMeshProperties() const;
        PreparationFlags& mergeVertices(bool value);
        bool mergeVertices() const;
        PreparationFlags& cleanupVertexNormals(bool value);
        bool cleanupVertexNormals() const;
        PreparationFlags& cleanupUVs(bool value);
        bool cleanupUVs() const;
        PreparationFlags& processVertexNormals(VertexNormalProcessor::Action value);
        VertexNormalProcessor::Action processVertexNormals() const;
        PreparationFlags& processHoles(HoleProcessor::Action value);
        HoleProcessor::Action processHoles() const;
        PreparationFlags& indexSharing(IndexSharing value);
        IndexSharing indexSharing() const;
        PreparationFlags& mergeToleranceVertices(float value);
        float mergeToleranceVertices() const;
        PreparationFlags& mergeToleranceNormals(float value);
        float mergeToleranceNormals() const;
        PreparationFlags& mergeToleranceUVs(float value);
        float mergeToleranceUVs() const;
        PreparationFlags& offset(double x, double y, double z);
        // Three doubles.
        PreparationFlags& offset(const double* xyz);
        // The three stored doubles.
        const double* offset() const;
        // Threads besides the caller's that a fetch may use (0, the default: the caller's only);
        // the results are the same for every count.
        PreparationFlags& workerThreads(std::uint32_t value);
        std::uint32_t workerThreads() const;

    private:
        bool mInstancing;
        MeshMerging::Action mMeshMerging;
        bool mCutoutTextures;
        bool mCreateTextureAtlases;
        bool mAtlasRepeatingTextures;
        std::int32_t mMaxAtlasDim;
        bool mAtlasAddWrapBorder;
        bool mForceAtlasing;
        std::uint32_t mMaxTexSize;
        bool mTriangulate;
        bool mDetermineMeshProperties;
        bool mMergeVertices;
        bool mCleanupVertexNormals;
        bool mCleanupUVs;
        VertexNormalProcessor::Action mProcessVertexNormals;
        HoleProcessor::Action mProcessHoles;
        IndexSharing mIndexSharing;
        float mMergeToleranceVertices;
        float mMergeToleranceNormals;
        float mMergeToleranceUVs;
        double mOffset[3];
        std::uint32_t mWorkerThreads;
    };

    // The data of one result; the preparator writes it, encoders read it through
    // FinalizedInstance.
    struct GNR_API FinalizedInstanceBase {
        FinalizedInstanceBase();
        FinalizedInstanceBase(const FinalizedInstanceBase& other);
        FinalizedInstanceBase(FinalizedInstanceBase&& other) noexcept;
        FinalizedInstanceBase& operator=(const FinalizedInstanceBase& other);
        FinalizedInstanceBase& operator=(FinalizedInstanceBase&& other) noexcept;
        ~FinalizedInstanceBase();

        std::shared_ptr<Geometry> mGeometry;
        std::vector<double> mTransformation;
        std::vector<std::shared_ptr<Material>> mMaterials;
        std::shared_ptr<std::wstring> mInitialShapeName;
        std::shared_ptr<std::wstring> mShapeName;
        std::uint32_t mInitialShapeIndex;
        std::uint32_t mShapeId;
        // Per mesh: 1 all faces convex, 2 all faces planar.
        std::vector<std::uint32_t> mMeshProperties;
        std::int32_t mPrototypeIndex;
        std::shared_ptr<Reports> mReports;
    };

    // One result of a fetch.
    class GNR_API FinalizedInstance : protected FinalizedInstanceBase {
    public:
        static const std::uint32_t NO_INITIAL_SHAPE_INDEX = 0xFFFFFFFFu;
        static const std::uint32_t NO_SHAPE_ID = 0xFFFFFFFFu;
        static const std::int32_t NO_PROTOTYPE_INDEX = -1;

        // Null geometry, no transformation, materials or property words, null names and
        // reports; the indices read "none".
        FinalizedInstance();
        FinalizedInstance(const FinalizedInstance& other);
        FinalizedInstance(FinalizedInstance&& other) noexcept;
        FinalizedInstance& operator=(const FinalizedInstance& other);
        FinalizedInstance& operator=(FinalizedInstance&& other) noexcept;
        ~FinalizedInstance();

        const std::shared_ptr<Geometry>& getGeometry() const;
        // 16 values, column-major; the identity for merged results.
        const std::vector<double>& getTransformation() const;
        const std::vector<std::shared_ptr<Material>>& getMaterials() const;
        // An empty string when unknown or mixed.
        const std::wstring& getInitialShapeName() const;
        const std::wstring& getShapeName() const;
        std::uint32_t getInitialShapeIndex() const;
        std::uint32_t getShapeId() const;
        // False for a mesh index without a property word.
        bool allMeshFacesConvex(std::size_t meshIndex) const;
        bool allMeshFacesPlanar(std::size_t meshIndex) const;
        std::int32_t getPrototypeIndex() const;
        const std::shared_ptr<Reports>& getReports() const;

    private:
        friend class EncodePreparator;
        FinalizedInstanceBase& getBase();
    };

    // The 4 by 4 identity matrix (16 values): the transformation of an instance that has
    // none of its own. Encoders may compare a transformation with it.
    static const std::vector<double> IDENTITY;

    // A new preparator. removeTexturesWithoutUVs makes every material reaching a mesh lose the
    // textures whose UV set the mesh lacks. The name preparator and the transformer (may be
    // null) are held by pointer and must outlive the preparator; the namespaces are shared.
    static std::shared_ptr<EncodePreparator> create(bool removeTexturesWithoutUVs, NamePreparator& namePreparator,
                                                    const NamePreparator::NamespaceInfoPtr& meshNamespace,
                                                    const NamePreparator::NamespaceInfoPtr& materialNamespace,
                                                    const MaterialTransformer* materialTransformer = nullptr);
    // The shape id of an initial shape added unchanged: 0xFFFFFFFE minus the index (32-bit).
    static std::uint32_t getInitialShapePseudoShapeId(std::size_t initialShapeIndex);

    // Adds an initial shape unchanged, without generation. The cache may be null.
    virtual void addInitialShape(gnr::Cache* cache, const InitialShape& initialShape,
                                 std::size_t initialShapeIndex) = 0;
    // Adds one generated shape; the attribute map (may be null) only reaches the material
    // transformer, the reports (may be null) the results.
    virtual void addShape(gnr::Cache* cache, const std::shared_ptr<Shape>& shape,
                          const gnr::AttributeMap* initialShapeAttributes, const std::shared_ptr<Reports>& reports) = 0;
    // Adds every leaf shape of the initial shape's tree in the order of its leaf iterator, as
    // addShape with the initial shape's attribute map and no reports adds them one after the
    // other, and answers how many it added; when one cannot be added the failure passes and the
    // leaves before it stay added.
    virtual std::size_t addLeafShapes(gnr::Cache* cache, GenerateContext& context, std::size_t initialShapeIndex);
    // Lets the context prepare what addLeafShapes adds for each initial shape on the thread that
    // derives its tree ahead, while the calling thread encodes earlier ones; what is added, and
    // every log record, failure and callback, stays the same. The flags are those of the coming
    // fetches: when they merge by material without texture atlases, the leaves' meshes are
    // merged per initial shape ahead too, and a fetch that merges otherwise (or instances
    // otherwise) throws std::logic_error. Call it once, at the encoder's init, before the first
    // tree is asked for. Nothing is prepared for a preparator with a material transformer (that
    // runs on the calling thread only).
    virtual void prepareAhead(GenerateContext& context, const PreparationFlags& fetchFlags);
    // What an ahead hook is told of one initial shape.
    struct AheadShape {
        std::size_t initialShapeIndex = 0;
        std::size_t leaves = 0; // prepared for addLeafShapes
    };
    // An encoder's own work for one initial shape, run where its leaves are prepared: with a
    // look-ahead (prepareAhead) on the thread that derived the tree, right after its leaves, for
    // several initial shapes at once; otherwise in addLeafShapes on the calling thread. It must
    // only read what stays unchanged meanwhile. Its result, or what it throws, reaches the calling
    // thread through takeAheadResult, in the caller's order. It does not run when the leaves
    // failed to be prepared.
    using AheadHook = std::function<std::shared_ptr<void>(const AheadShape& shape)>;
    // Sets the hook for the coming addLeafShapes calls; call it before prepareAhead (afterwards it
    // throws std::logic_error). This implementation ignores it.
    virtual void setAheadHook(AheadHook hook);
    // Once per addLeafShapes: the hook's result for that initial shape, rethrowing what the hook
    // threw. Null when the hook did not run (none set, an implementation without hooks, the leaves
    // added otherwise or not prepared); the encoder then does that work itself.
    virtual std::shared_ptr<void> takeAheadResult();
    // Appends the finalized instances of everything added since the last fetch and forgets it.
    // The callbacks (may be null) receive the texture atlas statistics.
    virtual void fetchFinalizedInstances(std::vector<FinalizedInstance>& instances, const PreparationFlags& flags,
                                         gnr::SimpleOutputCallbacks* callbacks = nullptr) = 0;
    // The box of everything added, in world coordinates, before the fetch offset.
    virtual void getBoundingBox(BoundingBox& box) const = 0;
    // Memory estimate in bytes of the added geometry: each prototype once, or once per instance.
    virtual std::uint64_t getTotal(bool perInstance) const = 0;
    // Drops everything added since the last fetch.
    virtual void clear() = 0;
    virtual ~EncodePreparator();

protected:
    EncodePreparator() = default;
    static FinalizedInstanceBase& getBase(FinalizedInstance& instance);
};

} // namespace gnrx

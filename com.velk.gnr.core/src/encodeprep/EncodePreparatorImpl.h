#pragma once

#include "extgeometry/GeometryImpl.h"
#include "uri/InternedString.h"

#include "gnrx/BoundingBox.h"
#include "gnrx/EncodePreparator.h"
#include "gnrx/NamePreparator.h"

#include "util/GeometryPtr.h"
#include "util/Material.h"
#include "util/Mesh.h"
#include "util/Triangulator.h"
#include "util/base/TestSeam.h"

#include <array>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace gnr {
class SimpleOutputCallbacks;
}

namespace gnrx {
class GenerateContext;
}

namespace util {
class BatchThreads;
}

namespace core {

class Shape;
class ShapeTree;
class TextureAtlasBuilder;

// The runtime's encode preparator. Like its name preparator, triangulator and namespaces it
// serves one thread at a time.
//
// Every added shape becomes an instance of a prototype; shapes whose geometry carries the same
// cached asset URI object share one prototype. A fetch hands out instanced results (a
// prototype's geometry shared, placed by the instance) and then merged ones (geometry placed in
// world coordinates), and empties the instance list.
class EncodePreparatorImpl : public gnrx::EncodePreparator {
public:
    // One distinct geometry: the split meshes of the first shape that brought it. A mesh without
    // material ranges is the shape's own, held with its geometry (which copies before any change
    // while held); only copies of the meshes are ever changed.
    struct Prototype {
        std::shared_ptr<gnrx::URI> uri; // null: never shared
        std::vector<std::shared_ptr<const util::Mesh>> meshes;
        std::vector<bool> heldMeshes; // per mesh: the shape's own
        std::shared_ptr<gnrx::Geometry> finalizedGeometry;
        std::set<std::size_t> droppedMeshIndices;
        std::int64_t size = -1;

        // Bytes the meshes occupy (their records and reserved list capacities; for a held mesh
        // those a copy of it would reserve), computed once.
        std::uint64_t getSize();
    };

    struct PreparedLot;

    // One added shape.
    struct Instance {
        virtual ~Instance();

        std::shared_ptr<Prototype> prototype;
        gnrx::uri::InternedString initialShapeName;
        gnrx::uri::InternedString shapeName;
        std::int32_t initialShapeIndex = 0;
        std::int32_t shapeId = 0;
        std::array<double, 3> origin{0.0, 0.0, 0.0};
        // Column-major; maps the prototype's meshes into the initial shape's frame around the origin.
        std::array<double, 16> transformation{};
        // One per mesh of the prototype, in its order.
        std::vector<util::Material> materials;
        std::shared_ptr<gnrx::Reports> reports;
        // Prepared ahead for the merge by material: the initial shape's merge entries, shared by
        // its instances, which then hold no meshes (only their prototype's size), and the box
        // their meshes had.
        std::shared_ptr<PreparedLot> lot;
        bool hasBox = false;
        std::array<double, 6> box{}; // min x, y, z, max x, y, z in world coordinates
    };

    // Texture region records of one mesh, one per UV set (may be none).
    using MeshTextureRegions = std::vector<TextureRegionRecord>;

    // One mesh of the merge path, in the frame of its origin.
    struct MergeEntry {
        std::unique_ptr<util::Mesh> mesh;
        // Instead of the mesh, until another mesh joins the entry: the source and its matrix, so
        // that the merge copies the source once (Mesh::appendTransformed with two matrices).
        const util::Mesh* source = nullptr;
        const util::Material* sourceMaterial = nullptr;
        util::Matrixf sourceMatrix;
        gnrx::uri::InternedString initialShapeName;
        gnrx::uri::InternedString shapeName;
        MeshTextureRegions regions;
        std::int32_t initialShapeIndex = -1; // -1 once the entry mixes initial shapes
        std::int32_t shapeId = -1;           // -1 once the entry mixes shapes
        std::shared_ptr<gnrx::Reports> reports;
        bool ownsReports = false; // reports joined here, seen by nobody else yet
    };

    // Primitive kind of a mesh: 3 with points, else 2 with edges, else 1.
    static std::int32_t primitiveKind(const util::Mesh& mesh);

    struct GroupKey {
        util::Material material;
        std::int32_t kind = 1;
        bool operator<(const GroupKey& other) const;
    };
    // Origins compare exactly, by x, then y, then z.
    using Origin = std::array<double, 3>;
    using MergeOrigins = std::map<Origin, std::vector<MergeEntry>>;
    using MergeGroups = std::map<GroupKey, MergeOrigins>;

    // The merge entries of one initial shape's leaves as the merge by material makes them from
    // its instances (each entry's own mesh made), per group and origin; the materials of their
    // meshes in the order of first use; the count of the empty meshes the merge skips.
    struct PreparedLot {
        struct Entry {
            GroupKey key;
            Origin origin{};
            MergeEntry entry;
        };
        std::vector<Entry> entries;
        std::vector<util::Material> materials;
        std::size_t emptyMeshes = 0;
    };

    // One geometry of the merge path with the names, indices and reports of what went into it.
    struct MergedResult {
        std::shared_ptr<gnrx::Geometry> geometry;
        gnrx::uri::InternedString initialShapeName;
        gnrx::uri::InternedString shapeName;
        std::int32_t initialShapeIndex = -1;
        std::int32_t shapeId = -1;
        std::shared_ptr<gnrx::Reports> reports;
    };

    EncodePreparatorImpl(bool removeTexturesWithoutUVs, gnrx::NamePreparator& namePreparator,
                         const gnrx::NamePreparator::NamespaceInfoPtr& meshNamespace,
                         const gnrx::NamePreparator::NamespaceInfoPtr& materialNamespace,
                         const gnrx::MaterialTransformer* materialTransformer);
    ~EncodePreparatorImpl() override;

    void addInitialShape(gnr::Cache* cache, const gnrx::InitialShape& initialShape,
                         std::size_t initialShapeIndex) override;
    void addShape(gnr::Cache* cache, const std::shared_ptr<gnrx::Shape>& shape,
                  const gnr::AttributeMap* initialShapeAttributes,
                  const std::shared_ptr<gnrx::Reports>& reports) override;
    std::size_t addLeafShapes(gnr::Cache* cache, gnrx::GenerateContext& context,
                              std::size_t initialShapeIndex) override;
    void prepareAhead(gnrx::GenerateContext& context, const PreparationFlags& fetchFlags) override;
    void setAheadHook(AheadHook hook) override;
    std::shared_ptr<void> takeAheadResult() override;
    void fetchFinalizedInstances(std::vector<FinalizedInstance>& instances, const PreparationFlags& flags,
                                 gnr::SimpleOutputCallbacks* callbacks) override;
    void getBoundingBox(gnrx::BoundingBox& box) const override;
    std::uint64_t getTotal(bool perInstance) const override;
    void clear() override;

    // What an add gives before it touches the preparator's tables: the instance, and a prototype
    // of its own geometry (with its size) that it takes unless the key finds one.
    struct PreparedShape {
        std::shared_ptr<Instance> instance;
        std::shared_ptr<gnrx::URI> key; // null: never shared
        std::uint64_t size = 0;         // of the instance's own prototype
    };
    // The leaf shapes of one initial shape prepared in leaf order, and the failure that stopped
    // the preparation (the leaves before it are there).
    // Merged by material ahead, the leaves whose geometry shares no prototype are one instance of
    // the lot; `leaves` counts the leaves.
    struct PreparedLeaves {
        std::vector<PreparedShape> shapes;
        std::size_t leaves = 0;
        std::exception_ptr failure;
        // The ahead hook's result or failure, after the leaves.
        std::shared_ptr<void> hookResult;
        std::exception_ptr hookFailure;
    };
    // Runs the hook (if any) over leaves prepared without failure.
    static void runAheadHook(const AheadHook& hook, PreparedLeaves& leaves, std::size_t initialShapeIndex);
    // The merge entries of the prepared leaves (when the settings merge ahead and the leaves were
    // all prepared), which then let go of their merged instances' meshes.
    static void prepareLot(PreparedLeaves& leaves, bool instancing);
    // What adds are made with: they read nothing else of the preparator, so that preparing runs
    // on any thread.
    struct Settings {
        bool removeTexturesWithoutUVs = false;
        const gnrx::MaterialTransformer* materialTransformer = nullptr;
        // Prepared leaves also get their merge entries (the fetches merge by material, without
        // texture atlases), for instances that are merged (all, or without instancing those
        // without a cached geometry).
        bool mergeAhead = false;
        bool instancing = false;
    };
    // Interned names and the last combined material, kept for one initial shape's leaves.
    class LeafCache;

    // The common end of both adds. The geometry is shared only when the URI is valid and the
    // cache holds geometry content for it. The instance is appended last, so a throwing call
    // leaves the preparator as it was (apart from a new prototype's place in the map).
    void addInstance(gnr::Cache* cache, const util::GeometryPtr& geometry, const std::shared_ptr<gnrx::URI>& uri,
                     const std::array<double, 3>& origin, const std::array<double, 16>& transformation,
                     const gnrx::Material& shapeMaterial, std::int32_t initialShapeIndex,
                     const std::wstring& initialShapeName, const gnr::AttributeMap* initialShapeAttributes,
                     std::int32_t shapeId, const std::wstring& shapeName,
                     const std::shared_ptr<gnrx::Reports>& reports);
    // The mesh's material with what the shape's material sets written over it, then what the
    // transformer sets; textures whose UV set the mesh lacks go when the preparator asks so.
    util::Material combineMaterials(const util::Mesh& mesh, const util::Material& meshMaterial,
                                    const util::Material& shapeMaterial,
                                    const gnr::AttributeMap* initialShapeAttributes) const;
    // addInstance's and addShape's work up to the preparator's tables.
    static PreparedShape prepareInstance(const Settings& settings, gnr::Cache* cache, const util::GeometryPtr& geometry,
                                         const std::shared_ptr<gnrx::URI>& uri, const std::array<double, 3>& origin,
                                         const std::array<double, 16>& transformation,
                                         const util::Material& shapeMaterial, std::int32_t initialShapeIndex,
                                         const gnrx::uri::InternedString& initialShapeName,
                                         const gnr::AttributeMap* initialShapeAttributes, std::int32_t shapeId,
                                         const gnrx::uri::InternedString& shapeName,
                                         const std::shared_ptr<gnrx::Reports>& reports, LeafCache* names = nullptr);
    static PreparedShape prepareShape(const Settings& settings, gnr::Cache* cache, const gnrx::Shape& shape,
                                      const gnr::AttributeMap* initialShapeAttributes,
                                      const std::shared_ptr<gnrx::Reports>& reports, LeafCache* names);
    // Every leaf of the tree prepared as addShape prepares it (no reports).
    static PreparedLeaves prepareLeaves(const Settings& settings, gnr::Cache* cache,
                                        const std::shared_ptr<ShapeTree>& tree,
                                        const gnr::AttributeMap* initialShapeAttributes);
    // prepareLeaves with the merge ahead: the leaves that share no prototype go straight into the
    // lot's merge entries (no prototype or instance of their own), as prepareLot would put them.
    static void prepareMergedLeaves(const Settings& settings, gnr::Cache* cache, const std::shared_ptr<ShapeTree>& tree,
                                    const std::vector<Shape*>& leaves, const gnr::AttributeMap* initialShapeAttributes,
                                    PreparedLeaves& prepared);
    // The end of every add: the prototype the key finds (else the shape's own, filed under it),
    // the instance appended, the totals counted.
    void commit(PreparedShape prepared);
    // The instances added since the last fetch or clear, in order.
    const std::vector<std::shared_ptr<Instance>>& getInstances() const { return mInstances; }

    // Finalizes one mesh by the flags (vertex merging, triangulation or holes, vertex normals,
    // clean-ups, index sharing, properties) and appends it, placed at the position, as one
    // geometry to the results; a mesh that ends empty appends nothing. The region table stays
    // aligned with the faces. Materials come from the map (none without one). The mesh is
    // released on every path.
    void addMeshToResults(std::unique_ptr<util::Mesh> mesh, MeshTextureRegions regions, const double position[3],
                          std::vector<std::shared_ptr<gnrx::Geometry>>& results, const PreparationFlags& flags,
                          const MaterialCache* materials);
    // One mesh as addMeshToResults finalizes it: its geometry (null when the mesh ended empty)
    // and its property word.
    struct FinalizedMesh {
        std::shared_ptr<gnrx::Geometry> geometry;
        std::uint32_t word = 0;
    };
    // addMeshToResults' work without touching the preparator: several threads may finalize at
    // once, each with its own triangulator, while nobody changes the material map.
    FinalizedMesh finalizeMesh(std::unique_ptr<util::Mesh> mesh, MeshTextureRegions regions, const double position[3],
                               const PreparationFlags& flags, const MaterialCache* materials,
                               util::Triangulator& triangulator) const;
    // finalizeMesh's steps 3 and 4: vertex normals removed or set by the flags, then the unused
    // ones removed.
    static void processNormals(util::Mesh& mesh, const PreparationFlags& flags, util::BatchThreads* batch,
                               unsigned threads);
    // finalizeMesh's step 6: the unused coordinates of every UV set removed.
    static void removeUnusedUVs(util::Mesh& mesh, util::BatchThreads* batch, unsigned threads);
    // Appends a finalized mesh's geometry to the results and keeps its property word.
    void keepFinalized(FinalizedMesh made, std::vector<std::shared_ptr<gnrx::Geometry>>& results,
                       const PreparationFlags& flags);
    // Legalizes the mesh name (kind 1) and makes it unique in the meshes namespace.
    void prepareMeshName(util::Mesh& mesh);
    // The name prepareMeshName gives a mesh of this name.
    std::string preparedMeshName(const std::string& name);

    // The shared extension material of a core material: equal materials share one, named once
    // (legalized, unique in the materials namespace) for the preparator's life.
    std::shared_ptr<gnrx::Material> registerMaterial(const util::Material& material);
    // A copy of the material whose "name" is legalized (kind 0) and unique in the materials
    // namespace.
    util::Material prepareMaterialName(const util::Material& material);
    // The prototype's finalized geometry, made by the first call from named, finalized copies of
    // its meshes (no regions, no materials, at the origin); meshes that end empty go into its
    // dropped indices. Null when every mesh ended empty.
    const std::shared_ptr<gnrx::Geometry>& getPrototypeGeometry(Prototype& prototype, const PreparationFlags& flags);

    // Groups the meshes of the instances (through the texture atlas step when a texture flag is
    // set), merges them by the flags' action and finalizes the merged meshes into results.
    void mergeAndFinalize(const std::vector<std::shared_ptr<Instance>>& mergeList, const PreparationFlags& flags,
                          std::vector<MergedResult>& results, gnr::SimpleOutputCallbacks* callbacks);
    // Puts a transformed copy of one mesh of an instance into its group, as a new entry or merged
    // into the origin's last one. Translations beyond 10000 move into the origin first; empty
    // meshes are skipped with a warning. With deferCopy a new entry of the merge by material, and
    // every entry when nothing is merged, keeps the mesh and material (both must outlive the
    // groups) and the matrix instead of the copy.
    static void addMeshToGroups(MergeGroups& groups, const util::Material& material, const util::Mesh& mesh,
                                const MeshTextureRegions* regions, Origin origin, std::array<double, 16> transformation,
                                const PreparationFlags& flags, const Instance& instance, bool deferCopy = false);
    // One non-empty mesh of a prepared lot's leaves, with its material and instance.
    struct LotMesh {
        const util::Mesh* mesh;
        const util::Material* material;
        const Instance* instance;
    };
    // The lot's merge entries from its meshes (in leaf order) as addMeshToGroups makes them one
    // by one for the merge by material: one entry per group and origin, in the groups' order,
    // its mesh reserved once for all that join it.
    static void buildLotEntries(const std::vector<LotMesh>& meshes, PreparedLot& lot);
    // Registers a prepared lot's materials and puts its entries into the groups as its instances'
    // meshes would go there (an entry joins the last one of its group and origin, if any).
    void addLotToGroups(MergeGroups& groups, PreparedLot& lot);
    // The entries of the groups one by one (no merging), finalized on the caller and, with the
    // flags' worker threads, on as many shared batch threads; results, names, mesh properties,
    // log records and a failure come out in the entries' order either way.
    void finalizeEntries(MergeGroups& groups, const PreparationFlags& flags, std::vector<MergedResult>& results);
    // The merge by material of one group whose merged mesh is its origins' pieces one after the
    // other: each origin's entries appended to a piece and, when no two pieces come within the
    // vertex tolerance, each piece welded, on the shared batch threads; then the pieces are
    // concatenated into the merged mesh (named, with the group's material), which is finalized
    // as the merge would finalize it, and appended to the results.
    void mergePieces(std::unique_ptr<util::Mesh> merged, MergeOrigins& origins, const Origin& centre,
                     const PreparationFlags& flags, std::vector<MergedResult>& results);
    // Extends the region table of a mesh with a faces by that of an appended mesh with b faces
    // (none: its faces take region 0). Regions are matched exactly; records hold the default
    // region first.
    static void appendTextureRegions(MeshTextureRegions& table, std::size_t a, const MeshTextureRegions* appended,
                                     std::size_t b);
    // Made by the first fetch that atlases, with that fetch's atlas settings; null before.
    const TextureAtlasBuilder* getTextureAtlasBuilder() const { return mAtlasBuilder.get(); }
    // Made on first use, kept until the preparator goes.
    util::Triangulator& getTriangulator();
    // The property word determined for the mesh (1 all faces convex, 2 all faces planar); 0
    // when none was, or when the word was left by an earlier mesh at the same address.
    std::uint32_t getMeshProperties(const std::shared_ptr<gnrx::Mesh>& mesh) const;

private:
    struct MeshPropertyEntry {
        std::weak_ptr<gnrx::Mesh> mesh;
        std::uint32_t word = 0;
    };

    std::map<std::shared_ptr<gnrx::URI>, std::shared_ptr<Prototype>> mPrototypes; // by pointer value
    std::vector<std::shared_ptr<Instance>> mInstances;
    Settings mSettings;
    // The generate context whose look-ahead prepares the leaves, and the slot of that work.
    const gnrx::GenerateContext* mAheadContext = nullptr;
    std::size_t mAheadSlot = 0;
    AheadHook mAheadHook;
    // The hook's outcome for the last addLeafShapes, until taken.
    std::shared_ptr<void> mAheadResult;
    std::exception_ptr mAheadFailure;
    gnrx::NamePreparator* mNamePreparator;
    gnrx::NamePreparator::NamespaceInfoPtr mMeshNamespace;
    gnrx::NamePreparator::NamespaceInfoPtr mMaterialNamespace;
    MaterialCache mMaterials; // core material as it came -> its named extension material
    std::unique_ptr<TextureAtlasBuilder> mAtlasBuilder;
    std::unique_ptr<util::Triangulator> mTriangulator;
    // Keyed by address; the weak reference tells a live mesh from a later one at that address.
    std::unordered_map<const gnrx::Mesh*, MeshPropertyEntry> mMeshProperties;
    mutable bool mBoxValid = true;
    mutable gnrx::BoundingBox mBox;
    std::uint64_t mTotalPerPrototype = 0;
    std::uint64_t mTotalPerInstance = 0;
};

} // namespace core

namespace testseams {
// Defined by a test: while it answers true, the merge by material appends every entry to the
// merged mesh one after the other (never as pieces), for comparing the two ways.
GNR_TEST_SEAM bool mergesEntryByEntry();
} // namespace testseams

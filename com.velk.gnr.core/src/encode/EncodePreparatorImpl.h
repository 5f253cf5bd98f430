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

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace core {

// The runtime's encode preparator. Like its name preparator, triangulator and namespaces it
// serves one thread at a time.
//
// Every added shape becomes an instance of a prototype; shapes whose geometry carries the same
// cached asset URI object share one prototype. Fetching is not built yet: it throws
// std::logic_error.
class EncodePreparatorImpl : public gnrx::EncodePreparator {
public:
    // One distinct geometry: the split meshes of the first shape that brought it.
    struct Prototype {
        std::shared_ptr<gnrx::URI> uri; // null: never shared
        std::vector<std::shared_ptr<util::Mesh>> meshes;
        std::shared_ptr<gnrx::Geometry> finalizedGeometry;
        std::set<std::size_t> droppedMeshIndices;
        std::int64_t size = -1;

        // Bytes the meshes occupy (their records and reserved list capacities), computed once.
        std::uint64_t getSize();
    };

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
    };

    // Texture region records of one mesh, one per UV set (may be none).
    using MeshTextureRegions = std::vector<TextureRegionRecord>;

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
    void fetchFinalizedInstances(std::vector<FinalizedInstance>& instances, const PreparationFlags& flags,
                                 gnr::SimpleOutputCallbacks* callbacks) override;
    void getBoundingBox(gnrx::BoundingBox& box) const override;
    std::uint64_t getTotal(bool perInstance) const override;
    void clear() override;

    // The common end of both adds. The geometry is shared only when the URI is valid and the
    // cache holds geometry content for it. The instance is appended last, so a throwing call
    // leaves the preparator as it was (apart from a new prototype's place in the map).
    void addInstance(gnr::Cache* cache, const util::GeometryPtr& geometry, const std::shared_ptr<gnrx::URI>& uri,
                     const std::array<double, 3>& origin, const std::array<double, 16>& transformation,
                     const gnrx::Material& shapeMaterial, std::int32_t initialShapeIndex,
                     const std::wstring& initialShapeName, const gnr::AttributeMap* initialShapeAttributes,
                     std::int32_t shapeId, const std::wstring& shapeName, const std::shared_ptr<gnrx::Reports>& reports);
    // The mesh's material with what the shape's material sets written over it, then what the
    // transformer sets; textures whose UV set the mesh lacks go when the preparator asks so.
    util::Material combineMaterials(const util::Mesh& mesh, const util::Material& meshMaterial,
                                    const util::Material& shapeMaterial,
                                    const gnr::AttributeMap* initialShapeAttributes) const;
    // The instances added since the last fetch or clear, in order.
    const std::vector<std::shared_ptr<Instance>>& getInstances() const { return mInstances; }

    // Finalizes one mesh by the flags (vertex merging, triangulation or holes, vertex normals,
    // clean-ups, index sharing, properties) and appends it, placed at the position, as one
    // geometry to the results; a mesh that ends empty appends nothing. The region table stays
    // aligned with the faces. Materials come from the map (none without one). The mesh is
    // released on every path.
    void addMeshToResults(std::unique_ptr<util::Mesh> mesh, MeshTextureRegions regions, const double position[3],
                          std::vector<std::shared_ptr<gnrx::Geometry>>& results, const PreparationFlags& flags,
                          MaterialCache* materials);
    // Legalizes the mesh name (kind 1) and makes it unique in the meshes namespace.
    void prepareMeshName(util::Mesh& mesh);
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
    bool mRemoveTexturesWithoutUVs;
    gnrx::NamePreparator* mNamePreparator;
    gnrx::NamePreparator::NamespaceInfoPtr mMeshNamespace;
    gnrx::NamePreparator::NamespaceInfoPtr mMaterialNamespace;
    const gnrx::MaterialTransformer* mMaterialTransformer;
    std::unique_ptr<util::Triangulator> mTriangulator;
    // Keyed by address; the weak reference tells a live mesh from a later one at that address.
    std::unordered_map<const gnrx::Mesh*, MeshPropertyEntry> mMeshProperties;
    mutable bool mBoxValid = true;
    mutable gnrx::BoundingBox mBox;
    std::uint64_t mTotalPerPrototype = 0;
    std::uint64_t mTotalPerInstance = 0;
};

} // namespace core

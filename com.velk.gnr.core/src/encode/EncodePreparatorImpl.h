#pragma once

#include "extgeometry/GeometryImpl.h"

#include "gnrx/EncodePreparator.h"
#include "gnrx/NamePreparator.h"

#include "util/Mesh.h"
#include "util/Triangulator.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace core {

// The runtime's encode preparator. Like its name preparator, triangulator and namespaces it
// serves one thread at a time.
//
// Adding shapes (instances, prototypes, totals, box) and fetching are not built yet: the adds
// and the fetch throw std::logic_error, the box stays empty and the totals 0.
class EncodePreparatorImpl : public gnrx::EncodePreparator {
public:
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

    bool mRemoveTexturesWithoutUVs;
    gnrx::NamePreparator* mNamePreparator;
    gnrx::NamePreparator::NamespaceInfoPtr mMeshNamespace;
    gnrx::NamePreparator::NamespaceInfoPtr mMaterialNamespace;
    const gnrx::MaterialTransformer* mMaterialTransformer;
    std::unique_ptr<util::Triangulator> mTriangulator;
    // Keyed by address; the weak reference tells a live mesh from a later one at that address.
    std::unordered_map<const gnrx::Mesh*, MeshPropertyEntry> mMeshProperties;
};

} // namespace core

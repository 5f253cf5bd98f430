#pragma once

#include "attributes/AttributablePayload.h"
#include "attributes/ForwardingExtAttributable.h"

#include "gnrx/Geometry.h"
#include "gnrx/Material.h"
#include "gnrx/Mesh.h"

#include "util/GeometryPtr.h"
#include "util/Material.h"
#include "util/Mesh.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace util {
class BatchThreads;
}

namespace core {

// Texture regions of one UV set of a core mesh: the region coordinates (four per region, the
// default region 0, 0, 1, 1 first) and one region index per face.
struct TextureRegionRecord {
    std::vector<double> regions;
    std::vector<std::uint32_t> faceRegions;
};
// Per core mesh, one record per UV set.
using TextureRegions = std::vector<std::vector<TextureRegionRecord>>;
using MaterialCache = std::map<util::Material, std::shared_ptr<gnrx::Material>>;

// How the result of converting extension meshes is used. Without log the clean-up reports only
// go into the warnings. A result that is not kept goes to a caller who changes it at once, which
// drops the meshes' caches: the clean-up then builds no edge table it does not need.
struct ConversionUse {
    bool log = true;
    bool kept = true;
};

// The runtime's geometry: extension meshes, their bounding box and attributes, and the core
// geometry made from them on first request (once as given, once centred on the vertex centroid).
class GeometryImpl : public ForwardingExtAttributable<GeometryImpl, gnrx::Geometry> {
public:
    // std::range_error "GNRX geometry violation: geometry must at least contain one mesh" for an
    // empty mesh list. A null store answers as an empty one.
    GeometryImpl(const gnrx::URIPtr& uri, const std::vector<std::shared_ptr<gnrx::Mesh>>& meshes,
                 std::unique_ptr<AttributablePayload> store);
    // Over a core geometry, which becomes the core geometry; the meshes are converted from it.
    GeometryImpl(const gnrx::URIPtr& uri, const util::GeometryPtr& core);
    ~GeometryImpl() override;

    // Meshes converted from the core geometry, under a URI made from its name. The result does
    // not keep the core geometry.
    static std::shared_ptr<gnrx::Geometry>
    createFromCoreGeometry(const util::GeometryPtr& core, const TextureRegions& regions, const double offset[3],
                           const MaterialCache* cache, util::BatchThreads* batch = nullptr, unsigned threads = 1);

    // The extension meshes as core geometry. Throws what the conversion throws.
    static util::GeometryPtr convertToCoreGeometry(const std::wstring& name,
                                                   const std::vector<std::shared_ptr<gnrx::Mesh>>& meshes,
                                                   double* centroid, std::wstring* warnings,
                                                   std::vector<std::uint32_t>* cornerMap, ConversionUse use = {});

    gnrx::BoundingBox getBoundingBox() const override;
    // Converted once; the stored warnings are appended on every call. A failure is tried again
    // on the next call.
    util::GeometryPtr getCoreGeometry(std::wstring* warnings) const;
    // Centred on the vertex centroid; with a corner map converted anew on every call.
    util::GeometryPtr getCenteredCoreGeometry(double& x, double& y, double& z, std::wstring* warnings,
                                              std::vector<std::uint32_t>* cornerMap) const;
    // The same geometry for a caller that changes it: the kept one when there is one (own false);
    // else at the first call a conversion for the caller alone (own true), kept from the second
    // call on. So a geometry used once is neither kept nor copied, and one used again is converted
    // once more and then kept. The log hears of a conversion once, as of the kept one.
    util::GeometryPtr takeCenteredCoreGeometry(double& x, double& y, double& z, std::wstring* warnings,
                                               bool& own) const;

    // A copy of the attributes (empty without a store).
    std::unique_ptr<AttributablePayload> copyAttributes() const;

    // The store the gnrx::Attributable reads answer from: the attributes, or an empty store.
    const AttributablePayload& attributes() const;

private:
    // The kept centred geometry, converted first when there is none, with its centroid and
    // warnings appended; mLock held.
    util::GeometryPtr keepCentered(const std::wstring& name, double& x, double& y, double& z,
                                   std::wstring* warnings) const;

    mutable std::mutex mLock;
    mutable bool mCoreDone = false;
    mutable util::GeometryPtr mCore;
    mutable std::wstring mCoreWarnings;
    gnrx::BoundingBox mBoundingBox;
    mutable bool mCenteredDone = false;
    mutable util::GeometryPtr mCentered;
    mutable std::wstring mCenteredWarnings;
    mutable double mCentroid[3] = {0, 0, 0};
    mutable bool mCenteredTaken = false;
    mutable bool mCenteredLogged = false;
    std::unique_ptr<AttributablePayload> mStore;
};

// Appends one extension mesh per core mesh with faces, edges or points to the output; a large
// mesh of faces alone is filled on up to `threads` of the batch threads when given.
void convertCoreGeometryToMeshes(const util::GeometryPtr& core, const TextureRegions& regions, const double offset[3],
                                 std::vector<std::shared_ptr<gnrx::Mesh>>& out, const MaterialCache* cache,
                                 util::BatchThreads* batch = nullptr, unsigned threads = 1);

// The extension mesh convertCoreGeometryToMeshes makes of one core mesh that is the pieces one
// after the other (their vertices, normals, UV sets and hole tables in order, the indices of each
// offset by the pieces before it), named `name`, with the one material: filled piece by piece, on
// up to `threads` of the batch threads when given. The pieces have faces only and no face
// materials, and at least one face. Null when the conversion would not give the same mesh this
// way (a face the mesh builder refuses, a normal it drops, an index outside its piece): then the
// caller converts the concatenation.
std::shared_ptr<gnrx::Mesh> convertPiecesToMesh(const std::vector<const util::Mesh*>& pieces, const std::string& name,
                                                const util::Material& material, const double offset[3],
                                                const MaterialCache* cache, util::BatchThreads* batch,
                                                unsigned threads);

// Removes spike corners (util::mesh::removeSpikes); returns their count.
std::size_t removeZeroAngles(util::Mesh& mesh, float angleDegrees);
// Hole repair with the table normalised (util::mesh::repairHoles).
void repairHoles(util::Mesh& mesh, std::size_t& illegal, std::size_t& outside, std::size_t& wrongOrder);

} // namespace core

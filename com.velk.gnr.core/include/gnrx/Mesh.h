#pragma once

#include "gnr/Export.h"
#include "gnrx/BoundingBox.h"
#include "gnrx/Content.h"
#include "gnrx/Material.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gnrx {

// An immutable polygon mesh in flat arrays. Face indices given to the getters are not checked;
// a UV set the mesh does not have throws std::range_error "illegal uvset".
class GNR_API Mesh : public Content {
public:
    // One face as a builder collects it.
    class FaceRecord {
    public:
        std::vector<std::uint32_t> vertexIndices;
        std::vector<std::uint32_t> holeIndices;
        std::vector<std::uint32_t> normalIndices;
        std::vector<std::vector<std::uint32_t>> uvIndices; // one list per UV set
        std::vector<std::uint32_t> textureRegionIndices;   // one per UV set
        std::uint32_t materialIndex = 0;
    };

    // Everything a mesh holds.
    class GNR_API Payload {
    public:
        Payload();
        Payload(const Payload& other);
        Payload& operator=(const Payload& other);
        ~Payload();

        // A new mesh over this payload (taken over) with the flat index arrays made from the
        // face records.
        static std::shared_ptr<Mesh> build(std::unique_ptr<Payload> payload,
                                           const std::vector<std::unique_ptr<FaceRecord>>& faces);

        std::wstring name;
        // 0 vertices, 1 normals, then per UV set its coordinates and its texture regions.
        std::vector<std::vector<double>> coords;
        // 0 vertex, 1 hole, 2 material, 3 normal indices, then per UV set its indices and its
        // texture-region index per face.
        std::vector<std::vector<std::uint32_t>> indices;
        // Per face: 0 vertex, 1 hole, 2 normal index counts, then per UV set its index count.
        std::vector<std::vector<std::uint32_t>> counts;
        // Per face: start of its run in the matching index array (same order as counts).
        std::vector<std::vector<std::uint32_t>> offsets;
        BoundingBox boundingBox;
        std::vector<std::shared_ptr<Material>> materials;
        std::vector<std::int32_t> encircling;
    };

    ~Mesh() override;
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    const std::wstring& getName() const;
    const BoundingBox& getBoundingBox() const;
    const std::vector<double>& getVertexCoords() const;
    const std::vector<double>& getVertexNormalsCoords() const;
    std::size_t getUVSetsCount() const;
    const std::vector<double>& getUVCoords(std::uint32_t uvSet) const;
    const std::vector<double>& getTextureRegions(std::uint32_t uvSet) const;
    const std::vector<std::shared_ptr<Material>>& getMaterials() const;

    std::size_t getFaceCount() const;
    const std::vector<std::uint32_t>& getFaceVertexCounts() const;
    std::uint32_t getFaceVertexCount(std::uint32_t face) const;
    const std::uint32_t* getFaceVertexIndices(std::uint32_t face) const;

    std::size_t getHolesCount() const;
    const std::vector<std::uint32_t>& getFaceHolesCounts() const;
    std::uint32_t getFaceHolesCount(std::uint32_t face) const;
    const std::uint32_t* getFaceHolesIndices(std::uint32_t face) const;

    const std::vector<std::uint32_t>& getFaceMaterialIndices() const;
    std::uint32_t getFaceMaterialIndex(std::uint32_t face) const;

    const std::vector<std::uint32_t>& getFaceVertexNormalCounts() const;
    std::uint32_t getFaceVertexNormalCount(std::uint32_t face) const;
    const std::uint32_t* getFaceVertexNormalIndices(std::uint32_t face) const;

    const std::vector<std::uint32_t>& getFaceUVCounts(std::uint32_t uvSet) const;
    std::uint32_t getFaceUVCount(std::uint32_t face, std::uint32_t uvSet) const;
    const std::uint32_t* getFaceUVIndices(std::uint32_t face, std::uint32_t uvSet) const;
    const std::vector<std::uint32_t>& getFaceTextureRegionIndices(std::uint32_t uvSet) const;
    std::uint32_t getFaceTextureRegionIndex(std::uint32_t face, std::uint32_t uvSet) const;

    // The face whose hole list names this face, or -1.
    std::int32_t getFaceEncirclingFace(std::uint32_t face) const;
    // Estimated memory held, in bytes.
    std::size_t getUsedMem() const;

protected:
    // Takes the payload over.
    explicit Mesh(Payload* payload);

    Payload* mPayload;
};

} // namespace gnrx

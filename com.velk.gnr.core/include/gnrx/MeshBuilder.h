#pragma once

#include "gnr/Export.h"
#include "gnrx/Builder.h"
#include "gnrx/Mesh.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace gnrx {

// Collects a mesh face by face and makes immutable meshes from it. Face, set and index arguments
// are not checked against the data; checkAndClean does that before a mesh is made. Faces are kept
// packed while they are filled in order (each face's lists before a later face's entries in the
// same list, as a decoder appends them); other edits are as valid, only slower.
class GNR_API MeshBuilder : public SharedPtrBuilder<Mesh> {
public:
    MeshBuilder();
    MeshBuilder(const MeshBuilder& other);
    // A copy with vertices transformed by the 16 values of a column-major matrix and normals by
    // its cofactor matrix (normalised).
    MeshBuilder(const MeshBuilder& other, const std::vector<double>& matrix);
    // The same, transforming the other builder's data in place; the other is empty afterwards.
    MeshBuilder(MeshBuilder&& other, const std::vector<double>& matrix);
    explicit MeshBuilder(const Mesh& mesh);
    MeshBuilder(const Mesh& mesh, const std::vector<double>& matrix);
    MeshBuilder& operator=(const MeshBuilder& other);
    // The other builder is empty afterwards.
    MeshBuilder(MeshBuilder&& other) noexcept;
    MeshBuilder& operator=(MeshBuilder&& other) noexcept;
    virtual ~MeshBuilder();

    // Checks and cleans (violations throw), then makes a mesh; the builder keeps its data.
    std::shared_ptr<Mesh> createShared(std::wstring* warnings = nullptr) const override;
    // Checks and cleans, then hands the data to a new mesh; the builder is empty afterwards.
    std::shared_ptr<Mesh> createSharedAndReset(std::wstring* warnings = nullptr) override;

    // Throws std::range_error or std::invalid_argument "GNRX mesh violation: <rule>" at the
    // first broken rule; adds a default material when there is none and drops all normals when
    // one is shorter than sqrt(1e-3), noting each repair in the warnings.
    void checkAndClean(std::wstring* warnings) const;

    void reset();
    void resetMaterials();
    void setName(const std::wstring& name);
    std::size_t addMaterial(const std::shared_ptr<Material>& material);
    void addMaterials(const std::vector<std::shared_ptr<Material>>& materials);

    std::size_t addVertexCoords(const double* xyz);
    void addVertexCoords(const double* coords, std::size_t count);
    void addVertexCoords(const std::vector<double>& coords);
    // Takes the array over when the builder has no vertices yet, else appends it.
    void addVertexCoords(std::vector<double>&& coords);
    std::size_t addNormalCoords(const double* xyz);
    void addNormalCoords(const double* coords, std::size_t count);
    void addNormalCoords(const std::vector<double>& coords);
    void addNormalCoords(std::vector<double>&& coords);
    // UV sets up to uvSet are created as needed, each with the default region 0, 0, 1, 1.
    std::size_t addUVCoords(std::uint32_t uvSet, const double* uv);
    void addUVCoords(std::uint32_t uvSet, const double* coords, std::size_t count);
    void addUVCoords(std::uint32_t uvSet, const std::vector<double>& coords);
    void addUVCoords(std::uint32_t uvSet, std::vector<double>&& coords);
    std::size_t addTextureRegionCoords(std::uint32_t uvSet, const double* region);
    void addTextureRegionCoords(std::uint32_t uvSet, const double* coords, std::size_t count);
    void addTextureRegionCoords(std::uint32_t uvSet, const std::vector<double>& coords);

    std::size_t addFace();
    std::size_t addFace(const std::vector<std::uint32_t>& vertexIndices, const std::vector<std::uint32_t>& holeIndices,
                        std::uint32_t materialIndex, const std::vector<std::uint32_t>& normalIndices,
                        const std::vector<std::vector<std::uint32_t>>& uvIndexLists);
    // One face from index ranges, without UV lists (addFaceUVIndices adds them); what the vector
    // form gives with no UV lists.
    std::size_t addFace(std::span<const std::uint32_t> vertexIndices, std::span<const std::uint32_t> holeIndices,
                        std::uint32_t materialIndex, std::span<const std::uint32_t> normalIndices);
    // Room for this many more faces and corners.
    void reserveFaces(std::size_t faces, std::size_t corners);
    void addFaceVertexIndex(std::size_t face, std::uint32_t vertexIndex);
    void addFaceHoleIndex(std::size_t face, std::uint32_t holeIndex);
    void addFaceNormalIndex(std::size_t face, std::uint32_t normalIndex);
    void addFaceUVIndex(std::size_t face, std::uint32_t uvSet, std::uint32_t uvIndex);
    // addFaceUVIndex for each index of the range; an empty range still gives the face its lists
    // up to uvSet.
    void addFaceUVIndices(std::size_t face, std::uint32_t uvSet, std::span<const std::uint32_t> uvIndices);
    void setFaceVertexIndices(std::size_t face, const std::vector<std::uint32_t>& vertexIndices);
    void setFaceNormalIndices(std::size_t face, const std::vector<std::uint32_t>& normalIndices);
    void setFaceUVIndices(std::size_t face, std::uint32_t uvSet, const std::vector<std::uint32_t>& uvIndices);
    void setFaceMaterialIndex(std::size_t face, std::uint32_t materialIndex);
    void setFaceTextureRegionIndex(std::size_t face, std::uint32_t uvSet, std::uint32_t regionIndex);

    bool isEmpty() const;

private:
    class PackedFaces;

    // The faces as records from now on (an edit the packed lists cannot take cheaply).
    void toRecords();
    std::size_t faceCount() const;

    // Mutable: createShared creates an empty payload and keeps the repairs of the check.
    mutable std::unique_ptr<Mesh::Payload> mPayload;
    // The faces live in one of the two: packed while filled in order, else one record per face.
    std::unique_ptr<PackedFaces> mPacked;
    std::vector<std::unique_ptr<Mesh::FaceRecord>> mFaces;
};

} // namespace gnrx

#pragma once

#include "initialshape/InitialShapeImpl.h"

#include "gnr/InitialShape.h"
#include "gnrx/Geometry.h"
#include "gnrx/MeshBuilder.h"

#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace core {

// The runtime's initial-shape builder: a set of claimed parts (geometry, textures, ten UV
// sets) over one mesh builder with a fixed face count, or a geometry resolved from a key, plus
// the shape under construction that holds the attributes.
class InitialShapeBuilderImpl final : public gnr::InitialShapeBuilder {
public:
    InitialShapeBuilderImpl();
    ~InitialShapeBuilderImpl() override;

    const char* toXML(char* buffer, size_t* bufferSize, gnr::Status* status = nullptr) const override;

    const gnr::InitialShape* createInitialShapeAndReset(gnr::Status* status = nullptr) override;
    const gnr::InitialShape* createInitialShape(gnr::Status* status = nullptr) override;
    gnr::Status setGeometry(const double* vertexCoords, size_t vertexCoordsCount, const uint32_t* indices,
                            size_t indicesCount, const uint32_t* faceCounts, size_t faceCountsCount,
                            const uint32_t* holes, size_t holesCount) override;
    gnr::Status setUVs(const double* uvCoords, size_t uvCoordsCount, const uint32_t* uvIndices, size_t uvIndicesCount,
                       const uint32_t* faceCounts, size_t faceCountsCount, uint32_t uvSet) override;
    gnr::Status resolveTextures(const wchar_t* const* textures, size_t texturesCount,
                                const uint32_t* faceTextureIndices, size_t faceTextureIndicesCount,
                                const gnr::ResolveMap* resolveMap, gnr::Cache* cache) override;
    void resetGeometry() override;
    gnr::Status resolveGeometry(const wchar_t* key, const gnr::ResolveMap* resolveMap, gnr::Cache* cache) override;
    gnr::Status setAttributes(const wchar_t* ruleFile, const wchar_t* startRule, int32_t randomSeed,
                              const wchar_t* name, const gnr::AttributeMap* attributes,
                              const gnr::ResolveMap* resolveMap) override;
    gnr::Status resolveAttributes(const wchar_t* key, const gnr::ResolveMap* resolveMap, gnr::Cache* cache) override;

    // The hole list reduced to its valid groups: per face (in order of first appearance) the
    // face, its distinct holes below faceCount other than itself, the terminator.
    static std::vector<std::uint32_t> normalizeHoles(const std::uint32_t* holes, std::size_t count,
                                                     std::size_t faceCount);

private:
    enum PartKind : std::uint32_t { PART_GEOMETRY = 0, PART_TEXTURES = 1, PART_UVS = 2 };

    gnr::Status claimPart(PartKind kind, std::uint32_t uvSet, std::size_t faceCount);
    const gnr::InitialShape* createInitialShapeInternal(bool reset, gnr::Status* status);
    void resetAll();

    std::bitset<12> mParts;
    std::unique_ptr<gnrx::MeshBuilder> mMeshBuilder;
    std::size_t mFaceCount = 0;
    // Whether the mesh builder holds a material (the default one added by a create).
    bool mHasMaterial = false;
    std::shared_ptr<gnrx::Geometry> mResolvedGeometry;
    std::wstring mWarnings;
    std::unique_ptr<InitialShapeImpl> mShape;
};

} // namespace core

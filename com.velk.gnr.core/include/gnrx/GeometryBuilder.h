#pragma once

#include "gnr/Export.h"
#include "gnrx/AttributableSetter.h"
#include "gnrx/Builder.h"
#include "gnrx/Geometry.h"
#include "gnrx/Mesh.h"
#include "gnrx/URI.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gnrx {

// Assembles geometries from a URI, meshes and typed attributes. A geometry needs at least one
// mesh: without, both creates throw std::range_error "GNRX geometry violation: geometry must at
// least contain one mesh" and the builder stays as it was.
class GNR_API GeometryBuilder : public SharedPtrBuilder<Geometry>, public AttributableSetter {
public:
    // An empty URI, no meshes, no attributes.
    GeometryBuilder();
    // The geometry's URI and meshes and a copy of its attributes; std::bad_cast for a geometry
    // this runtime did not make.
    explicit GeometryBuilder(const Geometry& geometry);
    GeometryBuilder(const GeometryBuilder&) = delete;
    GeometryBuilder& operator=(const GeometryBuilder&) = delete;
    ~GeometryBuilder() override;

    std::shared_ptr<Geometry> createShared(std::wstring* warnings = nullptr) const override;
    std::shared_ptr<Geometry> createSharedAndReset(std::wstring* warnings = nullptr) override;

    std::size_t addMesh(const std::shared_ptr<Mesh>& mesh);
    void addMeshes(const std::vector<std::shared_ptr<Mesh>>& meshes);
    void setURI(const URIPtr& uri);

    void setBool(const std::wstring& key, bool value) override;
    void setInt(const std::wstring& key, std::int32_t value) override;
    void setFloat(const std::wstring& key, double value) override;
    void setString(const std::wstring& key, const std::wstring& value) override;
    void setBoolArray(const std::wstring& key, const std::vector<std::uint8_t>& values) override;
    void setIntArray(const std::wstring& key, const std::vector<std::int32_t>& values) override;
    void setFloatArray(const std::wstring& key, const std::vector<double>& values) override;
    void setStringArray(const std::wstring& key, const std::vector<std::wstring>& values) override;
    // Refused: std::runtime_error "blind data not supported".
    void setBlindData(const std::wstring& key, void* value) override;

private:
    class Store;

    URIPtr mURI;
    std::vector<std::shared_ptr<Mesh>> mMeshes;
    std::unique_ptr<Store> mStore;
};

} // namespace gnrx

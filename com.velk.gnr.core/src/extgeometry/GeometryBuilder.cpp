/*
 * Collects a URI, meshes and attributes and turns them into core::GeometryImpl objects. The URI
 * and mesh list sit in the builder itself, while the attribute setters forward to a payload
 * reached through mStore, which has to be non-null whenever a setter runs. Building either copies
 * that payload and leaves the builder as it was, or hands it over and leaves the builder empty
 * under a new URI.
 */
#include "gnrx/GeometryBuilder.h"

#include "extgeometry/GeometryImpl.h"

#include <typeinfo>

namespace gnrx {

class GeometryBuilder::Store {
public:
    std::unique_ptr<core::AttributablePayload> payload = std::make_unique<core::AttributablePayload>();
};

GeometryBuilder::GeometryBuilder() : mURI(URI::create()), mStore(std::make_unique<Store>()) {}

GeometryBuilder::GeometryBuilder(const Geometry& geometry)
    : mURI(geometry.getURI()), mMeshes(geometry.getMeshes()), mStore(std::make_unique<Store>()) {
    // The reference cast throws std::bad_cast for a geometry of another class. copyAttributes
    // returns a payload even for a geometry without a store, so the setters have one to write to.
    const auto& impl = dynamic_cast<const core::GeometryImpl&>(geometry);
    mStore->payload = impl.copyAttributes();
}

GeometryBuilder::~GeometryBuilder() = default;

std::shared_ptr<Geometry> GeometryBuilder::createShared(std::wstring*) const {
    // With no meshes, the GeometryImpl constructor throws std::range_error.
    return std::make_shared<core::GeometryImpl>(mURI, mMeshes,
                                                std::make_unique<core::AttributablePayload>(*mStore->payload));
}

std::shared_ptr<Geometry> GeometryBuilder::createSharedAndReset(std::wstring*) {
    if (mMeshes.empty()) // fail before the store is handed over
        throw std::range_error("GNRX geometry violation: geometry must at least contain one mesh");
    // Both replacements are made before the payload moves out, so a failed allocation here leaves
    // the builder unchanged. The move leaves mStore->payload null until fresh is put in.
    auto fresh = std::make_unique<core::AttributablePayload>();
    URIPtr emptyURI = URI::create();
    auto geometry = std::make_shared<core::GeometryImpl>(mURI, mMeshes, std::move(mStore->payload));
    mStore->payload = std::move(fresh);
    mURI = std::move(emptyURI);
    mMeshes.clear();
    return geometry;
}

std::size_t GeometryBuilder::addMesh(const std::shared_ptr<Mesh>& mesh) {
    mMeshes.push_back(mesh);
    // Position in the current list: after addMeshes with two meshes on an empty builder, this
    // returns 2.
    return mMeshes.size() - 1;
}

void GeometryBuilder::addMeshes(const std::vector<std::shared_ptr<Mesh>>& meshes) {
    mMeshes.insert(mMeshes.end(), meshes.begin(), meshes.end());
}

void GeometryBuilder::setURI(const URIPtr& uri) {
    mURI = uri;
}

void GeometryBuilder::setBool(const std::wstring& key, bool value) {
    mStore->payload->setBool(key, value);
}
void GeometryBuilder::setInt(const std::wstring& key, std::int32_t value) {
    mStore->payload->setInt(key, value);
}
void GeometryBuilder::setFloat(const std::wstring& key, double value) {
    mStore->payload->setFloat(key, value);
}
void GeometryBuilder::setString(const std::wstring& key, const std::wstring& value) {
    mStore->payload->setString(key, value);
}
void GeometryBuilder::setBoolArray(const std::wstring& key, const std::vector<std::uint8_t>& values) {
    mStore->payload->setBoolArray(key, values);
}
void GeometryBuilder::setIntArray(const std::wstring& key, const std::vector<std::int32_t>& values) {
    mStore->payload->setIntArray(key, values);
}
void GeometryBuilder::setFloatArray(const std::wstring& key, const std::vector<double>& values) {
    mStore->payload->setFloatArray(key, values);
}
void GeometryBuilder::setStringArray(const std::wstring& key, const std::vector<std::wstring>& values) {
    mStore->payload->setStringArray(key, values);
}
void GeometryBuilder::setBlindData(const std::wstring& key, void* value) {
    mStore->payload->setBlindData(key, value);
}

} // namespace gnrx

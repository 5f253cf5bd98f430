#pragma once

#include "gnrx/Geometry.h"
#include "gnrx/TrimPlane.h"

#include "util/GeometryPtr.h"
#include "util/TrimPlane.h"

#include <memory>
#include <mutex>
#include <unordered_map>

namespace core {

// The extension trim plane the converter makes.
class TrimPlaneImpl : public gnrx::TrimPlane {
public:
    explicit TrimPlaneImpl(Payload* payload) : gnrx::TrimPlane(payload) {}
};

// Maps the core geometries and trim planes of one derivation to extension objects, one per core
// object for the converter's life. Every call holds the converter's lock throughout; nothing it
// calls under the lock calls back into it.
class GeometryConverter {
public:
    // Registers the built-in cube under its core geometry.
    GeometryConverter();
    virtual ~GeometryConverter();
    GeometryConverter(const GeometryConverter&) = delete;
    GeometryConverter& operator=(const GeometryConverter&) = delete;

    // Files the geometry under its core geometry, replacing an earlier entry. std::invalid_argument
    // for a geometry of another implementation.
    void registerGeometry(const std::shared_ptr<gnrx::Geometry>& geometry);
    // The entry for the core geometry, or a new geometry with an empty URI converted from it.
    std::shared_ptr<gnrx::Geometry> getGeometry(util::GeometryPtr core);
    bool hasGeometry(util::GeometryPtr core);
    // The entry for the core geometry, or null (nothing is converted).
    std::shared_ptr<gnrx::Geometry> findGeometry(const util::GeometryPtr& core);
    std::shared_ptr<gnrx::TrimPlane> getTrimPlane(const std::shared_ptr<util::TrimPlane>& trimPlane);

private:
    struct TrimPlaneEntry {
        // Kept so that the address cannot be reused by another trim plane while the entry lives.
        std::shared_ptr<util::TrimPlane> core;
        std::shared_ptr<gnrx::TrimPlane> converted;
    };

    std::unordered_map<const util::Geometry*, std::shared_ptr<gnrx::Geometry>> mGeometries;
    std::unordered_map<const util::TrimPlane*, TrimPlaneEntry> mTrimPlanes;
    std::mutex mLock;
};

} // namespace core

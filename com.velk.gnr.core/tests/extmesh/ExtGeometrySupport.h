/*
 * Small builders for meshes, geometries and core geometries, so that a test can state its input in
 * one line and reach the implementation behind a gnrx geometry.
 */
#pragma once

#include "extgeometry/GeometryImpl.h"

#include "gnrx/MaterialBuilder.h"
#include "gnrx/MeshBuilder.h"

#include "util/Geometry.h"

#include <memory>
#include <vector>

namespace exttest {

inline std::shared_ptr<gnrx::Material> material(double red = 1.0) {
    gnrx::MaterialBuilder b;
    b.color_r(red);
    return b.createSharedAndReset();
}

inline std::shared_ptr<gnrx::Geometry> geometryOf(const std::vector<std::shared_ptr<gnrx::Mesh>>& meshes,
                                                  const std::wstring& uri = L"") {
    return std::make_shared<core::GeometryImpl>(gnrx::URI::create(uri), meshes, nullptr);
}

// Throws std::bad_cast for any other implementation. The reference is valid only as long as the
// geometry behind g lives.
inline const core::GeometryImpl& impl(const std::shared_ptr<gnrx::Geometry>& g) {
    return dynamic_cast<const core::GeometryImpl&>(*g);
}

// A cube spanning lo to lo + 1 on every axis, as six quads.
inline std::shared_ptr<gnrx::Mesh> cube(double lo) {
    gnrx::MeshBuilder b;
    for (int i = 0; i < 8; ++i) {
        // The bits of i select the corner: i = 5 gives (lo + 1, lo, lo + 1). The index lists below
        // rely on this numbering.
        const double p[3] = {lo + (i & 1), lo + ((i >> 1) & 1), lo + ((i >> 2) & 1)};
        b.addVertexCoords(p);
    }
    const std::vector<std::vector<std::uint32_t>> faces{{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                                        {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& f : faces)
        b.addFace(f, {}, 0, {}, {});
    b.addMaterial(material());
    return b.createSharedAndReset();
}

// Takes over the meshes, leaving the caller's pointers empty after the move.
inline util::GeometryPtr coreOf(std::vector<std::unique_ptr<util::Mesh>> meshes, const std::string& name = "g") {
    return util::GeometryPtr(new util::Geometry(name, std::move(meshes)));
}

} // namespace exttest

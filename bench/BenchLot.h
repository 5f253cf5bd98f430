#pragma once

// The square lot and the derivation context on it that the rule benchmarks start from.
#include "derivation/DerivationContext.h"
#include "rulefile/SRB.h"
#include "util/Geometry.h"
#include "util/Mesh.h"
#include "util/mesh/FaceNormals.h"

#include <memory>
#include <string>
#include <vector>

namespace benchlot {

// A 10 x 10 square in the xz plane; its face normal is computed unless withNormals is false.
inline util::GeometryPtr squareLot(bool withNormals = true) {
    const std::vector<util::Vector3f> square{{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}};
    auto m = std::make_unique<util::Mesh>("lot", square,
                                          std::vector<util::Mesh::Polygon>{util::Mesh::Polygon({0, 3, 2, 1})});
    if (withNormals)
        util::mesh::updateFaceNormals(*m);
    return util::GeometryPtr(new util::Geometry("lot", std::move(m)));
}

// A derivation context of the rule file "bench.srb" starting at "Default.Lot" on the square lot.
inline std::shared_ptr<core::DerivationContext> lotContext(std::shared_ptr<srb::SRB> srb, bool withNormals = true) {
    core::InitialShapeData d;
    d.ruleFile = L"bench.srb";
    d.srb = std::move(srb);
    d.startRule = L"Default.Lot";
    d.convertGeometry = [withNormals](bool, std::wstring&) {
        core::ConvertedGeometry g;
        g.geometry = squareLot(withNormals);
        return g;
    };
    return std::make_shared<core::DerivationContext>(d, nullptr, nullptr, std::vector<const gnr::OcclusionSet*>{}, 0,
                                                     0);
}

} // namespace benchlot

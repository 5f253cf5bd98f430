#include "operations/OperationSupport.h"

#include "util/Geometry.h"
#include "util/mesh/SingleFaceMeshes.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace core::ops {

void addMeshToChildList(std::vector<std::unique_ptr<util::Mesh>>& list, std::unique_ptr<util::Mesh> mesh,
                        std::uint32_t slot, std::uint32_t slotCount, bool bySlot) {
    if (bySlot) {
        if (slot >= slotCount)
            throw std::out_of_range("addMeshToChildList: slot " + std::to_string(slot) + " of " +
                                    std::to_string(slotCount));
        if (list.empty())
            list.resize(slotCount);
        std::unique_ptr<util::Mesh>& entry = list.at(slot);
        if (mesh == nullptr)
            return;
        if (entry != nullptr)
            entry->append(*mesh, true);
        else
            entry = std::move(mesh);
        return;
    }
    if (mesh == nullptr)
        return;
    const util::Mesh::HoleMap holeMap(mesh->holes);
    // Fewer than two faces that are not holes: the mesh goes as it is.
    if (mesh->faces.size() < holeMap.outerByHole.size() + 2) {
        list.push_back(std::move(mesh));
        return;
    }
    for (std::size_t f = 0; f < mesh->faces.size(); ++f)
        if (std::unique_ptr<util::Mesh> face = util::mesh::extractFace(*mesh, holeMap, f))
            list.push_back(std::move(face));
}

void addChildWithGeometry(OperationContext& context, std::int32_t opSeq,
                          std::vector<std::unique_ptr<util::Mesh>> meshes, const std::string& name) {
    core::Shape& current = currentShape(context, "addChildWithGeometry");
    std::vector<std::unique_ptr<util::Mesh>> kept;
    kept.reserve(meshes.size());
    for (auto& m : meshes)
        if (m != nullptr)
            kept.push_back(std::move(m));
    // Owned here, so that a sequence that throws leaves nothing behind.
    auto child = std::make_unique<core::Shape>(current, true);
    child->setGeometry(util::GeometryPtr(new util::Geometry(name, std::move(kept))));
    // Scope size = extent of the meshes, origin moved to their minimum along the scope axes,
    // unit fit box; meshes without vertices leave the parent's scope.
    child->fitScopeToGeometry();
    context.pushChildShape(*child, opSeq);
}

} // namespace core::ops

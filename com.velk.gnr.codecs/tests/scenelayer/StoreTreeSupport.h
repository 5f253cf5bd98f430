#pragma once

// Stub node contents of given boxes, sizes and features for the store tree and level-of-detail
// tests.

#include "NodeContentSupport.h"

#include "scenelayer/NodeContent.h"
#include "scenelayer/StoreTree.h"

#include <memory>
#include <vector>

namespace treetest {

using nodetest::MaterialPtr;
using nodetest::MeshPtr;

// A content whose mesh entries are given; uniting merges the other's first entry into the first.
class StubContent final : public i3s::IMergeableNodeContent {
public:
    StubContent(const gnrx::BoundingBox& box, std::uint64_t size, std::vector<i3s::NodeMeshEntry> entries)
        : mBox(box), mSize(size), mEntries(std::move(entries)) {}

    void unite(const std::shared_ptr<i3s::IMergeableNodeContent>& other) override {
        const i3s::NodeMeshEntry& theirs = static_cast<StubContent&>(*other).mEntries.front();
        i3s::NodeMeshEntry& mine = mEntries.front();
        mine.mesh->merge(*theirs.mesh);
        mine.attributes->merge(*theirs.attributes);
        for (const auto& m : theirs.material->materials)
            mine.material->materials.push_back(m);
        for (const auto& m : theirs.material->meshes)
            mine.material->meshes.push_back(m);
        ++united;
    }
    std::vector<i3s::NodeMeshEntry> getMeshes() override { return mEntries; }
    const i3s::AttributeManager::ReportTypes& getReportTypes() const override { return mTypes; }
    std::uint64_t getEstimatedSize() const override { return mSize; }
    const gnrx::BoundingBox& getBoundingBox() const override { return mBox; }

    int united = 0;

private:
    gnrx::BoundingBox mBox;
    std::uint64_t mSize;
    std::vector<i3s::NodeMeshEntry> mEntries;
    i3s::AttributeManager::ReportTypes mTypes;
};

// A mesh entry of one feature (its id is also the group id) holding `mesh` with `material`.
inline i3s::NodeMeshEntry meshEntry(i3s::Store& store, std::uint64_t feature, const MeshPtr& mesh,
                                    MaterialPtr material = nullptr) {
    if (!material)
        material = nodetest::makeMaterial();
    i3s::NodeMeshEntry e;
    e.mesh = nodetest::makeI3sMesh(store, {{feature, feature, {mesh}, {material}}});
    e.material = i3s::MaterialDefinition::create({{{mesh, material}}}, true);
    e.attributes = std::make_shared<i3s::AttributeStorageImpl>(
        std::vector<i3s::AttributeManager::AttributeStorage::Entry>{{feature, nullptr}});
    return e;
}

// One triangle with its corner at (x, 0, z).
inline MeshPtr triangleAt(double x, double z, double size = 1.0) {
    return nodetest::makeMesh({x, 0, z, x + size, 0, z, x, 0, z + size}, {{0, 1, 2}});
}

// A tetrahedron of edge `size` at (x, 0, 0): its box has the volume size^3.
inline MeshPtr solidAt(double x, double size) {
    return nodetest::makeMesh({x, 0, 0, x + size, 0, 0, x, size, 0, x, 0, size},
                              {{0, 1, 2}, {0, 1, 3}, {0, 2, 3}, {1, 2, 3}});
}

// A content of one feature under the box x0..x1, z0..z1 with a triangle inside it.
inline std::shared_ptr<StubContent> content(i3s::Store& store, std::uint64_t feature, double x0, double z0, double x1,
                                            double z1, std::uint64_t size = 1000) {
    const double lo[3] = {x0, 0, z0};
    const double hi[3] = {x1, 1, z1};
    return std::make_shared<StubContent>(
        gnrx::BoundingBox(lo, hi), size,
        std::vector<i3s::NodeMeshEntry>{meshEntry(store, feature, triangleAt(x0, z0, std::min(x1 - x0, z1 - z0)))});
}

inline std::set<std::uint64_t> ids(std::initializer_list<std::uint64_t> list) {
    return list;
}

} // namespace treetest

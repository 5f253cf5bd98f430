/*
 * Checks how meshes are gathered into one atlas group per material, with a joint UV box and a
 * running sum of texel scales. foldGroups works out the expected groups again from the single
 * meshes, and expectSameGroups compares them with the result under test. The first test feeds
 * TextureGroups directly; the second builds nodes on three levels and reads the groups from the
 * atlas of the top one. The order of the meshes matters throughout, because the first mesh of a
 * material enters its group by another rule than the later ones.
 */
#include "StoreTreeSupport.h"

#include "scenelayer/BinaryTexture.h"

#include "common/atlas/AtlasLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace treetest;
namespace TA = common::TextureAtlas;

// A textured quad whose UVs span [u0, u0 + su] x [v0, v0 + sv] over a w x w square.
MeshPtr quad(double w, double u0, double v0, double su, double sv) {
    // The square lies in the plane y = 0 and runs to -w in z. The UV span is independent of w, so
    // quads of different w and span differ in their ratio of UV to size.
    return nodetest::makeMesh({0, 0, 0, w, 0, 0, w, 0, -w, 0, 0, -w}, {{0, 1, 2}, {0, 2, 3}},
                              {u0, v0, u0 + su, v0, u0 + su, v0 + sv, u0, v0 + sv}, {{0, 1, 2}, {0, 2, 3}});
}

MaterialPtr rough(double roughness) {
    nodetest::MaterialSpec s;
    s.roughness = roughness;
    return nodetest::makeMaterial(s);
}

// The groups as the atlas wants them, folded here from each mesh's own values: the first mesh of
// a material starts its group with its density, every later one adds its mean scale.
std::vector<TA::AtlasEntry> foldGroups(const std::vector<MeshPtr>& meshes, const std::vector<MaterialPtr>& materials) {
    TA::MaterialComparator order;
    std::vector<TA::AtlasEntry> groups;
    for (std::size_t i = 0; i < meshes.size(); ++i) {
        const gnrx::BoundingBox box = TA::getUVBoundingBox(*meshes[i]);
        const auto [du, dv] = TA::computeTexelScale(*meshes[i]);
        TA::AtlasEntry* group = nullptr;
        // The comparator gives an order and not an equality, so two materials belong together when
        // neither comes before the other. Comparing pointers would split a material that is held
        // in two equal objects.
        for (TA::AtlasEntry& g : groups)
            if (!order.compare(g.material.get(), materials[i].get()) &&
                !order.compare(materials[i].get(), g.material.get()))
                group = &g;
        if (group == nullptr) {
            // With both scales above 0 the group starts with their mean, with one above 0 it
            // starts with that one alone, otherwise with 0. Later meshes add the plain mean, so
            // scales of 0.5 and 0 count 0.5 in a first mesh but 0.25 in a later one.
            const double density = du > 0 && dv > 0 ? (du + dv) / 2 : du > 0 ? du : dv > 0 ? dv : 0.0;
            groups.push_back({materials[i], box, density, 1});
            continue;
        }
        group->uvBox.add(box);
        group->texelScaleSum += (du + dv) / 2;
        ++group->texelScaleCount;
    }
    return groups;
}

// Groups are paired by material pointer, so their order is free, but each must hold the pointer of
// the first mesh that opened it. The sums are compared exactly, which works only if both sides add
// the same values in the same order.
void expectSameGroups(const std::vector<TA::AtlasEntry>& actual, const std::vector<TA::AtlasEntry>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (const TA::AtlasEntry& e : expected) {
        const TA::AtlasEntry* a = nullptr;
        for (const TA::AtlasEntry& x : actual)
            if (x.material == e.material)
                a = &x;
        // A failed ASSERT leaves this helper before a is dereferenced, but the calling test goes
        // on.
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->uvBox.getMin(), e.uvBox.getMin());
        EXPECT_EQ(a->uvBox.getMax(), e.uvBox.getMax());
        EXPECT_EQ(a->texelScaleSum, e.texelScaleSum);
        EXPECT_EQ(a->texelScaleCount, e.texelScaleCount);
    }
}

} // namespace

TEST(TextureGroupsTest, GroupsFoldEveryMeshsBoxAndScaleUnderItsMaterial) {
    const MaterialPtr a = rough(0.5), sameAsA = rough(0.5), b = rough(1.0);
    // Some UVs lie below 0, such as v from -3.5 to -3, and some beyond 1. The fifth quad has all
    // corners at UV (0, 0), so its UVs have no extent.
    const std::vector<MeshPtr> meshes = {quad(4, 0, 0, 1, 1),     quad(2, 0.25, -3.5, 2, 0.5), quad(8, 1.5, 2, 0.5, 3),
                                         quad(1, -0.75, 0, 1, 1), quad(3, 0, 0, 0, 0),         quad(6, 2, 2, 1, 2)};
    struct Case {
        const char* name;
        std::vector<MaterialPtr> materials;
    };
    // In the last case a and sameAsA fall into one group: meshes 1, 2, 4 and 5 make it start with
    // count 1 and end at 4, and b ends at 2 with meshes 3 and 6.
    const std::vector<Case> cases = {
        {"one material", {a, a, a, a, a, a}},
        {"alternating", {a, b, a, b, a, b}},
        {"runs", {a, a, b, b, a, a}},
        {"an equal material under another pointer", {a, sameAsA, b, sameAsA, a, b}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The braces matter: with parentheses this line would declare a function named groups.
        i3s::TextureGroups groups{TA::MaterialComparator()};
        for (std::size_t i = 0; i < meshes.size(); ++i)
            groups.add(i3s::MeshTexels::of(*meshes[i]), c.materials[i]);
        expectSameGroups(groups.getEntries(), foldGroups(meshes, c.materials));
    }
}

// The flags choose which nodes make their texture before top is built. The groups expected of top
// are the same in all five cases, so textures made early below must leave no trace in it.
TEST(TextureGroupsTest, NodesAboveGroupAllMeshesBelowWhicheverTexturesWereMadeFirst) {
    // top over (mid1 over leaves 1 and 2) and (mid2 over leaf 3).
    struct Case {
        const char* name;
        bool leafTextures[3];
        bool midTextures;
    };
    const MaterialPtr a = rough(0.5), b = rough(1.0);
    const std::vector<MeshPtr> meshes = {quad(4, 0, 0, 1, 1), quad(2, 0.25, -3.5, 2, 0.5), quad(8, 1.5, 2, 0.5, 3)};
    const std::vector<MaterialPtr> materials = {a, b, a};
    for (const Case& c :
         {Case{"every texture bottom up", {true, true, true}, true},
          Case{"no texture below", {false, false, false}, false}, Case{"some leaves only", {true, false, true}, false},
          Case{"the second leaf only", {false, true, false}, true},
          Case{"mid nodes only", {false, false, false}, true}}) {
        SCOPED_TRACE(c.name);
        nodetest::Callbacks callbacks;
        I3SCoordSys coordinates{&callbacks, true, L"32631", L"EPSG"};
        i3s::Store store(&coordinates, L"", "layer", 5);
        std::vector<std::unique_ptr<i3s::TreeNode>> leaves;
        for (std::size_t i = 0; i < 3; ++i) {
            leaves.push_back(std::make_unique<i3s::TreeNode>(&store));
            // The content has to be set first, because the next step reaches the material through
            // sharedResource.
            leaves.back()->setContent(meshEntry(store, i + 1, meshes[i], materials[i]));
            if (c.leafTextures[i])
                leaves.back()->sharedResource->material->ensureTexture();
        }
        auto mid1 = std::make_unique<i3s::TreeNode>(&store), mid2 = std::make_unique<i3s::TreeNode>(&store);
        // addChild takes over the pointer, so leaves[0] is null afterwards; leaf textures have to
        // be made before this step.
        mid1->addChild(std::move(leaves[0]));
        mid1->addChild(std::move(leaves[1]));
        mid2->addChild(std::move(leaves[2]));
        for (i3s::TreeNode* mid : {mid1.get(), mid2.get()}) {
            // The merge reads the children, so it comes after addChild. It also gives mid the
            // sharedResource that the texture step and the merge in top need.
            mid->buildLodContent();
            if (c.midTextures)
                mid->sharedResource->material->ensureTexture();
        }
        i3s::TreeNode top(&store);
        top.addChild(std::move(mid1));
        top.addChild(std::move(mid2));
        top.buildLodContent();
        i3s::MaterialDefinition& m = *top.sharedResource->material;
        m.ensureTexture();
        // This compares pointers: top must list the very meshes of the leaves, from left to right.
        ASSERT_EQ(m.meshes, meshes);
        ASSERT_NE(m.texture->getAtlas(), nullptr);
        // The expected groups are a with meshes 1 and 3, count 2, and b with mesh 2, count 1. In
        // mid2 mesh 3 opens the group of a, while in top it is a later member and counts by its
        // mean scale.
        expectSameGroups(m.texture->getAtlas()->entries, foldGroups(meshes, materials));
        // The nodes below keep the textures they made, grouped from their own meshes.
        for (const auto& mid : top.children) {
            const i3s::MaterialDefinition& below = *mid->sharedResource->material;
            if (!c.midTextures)
                continue;
            ASSERT_NE(below.texture, nullptr);
            // A definition lists its meshes, so the material of each is looked up again by mesh
            // pointer. For mid2 this gives just a.
            std::vector<MaterialPtr> own;
            for (const MeshPtr& mesh : below.meshes)
                for (std::size_t i = 0; i < meshes.size(); ++i)
                    if (mesh == meshes[i])
                        own.push_back(materials[i]);
            expectSameGroups(below.texture->getAtlas()->entries, foldGroups(below.meshes, own));
        }
    }
}

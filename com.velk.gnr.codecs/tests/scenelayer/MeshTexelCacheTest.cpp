/*
 * Compares what MeshTexelCache answers with values computed afresh from the same mesh by the atlas
 * layout functions. Small quads with different UV layouts cover the ordinary and the empty cases,
 * repeated lookups show that an entry is reused, and meshes that die right after their lookup show
 * that a recycled address cannot bring back old values.
 */
#include "scenelayer/MeshTexelCache.h"

#include "common/atlas/AtlasLayout.h"
#include "gnrx/Mesh.h"
#include "gnrx/MeshBuilder.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

namespace TA = common::TextureAtlas;
using i3s::MeshTexelCache;

// Triangles (three vertex indices each) with UV set 0 holding one (u, v) per vertex when given.
std::shared_ptr<gnrx::Mesh> makeMesh(const std::vector<double>& vertices, const std::vector<double>& uvs,
                                     const std::vector<std::uint32_t>& triangles) {
    gnrx::MeshBuilder builder;
    builder.addVertexCoords(vertices);
    if (!uvs.empty())
        builder.addUVCoords(0, uvs);
    for (std::size_t i = 0; i < triangles.size(); i += 3) {
        const std::vector<std::uint32_t> face = {triangles[i], triangles[i + 1], triangles[i + 2]};
        // The face's vertex indices serve as its UV indices too, so uvs must hold a pair for each
        // vertex used.
        builder.addFace(face, {}, 0, {},
                        uvs.empty() ? std::vector<std::vector<std::uint32_t>>{}
                                    : std::vector<std::vector<std::uint32_t>>{face});
    }
    return builder.createSharedAndReset();
}

// Exact equality is intended, with no tolerance: the cache has to store the result of the same
// computation unchanged.
void expectSameAsComputed(const MeshTexelCache::Entry& e, const gnrx::Mesh& mesh) {
    const gnrx::BoundingBox box = TA::getUVBoundingBox(mesh);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(e.uvBox.getMin()[k], box.getMin()[k]);
        EXPECT_EQ(e.uvBox.getMax()[k], box.getMax()[k]);
    }
    EXPECT_EQ(e.texelScale, TA::computeTexelScale(mesh));
}

} // namespace

TEST(MeshTexelCacheTest, EntriesEqualTheComputedValuesAndAreComputedOncePerMesh) {
    const std::vector<double> quad = {0, 0, 0, 2, 0, 0, 2, 4, 0, 0, 4, 0};
    const std::vector<std::uint32_t> two = {0, 1, 2, 0, 2, 3};
    struct Case {
        const char* name;
        std::shared_ptr<gnrx::Mesh> mesh;
    };
    // The same 2 by 4 quad throughout, so that just the UVs vary: the unit square, the range 2.5
    // to 4 by -1 to 3, none at all, and all corners on one point, which spans no area.
    const std::vector<Case> cases = {
        {"unit UVs", makeMesh(quad, {0, 0, 1, 0, 1, 1, 0, 1}, two)},
        {"shifted and stretched UVs", makeMesh(quad, {2.5, -1, 4, -1, 4, 3, 2.5, 3}, two)},
        {"no UVs", makeMesh(quad, {}, two)},
        {"degenerate UVs", makeMesh(quad, {0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5}, two)},
    };
    MeshTexelCache cache;
    for (int round = 0; round < 2; ++round)
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const MeshTexelCache::Entry& first = cache.get(c.mesh);
            expectSameAsComputed(first, *c.mesh);
            // The same address means that the second lookup found the stored entry instead of
            // making another.
            EXPECT_EQ(&cache.get(c.mesh), &first);
        }
    // Two rounds over four meshes leave four entries, so the second round added nothing.
    EXPECT_EQ(cache.size(), cases.size());
}

TEST(MeshTexelCacheTest, MeshesMadeAfterOthersDiedGetTheirOwnValues) {
    const std::vector<double> quad = {0, 0, 0, 2, 0, 0, 2, 4, 0, 0, 4, 0};
    const std::vector<std::uint32_t> two = {0, 1, 2, 0, 2, 3};
    MeshTexelCache cache;
    // Meshes of one size made right after one died would take its address if the cache let the
    // memory go: a cache that knew meshes only by address would answer the dead one's values.
    for (int i = 1; i <= 8; ++i) {
        const double s = i;
        // The mesh is a temporary: after this statement the cache alone could keep it alive.
        cache.get(makeMesh(quad, {0, 0, 1, 0, 1, 1, 0, 1}, two));
        // The v range is twice s, so even at s = 1 the UVs (1 by 2) differ from the unit square of
        // the mesh before, and a stale entry could not pass.
        const auto mesh = makeMesh(quad, {0, 0, s, 0, s, 2 * s, 0, 2 * s}, two);
        expectSameAsComputed(cache.get(mesh), *mesh);
    }
}

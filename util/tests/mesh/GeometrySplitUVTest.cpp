/*
 * Runs util::splitGeometryUV against a slow reference and demands equal results, slab by slab and
 * mesh by mesh. The reference cuts each mesh at one position after the other, carrying what is
 * left into the next cut, so the order of the positions matters to both. The input is pairs of
 * seeded random grids with several UV sets, holes and material ranges. Values are compared without
 * a tolerance, so the reference must use the same matrix, snap distance and order of cuts as the
 * code under test. A last test covers a null handle.
 */
#include "MeshCleanupSupport.h"

#include "util/Geometry.h"
#include "util/mesh/CutByField.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>

namespace {

using namespace meshtest;
using util::Geometry;
using util::GeometryPtr;
using util::Matrixf;

// The split as a plain loop: every mesh copy is cut at each position in turn, the positive side
// into that position's slab, the negative side carried on into the remainder.
std::vector<GeometryPtr> referenceSplitUV(const Geometry& geometry, const Matrixf& matrix, std::size_t uvSet,
                                          int coordinate, const std::vector<float>& positions, float uvExtent) {
    Matrixf m;
    // The geometry's fit transform is folded in here, so boxes and UV distances below are measured
    // on meshes that are already fitted and placed.
    Matrixf::multiply(m, matrix, geometry.getFitTrafo());
    std::vector<std::unique_ptr<Mesh>> copies;
    // Starts inverted, so the first mesh's box replaces all six bounds through min and max.
    std::array<float, 6> box{3.4028235e38f,  3.4028235e38f,  3.4028235e38f,
                             -3.4028235e38f, -3.4028235e38f, -3.4028235e38f};
    for (std::size_t i = 0; i < geometry.getMeshCount(); ++i) {
        copies.push_back(std::make_unique<Mesh>(geometry.getMesh(i), m));
        const std::array<float, 6> b = copies.back()->getBoundingBox();
        for (int a = 0; a < 3; ++a) {
            box[a] = std::min(box[a], b[a]);
            box[3 + a] = std::max(box[3 + a], b[3 + a]);
        }
    }
    float extent = 0.0f;
    if (!copies.empty()) {
        for (int a = 0; a < 3; ++a)
            extent = std::max(extent, box[3 + a] - box[a]);
    }
    // Turns the length 0.0008 into UV units by the ratio of UV extent to spatial extent. With
    // uvExtent 2, an extent of 1 gives 0.0016 and an extent of 16 gives 0.0001. A geometry without
    // extent takes 0.0008 itself, which avoids a division by zero.
    const float tolerance = extent > 0.0f ? uvExtent / extent * 0.0008f : 0.0008f;
    // One slab more than there are positions: the last takes what is left after all cuts. Without
    // positions it takes every mesh whole.
    std::vector<std::vector<std::unique_ptr<Mesh>>> slabs(positions.size() + 1);
    std::vector<float> values;
    for (std::unique_ptr<Mesh>& copy : copies) {
        std::unique_ptr<Mesh> current = std::move(copy);
        // Stops early once a cut leaves no negative side, since nothing remains for the later
        // positions.
        for (std::size_t j = 0; j < positions.size() && current; ++j) {
            util::mesh::getUVDistances(*current, uvSet, coordinate != 0, positions[j], tolerance, values);
            std::unique_ptr<Mesh> negative;
            // Works on current in place: afterwards it holds the positive side, and negative
            // receives the rest or stays null.
            util::mesh::cutByField(*current, values, true, &negative, true, uvSet, true, 0.0008f, true, nullptr);
            // A mesh with nothing on the positive side adds no entry, so a slab may hold fewer
            // meshes than the input.
            if (!current->faces.empty())
                slabs[j].push_back(std::move(current));
            current = std::move(negative);
        }
        if (current)
            slabs.back().push_back(std::move(current));
    }
    std::vector<GeometryPtr> out;
    // Slabs without meshes become geometries too, which keeps out[j] tied to positions[j].
    for (auto& slab : slabs)
        out.emplace_back(new Geometry("from split", std::move(slab)));
    return out;
}

// Compares exactly, floats included. The sizes are asserted before the loops index both meshes; a
// failed ASSERT leaves only this helper, and the caller goes on with the next mesh.
void expectSameMesh(const Mesh& a, const Mesh& b) {
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.vertices, b.vertices);
    EXPECT_EQ(a.normals, b.normals);
    EXPECT_EQ(a.uvSets, b.uvSets);
    EXPECT_EQ(a.holes, b.holes);
    EXPECT_TRUE(a.material == b.material);
    EXPECT_EQ(a.faceMaterialStarts, b.faceMaterialStarts);
    ASSERT_EQ(a.faceMaterials.size(), b.faceMaterials.size());
    for (std::size_t i = 0; i < a.faceMaterials.size(); ++i)
        EXPECT_TRUE(a.faceMaterials[i] == b.faceMaterials[i]) << "material range " << i;
    ASSERT_EQ(a.faces.size(), b.faces.size());
    for (std::size_t f = 0; f < a.faces.size(); ++f) {
        SCOPED_TRACE("face " + std::to_string(f));
        EXPECT_EQ(a.faces[f].indices, b.faces[f].indices);
        EXPECT_EQ(a.faces[f].normalIndices, b.faces[f].normalIndices);
        EXPECT_EQ(a.faces[f].uvIndices, b.faces[f].uvIndices);
        EXPECT_EQ(a.faces[f].normal, b.faces[f].normal);
        EXPECT_EQ(a.faces[f].edgeNormals, b.faces[f].edgeNormals);
    }
}

// A jittered grid with holes and material ranges; set 0 runs along x, set 2 along y with a
// small wobble, set 3 is a second copy of set 0 reversed in u. A second grid lies beside it.
GeometryPtr texturedGrids(std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<std::unique_ptr<Mesh>> meshes;
    for (int g = 0; g < 2; ++g) {
        Mesh m = jitteredGrid(12 + g * 3, 9, 0.25f, 0.4f, rng);
        addHolesAndRanges(m, rng);
        std::uniform_real_distribution<float> wobble(-0.02f, 0.02f);
        // UVs come from the positions before the second grid is moved by 13, so its u values are
        // not raised by 13/12 and both grids are textured from local coordinates.
        for (const Vector3f& p : m.vertices) {
            m.uvSets[0].push_back({p.x / 12.0f, p.y / 9.0f});
            m.uvSets[2].push_back({p.x / 7.0f + wobble(rng), p.y / 9.0f + wobble(rng)});
            m.uvSets[3].push_back({1.0f - p.x / 12.0f, p.y / 9.0f});
        }
        // A single normal serves the whole mesh, so every corner refers to index 0.
        m.normals = {{0, 0, 1}};
        for (Polygon& f : m.faces) {
            // Each vertex pushed one UV into these sets, in vertex order, so the position indices
            // also serve as UV indices. Set 1 stays empty.
            f.uvIndices[0] = f.indices;
            f.uvIndices[2] = f.indices;
            f.uvIndices[3] = f.indices;
            f.normalIndices.assign(f.indices.size(), 0);
        }
        for (Vector3f& p : m.vertices)
            p.x += float(g) * 13.0f;
        meshes.push_back(std::make_unique<Mesh>(std::move(m)));
    }
    return GeometryPtr(new Geometry("grids", std::move(meshes)));
}

TEST(GeometrySplitUVTest, MatchesCuttingTheRemainderAtEveryPosition) {
    struct Case {
        std::size_t uvSet;
        int coordinate;
        std::vector<float> positions;
    };
    // The two sides of a cut depend on the order given, so descending and mixed positions are
    // cases of their own. The empty list must give exactly one slab, and -1 a cut outside the
    // textured range.
    const std::vector<Case> cases = {
        {0, 0, {0.1f, 0.2f, 0.35f, 0.5f, 0.75f, 0.9f}},
        // Cuts on grid lines, past the range, before it and repeated.
        {0, 0, {0.0f, 0.25f, 0.25f, 0.5f, 1.0f, 2.0f}},
        {2, 1, {0.05f, 0.3f, 0.31f, 0.6f}},
        // Descending and unordered positions.
        {2, 0, {1.5f, 0.9f, 0.2f, 1.1f, 0.4f}},
        {3, 0, {0.3f, 0.15f, 0.6f, 0.45f, 0.9f, 0.05f}},
        {0, 1, {}},
        {0, 0, {-1.0f}},
    };
    for (std::uint32_t seed : {1u, 2u, 3u}) {
        const GeometryPtr handle = texturedGrids(seed);
        // Identity adds nothing, but the geometry's own fit transform still applies.
        const Matrixf matrix = Matrixf::identity();
        for (std::size_t c = 0; c < cases.size(); ++c) {
            SCOPED_TRACE("seed " + std::to_string(seed) + " case " + std::to_string(c));
            const Case& k = cases[c];
            const std::vector<GeometryPtr> expected =
                referenceSplitUV(*handle, matrix, k.uvSet, k.coordinate, k.positions, 2.0f);
            std::vector<GeometryPtr> out;
            util::splitGeometryUV(handle, matrix, k.uvSet, k.coordinate, k.positions, 2.0f, out);
            // Must hold before expected[s] is indexed; the mesh counts are asserted below for the
            // same reason.
            ASSERT_EQ(out.size(), expected.size());
            for (std::size_t s = 0; s < out.size(); ++s) {
                SCOPED_TRACE("slab " + std::to_string(s));
                EXPECT_EQ(out[s]->getName(), "from split");
                ASSERT_EQ(out[s]->getMeshCount(), expected[s]->getMeshCount());
                for (std::size_t i = 0; i < out[s]->getMeshCount(); ++i)
                    expectSameMesh(out[s]->getMesh(i), expected[s]->getMesh(i));
            }
        }
    }
}

// Two positions give three slabs even without a geometry. Each handle is dereferenced, so a slab
// has to be an empty geometry and not a null handle.
TEST(GeometrySplitUVTest, EmptyHandleGivesEmptySlabs) {
    std::vector<GeometryPtr> out;
    util::splitGeometryUV(GeometryPtr(), Matrixf::identity(), 0, 0, {0.2f, 0.4f}, 1.0f, out);
    ASSERT_EQ(out.size(), 3u);
    for (const GeometryPtr& g : out)
        EXPECT_EQ(g->getMeshCount(), 0u);
}

} // namespace

// Meshes indexed apart converted with the encoder's own index sharing, read back by the kit's
// reader beside the same faces shared by a brute-force reference and converted as shared meshes.
#include "VOBTestSupport.h"

#include "VOBIndexSharing.h"
#include "VOBSceneWriter.h"

#include "gnrtest/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <tuple>

namespace {

using namespace vobtest;

// Marks a corner whose face has no UVs. Real UV indices here stay far below it, so in bruteShared
// such a corner gets a key of its own and never shares a vertex with a corner that has UVs.
constexpr std::uint32_t NONE = VOBSharedIndices::NONE;

// Each point takes the value of the lowest earlier point within the tolerance, itself when none,
// and that one's value in turn: the rule, one pair after the other.
std::vector<std::uint32_t> bruteMerged(const std::vector<double>& coords, std::size_t dims, float tolerance) {
    const std::size_t n = coords.size() / dims;
    // Squared distances are compared with the squared tolerance, both in double, so no square root
    // rounds a pair that lies exactly at the limit.
    const double tol2 = double(tolerance) * double(tolerance);
    std::vector<std::uint32_t> taken(n);
    for (std::size_t i = 0; i < n; ++i) {
        taken[i] = static_cast<std::uint32_t>(i);
        for (std::size_t j = 0; j < i; ++j) {
            double d2 = 0;
            for (std::size_t a = 0; a < dims; ++a) {
                // Each coordinate is rounded to float before the difference is taken in double, so
                // the distance is the one between the float values, not between the doubles of the
                // mesh.
                const double d = double(float(coords[dims * i + a])) - double(float(coords[dims * j + a]));
                d2 += d * d;
            }
            // The limit is inclusive: two points 0.5 apart join at tolerance 0.5. With a NaN
            // coordinate the sum is NaN and the comparison false, so such a point keeps its own
            // index.
            if (d2 <= tol2) {
                // Taking taken[j] instead of j makes chains collapse. With x at 0, 0.6 and 1.2 and
                // tolerance 1, the third point is too far from the first but reaches the second,
                // which already took 0, so it takes 0 as well.
                taken[i] = taken[j];
                // Stopping at the first hit makes the lowest index win even when a later point is
                // nearer.
                break;
            }
        }
    }
    return taken;
}

// Checks vobMergedPoints against hand-written results. Where the tolerance is positive and the
// first coordinate finite, the brute-force rule is held to the same list, so the reference used by
// the conversion test below is itself tested.
TEST(VOBIndexSharing, MergedPointsFollowTheLowestEarlierPointWithinTheTolerance) {
    struct Case {
        const char* what;
        std::vector<double> coords;
        std::size_t dims;
        float tolerance;
        // For each point, the index of the point whose value it ends up with; a point that joins
        // nothing lists its own index.
        std::vector<std::uint32_t> taken;
    };
    const double nan = std::nan("");
    const Case cases[] = {
        {"a chain takes the first value", {0, 0, 0, 0.6, 0, 0, 1.2, 0, 0, 5, 0, 0}, 3, 1.0f, {0, 0, 0, 3}},
        {"the lowest within, not the nearest", {0, 0, 0, 0.9, 0, 0, 0.5, 0, 0}, 3, 1.0f, {0, 0, 0}},
        {"beyond the tolerance stays", {0, 0, 0, 1.001, 0, 0}, 3, 1.0f, {0, 1}},
        {"at the tolerance joins", {0, 0, 0.5, 0}, 2, 0.5f, {0, 0}},
        {"-0 is +0 at tolerance 0", {-0.0, 0, 1, 0, 0, 1, 0, 1e-9, 1}, 3, 0.0f, {0, 0, 2}},
        {"across cell borders", {0.9995, 2.0, 1.0005, 2.0, -0.0005, 2.0}, 2, 0.002f, {0, 0, 2}},
        {"a point not finite joins nothing", {nan, 0, 0, nan, 0, 0, 0, 0, 0}, 3, 1.0f, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t count = c.coords.size() / c.dims;
        EXPECT_EQ(vobMergedPoints(c.coords.data(), count, c.dims, c.tolerance), c.taken);
        if (c.tolerance > 0 && std::isfinite(c.coords[0])) {
            EXPECT_EQ(bruteMerged(c.coords, c.dims, c.tolerance), c.taken);
        }
    }
}

// A mesh indexed apart: vertices on a small grid, normals near a few directions and UVs near a
// few pairs (offsets around the tolerances, signed zeros), triangles over random corners, some
// without UVs.
MeshPtr separateMesh(std::uint32_t seed, float normalTolerance, float uvTolerance, int faces = 400) {
    // The standard fixes the sequence of mt19937 for a seed, and the plain remainder in pick
    // avoids the library-dependent distributions, so a seed gives the same mesh everywhere.
    std::mt19937 random(seed);
    const auto pick = [&](std::size_t n) { return static_cast<std::uint32_t>(random() % n); };
    std::vector<double> vertices;
    // Fills a grid of 4 by 5 by 3 distinct points; i = 27, for example, gives (3, 1, 1). As no two
    // positions coincide, vertices can be told apart by index alone.
    for (int i = 0; i < 60; ++i)
        vertices.insert(vertices.end(), {double(i % 4), double(i / 4 % 5), double(i / 20)});
    const double directions[][3] = {{0, 1, 0}, {-0.0, 0, 1}, {0.6, 0, 0.8}, {1, 0, 0}};
    // Multiples of the tolerance on both sides of 1, so that some neighbours merge, some stay
    // apart and some are linked through a third value.
    const double steps[] = {0, 0.3, 0.7, 0.95, 1.05, 1.6, -0.8};
    std::vector<double> normals;
    for (int i = 0; i < 300; ++i) {
        const double* d = directions[pick(4)];
        // The offset (s, -0.5 s) is about 1.118 times s long: step 0.7 ends about 0.78 tolerances
        // from its direction and within reach, step 0.95 about 1.06 and out of it.
        const double s = steps[pick(7)] * normalTolerance;
        normals.insert(normals.end(), {d[0] + s, d[1] - 0.5 * s, d[2]});
    }
    std::vector<double> uvs;
    for (int i = 0; i < 200; ++i) {
        const double s = steps[pick(7)] * uvTolerance;
        // Every third pair is shifted in u alone, the others by s in u and -s in v, about 1.414
        // times s. Step 0.95 therefore stays within the tolerance of the unshifted pair in the
        // first case and leaves it in the second.
        uvs.insert(uvs.end(), {0.25 * pick(3) + s, 0.5 * pick(2) - (i % 3 == 0 ? 0.0 : s)});
    }
    gnrx::MeshBuilder b;
    b.setName(L"separate");
    b.addVertexCoords(vertices);
    b.addNormalCoords(normals);
    b.addUVCoords(0, uvs);
    for (int f = 0; f < faces; ++f) {
        // Picks one of 20 disjoint vertex triples, at most 57 to 59. Hundreds of faces thus reuse
        // the same positions with other normals and UVs, which forces vertices to be split.
        const std::uint32_t first = 3 * pick(20);
        const std::vector<std::uint32_t> corners{first, first + 1, first + 2};
        const std::vector<std::uint32_t> normal{pick(300), pick(300), pick(300)};
        std::vector<std::vector<std::uint32_t>> uv;
        // Faces 3, 10, 17 and so on pass an empty UV list, which mixes corners with and without
        // UVs on the same vertices.
        if (f % 7 != 3)
            uv.push_back({pick(200), pick(200), pick(200)});
        b.addFace(corners, {}, 0, normal, uv);
    }
    return b.createSharedAndReset();
}

// The same faces over shared vertices, numbered by first use, with the merged values.
MeshPtr bruteShared(const gnrx::Mesh& mesh, const VOBEncoderState& s) {
    const std::vector<double>& vertices = mesh.getVertexCoords();
    const std::vector<double>& normals = mesh.getVertexNormalsCoords();
    const std::vector<double>& uvs = mesh.getUVCoords(0);
    const bool withUVs = s.textureCoordinates != 0;
    // Stands in for bruteMerged when a merge is switched off: every value keeps its own index, and
    // equal values under different indices stay separate.
    const auto identity = [](std::size_t n) {
        std::vector<std::uint32_t> v(n);
        for (std::size_t i = 0; i < n; ++i)
            v[i] = static_cast<std::uint32_t>(i);
        return v;
    };
    const std::vector<std::uint32_t> normalOf =
        s.mergeNormals ? bruteMerged(normals, 3, static_cast<float>(s.normalPrecision)) : identity(normals.size() / 3);
    const std::vector<std::uint32_t> uvOf =
        s.mergeTexcoords ? bruteMerged(uvs, 2, static_cast<float>(s.texcoordPrecision)) : identity(uvs.size() / 2);
    // Maps a corner's vertex, merged normal and merged UV to its new vertex number. The map sorts
    // by key, but the numbers follow insertion and so the order of first use.
    std::map<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>, std::uint32_t> numbers;
    std::vector<double> outVertices, outNormals, outUVs;
    gnrx::MeshBuilder b;
    b.setName(mesh.getName());
    std::vector<std::vector<std::uint32_t>> faces;
    for (std::uint32_t f = 0; f < mesh.getFaceCount(); ++f) {
        std::vector<std::uint32_t> corners;
        const bool faceUVs = withUVs && mesh.getFaceUVCount(f, 0) == 3;
        for (std::uint32_t k = 0; k < 3; ++k) {
            const std::uint32_t v = mesh.getFaceVertexIndices(f)[k];
            const std::uint32_t n = normalOf[mesh.getFaceVertexNormalIndices(f)[k]];
            const std::uint32_t u = faceUVs ? uvOf[mesh.getFaceUVIndices(f, 0)[k]] : NONE;
            // The size is read before the insertion, so a new key gets the next free number, while
            // a known key keeps its old one. Without texture coordinates the third part is a
            // constant 0, so UVs split nothing.
            const auto [at, added] =
                numbers.emplace(std::make_tuple(v, n, withUVs ? u : 0u), static_cast<std::uint32_t>(numbers.size()));
            if (added) {
                outVertices.insert(outVertices.end(), vertices.begin() + 3 * v, vertices.begin() + 3 * v + 3);
                outNormals.insert(outNormals.end(), normals.begin() + 3 * n, normals.begin() + 3 * n + 3);
                // A zero pair keeps the UV array as long as the vertex array; the faces below use
                // one number for both.
                if (u == NONE)
                    outUVs.insert(outUVs.end(), {0.0, 0.0});
                else
                    outUVs.insert(outUVs.end(), uvs.begin() + 2 * u, uvs.begin() + 2 * u + 2);
            }
            corners.push_back(at->second);
        }
        faces.push_back(corners);
    }
    b.addVertexCoords(outVertices);
    b.addNormalCoords(outNormals);
    b.addUVCoords(0, outUVs);
    for (const auto& corners : faces)
        b.addFace(corners, {}, 0, corners, {corners});
    return b.createSharedAndReset();
}

TEST(VOBIndexSharing, TheOwnSharingWritesWhatTheSharedMeshWrites) {
    struct Case {
        const char* what;
        bool mergeNormals, mergeTexcoords;
        std::int32_t textureCoordinates;
        double normalPrecision, texcoordPrecision;
    };
    const Case cases[] = {
        {"defaults", true, true, 1, 0.001, 0.0001},
        {"no merges", false, false, 1, 0.001, 0.0001},
        {"no texture coordinates", true, true, 0, 0.001, 0.0001},
        {"wide tolerances chain", true, true, 1, 0.3, 0.2},
    };
    gnrtest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto state = makeState();
        state->mergeNormals = c.mergeNormals;
        state->mergeTexcoords = c.mergeTexcoords;
        state->textureCoordinates = c.textureCoordinates;
        state->normalPrecision = c.normalPrecision;
        state->texcoordPrecision = c.texcoordPrecision;
        // The tolerances of the case also scale the offsets in the mesh, so both merging and
        // non-merging neighbours occur at each setting.
        const MeshPtr separate =
            separateMesh(7, static_cast<float>(c.normalPrecision), static_cast<float>(c.texcoordPrecision));
        const MeshPtr shared = bruteShared(*separate, *state);

        // The same state converts both meshes and only this switch changes between them: the
        // separate mesh is shared by the encoder, the reference was already shared by bruteShared.
        state->ownIndexSharing = true;
        const vxp::File own =
            writeAndRead(dir / "own.vob", {VXPMaterialCreateUTF16(L"m")}, {convertVOBMesh(*state, separate, 0)});
        state->ownIndexSharing = false;
        const vxp::File reference =
            writeAndRead(dir / "reference.vob", {VXPMaterialCreateUTF16(L"m")}, {convertVOBMesh(*state, shared, 0)});
        ASSERT_EQ(own.meshes.size(), 1u);
        ASSERT_EQ(reference.meshes.size(), 1u);
        const vxp::Mesh& a = own.meshes[0];
        const vxp::Mesh& b = reference.meshes[0];
        // Compared exactly and in order, so a different vertex numbering fails even if the
        // geometry is the same.
        EXPECT_EQ(a.positions, b.positions);
        EXPECT_EQ(a.normals, b.normals);
        EXPECT_EQ(a.hasUVCoords, b.hasUVCoords);
        EXPECT_EQ(a.uvCoords, b.uvCoords);
        EXPECT_EQ(a.indices, b.indices);
        ASSERT_EQ(a.subMeshes.size(), 1u);
        EXPECT_EQ(a.subMeshes[0].vertexCount, b.subMeshes[0].vertexCount);
    }
}

TEST(VOBIndexSharing, ALargeMeshSharedOnThreadsIsNumberedAsOnOne) {
    const MeshPtr large = separateMesh(11, 0.001f, 0.0001f, 40000);
    VOBIndexSharing how;
    how.mergeNormals = true;
    how.normalTolerance = 0.001f;
    how.withUVs = true;
    how.mergeUVs = true;
    how.uvTolerance = 0.0001f;
    // The single-thread result is the yardstick; each of the 40000 triangles must contribute three
    // corners to it, hence 120000.
    const VOBSharedIndices one = shareVOBIndices(*large, how, 1);
    ASSERT_EQ(one.corners.size(), 120000u);
    for (const unsigned threads : {2u, 5u, 16u}) {
        SCOPED_TRACE(threads);
        const VOBSharedIndices many = shareVOBIndices(*large, how, threads);
        EXPECT_EQ(many.vertices, one.vertices);
        EXPECT_EQ(many.normals, one.normals);
        EXPECT_EQ(many.uvs, one.uvs);
        EXPECT_EQ(many.corners, one.corners);
    }
}

// The second face carries no normal indices, so the encoder's own sharing must give up with the
// same message as a mesh that has fewer normals than vertices.
TEST(VOBIndexSharing, AFaceWithoutNormalsIsRefusedAsTheSharedMeshWas) {
    gnrx::MeshBuilder b;
    b.setName(L"half");
    b.addVertexCoords(std::vector<double>{0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 1});
    b.addNormalCoords(std::vector<double>{0, 1, 0});
    b.addFace({0, 1, 2}, {}, 0, {0, 0, 0}, {});
    b.addFace({1, 3, 2}, {}, 0, {}, {});
    const MeshPtr half = b.createSharedAndReset();
    auto state = makeState();
    state->ownIndexSharing = true;
    try {
        convertVOBMesh(*state, half, 0);
        // Reached when the conversion returns normally; without it a missing exception would let
        // the test pass.
        ADD_FAILURE() << "no refusal";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("fewer vertex normals than vertices"), std::string::npos) << e.what();
    }
    VXPFreeAll();
}

} // namespace

#include "obj/operations/OperationsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cwchar>
#include <string>
#include <vector>

// Texture coordinates end to end (objrules/UVRules.cpp): projections, splits along u and edits
// of a projected set, read back as vt by both readers.
namespace {

using namespace objtest;

// The u range of a face and its extent along world z (the lots' first edges run along z).
struct Strip {
    double uMin = 1e300, uMax = -1e300, zMin = 1e300, zMax = -1e300;
    explicit Strip(const UVFace& f) {
        for (const auto& uv : f.uvs) {
            uMin = std::min(uMin, uv[0]);
            uMax = std::max(uMax, uv[0]);
        }
        for (const auto& p : f.positions) {
            zMin = std::min(zMin, p[2]);
            zMax = std::max(zMax, p[2]);
        }
    }
};

// Texture coordinates end to end: a projection of set 0 and splits along u, read back as vt.
TEST_F(OBJOperations, TextureCoordinatesOfProjectionsAndSplitsAlongU) {
    {
        SCOPED_TRACE("a 10 x 6 lot projected along scope x and z by 2 and 3");
        // The first edge runs along x, 10 long, so the scope's x is the long side.
        Lot lot = quad(L"lot");
        lot.vertices = {10, 0, 0, 0, 0, 0, 0, 0, 6, 10, 0, 6};
        lot.indices = {0, 1, 2, 3};
        const auto [tiny, other] = generatedFaces(lot, L"ProjectedXZ");
        for (const auto* faces : {&tiny, &other}) {
            ASSERT_EQ(faces->size(), 1u);
            const UVFace& f = faces->front();
            ASSERT_EQ(f.uvs.size(), 4u);
            std::vector<std::array<double, 2>> got;
            for (std::size_t k = 0; k < 4; ++k) {
                // Scope x runs from world x 10 towards 0, scope z (x cross y) from world z 6 towards 0.
                EXPECT_NEAR(f.uvs[k][0], (10 - f.positions[k][0]) / 2, 1e-5) << k;
                EXPECT_NEAR(f.uvs[k][1], (6 - f.positions[k][2]) / 3, 1e-5) << k;
                got.push_back({std::round(f.uvs[k][0] * 1e4) / 1e4, std::round(f.uvs[k][1] * 1e4) / 1e4});
            }
            std::sort(got.begin(), got.end());
            EXPECT_EQ(got, (std::vector<std::array<double, 2>>{{0, 0}, {0, 2}, {5, 0}, {5, 2}}));
        }
    }
    // A 10 x 10 lot whose u runs 0 to 2 along its first edge (world z), v 0 to 1 along x.
    Lot lot = quad(L"lot");
    lot.uvs = {0, 0, 2, 0, 2, 1, 0, 1};
    lot.uvIndices = {0, 1, 2, 3};
    struct Case {
        const wchar_t* rule;
        std::vector<std::array<double, 4>> strips; // u from, u to, z from, z to
    };
    const Case cases[] = {
        {L"SplitUVSpace", {{0, 1, 0, 5}, {1, 2, 5, 10}}},
        {L"SplitUnitSpace", {{0, 0.8, 0, 4}, {0.8, 2, 4, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rule, c.rule + std::wcslen(c.rule)));
        const auto [tiny, other] = generatedFaces(lot, c.rule);
        for (const auto* faces : {&tiny, &other}) {
            ASSERT_EQ(faces->size(), c.strips.size());
            std::vector<Strip> strips;
            for (const UVFace& f : *faces) {
                EXPECT_EQ(f.positions.size(), 4u);
                strips.emplace_back(f);
            }
            std::sort(strips.begin(), strips.end(), [](const Strip& a, const Strip& b) { return a.uMin < b.uMin; });
            for (std::size_t i = 0; i < strips.size(); ++i) {
                EXPECT_NEAR(strips[i].uMin, c.strips[i][0], 1e-5) << i;
                EXPECT_NEAR(strips[i].uMax, c.strips[i][1], 1e-5) << i;
                EXPECT_NEAR(strips[i].zMin, c.strips[i][2], 1e-4) << i;
                EXPECT_NEAR(strips[i].zMax, c.strips[i][3], 1e-4) << i;
            }
        }
    }
}

// Edits of a projected set end to end: the 10 x 6 lot projected as in ProjectedXZ has
// u0 = (10 - x) / 2 in [0, 5] and v0 = (6 - z) / 3 in [0, 2]; each rule edits that set.
TEST_F(OBJOperations, TextureCoordinateEditsOfAProjectedSet) {
    Lot lot = quad(L"lot");
    lot.vertices = {10, 0, 0, 0, 0, 0, 0, 0, 6, 10, 0, 6};
    lot.indices = {0, 1, 2, 3};
    using UV = std::array<double, 2>;
    struct Case {
        const wchar_t* rule;
        UV (*expected)(double u0, double v0);
    };
    const Case cases[] = {
        {L"UVTranslated",
         [](double u, double v) {
             return UV{u + 1, v + 2};
         }},
        {L"UVOffset",
         [](double u, double v) {
             return UV{u + 0.5, v - 1};
         }},
        {L"UVScaled",
         [](double u, double v) {
             return UV{2 * u, 0.5 * v};
         }},
        {L"UVRotated",
         [](double u, double v) {
             return UV{-v, u};
         }},
        {L"UVNormalized",
         [](double u, double v) {
             return UV{u / 5, v / 2};
         }},
        // Tiles of 5 along the 10 m of u and of 3 along the 6 m of v: two repeats each way.
        {L"UVTiled",
         [](double u, double v) {
             return UV{2 * u / 5, 2 * v / 2};
         }},
        {L"UVBaked",
         [](double u, double v) {
             return UV{u, v};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rule, c.rule + std::wcslen(c.rule)));
        const auto [tiny, other] = generatedFaces(lot, c.rule);
        for (const auto* faces : {&tiny, &other}) {
            ASSERT_EQ(faces->size(), 1u);
            const UVFace& f = faces->front();
            ASSERT_EQ(f.uvs.size(), 4u);
            for (std::size_t k = 0; k < 4; ++k) {
                const UV want = c.expected((10 - f.positions[k][0]) / 2, (6 - f.positions[k][2]) / 3);
                EXPECT_NEAR(f.uvs[k][0], want[0], 1e-5) << k;
                EXPECT_NEAR(f.uvs[k][1], want[1], 1e-5) << k;
            }
        }
    }
    {
        SCOPED_TRACE("deleteUV");
        generated(lot, L"UVDeleted");
        tinyobj::ObjReader reader;
        ASSERT_TRUE(reader.ParseFromFile(lastFile.string()));
        EXPECT_TRUE(reader.GetAttrib().texcoords.empty());
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(lastFile.string(), 0);
        ASSERT_NE(scene, nullptr);
        ASSERT_EQ(scene->mNumMeshes, 1u);
        EXPECT_FALSE(scene->mMeshes[0]->HasTextureCoords(0));
    }
}

} // namespace

/*
 * Checks gnrx::MeshBuilder through the meshes it creates. The MeshBuilderCheck tests cover the
 * rules a mesh must meet, with the exception type and text for each, and the repairs that give a
 * warning instead. The MeshBuilderLayout tests read finished meshes through their getters, copy
 * builders and meshes with and without a matrix, and look at empty builders. Throughout,
 * createShared leaves the data and repairs in the builder, while createSharedAndReset empties it
 * on success.
 */
#include "gnrx/MeshBuilder.h"
#include "gnrx/MaterialBuilder.h"
#include "gnrx/Mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Indices = std::vector<std::uint32_t>;

// A unit square (vertices 0-3) with one triangle face over it.
void addSquare(gnrx::MeshBuilder& b) {
    // Adds only the four corners, in the x-z plane. Callers add their own faces, for which the
    // vertex indices 0 to 3 are valid.
    b.addVertexCoords(std::vector<double>{0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1});
}

std::shared_ptr<gnrx::Material> defaultMaterial() {
    gnrx::MaterialBuilder mb;
    return mb.createSharedAndReset();
}

// Tells which exception type a rule must throw: std::range_error or std::invalid_argument.
enum class Kind { Range, Argument };

TEST(MeshBuilderCheck, EveryRuleThrowsItsTypeAndText) {
    // Each setup breaks the rule it is listed with, and the expected text shows which check
    // answered. Where a setup breaks a second rule as well, the listed one must be checked first.
    // Most cases add no material, since a missing one is repaired and does not count as a
    // violation.
    const struct {
        const char* rule;
        Kind kind;
        std::function<void(gnrx::MeshBuilder&)> setup;
    } cases[] = {
        {"mesh must contain one face at least", Kind::Range, [](gnrx::MeshBuilder&) {}},
        {"vertex array length must be multiple of 3", Kind::Range,
         [](gnrx::MeshBuilder& b) {
             // A single number makes no full vertex, so the face's indices are out of range too.
             // The expected text requires the length check to come before the index check.
             b.addVertexCoords(std::vector<double>{1});
             b.addFace({0, 1, 2}, {}, 0, {}, {});
         }},
        {"vertex normal array length must be multiple of 3", Kind::Range,
         [](gnrx::MeshBuilder& b) {
             addSquare(b);
             b.addNormalCoords(std::vector<double>{0, 1});
             b.addFace({0, 1, 2}, {}, 0, {}, {});
         }},
        {"UV array length must be multiple of 2", Kind::Range,
         [](gnrx::MeshBuilder& b) {
             addSquare(b);
             b.addUVCoords(0, std::vector<double>{0});
             b.addFace({0, 1, 2}, {}, 0, {}, {});
         }},
        {"Texture region array length must be multiple of 4", Kind::Range,
         [](gnrx::MeshBuilder& b) {
             addSquare(b);
             b.addTextureRegionCoords(0, std::vector<double>{0});
             b.addFace({0, 1, 2}, {}, 0, {}, {});
         }},
        {"faces with zero vertex indices are not allowed", Kind::Argument,
         [](gnrx::MeshBuilder& b) {
             addSquare(b);
             b.addFace();
         }},
        {"maximum vertex index must not be equal or greater than number of vertices", Kind::Range,
         [](gnrx::MeshBuilder& b) {
             addSquare(b);
             // Index 4 is the first invalid one for four vertices, so this would catch a check
             // written with > in place of >=.
             b.addFace({0, 1, 4}, {}, 0, {}, {});
         }},
        {"maximum hole index must not be equal or greater than number of faces", Kind::Range,
         [](gnrx::MeshBuilder& b) {
             addSquare(b);
             // The mesh has one face, so 0 is the only index in range for a hole.
             b.addFace({0, 1, 2}, {1}, 0, {}, {});
         }},
        {"vertex normal index count mismatch!", Kind::Argument,
         [](gnrx::MeshBuilder& b) {
             addSquare(b);
             b.addNormalCoords(std::vector<double>{0, 1, 0});
             b.addFace({0, 1, 2}, {}, 0, {0, 0}, {});
         }},
        {"maximum vertex normal index must not be equal or greater than number of vertex normals", Kind::Range,
         [](gnrx::MeshBuilder& b) {
             addSquare(b);
             b.addNormalCoords(std::vector<double>{0, 1, 0});
             b.addFace({0, 1, 2}, {}, 0, {0, 0, 1}, {});
         }},
        {"UV index set count must not be greater than UV set count", Kind::Range,
         [](gnrx::MeshBuilder& b) {
             addSquare(b);
             // One UV list, although empty, against no UV sets: the number of lists is what counts
             // here, not their content.
             b.addFace({0, 1, 2}, {}, 0, {}, {{}});
         }},
        {"uv set 2 index count mismatch!", Kind::Argument,
         [](gnrx::MeshBuilder& b) {
             addSquare(b);
             // Four UVs make the indices 0 to 3 valid, so the only fault left is four UV indices
             // for three vertices. Sets 0 and 1 come into being without UVs, and their empty lists
             // are allowed.
             b.addUVCoords(2, std::vector<double>{0, 0, 1, 0, 1, 1, 0, 1});
             b.addFace({0, 1, 2}, {}, 0, {}, {{}, {}, {0, 1, 2, 3}});
         }},
        {"maximum UV index must not be equal or greater than number of UVs", Kind::Range,
         [](gnrx::MeshBuilder& b) {
             addSquare(b);
             b.addUVCoords(0, std::vector<double>{0, 0});
             b.addFace({0, 1, 2}, {}, 0, {}, {{0, 0, 1}});
         }},
        {"Texture region index uv set count must not be greater than UV set count", Kind::Range,
         [](gnrx::MeshBuilder& b) {
             addSquare(b);
             // The face has no UV list at all, so the region set on the next line is the only
             // thing that refers to a UV set.
             b.addFace({0, 1, 2}, {}, 0, {}, {});
             b.setFaceTextureRegionIndex(0, 0, 0);
         }},
        {"maximum texture region index must not be equal or greater than number of UVs", Kind::Range,
         [](gnrx::MeshBuilder& b) {
             addSquare(b);
             b.addUVCoords(0, std::vector<double>{0, 0});
             b.addFace({0, 1, 2}, {}, 0, {}, {{0, 0, 0}});
             b.setFaceTextureRegionIndex(0, 0, 1); // one region only: the default one
         }},
        {"face material index must not be greater or equal material count", Kind::Range,
         [](gnrx::MeshBuilder& b) {
             addSquare(b);
             // Needed for this rule: without any material the builder would add a default one and
             // set the face's index to 0, and nothing would be thrown.
             b.addMaterial(defaultMaterial());
             b.addFace({0, 1, 2}, {}, 1, {}, {});
         }},
    };
    for (const auto& c : cases) {
        gnrx::MeshBuilder b;
        c.setup(b);
        const std::string expected = std::string("GNRX mesh violation: ") + c.rule;
        try {
            b.createSharedAndReset();
            // ADD_FAILURE records the failure without throwing, so neither handler below runs and
            // the loop goes on to the next rule.
            ADD_FAILURE() << "no violation for " << c.rule;
        } catch (const std::range_error& e) {
            EXPECT_EQ(c.kind, Kind::Range) << c.rule;
            // One side is a std::string, so this compares the text and not the pointers.
            EXPECT_EQ(e.what(), expected);
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(c.kind, Kind::Argument) << c.rule;
            EXPECT_EQ(e.what(), expected);
        }
    }
}

TEST(MeshBuilderCheck, MissingMaterialsAreRepaired) {
    gnrx::MeshBuilder b;
    addSquare(b);
    // The indices 3 and 5 point to materials that do not exist. The repair adds one material and
    // sets both faces to index 0.
    b.addFace({0, 1, 2}, {}, 3, {}, {});
    b.addFace({0, 2, 3}, {}, 5, {}, {});
    std::wstring warnings;
    const auto mesh = b.createShared(&warnings);
    EXPECT_EQ(warnings, L"GNRX mesh cleanup: mesh has no material, adding default material");
    ASSERT_EQ(mesh->getMaterials().size(), 1u);
    EXPECT_EQ(mesh->getFaceMaterialIndices(), (Indices{0, 0}));
    // The builder keeps the repair: building again adds no second material and no warning.
    std::wstring again;
    EXPECT_EQ(b.createShared(&again)->getMaterials().size(), 1u);
    EXPECT_EQ(again, L"");
}

TEST(MeshBuilderCheck, ShortNormalsDropAllNormals) {
    // The value called length in the warning is the sum of the squares. For n = 0.03 that is
    // 0.0009 + 0.0001 + 0.0001 = 0.0011, just above the limit of 0.001; for n = 0.01 it is 0.0003,
    // so the normals go.
    const struct {
        double n;
        bool kept;
        const wchar_t* warning;
    } cases[] = {
        {0.03, true, L""},
        {0.01, false,
         L"GNRX mesh cleanup: detected zero length vertex normal (0.01, 0.01, 0.01, length (0.0003 must be > 1e-3), "
         L"dropping vertex normals from mesh.\n"},
    };
    for (const auto& c : cases) {
        gnrx::MeshBuilder b;
        addSquare(b);
        // With a material present, the warning about a missing one cannot join the text compared
        // below.
        b.addMaterial(defaultMaterial());
        // The first normal has length 1 in both cases. It is dropped along with the short one,
        // because normals are kept or removed for the whole mesh.
        b.addNormalCoords(std::vector<double>{0, 1, 0, c.n, 0.01, 0.01});
        b.addFace({0, 1, 2}, {}, 0, {0, 1, 0}, {});
        std::wstring warnings;
        const auto mesh = b.createSharedAndReset(&warnings);
        EXPECT_EQ(warnings, c.warning);
        EXPECT_EQ(mesh->getVertexNormalsCoords().size(), c.kept ? 6u : 0u);
        EXPECT_EQ(mesh->getFaceVertexNormalCount(0), c.kept ? 3u : 0u);
        EXPECT_EQ(mesh->getFaceVertexNormalIndices(0) != nullptr, c.kept);
    }
}

TEST(MeshBuilderLayout, UVSetsGetTheDefaultRegion) {
    gnrx::MeshBuilder b;
    const double uv[] = {0.5, 0.25};
    // The result is the index of the first UV added, so a caller can offset its own indices by it.
    EXPECT_EQ(b.addUVCoords(2, uv), 0u);
    const double region[] = {0.1, 0.2, 0.3, 0.4};
    // Returns 1 because the default region already holds index 0, even though set 0 has no UVs.
    EXPECT_EQ(b.addTextureRegionCoords(0, region), 1u);
    addSquare(b);
    b.addFace({0, 1, 2}, {}, 0, {}, {});
    // Three calls, one for each corner: the number of UV indices must match the face's three
    // vertices, while repeated values are fine.
    b.addFaceUVIndex(0, 2, 0);
    b.addFaceUVIndex(0, 2, 0);
    b.addFaceUVIndex(0, 2, 0);
    const auto mesh = b.createSharedAndReset();
    ASSERT_EQ(mesh->getUVSetsCount(), 3u);
    EXPECT_EQ(mesh->getTextureRegions(0), (std::vector<double>{0, 0, 1, 1, 0.1, 0.2, 0.3, 0.4}));
    for (std::uint32_t s = 1; s < 3; ++s)
        EXPECT_EQ(mesh->getTextureRegions(s), (std::vector<double>{0, 0, 1, 1}));
    EXPECT_TRUE(mesh->getUVCoords(0).empty());
    EXPECT_TRUE(mesh->getUVCoords(1).empty());
    EXPECT_EQ(mesh->getFaceUVIndices(0, 0), nullptr);
    EXPECT_EQ(mesh->getFaceUVCount(0, 0), 0u);
    EXPECT_EQ(mesh->getFaceUVCount(0, 2), 3u);
    // No region was set for this face, so it reports 0, the default region.
    EXPECT_EQ(mesh->getFaceTextureRegionIndex(0, 2), 0u);
    // The sets are 0 to 2, so 3 is the first index that must be refused.
    EXPECT_THROW(mesh->getUVCoords(3), std::range_error);
    EXPECT_THROW(mesh->getTextureRegions(3), std::range_error);
    EXPECT_THROW(mesh->getFaceUVCounts(3), std::range_error);
    try {
        mesh->getFaceUVIndices(0, 7);
        ADD_FAILURE();
    } catch (const std::range_error& e) {
        EXPECT_STREQ(e.what(), "illegal uvset");
    }
    EXPECT_TRUE(b.isEmpty());
}

TEST(MeshBuilderLayout, HolesOffsetsAndEncirclingFaces) {
    gnrx::MeshBuilder b;
    b.addVertexCoords(std::vector<double>{0, 0, 0, 4, 0, 0,   4,   0, 4,  0, 0, 4, // outer
                                          1, 0, 1, 1, 0, 2,   2,   0, 2,           // hole 1
                                          3, 0, 3, 3, 0, 3.5, 3.5, 0, 3.5});       // hole 2
    // The holes 1 and 2 name faces that do not exist yet. This works because indices are checked
    // when the mesh is created, not when a face is added.
    b.addFace({0, 1, 2, 3}, {1, 2}, 0, {}, {});
    b.addFace({4, 5, 6}, {}, 0, {}, {});
    b.addFace({7, 8, 9}, {}, 0, {}, {});
    // An ordinary face that no other face names as a hole, to compare with faces 1 and 2.
    b.addFace({0, 1, 2}, {}, 0, {}, {});
    const auto mesh = b.createShared();
    EXPECT_EQ(mesh->getHolesCount(), 2u);
    // An ASSERT, because the next line reads through the pointer.
    ASSERT_NE(mesh->getFaceHolesIndices(0), nullptr);
    EXPECT_EQ(mesh->getFaceHolesIndices(0)[1], 2u);
    for (std::uint32_t f = 1; f < 4; ++f) {
        EXPECT_EQ(mesh->getFaceHolesIndices(f), nullptr) << f;
        EXPECT_EQ(mesh->getFaceHolesCount(f), 0u);
    }
    // -1 means that no face encircles this one. Faces 1 and 2 give 0, the face that lists them as
    // holes.
    const std::int32_t encircling[] = {-1, 0, 0, -1};
    for (std::uint32_t f = 0; f < 4; ++f)
        EXPECT_EQ(mesh->getFaceEncirclingFace(f), encircling[f]) << f;
    // The pointer leads to the face's own indices, so [0] is its first corner wherever the earlier
    // faces end.
    EXPECT_EQ(mesh->getFaceVertexIndices(1)[0], 4u);
    EXPECT_EQ(mesh->getFaceVertexIndices(3)[2], 2u);
    EXPECT_EQ(mesh->getBoundingBox().getMax(), (std::vector<double>{4, 0, 4}));
    // The builder keeps its data and builds an equal mesh again.
    const auto again = b.createShared();
    EXPECT_EQ(again->getFaceVertexCounts(), mesh->getFaceVertexCounts());
    EXPECT_EQ(again->getVertexCoords(), mesh->getVertexCoords());
    EXPECT_GT(mesh->getUsedMem(), 56u + 16u);
}

TEST(MeshBuilderLayout, MatrixCopiesTransformNormals) {
    gnrx::MeshBuilder b;
    addSquare(b);
    b.addNormalCoords(std::vector<double>{0, 0, 1, 0, 1, 0});
    b.addFace({0, 1, 2}, {}, 0, {0, 0, 1}, {});
    // Scale x by 2, move by (1, 2, 3).
    const std::vector<double> scale{2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
    const auto moved = gnrx::MeshBuilder(b, scale).createSharedAndReset();
    EXPECT_EQ(moved->getVertexCoords()[3], 3.0);
    EXPECT_EQ(moved->getVertexCoords()[4], 2.0);
    // Neither normal has an x part, so scaling x must leave both alone, and a move must never
    // affect a normal.
    EXPECT_EQ(moved->getVertexNormalsCoords(), (std::vector<double>{0, 0, 1, 0, 1, 0}));

    // A projection onto the x-z plane has determinant 0: normals stay finite.
    const std::vector<double> flat{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The copy with the matrix leaves b as it was, so this one starts from the unscaled square.
    const auto projected = gnrx::MeshBuilder(b, flat).createSharedAndReset();
    const auto& n = projected->getVertexNormalsCoords();
    // Stops the test if normals are missing, as the lines below read up to n[5].
    ASSERT_EQ(n.size(), 6u);
    for (std::size_t i = 0; i < n.size(); i += 3) {
        const double len = std::sqrt(n[i] * n[i] + n[i + 1] * n[i + 1] + n[i + 2] * n[i + 2]);
        // Any comparison with NaN by < or == is false, so a normal that is not finite fails here.
        EXPECT_TRUE(std::fabs(len - 1) < 1e-12 || (n[i] == 0 && n[i + 1] == 1 && n[i + 2] == 0)) << i;
    }
    EXPECT_EQ(n[3], 0.0);
    EXPECT_EQ(n[4], 1.0); // (0, 1, 0) projects to zero length
    EXPECT_EQ(n[5], 0.0);
}

TEST(MeshBuilderLayout, MeshCopiedBackIntoABuilder) {
    gnrx::MeshBuilder b;
    b.setName(L"m");
    addSquare(b);
    b.addMaterial(defaultMaterial());
    b.addMaterial(defaultMaterial());
    b.addUVCoords(1, std::vector<double>{0, 0, 1, 0, 1, 1});
    // Becomes region 1 of set 1, behind the default region; face 0 refers to it by that index
    // below.
    b.addTextureRegionCoords(1, std::vector<double>{0, 0, 0.5, 0.5});
    b.addFace({0, 1, 2}, {}, 1, {}, {{}, {0, 1, 2}});
    b.setFaceTextureRegionIndex(0, 1, 1);
    // Has no UVs, so the copy must report a UV count of 0 and the default region for it.
    b.addFace({0, 2, 3}, {}, 0, {}, {});
    const auto mesh = b.createSharedAndReset();
    const auto copy = gnrx::MeshBuilder(*mesh).createSharedAndReset();
    EXPECT_EQ(copy->getName(), L"m");
    EXPECT_EQ(copy->getUVSetsCount(), 2u);
    EXPECT_EQ(copy->getFaceMaterialIndices(), (Indices{1, 0}));
    EXPECT_EQ(copy->getFaceTextureRegionIndices(1), (Indices{1, 0}));
    EXPECT_EQ(copy->getFaceUVCount(0, 1), 3u);
    EXPECT_EQ(copy->getFaceUVCount(1, 1), 0u);
    // The mesh already contains the default region, so copying it back must not put a second one
    // in front.
    EXPECT_EQ(copy->getTextureRegions(1), mesh->getTextureRegions(1));
    EXPECT_EQ(copy->getMaterials(), mesh->getMaterials());

    const std::vector<double> move{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
    const auto moved = gnrx::MeshBuilder(*mesh, move).createSharedAndReset();
    // Vertex 1 is (1, 0, 0) and moves by (5, 6, 7), so its x is 6 and its z is 7.
    EXPECT_EQ(moved->getVertexCoords()[3], 6.0);
    EXPECT_EQ(moved->getVertexCoords()[5], 7.0);
    // An empty matrix is refused with an exception and not taken to mean no transformation.
    EXPECT_THROW(gnrx::MeshBuilder(*mesh, std::vector<double>{}), std::invalid_argument);
}

TEST(MeshBuilderLayout, EmptyBuilders) {
    gnrx::MeshBuilder b;
    EXPECT_TRUE(b.isEmpty());
    // createSharedAndReset differs here: on an equally empty builder it throws the rule that a
    // mesh must contain one face at least.
    EXPECT_EQ(b.createShared()->getFaceCount(), 0u); // no check without data
    // A name alone, without any coordinates or faces, is enough for the builder to count as
    // filled.
    b.setName(L"x");
    EXPECT_FALSE(b.isEmpty());
    b.reset();
    EXPECT_TRUE(b.isEmpty());
    gnrx::MeshBuilder c;
    c = b;
    // Assigning a builder to itself must leave it usable and, in this case, still empty.
    c = c;
    EXPECT_TRUE(c.isEmpty());
}

} // namespace

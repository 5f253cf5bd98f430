/*
 * Checks the envelope operation on faces whose result can be worked out by hand, mostly a 10 x 10
 * square. The parameterised test runs each table entry twice, upright and rotated, and compares
 * volume, closedness, vertex count and flat top faces with the entry's figures. The single tests
 * after it cover hole walls, a slope that starts above the ground, a non-planar face, and inputs
 * for which the operation returns null or a warning. They share the helpers in envelopetest for
 * building faces and measuring volumes.
 */
#include "EnvelopeTestSupport.h"

#include "util/envelope/EnvelopeSteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

namespace {

using namespace envelopetest;

struct ClosedFormCase {
    const char* name;
    std::vector<double> angles;
    std::vector<double> baseHeights;
    float maxHeight;
    int hole; // 0 none, 1 a centred 2 x 2 hole wound against the face, 2 wound like it
    double volume;
    int vertexCount; // -1: not checked
    int capFaces;    // faces (not holes) with every vertex at the maximum height
};

// GoogleTest finds this function through the parameter's namespace and prints the case name in
// messages instead of the raw bytes of the struct.
void PrintTo(const ClosedFormCase& c, std::ostream* os) {
    *os << c.name;
}

class ClosedFormEnvelopeTest : public ::testing::TestWithParam<ClosedFormCase> {};

int countCapFaces(const Mesh& mesh, const Vector3f& up, float height) {
    int caps = 0;
    for (std::size_t i = 0; i < mesh.faces.size(); ++i) {
        const Mesh::Polygon& f = mesh.faces[i];
        bool top = f.indices.size() >= 3 && !mesh.isHoleFace(static_cast<std::uint32_t>(i));
        // A single vertex off the given height rules the face out, so walls and slopes that merely
        // touch the top do not count. The outline of a hole in the cap lies at that height too,
        // which is why hole faces were excluded above.
        for (std::uint32_t v : f.indices)
            top = top && std::fabs(util::dot(mesh.vertices[v], up) - height) < 1e-3f;
        caps += top ? 1 : 0;
    }
    return caps;
}

TEST_P(ClosedFormEnvelopeTest, VolumeShapeAndClosednessHoldUprightAndTilted) {
    const ClosedFormCase& c = GetParam();
    for (const bool tilted : {false, true}) {
        SCOPED_TRACE(tilted ? "tilted" : "upright");
        const util::Matrixf m = tilted ? tilt() : util::Matrixf::identity();
        std::vector<Vector3f> outer;
        for (const Vector3f& p : square(10.0f))
            outer.push_back(apply(m, p));
        std::vector<std::vector<Vector3f>> holes;
        if (c.hole != 0) {
            // These corners run clockwise while the square runs counter-clockwise, so the hole is
            // wound against the face until the reversal for case 2.
            holes.push_back({apply(m, {4, 4, 0}), apply(m, {4, 6, 0}), apply(m, {6, 6, 0}), apply(m, {6, 4, 0})});
            if (c.hole == 2)
                std::reverse(holes.back().begin(), holes.back().end());
        }
        const Mesh face = makeFace(outer, holes);
        Vector3f up;
        util::Matrixf::transformVector(m, Vector3f{0, 0, 1}, up);
        std::wstring warnings;
        const std::unique_ptr<Mesh> volume = envelopeOf(face, c.maxHeight, c.baseHeights, c.angles, up, &warnings);
        ASSERT_NE(volume, nullptr);
        EXPECT_NEAR(volumeOf(*volume), c.volume, 1e-3 * c.volume);
        EXPECT_TRUE(isClosed(*volume));
        if (c.vertexCount >= 0) {
            EXPECT_EQ(static_cast<int>(volume->vertices.size()), c.vertexCount);
        }
        EXPECT_EQ(countCapFaces(*volume, up, c.maxHeight), c.capFaces);
        EXPECT_EQ(warnings, L"");
    }
}

// The volumes follow from the 10 x 10 base. The pyramid's sides meet at height 5, below its limit
// of 6, so it has a single apex, no cap and volume 100 * 5 / 3. The frustum's top is 4 x 4 at
// height 3: (1000 - 64) / 6 = 156. A hole takes 4 from the base area: 96 * 10 = 960. The leaning
// side removes a wedge of 4 * 4 / 2 * 10 = 80 from 400, leaving 320.
INSTANTIATE_TEST_SUITE_P(
    Square, ClosedFormEnvelopeTest,
    ::testing::Values(ClosedFormCase{"box", {90, 90, 90, 90}, {0, 0, 0, 0}, 10.0f, 0, 1000.0, 8, 1},
                      ClosedFormCase{"pyramid", {45, 45, 45, 45}, {0, 0, 0, 0}, 6.0f, 0, 500.0 / 3.0, 5, 0},
                      ClosedFormCase{"frustum", {45, 45, 45, 45}, {0, 0, 0, 0}, 3.0f, 0, 156.0, 8, 1},
                      ClosedFormCase{"hole", {90, 90, 90, 90}, {0, 0, 0, 0}, 10.0f, 1, 960.0, 16, 1},
                      ClosedFormCase{"holeWoundLikeFace", {90, 90, 90, 90}, {0, 0, 0, 0}, 10.0f, 2, 960.0, 16, 1},
                      ClosedFormCase{"oneSideLeaning", {45, 90, 90, 90}, {0, 0, 0, 0}, 4.0f, 0, 320.0, 8, 1}),
    [](const ::testing::TestParamInfo<ClosedFormCase>& info) { return std::string(info.param.name); });

// The inner walls of a 2 x 2 hole centred in the 10 x 10 square: quads from z = 0 to 10 inside
// the hole's outline, each facing into the hole.
int countInnerWalls(const Mesh& volume) {
    int innerWalls = 0;
    for (const Mesh::Polygon& f : volume.faces) {
        bool inner = f.indices.size() == 4;
        float low = 1e9f, high = -1e9f;
        for (std::uint32_t v : f.indices) {
            const Vector3f& p = volume.vertices[v];
            inner = inner && p.x > 3.999f && p.x < 6.001f && p.y > 3.999f && p.y < 6.001f;
            low = std::min(low, p.z);
            high = std::max(high, p.z);
        }
        // Spanning the full height excludes the hole's outlines in the bottom and the cap, which
        // lie inside the same x and y range but at one height each.
        if (inner && low < 1e-5f && high > 10.0f - 1e-5f) {
            ++innerWalls;
            const Vector3f& p = volume.vertices[f.indices[0]];
            const Vector3f& q = volume.vertices[f.indices[1]];
            // The vector runs from the middle of the wall's first edge to the hole's axis. For the
            // wall at x = 4 its x part is 1 whether that edge is horizontal or upright, so the
            // sign of the dot product does not depend on which corner the quad starts with.
            const Vector3f toCentre{5.0f - (p.x + q.x) / 2.0f, 5.0f - (p.y + q.y) / 2.0f, 0.0f};
            EXPECT_GT(util::dot(f.normal, toCentre), 0.0f);
        }
    }
    return innerWalls;
}

TEST(FaceEnvelopeTest, SquareHoleUnderVerticalSidesGetsFourInnerWalls) {
    const Mesh face = makeFace(square(10.0f), {{{4, 4, 0}, {4, 6, 0}, {6, 6, 0}, {6, 4, 0}}});
    const std::unique_ptr<Mesh> volume = envelopeOf(face, 10.0f, {0, 0, 0, 0}, {90, 90, 90, 90}, {0, 0, 1});
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->name, "EnvelopeWithInnerFaces");
    EXPECT_EQ(countInnerWalls(*volume), 4);
}

TEST(FaceEnvelopeTest, StraightHoleCornerIsSkippedAndItsEdgesShareOneWall) {
    // The corner at (5, 6) lies on the straight line from (4, 6) to (6, 6). Five hole edges must
    // therefore still give four walls; a wall split at that corner would be counted as two.
    const Mesh face = makeFace(square(10.0f), {{{4, 4, 0}, {4, 6, 0}, {5, 6, 0}, {6, 6, 0}, {6, 4, 0}}});
    std::wstring warnings;
    const std::unique_ptr<Mesh> volume = envelopeOf(face, 10.0f, {0, 0, 0, 0}, {90, 90, 90, 90}, {0, 0, 1}, &warnings);
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(warnings, L"");
    EXPECT_TRUE(isClosed(*volume));
    EXPECT_NEAR(volumeOf(*volume), 960.0, 1e-2);
    EXPECT_EQ(countInnerWalls(*volume), 4);
}

TEST(FaceEnvelopeTest, LevelStartsTheSlopeAtTheBaseHeight) {
    const Mesh face = makeFace(square(10.0f));
    // Side 0 is vertical up to height 3 and then moves inward by 3 over the remaining 3 units, so
    // the expected volume is 300 + 255 = 555.
    const std::unique_ptr<Mesh> volume = envelopeOf(face, 6.0f, {3, 0, 0, 0}, {45, 90, 90, 90}, {0, 0, 1});
    ASSERT_NE(volume, nullptr);
    // 3 storeys of the full square, then the first side leaning for 3 more.
    EXPECT_NEAR(volumeOf(*volume), 300.0 + 10.0 * (10.0 * 3.0 - 9.0 / 2.0), 1e-2);
    EXPECT_TRUE(isClosed(*volume));
}

TEST(FaceEnvelopeTest, NonPlanarFaceKeepsItsBottomAndVerticalWalls) {
    const Mesh face = makeFace({{0, 0, 0}, {10, 0, 0}, {10, 10, 1}, {0, 10, 0}});
    const Vector3f n = face.faces[0].normal;
    // The envelope rises along the face's own normal, not along z, because one corner is lifted to
    // z = 1.
    const std::unique_ptr<Mesh> volume = envelopeOf(face, 10.0f, {0, 0, 0, 0}, {90, 90, 90, 90}, n);
    ASSERT_NE(volume, nullptr);
    for (const Vector3f& p : face.vertices) {
        float best = 1e9f;
        for (const Vector3f& q : volume->vertices)
            best = std::min(best, util::length(q - p));
        EXPECT_LT(best, 1e-5f);
    }
    for (const Mesh::Polygon& f : volume->faces) {
        // The component along the rising direction is near 1 for bottom and top faces and near 0
        // for walls. The limit of 0.5 separates the two groups, and only the walls are held to the
        // strict bound.
        const float along = std::fabs(util::dot(f.normal, n));
        if (along < 0.5f) {
            EXPECT_LT(along, 1e-4f);
        }
    }
    EXPECT_TRUE(isClosed(*volume));
}

TEST(FaceEnvelopeTest, FirstSlabLosingASideFaceGivesNull) {
    // The repeated corner leaves an edge of zero length whose side face the neighbours remove.
    const Mesh face = makeFace({{0, 0, 0}, {10, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
    EXPECT_EQ(envelopeOf(face, 10.0f, {0, 0, 0, 0, 0}, {45, 45, 45, 45, 45}, {0, 0, 1}), nullptr);
}

TEST(FaceEnvelopeTest, HoleFailureKeepsTheVolumeWithAWarning) {
    // The hole reaches out of the face: its outer corners meet no vertex of the volume.
    const Mesh face = makeFace(square(10.0f), {{{8, 4, 0}, {8, 6, 0}, {12, 6, 0}, {12, 4, 0}}});
    // Starting with text in the string shows that the operation appends its message on a new line
    // and keeps what was there.
    std::wstring warnings = L"before";
    const std::unique_ptr<Mesh> volume = envelopeOf(face, 10.0f, {0, 0, 0, 0}, {90, 90, 90, 90}, {0, 0, 1}, &warnings);
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(
        warnings,
        L"before\nPunching holes failed: addInnerSideFacesAndNonplanarizeHoles(): failed to find volume vertices.");
    EXPECT_FALSE(volume->faces.empty());
}

TEST(FaceEnvelopeTest, InvalidFaceIndexGivesNull) {
    const Mesh face = makeFace(square(10.0f));
    const Mesh::HoleMap holeMap(face.holes);
    const std::vector<double> angles{90, 90, 90, 90}, heights{0, 0, 0, 0};
    // The mesh has one face, so index 3 is out of range. The operation is called directly because
    // envelopeOf passes index 0.
    EXPECT_EQ(util::buildFaceEnvelope(face, 3, holeMap, 10.0f, makeLevels(heights, angles), heights, angles,
                                      {0, 1, 2, 3}, {0, 0, 1}, nullptr),
              nullptr);
}

} // namespace

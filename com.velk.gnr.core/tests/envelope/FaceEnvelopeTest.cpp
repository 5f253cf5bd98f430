/*
 * Checks whole envelopes against volumes that can be worked out by hand. Each case is built twice,
 * once with up along +z and once with footprint and up vector turned by the same matrix, and must
 * give the same volume, cap count and closed surface without a warning. Cap heights are measured
 * from the origin along up, so the footprint plane has to pass through the origin in both passes.
 */
#include "EnvelopeTestSupport.h"

#include "util/envelope/EnvelopeSteps.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace envelopetest;

struct ClosedFormCase {
    const char* name;
    std::vector<double> angles;
    std::vector<double> baseHeights;
    float maxHeight;
    bool withHole;
    double volume;
    int vertexCount;  // -1: not checked
    int capFaces;     // faces with every vertex at the maximum height
};

class ClosedFormEnvelopeTest : public ::testing::TestWithParam<ClosedFormCase> {};

int countCapFaces(const Mesh& mesh, const Vector3f& up, float height) {
    int caps = 0;
    for (const Mesh::Polygon& f : mesh.faces) {
        bool top = f.indices.size() >= 3;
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
        if (c.withHole) {
            holes.push_back({apply(m, {4, 4, 0}), apply(m, {4, 6, 0}), apply(m, {6, 6, 0}), apply(m, {6, 4, 0})});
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

// On the 10 by 10 square, 45 degree sides meet at height 5, below the pyramid's limit of 6, so it
// has no cap: 100 * 5 / 3. The frustum stops at 3 with a 4 by 4 top: 3 / 3 * (100 + 16 + 40) =
// 156. One leaning side shortens the depth from 10 to 6 over height 4: 8 * 4 * 10 = 320.
INSTANTIATE_TEST_SUITE_P(
    Square, ClosedFormEnvelopeTest,
    ::testing::Values(ClosedFormCase{"box", {90, 90, 90, 90}, {0, 0, 0, 0}, 10.0f, false, 1000.0, 8, 1},
                      ClosedFormCase{"pyramid", {45, 45, 45, 45}, {0, 0, 0, 0}, 6.0f, false, 500.0 / 3.0, 5, 0},
                      ClosedFormCase{"frustum", {45, 45, 45, 45}, {0, 0, 0, 0}, 3.0f, false, 156.0, 8, 1},
                      ClosedFormCase{"hole", {90, 90, 90, 90}, {0, 0, 0, 0}, 10.0f, true, 960.0, -1, 1},
                      ClosedFormCase{"oneSideLeaning", {45, 90, 90, 90}, {0, 0, 0, 0}, 4.0f, false, 320.0, -1, 1}),
    [](const ::testing::TestParamInfo<ClosedFormCase>& info) { return std::string(info.param.name); });

} // namespace

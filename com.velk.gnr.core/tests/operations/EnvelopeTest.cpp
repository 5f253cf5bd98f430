// envelope against the fake context: argument checks, levels, edge classes of both forms, the
// world frame and failures, through a face builder that records what it is given.

#include "RoofTestSupport.h"

#include "operations/component/StreetSelectors.h"
#include "operations/envelope/Envelope.h"

#include "gnrtest/FakeOperationContext.h"

#include "util/Geometry.h"
#include "util/Matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using core::Shape;
using core::ops::EnvelopeDirection;
using gnrtest::FakeOperationContext;
using roofstest::lotMesh;
using roofstest::lotShape;
using roofstest::rectangle;
using roofstest::reversedRectangle;
using util::Mesh;
using util::Vector3f;
using Doubles = std::vector<double>;
using Classes = std::vector<std::uint32_t>;

const EnvelopeDirection NORMAL = EnvelopeDirection::of("normal");
const EnvelopeDirection WORLD_UP = EnvelopeDirection::of("world$up");
// Expected as the height of a side that no input names; such a side also gets an angle of 90.
constexpr double UNSET = core::ops::enveloperules::UNSET_HEIGHT;
const std::wstring FAILED = L"Operation failed, keeping original geometry";

// Holds copies, because the recorder receives references that need not outlive its call. With
// envelopeByEdges, angles is one longer than heights: the last entry is the vertical class.
struct Call {
    std::size_t face;
    float maxHeight;
    std::vector<util::EnvelopeLevel> levels;
    Doubles heights;
    Doubles angles;
    Classes classes;
    Vector3f direction;
};

// What the recorder was given, and the faces it refuses.
std::vector<Call> gCalls;
// Face indices within a mesh. The recorder is a free function, so what it is told and what it saw
// pass through these globals.
std::vector<std::size_t> gRefused;
std::wstring gMessage;

// Records its inputs and returns the face's bounding box raised by maxHeight along the
// direction (enough for the scope fit), with the message appended.
std::unique_ptr<Mesh> recorder(const Mesh& source, std::size_t face, const Mesh::HoleMap&, float maxHeight,
                               const std::vector<util::EnvelopeLevel>& levels, const Doubles& heights,
                               const Doubles& angles, const Classes& classes, const Vector3f& direction,
                               std::wstring* warnings) {
    // Recorded before the refusal is decided, so a refused face still counts as a call, and its
    // message is appended as well.
    gCalls.push_back({face, maxHeight, levels, heights, angles, classes, direction});
    if (warnings != nullptr)
        *warnings += gMessage;
    for (std::size_t r : gRefused)
        if (r == face)
            return nullptr;
    // Each source corner is followed by its raised copy, so a quad gives eight corners.
    std::vector<Vector3f> corners;
    for (std::uint32_t i : source.faces[face].indices) {
        const Vector3f& v = source.vertices[i];
        corners.push_back(v);
        corners.push_back(
            {v.x + maxHeight * direction.x, v.y + maxHeight * direction.y, v.z + maxHeight * direction.z});
    }
    std::vector<Mesh::Polygon> faces;
    std::vector<std::uint32_t> all;
    for (std::uint32_t i = 0; i < corners.size(); ++i)
        all.push_back(i);
    // A single polygon through all corners is no real surface, but its bounds reach from the base
    // to maxHeight, and a result mesh gets one face per recorded volume.
    faces.emplace_back(all);
    return std::make_unique<Mesh>("volume", corners, faces);
}

class EnvelopeTest : public ::testing::Test {
protected:
    // The globals outlive the fixture, so a refusal or message left by one test would change the
    // next one.
    void SetUp() override {
        gCalls.clear();
        gRefused.clear();
        gMessage.clear();
    }
};

// Unit squares with gaps of 1 between them: a count of 3 gives x ranges 0 to 1, 2 to 3 and 4 to 5.
// They share no corners, and face i is the i-th square.
std::vector<std::vector<Vector3f>> quadsAlongX(int count) {
    std::vector<std::vector<Vector3f>> rings;
    for (int i = 0; i < count; ++i)
        rings.push_back(rectangle(static_cast<float>(2 * i), 0, static_cast<float>(2 * i + 1), 1));
    return rings;
}

} // namespace

TEST_F(EnvelopeTest, ArgumentsAreCheckedAndCompleted) {
    using core::ops::EnvelopeSideInput;
    struct Case {
        const char* name;
        std::function<void(FakeOperationContext&)> run;
        std::vector<std::wstring> warnings;
        float maxHeight;
        Doubles heights; // of the first face
        // The form by sides gives four slots. The form by edges gives one entry per array element
        // and then a closing 90 for edges beyond the arrays.
        Doubles angles;
    };
    // A side input holds a name and value for the height, the same for the angle, and then its
    // slot: 0 front, 1 right, 2 back, 3 left. An optional second slot lets one input serve two
    // sides, as 1 and 3 do for the side values.
    const auto bySides = [](double maxHeight, std::vector<EnvelopeSideInput> sides) {
        // Captures by value, since the arguments are gone by the time the case runs.
        return [=](FakeOperationContext& c) { core::ops::envelopeBySides(c, NORMAL, maxHeight, sides, &recorder); };
    };
    const auto byEdges = [](double maxHeight, Doubles h, Doubles a) {
        return [=](FakeOperationContext& c) { core::ops::envelopeByEdges(c, NORMAL, maxHeight, h, a, &recorder); };
    };
    // The warning about array lengths comes before those about single elements. For {3, 6} and
    // {45, 60, 100} the heights are first filled up to {3, 6, 0}, then the 100 becomes 90, and the
    // closing 90 makes the angles {45, 60, 90, 90}.
    const std::vector<Case> cases = {
        {"front out of range",
         bySides(20, {{"frontBaseHeight", -5, "frontAngle", 120, 0}}),
         {L"frontBaseHeight is -5.00, heights < 0 not supported! Using 0.",
          L"frontAngle is 120.00 deg, angles > 90 deg not supported! Using 90 deg."},
         20,
         {0, UNSET, UNSET, UNSET},
         {90, 90, 90, 90}},
        {"negative maxHeight",
         bySides(-1, {{"frontBaseHeight", 2, "frontAngle", 45, 0}}),
         {L"maxHeight is -1.00, heights < 0 not supported! Using 0."},
         0,
         {2, UNSET, UNSET, UNSET},
         {45, 90, 90, 90}},
        {"side value warns once, applies to right and left",
         bySides(20, {{"frontBaseHeight", 1, "frontAngle", 30, 0},
                      {"backBaseHeight", 2, "backAngle", 40, 2},
                      {"sideBaseHeight", -1, "sideAngle", 100, 1, 3}}),
         {L"sideBaseHeight is -1.00, heights < 0 not supported! Using 0.",
          L"sideAngle is 100.00 deg, angles > 90 deg not supported! Using 90 deg."},
         20,
         {1, 0, 2, 0},
         {30, 90, 40, 90}},
        {"fewer heights",
         byEdges(20, {3, 6}, {45, 60, 70}),
         {L"less number of heights (2) than angles (3) provided, filling up with 0."},
         20,
         {3, 6, 0},
         {45, 60, 70, 90}},
        {"fewer heights and a steep angle",
         byEdges(20, {3, 6}, {45, 60, 100}),
         {L"less number of heights (2) than angles (3) provided, filling up with 0.",
          L"Angle element 2 is 100.00 deg, angles > 90 deg not supported! Using 90 deg."},
         20,
         {3, 6, 0},
         {45, 60, 90, 90}},
        {"fewer angles and a negative element",
         byEdges(20, {3, -6, 9}, {45}),
         {L"less number of angles (1) than heights (3) provided, filling up with 90 deg.",
          L"Height element 1 is -6.00, heights < 0 not supported! Using 0."},
         20,
         {3, 0, 9},
         {45, 90, 90, 90}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once per test, not per row of the table, so the calls of the previous case
        // must go here.
        gCalls.clear();
        auto shape = lotShape(lotMesh({rectangle(0, 0, 10, 10)}));
        FakeOperationContext context(*shape);
        c.run(context);
        EXPECT_EQ(context.warnings, c.warnings);
        // Values out of range are corrected with a warning; they never count as an error and the
        // builder still runs.
        EXPECT_TRUE(context.errors.empty());
        ASSERT_EQ(gCalls.size(), 1u);
        EXPECT_EQ(gCalls[0].maxHeight, c.maxHeight);
        EXPECT_EQ(gCalls[0].heights, c.heights);
        EXPECT_EQ(gCalls[0].angles, c.angles);
    }
}

TEST_F(EnvelopeTest, FourSidesTakeTheirSlots) {
    auto shape = lotShape(lotMesh({rectangle(0, 0, 10, 10)}));
    FakeOperationContext context(*shape);
    core::ops::envelopeBySides(context, NORMAL, 20,
                               {{"frontBaseHeight", 1, "frontAngle", 10, 0},
                                {"rightBaseHeight", 3, "rightAngle", 30, 1},
                                {"backBaseHeight", 2, "backAngle", 20, 2},
                                {"leftBaseHeight", 4, "leftAngle", 40, 3}},
                               &recorder);
    ASSERT_EQ(gCalls.size(), 1u);
    // The result is indexed by slot: front, right, back, left. The right side's 3 therefore stands
    // before the back's 2.
    EXPECT_EQ(gCalls[0].heights, (Doubles{1, 3, 2, 4}));
    EXPECT_EQ(gCalls[0].angles, (Doubles{10, 30, 20, 40}));
}

TEST_F(EnvelopeTest, LevelsMergeCloseHeightsAndStartVertical) {
    std::vector<util::EnvelopeLevel> levels;
    // Six angles for five heights: the last angle belongs to the vertical class, which has no
    // height. Each level lists an angle for every class, 90 until that class's base height is
    // reached, so class 0 stays at 90 until the level at 6.
    core::ops::buildEnvelopeLevels({6, 0.0005, 3, 3.0007, -2}, {80, 45, 60, 70, 30, 90}, levels);
    ASSERT_EQ(levels.size(), 3u);
    EXPECT_EQ(levels[0].height, 0.0f);
    EXPECT_EQ(levels[0].angles, (std::vector<float>{90, 45, 90, 90, 30, 90})); // 0.0005 and -2 act at 0
    EXPECT_EQ(levels[1].height, 3.0f);
    EXPECT_EQ(levels[1].angles, (std::vector<float>{90, 45, 60, 70, 30, 90})); // 3.0007 shares level 3
    EXPECT_EQ(levels[2].height, 6.0f);
    EXPECT_EQ(levels[2].angles, (std::vector<float>{80, 45, 60, 70, 30, 90}));

    // Just beyond the merge distance a new level begins.
    levels.clear();
    // A gap of 0.001 separates the levels, while the 0.0007 above did not. Two heights give three
    // levels because a level at 0 is there even if no class starts at it.
    core::ops::buildEnvelopeLevels({3, 3.001}, {10, 20}, levels);
    ASSERT_EQ(levels.size(), 3u);
    EXPECT_EQ(levels[1].angles, (std::vector<float>{10, 90}));
    EXPECT_EQ(levels[2].angles, (std::vector<float>{10, 20}));
}

TEST_F(EnvelopeTest, ArraySlicesRunOverAllFacesHolesIncluded) {
    // Three quads with six entries: 0-3, then 4 and 5 with the vertical class, then nothing.
    {
        auto shape = lotShape(lotMesh(quadsAlongX(3)));
        FakeOperationContext context(*shape);
        // Entries are handed out in corner order across the faces. Twelve corners meet six
        // entries, so the arrays run out in the middle of the second quad.
        core::ops::envelopeByEdges(context, NORMAL, 10, {0, 1, 2, 3, 4, 5}, {10, 11, 12, 13, 14, 15}, &recorder);
        ASSERT_EQ(gCalls.size(), 3u);
        EXPECT_EQ(gCalls[0].classes, (Classes{0, 1, 2, 3}));
        EXPECT_EQ(gCalls[0].heights, (Doubles{0, 1, 2, 3}));
        EXPECT_EQ(gCalls[0].angles, (Doubles{10, 11, 12, 13, 90}));
        // Classes count from 0 again in each face and index that face's own slice. Edges 0 and 1
        // take 14 and 15; edges 2 and 3 find no entry and share class 2, the closing 90.
        EXPECT_EQ(gCalls[1].classes, (Classes{0, 1, 2, 2}));
        EXPECT_EQ(gCalls[1].heights, (Doubles{4, 5}));
        EXPECT_EQ(gCalls[1].angles, (Doubles{14, 15, 90}));
        EXPECT_EQ(gCalls[1].levels.size(), 3u); // levels are rebuilt per face: 0, 4, 5
        // With an empty slice the closing 90 is the sole entry, so it becomes class 0 for all four
        // edges.
        EXPECT_EQ(gCalls[2].classes, (Classes{0, 0, 0, 0}));
        EXPECT_TRUE(gCalls[2].heights.empty());
        EXPECT_EQ(gCalls[2].angles, (Doubles{90}));
        ASSERT_EQ(gCalls[2].levels.size(), 1u);
        EXPECT_EQ(gCalls[2].levels[0].angles, (std::vector<float>{90}));
    }
    // An outer face, its hole and a further face: the hole's four corners consume entries 4-7.
    gCalls.clear();
    {
        auto shape =
            lotShape(lotMesh({rectangle(0, 0, 10, 10), reversedRectangle(2, 2, 4, 4), rectangle(20, 0, 30, 10)},
                             {0, 1, roofstest::SEP}));
        FakeOperationContext context(*shape);
        Doubles values;
        // Each value equals its index, so the recorded heights show directly which entries a face
        // took.
        for (int i = 0; i < 12; ++i)
            values.push_back(i);
        core::ops::envelopeByEdges(context, NORMAL, 10, values, values, &recorder);
        // The hole gets no call of its own; it uses up its entries and is skipped, which is why
        // the second call is for face 2 with entries 8 to 11.
        ASSERT_EQ(gCalls.size(), 2u);
        EXPECT_EQ(gCalls[0].face, 0u);
        EXPECT_EQ(gCalls[0].heights, (Doubles{0, 1, 2, 3}));
        EXPECT_EQ(gCalls[1].face, 2u);
        EXPECT_EQ(gCalls[1].heights, (Doubles{8, 9, 10, 11}));
    }
}

TEST_F(EnvelopeTest, StreetSidesClassifyTheEdges) {
    auto shape = lotShape(lotMesh({rectangle(0, 0, 10, 10)}));
    FakeOperationContext context(*shape);
    // The lot's edge 0 is on the street.
    const core::ops::InitialShapeSelectors streets(*shape, [](std::uint32_t k) { return k == 0 ? 5.0 : 0.0; });
    // The context is given just the address, so streets has to live until the envelope call is
    // done.
    context.streetSelectors = &streets;
    core::ops::envelopeBySides(context, NORMAL, 20, {{"frontBaseHeight", 10, "frontAngle", 45, 0}}, &recorder);
    ASSERT_EQ(gCalls.size(), 1u);
    ASSERT_EQ(gCalls[0].classes.size(), 4u);
    EXPECT_EQ(gCalls[0].classes[0], 0u);
    EXPECT_EQ(gCalls[0].classes[2], 2u);
    // Among the slots 0 to 3, two different values with the sum 4 can only be 1 and 3. The test
    // leaves open which of the two edges is right and which is left.
    EXPECT_EQ(gCalls[0].classes[1] + gCalls[0].classes[3], 4u); // right and left
    EXPECT_NE(gCalls[0].classes[1], gCalls[0].classes[3]);
    EXPECT_EQ(gCalls[0].direction, (Vector3f{0, 1, 0}));
    // The levels are built once, from the four sides.
    ASSERT_EQ(gCalls[0].levels.size(), 3u);
    // Level 0 stands at height 0 and this one at the front's base. The three unset sides share one
    // height, so together they add just the third level.
    EXPECT_EQ(gCalls[0].levels[1].height, 10.0f);
    EXPECT_EQ(gCalls[0].levels[1].angles, (std::vector<float>{45, 90, 90, 90}));
}

TEST_F(EnvelopeTest, ResultIsTheZoningVolumeWithTheScopeRefitted) {
    std::vector<std::unique_ptr<Mesh>> meshes;
    meshes.push_back(lotMesh({rectangle(0, 0, 10, 10)}));
    meshes.back()->name = "north";
    // One face in the first mesh and two in this one make the three builder calls expected below.
    meshes.push_back(lotMesh(quadsAlongX(2)));
    meshes.back()->name = "south";
    auto shape = lotShape(std::move(meshes));
    // The lot is flat, so the 12 checked at the end can only come from fitting the scope to the
    // raised corners.
    EXPECT_EQ(shape->scopeSize.y, 0.0f);
    FakeOperationContext context(*shape);
    gMessage = L"\nPunching holes failed: test";
    // Empty arrays are valid and raise no warning about lengths; every edge then falls into the
    // vertical class.
    core::ops::envelopeByEdges(context, NORMAL, 12, {}, {}, &recorder);
    EXPECT_EQ(gCalls.size(), 3u);
    ASSERT_EQ(context.warnings.size(), 1u); // the collected text, once
    // All faces append to one text, across both meshes, and it is reported once after the last of
    // them.
    EXPECT_EQ(context.warnings[0], gMessage + gMessage + gMessage);
    EXPECT_TRUE(context.errors.empty());
    const util::Geometry& g = *shape->geometry;
    EXPECT_EQ(g.getName(), "ZoningVolume");
    // The volumes are gathered per source mesh: each keeps its place and name, and south holds
    // both of its faces' volumes.
    ASSERT_EQ(g.getMeshCount(), 2u);
    EXPECT_EQ(g.getMesh(0).name, "north");
    EXPECT_EQ(g.getMesh(1).name, "south");
    EXPECT_EQ(g.getMesh(1).faces.size(), 2u);
    EXPECT_FLOAT_EQ(shape->scopeSize.y, 12.0f);
}

TEST_F(EnvelopeTest, AFaceWithoutVolumeKeepsTheOriginalGeometry) {
    auto shape = lotShape(lotMesh(quadsAlongX(3)));
    const util::Geometry* before = shape->geometry.get();
    const Vector3f size = shape->scopeSize;
    FakeOperationContext context(*shape);
    // The middle of three faces, so that one volume already exists when the refusal comes and one
    // face is still waiting.
    gRefused = {1};
    gMessage = L"\nPunching holes failed: dropped";
    core::ops::envelopeBySides(context, NORMAL, 10, {{"frontBaseHeight", 0, "frontAngle", 45, 0}}, &recorder);
    // Face 0 and the refused face 1 were recorded; face 2 is not tried any more.
    EXPECT_EQ(gCalls.size(), 2u); // stops at the refused face
    EXPECT_EQ(context.errors, std::vector<std::wstring>{FAILED});
    EXPECT_TRUE(context.warnings.empty()); // the collected text is dropped
    // The result is all or nothing: the volume already built for face 0 is discarded, and neither
    // geometry nor scope is changed.
    EXPECT_EQ(shape->geometry.get(), before);
    EXPECT_EQ(shape->scopeSize, size);
}

TEST_F(EnvelopeTest, WorldUpScalesByTheFaceNormalAndRefusesDownwardFaces) {
    // A lot tilted by 60 degrees about x: n_y = 0.5.
    const float c = 0.5f, s = std::sqrt(3.0f) / 2;
    // The first edge direction (0, s, c) and the last corner's (1, 0, 0) have the cross product
    // (0, c, -s), so this winding gives the normal's y component +0.5. The opposite winding would
    // make the face point down and be refused.
    auto tilted = lotMesh({{{0, 0, 0}, {0, 4 * s, 4 * c}, {4, 4 * s, 4 * c}, {4, 0, 0}}});
    auto shape = lotShape(std::move(tilted));
    shape->pivotRotation = {0, 0, 0};
    FakeOperationContext context(*shape);
    // Heights measured along world up shrink by n_y when measured along the normal: the limit 10
    // becomes 5, and the bases 2 and 4 become 1 and 2.
    core::ops::envelopeByEdges(context, WORLD_UP, 10, {2, 4}, {45, 60}, &recorder);
    ASSERT_EQ(gCalls.size(), 1u);
    // The factor is read back from the limit and then used for the heights, so all of them must
    // have been scaled alike.
    const float ny = gCalls[0].maxHeight / 10.0f;
    EXPECT_NEAR(ny, std::fabs(c), 1e-5f);
    EXPECT_EQ(gCalls[0].direction, (Vector3f{0, 1, 0}));
    ASSERT_EQ(gCalls[0].heights.size(), 2u);
    EXPECT_NEAR(gCalls[0].heights[0], 2 * ny, 1e-6);
    EXPECT_NEAR(gCalls[0].heights[1], 4 * ny, 1e-6);
    // The levels are built from the scaled heights, so they stand at 0, 1 and 2 rather than at 0,
    // 2 and 4.
    ASSERT_EQ(gCalls[0].levels.size(), 3u);
    EXPECT_NEAR(gCalls[0].levels[1].height, 2 * ny, 1e-6);
    EXPECT_TRUE(context.errors.empty());

    // Turned upside down by the object rotation: no volume, the builder never sees the face.
    gCalls.clear();
    auto flat = lotShape(lotMesh({rectangle(0, 0, 10, 10)}));
    const util::Geometry* before = flat->geometry.get();
    FakeOperationContext down(*flat);
    // Half a turn about x maps +y to -y. The lot itself is unchanged and still faces up in its own
    // frame; only the world direction differs.
    util::Matrixf::fromEulerAngles(down.rotation, 180.0f, 0.0f, 0.0f);
    core::ops::envelopeByEdges(down, WORLD_UP, 10, {}, {}, &recorder);
    EXPECT_TRUE(gCalls.empty());
    // A face that points down fails the whole operation with the same error as a refusing builder.
    EXPECT_EQ(down.errors, std::vector<std::wstring>{FAILED});
    EXPECT_EQ(flat->geometry.get(), before);
}

// The real volume builder: closed forms, holes, the refitted scope and the street form.
TEST_F(EnvelopeTest, VolumesMatchTheirClosedForms) {
    struct Case {
        const char* name;
        std::vector<std::vector<Vector3f>> rings;
        std::vector<std::uint32_t> holes;
        Doubles heights, angles;
        double maxHeight;
        double volume;
    };
    // rectangle(0, 0, 10, 6): edge 0 runs 6 m along z at x = 0, the lot is 10 m deep along x.
    const double w = 6, d = 10, h0 = 2, cap = 6;
    // The courtyard measures 3 by 2, so the volume is (100 - 6) * 5 = 470. In the last case the
    // bases at 9 lie above the limit 8, so the 30 degree slopes never begin and a plain prism of
    // 480 remains.
    const std::vector<Case> cases = {
        {"vertical prism", {rectangle(0, 0, 10, 6)}, {}, {}, {}, 8, 60.0 * 8},
        {"vertical with a courtyard",
         {rectangle(0, 0, 10, 10), reversedRectangle(2, 2, 5, 4)},
         {0, 1, roofstest::SEP},
         {},
         {},
         5,
         (100.0 - 6.0) * 5},
        {"one edge at 45 degrees from 2 m",
         {rectangle(0, 0, 10, 6)},
         {},
         {h0, 0, 0, 0},
         {45, 90, 90, 90},
         cap,
         w * d * cap - w * (cap - h0) * (cap - h0) / 2},
        {"steep edges never leave the vertical below their base",
         {rectangle(0, 0, 10, 6)},
         {},
         {9, 9, 9, 9},
         {30, 30, 30, 30},
         8,
         60.0 * 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto mesh = lotMesh(c.rings, c.holes);
        mesh->name = "parcel";
        auto shape = lotShape(std::move(mesh));
        FakeOperationContext context(*shape);
        // No builder is passed here, so the default one makes the volume instead of the recorder.
        core::ops::envelopeByEdges(context, NORMAL, c.maxHeight, c.heights, c.angles);
        EXPECT_TRUE(context.errors.empty())
            << (context.errors.empty() ? "" : std::string(context.errors[0].begin(), context.errors[0].end()));
        ASSERT_EQ(shape->geometry->getName(), "ZoningVolume");
        EXPECT_EQ(shape->geometry->getMesh(0).name, "parcel");
        // The surface is welded before the check, which must find it closed for its volume to mean
        // anything.
        const roofstest::SolidCheck solid = roofstest::checkSolid(gnrtest::weldShapeSurface(*shape));
        EXPECT_TRUE(solid.closed);
        // The tolerance grows with the volume: for 480 it is 0.048.
        EXPECT_NEAR(solid.volume, c.volume, 1e-4 * c.volume);
        // The scope ends at the limit itself, even where the base heights lie above it.
        EXPECT_NEAR(shape->scopeSize.y, c.maxHeight, 1e-4);
    }
}

TEST_F(EnvelopeTest, StreetFrontLeansAndTheOtherSidesStayVertical) {
    // 10 x 6: the street edge (edge 0, 6 m long) rises to 2 m and leans at 45 degrees up to 6 m.
    auto shape = lotShape(lotMesh({rectangle(0, 0, 10, 6)}));
    FakeOperationContext context(*shape);
    const core::ops::InitialShapeSelectors streets(*shape, [](std::uint32_t k) { return k == 0 ? 5.0 : 0.0; });
    context.streetSelectors = &streets;
    // The short form takes just the limit, the front's base height and the front's angle; the
    // other three sides are left without values and rise vertically.
    core::ops::envelope(context, NORMAL, 6, 2, 45);
    EXPECT_TRUE(context.errors.empty());
    const roofstest::SolidCheck solid = roofstest::checkSolid(gnrtest::weldShapeSurface(*shape));
    EXPECT_TRUE(solid.closed);
    // The same solid as the 45 degree case above, 360 - 48 = 312, but here the street picks the
    // sloping edge instead of its position in an array.
    EXPECT_NEAR(solid.volume, 6.0 * 10 * 6 - 6.0 * 16 / 2, 1e-3);
}

// The texture-coordinate built-ins through their registered handlers: the overloads reach one
// worker with the entry's defaults, twins behave alike, the measures answer per set.

#include "BuiltinTestSupport.h"

#include "operations/uv/UVOperations.h"

#include "util/Geometry.h"
#include "util/Mesh.h"
#include "util/mesh/FaceNormals.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using builtintest::call;
using srb::builtinId;

namespace {

using Scale = core::ops::UVScale;
using P = core::ops::SurfaceParameterization;

// A facade 10 x 3 in z = 0 whose set 0 runs u 0 to 2, v 0 to 1.
util::GeometryPtr facade() {
    std::vector<util::Mesh::Polygon> faces{util::Mesh::Polygon(std::vector<std::uint32_t>{0, 1, 2, 3})};
    auto m = std::make_unique<util::Mesh>(
        "f", std::vector<util::Vector3f>{{0, 0, 0}, {10, 0, 0}, {10, 3, 0}, {0, 3, 0}}, faces);
    // The normals are refreshed from the vertex positions before the mesh is handed to the
    // geometry. The face lies in z = 0, so it points along z.
    util::mesh::updateFaceNormals(*m);
    m->uvSets[0] = {{0, 0}, {2, 0}, {2, 1}, {0, 1}};
    // Corner i of the face uses coordinate i, so entry i of set 0 belongs to vertex i. The tests
    // rely on this when they read [1] for (10, 0, 0) and [2] for (10, 3, 0).
    m->faces[0].uvIndices[0] = {0, 1, 2, 3};
    return util::GeometryPtr(new util::Geometry("g", std::move(m)));
}

class UVBuiltins : public ::testing::Test {
protected:
    void SetUp() override {
        mFixture = std::make_unique<builtintest::ProcessorFixture>();
        shape().geometry = facade();
        // The scope has to follow the new geometry because relative sizes are taken from it: REL
        // 0.5 means 5 only while the scope is 10 wide.
        shape().fitScopeToGeometry();
    }
    srb::Processor& processor() { return mFixture->processor(); }
    core::Shape& shape() { return *processor().topShape(); }
    // Returns a copy, so a result kept by a test stays as it was when a later call rewrites the
    // same set.
    std::vector<util::Vector2f> uvs(std::size_t set = 0) { return shape().geometry->getMesh(0).uvSets[set]; }

    std::unique_ptr<builtintest::ProcessorFixture> mFixture;
};

TEST_F(UVBuiltins, OneCachedTriangulatorPerProcessor) {
    srb::Processor& p = processor();
    util::Triangulator* first = &p.getCachedTriangulator();
    EXPECT_EQ(&p.getCachedTriangulator(), first);
    builtintest::ProcessorFixture other;
    // Both processors are alive here, so the two addresses cannot coincide through reuse of freed
    // memory.
    EXPECT_NE(&other.processor().getCachedTriangulator(), first);
}

TEST_F(UVBuiltins, SetupOverloadsAndTwins) {
    srb::Processor& p = processor();
    // setupUV 2, 3 then bakeUV: u = x / 2 - z / 2, v = y / 3 (z is 0 here).
    call<builtinId("setupUV", "(D,D,D)V")>(p, 0.0, 2.0, 3.0);
    // Set 0 starts with u = 2 at vertex 1. After the bake it is 10 / 2 = 5, so the check below
    // can't pass on the coordinates the facade came with.
    call<builtinId("bakeUV", "(D)V")>(p, 0.0);
    EXPECT_EQ(uvs()[1].x, 5.0f);
    EXPECT_EQ(uvs()[2].y, 1.0f);
    const std::vector<util::Vector2f> baked = uvs();
    // Runs the same projection again under its second name, from the setup made above. Equal
    // coordinates show that both names give one result.
    call<builtinId("projectUV", "(D)V")>(p, 0.0);
    EXPECT_EQ(uvs(), baked);

    // The six-argument setupProjection is the ten-argument one with offsets 0 and factor 0.
    call<builtinId("setupProjection", "(D,PrjAxesSelector,Scale,D,Scale,D)V")>(
        p, 1.0, core::ops::PrjAxesSelector::of("scope$xy"), Scale::of("REL"), 0.5, Scale::of("ABS"), 1.5);
    // Set 1 takes the scope projection so that set 0 keeps the baked values, which the offset
    // checks further down compare against.
    call<builtinId("projectUV", "(D)V")>(p, 1.0);
    const std::vector<util::Vector2f> six = uvs(1);
    call<builtinId("setupProjection", "(D,PrjAxesSelector,Scale,D,Scale,D,Scale,D,Scale,D,D)V")>(
        p, 1.0, core::ops::PrjAxesSelector::of("scope$xy"), Scale::of("REL"), 0.5, Scale::of("ABS"), 1.5,
        Scale::of("ABS"), 0.0, Scale::of("ABS"), 0.0, 0.0);
    call<builtinId("projectUV", "(D)V")>(p, 1.0);
    EXPECT_EQ(uvs(1), six);
    // REL 0.5 of the 10 wide scope is a texture width of 5, and vertex 1 sits at x = 10.
    EXPECT_EQ(six[1].x, 2.0f); // 10 / 5

    // 0.25 and 0.5 are exact binary fractions, as are sums such as 5 + 0.25, so moving there and
    // back restores the baked values without rounding.
    call<builtinId("offsetUV", "(D,D,D)V")>(p, 0.0, 0.25, 0.5);
    const std::vector<util::Vector2f> offset = uvs();
    call<builtinId("translateUV", "(D,D,D)V")>(p, 0.0, -0.25, -0.5);
    EXPECT_EQ(uvs(), baked);
    call<builtinId("translateUV", "(D,D,D)V")>(p, 0.0, 0.25, 0.5);
    EXPECT_EQ(uvs(), offset);

    // The call is bakeUV but the warning names projectUV, because the text comes from the worker
    // both share. A count of one also shows that none of the earlier calls in this test left a
    // message.
    call<builtinId("bakeUV", "(D)V")>(p, 10.0);
    ASSERT_EQ(mFixture->messages().size(), 1u);
    EXPECT_NE(mFixture->messages()[0].find(L"projectUV: invalid uvset index 10.000000, ignoring operation"),
              std::wstring::npos)
        << mFixture->messages()[0];
}

TEST_F(UVBuiltins, GeometryExtentsAlongUAndV) {
    srb::Processor& p = processor();
    using DU = std::integral_constant<srb::BuiltinId, builtinId("geometry$du", "(D,SurfaceParameterization)D")>;
    EXPECT_NEAR((call<DU::value>(p, 0.0, P::of("uvSpace"))), 2.0, 1e-6);
    // The same edge measured in geometry units: u spans 2 in texture space but 10 along the
    // facade. The tolerance is wider than for the plain uv extent.
    EXPECT_NEAR((call<DU::value>(p, 0.0, P::of("unitSpace"))), 10.0, 1e-4);
    EXPECT_NEAR((call<builtinId("geometry$dv", "(D,SurfaceParameterization)D")>(p, 0.0, P::of("unitSpace"))), 3.0,
                1e-4);
    // An index outside the sets gives 0 without a message, unlike a set that exists but is empty,
    // which gives 0 and a warning. The message list is checked between the two calls to tell them
    // apart.
    EXPECT_EQ((call<DU::value>(p, 10.0, P::of("uvSpace"))), 0.0);
    EXPECT_TRUE(mFixture->messages().empty());
    EXPECT_EQ((call<DU::value>(p, 1.0, P::of("uvSpace"))), 0.0);
    ASSERT_EQ(mFixture->messages().size(), 1u);
    EXPECT_NE(mFixture->messages()[0].find(L"Mesh 0 has no texture coords on uv set 1, returning 0."),
              std::wstring::npos);
}

} // namespace

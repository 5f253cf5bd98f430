#include "TrimTestSupport.h"
#include "util/mesh/FaceNormals.h"
#include "util/tests/mesh/MeshTestSupport.h"

#include "gnrtest/LogRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

using core::Shape;
using meshtest::expectNear;
using trimtest::planeX;
using trimtest::trimPlane;
using util::Geometry;
using util::GeometryPtr;
using util::Mesh;
using util::Vector3f;

// y = at, kept side +y, flagged horizontal (a level source edge).
std::shared_ptr<util::TrimPlane> planeY(float at, bool limited = false) {
    return trimPlane({{-3, at, -3}, {-3, at, 3}, {3, at, 3}, {3, at, -3}}, limited, true, false);
}

// One quad at z = 0 over [0, 1]^2 facing +z.
GeometryPtr flatQuad() {
    const std::vector<Vector3f> v{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    auto mesh = std::make_unique<Mesh>(
        "quad", v, std::vector<Mesh::Polygon>{Mesh::Polygon(std::vector<std::uint32_t>{0, 1, 2, 3})});
    util::mesh::updateFaceNormals(*mesh);
    return GeometryPtr(new Geometry("quad", std::move(mesh)));
}

// A closed solid with planar faces, asymmetric in x: a unit cube whose top rises to 1.5 at x = 1.
GeometryPtr slantedBlock() {
    const std::vector<Vector3f> v{{0, 0, 0}, {1, 0, 0},    {1, 1, 0},    {0, 1, 0},
                                  {0, 0, 1}, {1, 0, 1.5f}, {1, 1, 1.5f}, {0, 1, 1}};
    const std::vector<std::vector<std::uint32_t>> quads{{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                                        {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}};
    std::vector<Mesh::Polygon> faces;
    for (const auto& q : quads)
        faces.emplace_back(q);
    auto mesh = std::make_unique<Mesh>("block", v, faces);
    util::mesh::updateFaceNormals(*mesh);
    return GeometryPtr(new Geometry("block", std::move(mesh)));
}

void expectTrimmedAway(const Shape& s) {
    ASSERT_TRUE(s.geometry);
    EXPECT_EQ(s.geometry->getName(), "empty asset after trim");
    ASSERT_EQ(s.geometry->getMeshCount(), 1u);
    EXPECT_EQ(s.geometry->getMesh(0).name, "empty asset after trim");
    EXPECT_TRUE(s.geometry->getMesh(0).isEmpty());
    expectNear(s.scopeSize, Vector3f{0, 0, 0}, 0.0f);
}

TEST(ShapeTrimTest, WholePlaneCutsTheUnitCubeInHalf) {
    Shape s;
    s.trimPlanes.push_back(planeX(0.5f, true));
    core::ops::trim(s);
    expectNear(s.scopeSize, Vector3f{0.5f, 1, 1});
    expectNear(s.scopeTranslation, Vector3f{0.5f, 0, 0});
    EXPECT_NEAR(trimtest::objectArea(s), 3.0, 1e-5); // four halves and the face at x = 1, open at the cut
    for (const Vector3f& v : trimtest::objectVertices(s))
        EXPECT_GE(v.x, 0.5f - 1e-5f);
}

TEST(ShapeTrimTest, GeometryWhollyBehindAPlaneIsTrimmedAway) {
    gnrtest::ScopedLogRecorder log;
    Shape s;
    s.trimPlanes.push_back(planeX(2.0f, true));
    s.trimPlanes.push_back(planeX(0.5f, true)); // never looked at
    core::ops::trim(s);
    expectTrimmedAway(s);
    EXPECT_TRUE(log.lines(gnr::LOG_ERROR).empty());
}

TEST(ShapeTrimTest, PlanesThatDoNotApplyChangeNothing) {
    struct Case {
        std::string name;
        std::vector<std::shared_ptr<util::TrimPlane>> planes;
        bool horizontal;
        bool vertical;
    };
    const std::vector<Case> cases{
        {"no planes", {}, true, true},
        {"horizontal plane, horizontal trimming off", {planeY(0.5f)}, false, true},
        {"vertical plane, vertical trimming off", {planeX(0.5f, true)}, true, false},
        {"wholly on the kept side", {planeX(-1.0f, true)}, true, true},
        {"only limited planes, one switch off", {planeX(0.5f, true, true)}, false, true},
        {"limited planes beside whole planes that do not apply",
         {planeY(-1.0f), planeX(0.5f, true, true, false, true)},
         false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shape s;
        s.trimPlanes = c.planes;
        s.trimHorizontal = c.horizontal;
        s.trimVertical = c.vertical;
        const Geometry* before = s.geometry.get();
        core::ops::trim(s);
        EXPECT_EQ(s.geometry.get(), before);
        expectNear(s.scopeSize, Vector3f{1, 1, 1}, 0.0f);
        expectNear(s.scopeTranslation, Vector3f{0, 0, 0}, 0.0f);
    }
}

TEST(ShapeTrimTest, LimitedPlanesTrimInGroups) {
    // A limited plane x = 0.5 on a flat quad: trimmed, the scope refit to the kept half.
    struct Case {
        std::string name;
        std::vector<std::shared_ptr<util::TrimPlane>> planes;
        bool horizontal;
        bool vertical;
        bool trimmed;
    };
    // Whole planes that apply (vertical) or not (horizontal, switch off); neither cuts the quad.
    auto applying = [] { return planeX(-5.0f, true); };
    auto idle = [] { return planeY(-5.0f); };
    // The limited plane's own flags never count: it claims to be horizontal only.
    auto limited = [] { return planeX(0.5f, true, true, true, false); };
    const std::vector<Case> cases{
        {"only limited, both switches on", {planeX(0.5f, true, true)}, true, true, true},
        {"only limited, horizontal off", {planeX(0.5f, true, true)}, false, true, false},
        {"run after an applying plane", {applying(), limited(), idle()}, false, true, true},
        {"run before an applying plane", {idle(), limited(), applying()}, false, true, true},
        {"run wrapping round the list", {limited(), applying(), idle()}, false, true, true},
        {"run between two planes that do not apply", {applying(), idle(), limited(), idle()}, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gnrtest::ScopedLogRecorder log;
        Shape s;
        s.setGeometry(flatQuad());
        s.trimPlanes = c.planes;
        s.trimHorizontal = c.horizontal;
        s.trimVertical = c.vertical;
        core::ops::trim(s);
        if (c.trimmed) {
            expectNear(s.scopeSize, Vector3f{0.5f, 1, 0});
            expectNear(s.scopeTranslation, Vector3f{0.5f, 0, 0});
            EXPECT_NEAR(trimtest::objectArea(s), 0.5, 1e-5);
        } else {
            expectNear(s.scopeSize, Vector3f{1, 1, 1}, 0.0f);
            EXPECT_NEAR(trimtest::objectArea(s), 1.0, 1e-5);
        }
        EXPECT_TRUE(log.lines(gnr::LOG_ERROR).empty());
    }
}

TEST(ShapeTrimTest, LimitedGroupRemovingEverythingTrimsAway) {
    Shape s;
    s.setGeometry(flatQuad());
    s.trimPlanes = {planeX(2.0f, true, true)};
    s.trimHorizontal = true;
    core::ops::trim(s);
    expectTrimmedAway(s);
}

TEST(ShapeTrimTest, NegativeSizesKeepTheirSignAndTheGeometryItsPlace) {
    // One negative axis: the geometry is mirrored back along it. Two: flipped back along both (a
    // half turn); left unflipped, the kept part would turn half-way round in the scope.
    for (const Vector3f size : {Vector3f{-1, 1, 1}, Vector3f{-1, -1, 1}}) {
        SCOPED_TRACE(size.y < 0 ? "two negative axes" : "one negative axis");
        Shape s;
        s.setGeometry(slantedBlock());
        s.scopeSize = size;
        const std::vector<Vector3f> before = trimtest::objectVertices(s);
        // The scope spans x in [-1, 0]; keep x >= -0.5.
        s.trimPlanes.push_back(planeX(-0.5f, true));
        core::ops::trim(s);
        EXPECT_NEAR(s.scopeSize.x, -0.5f, 1e-5f);
        EXPECT_NEAR(s.scopeTranslation.x, 0.0f, 1e-5f); // the origin on the remaining maximum
        EXPECT_EQ(s.scopeSize.y < 0.0f, size.y < 0.0f);
        EXPECT_NEAR(s.scopeTranslation.y, 0.0f, 1e-5f);
        const std::array<float, 6> box = s.geometry->getBoundingBox();
        EXPECT_GT(box[0], -1e-5f);
        EXPECT_GT(box[1], -1e-5f);
        // Every vertex that was on the kept side is still where it was.
        const std::vector<Vector3f> after = trimtest::objectVertices(s);
        for (const Vector3f& v : before) {
            if (v.x < -0.5f + 1e-4f)
                continue;
            const bool found = std::any_of(after.begin(), after.end(), [&](const Vector3f& w) {
                return std::fabs(w.x - v.x) < 1e-5f && std::fabs(w.y - v.y) < 1e-5f && std::fabs(w.z - v.z) < 1e-5f;
            });
            EXPECT_TRUE(found) << v.x << " " << v.y << " " << v.z;
        }
    }
}

TEST(ShapeTrimTest, LinesOnlyAssetCutByAWholePlaneIsTrimmedAway) {
    // The cut touches faces only; the mesh without faces is removed, and a refit of nothing would
    // write infinite sizes.
    const std::vector<Vector3f> v{{0, 0, 0}, {1, 1, 1}};
    auto lines = std::make_unique<Mesh>("lines", v, std::vector<Mesh::Polygon>{Mesh::Polygon(0, 1, Vector3f{0, 0, 1})},
                                        std::vector<Mesh::Polygon>{}, util::Material());
    Shape s;
    s.setGeometry(GeometryPtr(new Geometry("lines", std::move(lines))));
    s.trimPlanes.push_back(planeX(0.5f, true));
    core::ops::trim(s);
    expectTrimmedAway(s);
    EXPECT_TRUE(std::isfinite(s.scopeTranslation.x));
}

TEST(ShapeTrimTest, TrimmedAreaMatchesCgalSurfaceClip) {
    Shape s;
    s.setGeometry(slantedBlock());
    s.pivotPosition = Vector3f{2, 1, -1};
    s.pivotRotation = Vector3f{0, 35, 0};
    s.scopeTranslation = Vector3f{0.3f, 0, 0.2f};
    s.scopeRotation = Vector3f{0, -20, 10};
    s.scopeSize = Vector3f{2, 1.5f, 1};
    const cgaltest::TriangleMesh input = trimtest::objectTriangles(s);
    // Two oblique whole planes in pivot coordinates.
    s.trimPlanes.push_back(trimPlane({{0.7f, -3, -3}, {0.5f, 3, -3}, {1.1f, 3, 3}, {1.3f, -3, 3}}, false, false, true));
    s.trimPlanes.push_back(trimPlane({{-3, 3, 1.2f}, {3, 3, 0.8f}, {3, -3, 1.0f}, {-3, -3, 1.4f}}, false, false, true));
    std::vector<std::array<double, 4>> planes;
    for (const auto& t : s.trimPlanes)
        planes.push_back(trimtest::objectPlane(s, *t));
    core::ops::trim(s);
    const double expected = trimtest::clippedArea(input, planes);
    ASSERT_GT(expected, 0.5);
    EXPECT_NEAR(trimtest::objectArea(s), expected, 1e-5 * expected);
}

} // namespace

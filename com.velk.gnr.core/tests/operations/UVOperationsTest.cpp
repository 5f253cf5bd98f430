/*
 * Checks the operations that project, tile, normalize, edit and measure texture coordinates. The
 * tests build shapes from small box and rectangle meshes, wrap them in a fake context that gathers
 * warnings and errors, run operations on that context and look at what the shape then holds.
 * Setting up a projection stores a matrix for the set on the shape, and the coordinates are
 * written when the projection is applied, so a setup has to come before its projectUV. Expected
 * values are worked by hand or computed a second time in double.
 */
#include "operations/uv/UVOperations.h"

#include "gnrtest/FakeOperationContext.h"
#include "shape/Shape.h"

#include "util/Geometry.h"
#include "util/Matrix.h"
#include "util/Mesh.h"
#include "util/mesh/FaceNormals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using core::Shape;
using util::Geometry;
using util::GeometryPtr;
using util::Mesh;
using util::Vector2f;
using util::Vector3f;
using Context = gnrtest::FakeOperationContext;
using Scale = core::ops::UVScale;
using Axes = core::ops::PrjAxesSelector;
using List = std::vector<std::uint32_t>;

constexpr Scale ABS = Scale::of("ABS");
constexpr Scale REL = Scale::of("REL");
constexpr Scale FLT = Scale::of("FLT");
constexpr Scale RATIO = Scale::of("RATIO");

// Each inner list holds the vertex indices of one face. The normals are computed last, because
// they follow from the finished faces and their winding.
Mesh meshOf(const std::vector<Vector3f>& v, const std::vector<List>& faces) {
    std::vector<Mesh::Polygon> polygons;
    for (const List& f : faces)
        polygons.emplace_back(f);
    Mesh m("m", v, polygons);
    util::mesh::updateFaceNormals(m);
    return m;
}

// The box [0, s] with outward faces over shared vertices.
Mesh box(const Vector3f& s) {
    // Face 1, {4, 5, 6, 7}, is the one at z = s.z, and TheExamples relies on that place in the
    // list. Every face has four corners, which the loops over f < 6 and k < 4 assume.
    return meshOf({{0, 0, 0},
                   {s.x, 0, 0},
                   {s.x, s.y, 0},
                   {0, s.y, 0},
                   {0, 0, s.z},
                   {s.x, 0, s.z},
                   {s.x, s.y, s.z},
                   {0, s.y, s.z}},
                  {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {5, 1, 2, 6}, {0, 4, 7, 3}});
}

// The rectangle w x 3 in z = 0 with set 0: u from 0 to uEnd along x, v from 0 to 1.
Mesh facade(float w, float uEnd) {
    // Corners run from the origin to (w, 0), (w, 3) and (0, 3), so corner 1 shows the full u
    // extent and corner 2 both extents.
    Mesh m = meshOf({{0, 0, 0}, {w, 0, 0}, {w, 3, 0}, {0, 3, 0}}, {{0, 1, 2, 3}});
    m.uvSets[0] = {{0, 0}, {uEnd, 0}, {uEnd, 1}, {0, 1}};
    // Coordinate i belongs to vertex i, so a test may read uvSets[0][i] directly or go through
    // uvAt and reach the same corner.
    m.faces[0].uvIndices[0] = {0, 1, 2, 3};
    return m;
}

// Copies each mesh into an allocation of its own, because the geometry takes them over as unique
// pointers.
GeometryPtr geometryOf(std::vector<Mesh> meshes) {
    std::vector<std::unique_ptr<Mesh>> owned;
    for (Mesh& m : meshes)
        owned.push_back(std::make_unique<Mesh>(m));
    return GeometryPtr(new Geometry("test", std::move(owned)));
}

Shape shapeOf(std::vector<Mesh> meshes) {
    Shape s;
    s.setGeometry(geometryOf(std::move(meshes)));
    // The scope can be fitted only once the geometry is set. Relative and floating tiles are
    // fractions or whole divisions of the resulting scope size.
    s.fitScopeToGeometry();
    return s;
}

// The coordinate of corner k of face f in the set.
Vector2f uvAt(const Shape& s, std::size_t set, std::size_t f, std::size_t k, std::size_t mesh = 0) {
    // Goes through the face's own index list, since coordinates are indexed apart from vertices.
    // The at() calls throw on a missing face, corner or coordinate, which fails the test instead
    // of reading past the end.
    const Mesh& m = s.geometry->getMesh(mesh);
    return m.uvSets[set].at(m.faces.at(f).uvIndices[set].at(k));
}

// The corner's position in scope coordinates (metres along the scope axes from its origin).
Vector3f scopePosition(const Shape& s, std::size_t f, std::size_t k) {
    // Mesh vertices are not in scope units by themselves: the geometry's fit transform and the
    // scope size transform are combined to place them. Only mesh 0 is looked at, which is enough
    // for the single-mesh boxes used here.
    util::Matrixf m;
    s.getScopeSizeTrafo(m);
    util::Matrixf::multiplyInPlace(m, s.geometry->getFitTrafo());
    const Mesh& mesh = s.geometry->getMesh(0);
    Vector3f p;
    util::Matrixf::transformPoint(m, mesh.vertices[mesh.faces[f].indices[k]], p);
    return p;
}

double comp(const Vector3f& v, int a) {
    return a == 0 ? v.x : (a == 1 ? v.y : v.z);
}

// --- projections ---

struct AxesRow {
    // Axis indices as comp takes them, 0 for x, 1 for y, 2 for z; w is the axis that u and v leave
    // over.
    int u, v, w;
    // Direction in which the w coordinate counts when it is taken off u.
    double sign;
};
// Indexed by selector % 6. The signs cannot be rebuilt from a cross product of u and v: x cross z
// is -y, yet row 1 has +1.
const AxesRow AXES[6] = {{0, 1, 2, 1}, {0, 2, 1, 1}, {1, 0, 2, -1}, {1, 2, 0, 1}, {2, 0, 1, 1}, {2, 1, 0, -1}};

// The tile length in metres that a scale kind should give along an axis of the given size, kept
// apart from the operations so that it can check them.
double tileSize(Scale scale, double value, double size) {
    if (scale == ABS)
        return value;
    if (scale == REL)
        return size * value;
    if (scale == FLT) {
        // A floating tile is stretched so that a whole number fits: size 10 with value 3 gives n =
        // 3 and a tile of 10 / 3. Value 30 gives n = 0, and one tile then covers the whole size.
        const double n = std::nearbyint(std::fabs(size) / std::fabs(value));
        return n >= 1 ? std::fabs(size) / n : std::fabs(size);
    }
    // RATIO ends here; the projection test turns this 0 into the 1e-8 tile.
    return 0.0;
}

// Every corner's (u, v) for the twelve selectors and four Scale kinds on a rotated scope with a
// pivot, against the same projection computed in double from the scope matrices.
TEST(SetupProjection, EverySelectorAndScaleAgainstAnIndependentProjection) {
    // Selectors 0 to 5 project in scope coordinates and 6 to 11 in world coordinates, both in the
    // axis order of AXES.
    for (int selector = 0; selector < 12; ++selector) {
        for (const Scale scale : {ABS, REL, FLT, RATIO}) {
            Shape s = shapeOf({box({4, 2, 3})});
            // Scope, pivot, object rotation and origin all differ from the identity, so a
            // transform left out or applied in the wrong order shows up in the world selectors.
            s.scopeTranslation = {1, 2, 3};
            s.scopeRotation = {10, 20, 30};
            s.pivotPosition = {5, -1, 2};
            s.pivotRotation = {0, 45, 0};
            Context c(s);
            c.origin = {1000.25, 20.5, -300.75};
            util::Matrixf::fromEulerAngles(c.rotation, 0.0f, 30.0f, 0.0f);
            // For REL the values are fractions of the scope size, for the other kinds they are
            // plain numbers.
            const double width = scale == REL ? 0.5 : 1.3, height = scale == REL ? 0.25 : 0.7;
            // The height offset is larger than the tile heights, so its wrapping is tested too:
            // 2.9 with a tile of 0.7 leaves 0.1. A factor other than 0 brings the w axis into u.
            const double widthOffset = 0.4, heightOffset = 2.9, factor = 0.5;
            core::ops::setupProjection(c, 2, Axes(selector), scale, width, scale, height, ABS, widthOffset, ABS,
                                       heightOffset, factor);
            core::ops::projectUV(c, 2);
            ASSERT_TRUE(c.warnings.empty());

            const AxesRow& ax = AXES[selector % 6];
            double W = tileSize(scale, width, comp(s.scopeSize, ax.u));
            double H = tileSize(scale, height, comp(s.scopeSize, ax.v));
            // Both tiles are divisors below, so a zero is replaced by 1e-8 before any use.
            W = W == 0.0 ? 1e-8 : W;
            H = H == 0.0 ? 1e-8 : H;
            for (std::size_t f = 0; f < 6; ++f) {
                for (std::size_t k = 0; k < 4; ++k) {
                    Vector3f p = scopePosition(s, f, k);
                    double q[3] = {p.x, p.y, p.z};
                    if (selector >= 6) {
                        // World: pivot x scope frame, then the object rotation and the origin.
                        util::Matrixd frame = util::Matrixd::identity();
                        util::Matrixd::translate(frame, util::Vector3d{5, -1, 2});
                        util::Matrixd::rotateEuler(frame, util::Vector3d{0, 45, 0});
                        util::Matrixd::translate(frame, util::Vector3d{1, 2, 3});
                        util::Matrixd::rotateEuler(frame, util::Vector3d{10, 20, 30});
                        util::Matrixd rot;
                        util::Matrixd::fromEulerAngles(rot, 0.0, 30.0, 0.0);
                        util::Vector3d obj, world;
                        util::Matrixd::transformPoint(frame, util::Vector3d{p.x, p.y, p.z}, obj);
                        util::Matrixd::transformPoint(rot, obj, world);
                        // Only the u and v parts of the origin are reduced by whole tiles: 1000.25
                        // with a tile of 1.3 leaves 0.55. That shifts the texture by whole repeats
                        // at most and keeps the numbers small. The w part is added in full.
                        double oo[3] = {c.origin[0], c.origin[1], c.origin[2]};
                        oo[ax.u] = std::fmod(oo[ax.u], W);
                        oo[ax.v] = std::fmod(oo[ax.v], H);
                        q[0] = world.x + oo[0];
                        q[1] = world.y + oo[1];
                        q[2] = world.z + oo[2];
                    }
                    // The offset is reduced in the same way before it is taken off, then the
                    // distance is counted in tiles.
                    const double u = (q[ax.u] - std::fmod(widthOffset, W)) / W;
                    const double v = (q[ax.v] - std::fmod(heightOffset, H)) / H;
                    // The w distance is divided by the tile width, not the height, because it is
                    // subtracted from u alone.
                    const double w = factor * ax.sign * q[ax.w] / W;
                    const Vector2f got = uvAt(s, 2, f, k);
                    // RATIO leaves the 1e-8 tile, where float positions are good to about 1e-6 m.
                    const double tu = 2e-4 * std::max(1.0, std::fabs(u - w)) + (W < 1e-6 ? 1e-5 / W : 0.0);
                    // For ordinary tiles the slack is 2e-4, growing with the coordinate. In the
                    // 1e-8 tile an error of 1e-5 m is already 1000 coordinates, so that much is
                    // added.
                    const double tv = 2e-4 * std::max(1.0, std::fabs(v)) + (H < 1e-6 ? 1e-5 / H : 0.0);
                    EXPECT_NEAR(got.x, u - w, tu) << "selector " << selector << " scale " << scale.value();
                    EXPECT_NEAR(got.y, v, tv) << "selector " << selector << " scale " << scale.value();
                }
            }
        }
    }
}

// The cases of a box 10 x 6 x 4 at the origin, each corner against its scope position.
TEST(SetupProjection, TheExamples) {
    // Takes the expected coordinate as a function of the scope position and compares all 24
    // corners in set 0.
    const auto expectEach = [](const Shape& s, const auto& expected) {
        for (std::size_t f = 0; f < 6; ++f) {
            for (std::size_t k = 0; k < 4; ++k) {
                const Vector3f p = scopePosition(s, f, k);
                const Vector2f e = expected(p);
                const Vector2f got = uvAt(s, 0, f, k);
                EXPECT_NEAR(got.x, e.x, 1e-5f) << f << " " << k;
                EXPECT_NEAR(got.y, e.y, 1e-5f) << f << " " << k;
            }
        }
    };
    {
        Shape s = shapeOf({box({10, 6, 4})});
        Context c(s);
        // With factor 0 the z position has no influence: the corner (10, 6, 4) lands on (5, 2).
        core::ops::setupProjection(c, 0, Axes::of("scope$xy"), ABS, 2, ABS, 3, ABS, 0, ABS, 0, 0);
        core::ops::projectUV(c, 0);
        expectEach(s, [](const Vector3f& p) { return Vector2f{p.x / 2, p.y / 3}; });
    }
    {
        // setupUV 2, 3: the same with factor 1.
        Shape s = shapeOf({box({10, 6, 4})});
        Context c(s);
        // Factor 1 takes z / 2 off u, so the corner (10, 6, 4) moves from u = 5 to u = 5 - 2 = 3,
        // while v stays 2.
        core::ops::setupProjection(c, 0, Axes::of("scope$xy"), ABS, 2, ABS, 3, ABS, 0, ABS, 0, 1);
        core::ops::projectUV(c, 0);
        expectEach(s, [](const Vector3f& p) { return Vector2f{p.x / 2 - p.z / 2, p.y / 3}; });
    }
    {
        // A set never set up: the identity, u = x - z, v = y.
        Shape s = shapeOf({box({10, 6, 4})});
        Context c(s);
        core::ops::projectUV(c, 3);
        // Face 1 lies at z = 4, so u runs from -4 to 6 and differs visibly from plain x.
        for (std::size_t k = 0; k < 4; ++k) {
            const Vector3f p = scopePosition(s, 1, k);
            const Mesh& m = s.geometry->getMesh(0);
            const Vector2f uv = m.uvSets[3][m.faces[1].uvIndices[3][k]];
            EXPECT_NEAR(uv.x, p.x - p.z, 1e-5f);
            EXPECT_NEAR(uv.y, p.y, 1e-5f);
        }
        // Projecting set 3 fills the list of matrices up to that index, which makes four entries,
        // 0 to 3.
        EXPECT_EQ(s.projectionMatrices.size(), 4u);
    }
    struct TileCase {
        Scale scale;
        double width;
        // The width the projection should really divide by, after scaling and after the lower
        // bound of 1e-8, which keeps the sign of a negative width.
        double tile;
    };
    // REL 0.5 of 10 is 5; FLT 3 of 10 is 10 / 3; FLT 30 is 10; a width of 0 becomes 1e-8.
    const TileCase tiles[] = {{REL, 0.5, 5}, {FLT, 3, 10.0 / 3}, {FLT, 30, 10}, {ABS, 0, 1e-8}, {ABS, -1e-9, -1e-8}};
    for (const TileCase& t : tiles) {
        Shape s = shapeOf({box({10, 6, 4})});
        Context c(s);
        core::ops::setupProjection(c, 0, Axes::of("scope$xy"), t.scale, t.width, ABS, 1, ABS, 0, ABS, 0, 0);
        core::ops::projectUV(c, 0);
        // In the 1e-8 tile x = 10 becomes 1e9, where neighbouring floats are 64 apart, so the
        // tolerance of 1e-5 asks for the very same float there.
        expectEach(s, [&](const Vector3f& p) { return Vector2f{static_cast<float>(p.x / t.tile), p.y}; });
    }
    {
        // An offset of 7 with tile 2 is an offset of 1.
        Shape a = shapeOf({box({10, 6, 4})});
        Shape b = shapeOf({box({10, 6, 4})});
        Context ca(a), cb(b);
        core::ops::setupProjection(ca, 0, Axes::of("scope$xy"), ABS, 2, ABS, 3, ABS, 7, ABS, 0, 0);
        core::ops::setupProjection(cb, 0, Axes::of("scope$xy"), ABS, 2, ABS, 3, ABS, 1, ABS, 0, 0);
        core::ops::projectUV(ca, 0);
        core::ops::projectUV(cb, 0);
        // Compared exactly, not within a tolerance, as the offset of 7 is reduced to 1 before it
        // enters the matrix.
        EXPECT_EQ(a.geometry->getMesh(0).uvSets[0], b.geometry->getMesh(0).uvSets[0]);
        // Corner 0 of face 0 is at x = 0, so u = (0 - 1) / 2 = -0.5.
        EXPECT_NEAR(uvAt(a, 0, 0, 0).x, -0.5f, 1e-6f);
    }
}

TEST(SetupProjection, WorldProjectionsOfTwoInitialShapesMeetAtTheirSharedEdge) {
    // Two lots side by side in the world: the first at x 100.5 to 110.5, the second from 110.5.
    Shape a = shapeOf({facade(10, 1)});
    Shape b = shapeOf({facade(10, 1)});
    Context ca(a), cb(b);
    ca.origin = {100.5, 0, 0};
    cb.origin = {110.5, 0, 0};
    for (Context* c : {&ca, &cb}) {
        // Each context carries its own origin, so both shapes need a setup of their own although
        // the arguments are equal.
        core::ops::setupProjection(*c, 0, Axes::of("world$xy"), ABS, 3, ABS, 3, ABS, 0, ABS, 0, 0);
        core::ops::projectUV(*c, 0);
    }
    // Corner 1 of a (x = 10) and corner 0 of b (x = 0) are the same world point: the same place
    // in the texture (whole tiles apart).
    const float ua = uvAt(a, 0, 0, 1).x, ub = uvAt(b, 0, 0, 0).x;
    // The origins are reduced separately: 100.5 mod 3 is 1.5 and gives (10 + 1.5) / 3 = 3.833,
    // while 110.5 mod 3 is 2.5 and gives 0.833. They differ by 3 whole tiles, hence the comparison
    // with the nearest integer.
    EXPECT_NEAR(ua - ub, std::nearbyint(ua - ub), 1e-5f);
    // Both origins have y = 0, so v must agree directly, without whole tiles between.
    EXPECT_NEAR(uvAt(a, 0, 0, 2).y, uvAt(b, 0, 0, 3).y, 1e-6f);
}

TEST(SetupProjection, ChildrenInheritTheProjection) {
    Shape s = shapeOf({box({10, 6, 4})});
    Context c(s);
    core::ops::setupProjection(c, 1, Axes::of("scope$xy"), ABS, 2, ABS, 3, ABS, 0, ABS, 0, 0);
    Shape child(s, true);
    // Setting up set 1 makes two entries; the unused slot 0 is filled with the identity, as
    // checked below.
    ASSERT_EQ(child.projectionMatrices.size(), 2u);
    EXPECT_EQ(child.projectionMatrices[1], s.projectionMatrices[1]);
    EXPECT_EQ(child.projectionMatrices[0], util::Matrixf::identity());
}

// --- checks and edits ---

TEST(UVSetIndex, RoundedAndCheckedUnderTheOperationsName) {
    Shape s = shapeOf({facade(10, 2)});
    Context c(s);
    // Each call has one bad index: too large, too large once rounded (9.6 to 10), negative once
    // rounded (-0.6 to -1), and not a number. The messages show the rounded value, and
    // setupProjection reports itself as setupUV.
    core::ops::tileUV(c, 12, ABS, 2, ABS, 0);
    core::ops::projectUV(c, 9.6);
    core::ops::setupProjection(c, -0.6, Axes::of("scope$xy"), ABS, 2, ABS, 3, ABS, 0, ABS, 0, 0);
    core::ops::normalizeUV(c, std::nan(""), core::ops::UvNormalizeMode::of("u"),
                           core::ops::UvNormalizeType::of("collectiveAllFaces"));
    ASSERT_EQ(c.warnings.size(), 4u);
    EXPECT_EQ(c.warnings[0], L"tileUV: invalid uvset index 12.000000, ignoring operation");
    EXPECT_EQ(c.warnings[1], L"projectUV: invalid uvset index 10.000000, ignoring operation");
    EXPECT_EQ(c.warnings[2], L"setupUV: invalid uvset index -1.000000, ignoring operation");
    EXPECT_EQ(c.warnings[3], L"normalizeUV: invalid uvset index nan, ignoring operation");
    // A refused index must leave both the coordinates and the projection list as they were.
    EXPECT_EQ(s.geometry->getMesh(0).uvSets[0], (std::vector<Vector2f>{{0, 0}, {2, 0}, {2, 1}, {0, 1}}));
    EXPECT_TRUE(s.projectionMatrices.empty());
    // 2.5 rounds to 2 (ties to even).
    std::size_t set = 99;
    // The starting value 99 shows that the call itself stores the index. Rounding half up would
    // give 3 here.
    EXPECT_TRUE(core::ops::checkUVSetIndex(c, L"x", 2.5, set));
    EXPECT_EQ(set, 2u);
}

TEST(TileUV, AbsoluteAndFloatingTilesOnAFacade) {
    struct Case {
        Scale scale;
        double width;
        // Expected u at corner 1 of a facade 10 wide: tile 2 gives 5, floating 3 gives 3 whole
        // tiles, and REL 0.25 is a tile of 2.5 and gives 4.
        float repeats;
    };
    const Case cases[] = {{ABS, 2, 5}, {FLT, 3, 3}, {ABS, 4, 2.5f}, {REL, 0.25, 4}, {RATIO, 1, 0}};
    for (const Case& k : cases) {
        Shape s = shapeOf({facade(10, 7)});
        // The coordinates start away from 0 and span 7 by 4, so the test shows that u is first
        // moved and scaled to 0 ... 1 and then multiplied by the repeats.
        s.geometry->getMesh(0).uvSets[0] = {{3, 5}, {10, 5}, {10, 9}, {3, 9}};
        Context c(s);
        core::ops::tileUV(c, 0, k.scale, k.width, ABS, 0);
        const auto& uvs = s.geometry->getMesh(0).uvSets[0];
        ASSERT_EQ(uvs.size(), 4u);
        EXPECT_NEAR(uvs[0].x, 0, 1e-5f);
        EXPECT_NEAR(uvs[1].x, k.repeats, 1e-4f) << k.width;
        // A height of 0 means that v is left alone, including its start at 5.
        EXPECT_EQ(uvs[1].y, 5.0f); // v untouched
        EXPECT_EQ(uvs[2].y, 9.0f);
        EXPECT_TRUE(c.warnings.empty() && c.errors.empty());
    }
    {
        // Both sizes below 1e-8: nothing; an empty set: the warning.
        Shape s = shapeOf({facade(10, 7)});
        Context c(s);
        core::ops::tileUV(c, 0, ABS, 1e-9, ABS, 0);
        EXPECT_EQ(s.geometry->getMesh(0).uvSets[0][1].x, 7.0f);
        // Set 4 is a valid index without coordinates, which is a different warning from a bad
        // index. The count of 1 also shows that the call before it stayed silent.
        core::ops::tileUV(c, 4, ABS, 2, ABS, 2);
        ASSERT_EQ(c.warnings.size(), 1u);
        EXPECT_EQ(c.warnings[0], L"tileUV: uvset 4 empty, ignoring operation.");
    }
}

// The second mesh's u has no extent: nothing may change, also in the first mesh.
TEST(NormalizeUV, AllOrNothingOverTheMeshes) {
    Mesh flat = facade(10, 1);
    flat.uvSets[0] = {{2, 0}, {2, 0}, {2, 1}, {2, 1}};
    Shape s = shapeOf({facade(10, 4), flat});
    // Copies, not references, since the later comparison needs the values from before the edit.
    const auto before0 = s.geometry->getMesh(0).uvSets[0];
    const auto before1 = s.geometry->getMesh(1).uvSets[0];
    Context c(s);
    core::ops::normalizeUV(c, 0, core::ops::UvNormalizeMode::of("u"),
                           core::ops::UvNormalizeType::of("collectiveAllFaces"));
    ASSERT_EQ(c.warnings.size(), 1u);
    // rfind with position 0 can match only at the start, so this tests the beginning of the
    // message and leaves the rest open.
    EXPECT_EQ(c.warnings[0].rfind(L"normalizeUV failed: Cannot normalize UVs, delta u is too small: ", 0), 0u)
        << c.warnings[0];
    EXPECT_EQ(s.geometry->getMesh(0).uvSets[0], before0);
    EXPECT_EQ(s.geometry->getMesh(1).uvSets[0], before1);

    // Tiling normalizes first and fails on the same flat mesh, but reports it as an error instead
    // of a warning. The earlier warning stays in its own list.
    core::ops::tileUV(c, 0, ABS, 2, ABS, 0);
    ASSERT_EQ(c.errors.size(), 1u);
    EXPECT_EQ(c.errors[0].rfind(L"tileUV failed (normalize): Cannot normalize UVs, delta u is too small: ", 0), 0u);
    EXPECT_EQ(s.geometry->getMesh(0).uvSets[0], before0);
    EXPECT_EQ(s.geometry->getMesh(1).uvSets[0], before1);
}

TEST(NormalizeUV, EveryModeAndType) {
    using Mode = core::ops::UvNormalizeMode;
    using Type = core::ops::UvNormalizeType;
    constexpr Type ALL = Type::of("collectiveAllFaces"), EACH = Type::of("separatePerFace");
    struct Case {
        Mode mode;
        Type type;
        Vector2f far; // corner 2 after the edit (u 2 ... 6, v 1 ... 3 before)
    };
    // For u the far corner becomes (6 - 2) / 4 = 1, for v (3 - 1) / 2 = 1, and an axis not named
    // keeps its value. uvUniform divides both by 4 to keep the proportions, so v ends at 2 / 4 =
    // 0.5. With one face, both types give the same numbers.
    const Case cases[] = {
        {Mode::of("u"), ALL, {1, 3}},
        {Mode::of("v"), ALL, {6, 1}},
        {Mode::of("uv"), ALL, {1, 1}},
        {Mode::of("uvUniform"), ALL, {1, 0.5f}},
        {Mode::of("u"), EACH, {1, 3}},
        {Mode::of("uv"), EACH, {1, 1}},
        {Mode::of("uvUniform"), EACH, {1, 0.5f}},
        {Mode::of("v"), EACH, {6, 1}},
    };
    for (const Case& k : cases) {
        Shape s = shapeOf({facade(10, 1)});
        s.geometry->getMesh(0).uvSets[0] = {{2, 1}, {6, 1}, {6, 3}, {2, 3}};
        Context c(s);
        core::ops::normalizeUV(c, 0, k.mode, k.type);
        EXPECT_TRUE(c.warnings.empty()) << k.mode.value() << " " << k.type.value();
        const Vector2f got = uvAt(s, 0, 0, 2);
        EXPECT_NEAR(got.x, k.far.x, 1e-6f) << k.mode.value() << " " << k.type.value();
        EXPECT_NEAR(got.y, k.far.y, 1e-6f) << k.mode.value() << " " << k.type.value();
    }
}

TEST(UVEdits, TranslateScaleRotateDelete) {
    Shape s = shapeOf({facade(10, 1)});
    GeometryPtr shared = s.geometry; // a second holder: the edits copy first
    Context c(s);
    // Corner 1 starts at (1, 0), moves to (1.5, -1) and is then scaled about the origin to (3,
    // -3).
    core::ops::translateUV(c, 0, 0.5, -1);
    EXPECT_EQ(uvAt(s, 0, 0, 1).x, 1.5f);
    EXPECT_EQ(uvAt(s, 0, 0, 1).y, -1.0f);
    core::ops::scaleUV(c, 0, 2, 3);
    EXPECT_EQ(uvAt(s, 0, 0, 1).x, 3.0f);
    EXPECT_EQ(uvAt(s, 0, 0, 1).y, -3.0f);
    // The second holder still sees the old value, so the edits went to a copy that only the shape
    // holds.
    EXPECT_EQ(shared->getMesh(0).uvSets[0][1].x, 1.0f);

    // This writes to the shape's own copy made above, so shared is not affected.
    s.geometry->getMesh(0).uvSets[0] = {{1, 0}, {0, 1}, {2, 3}, {0, 0}};
    // A quarter turn counter-clockwise about the origin maps (x, y) to (-y, x): (1, 0) to (0, 1),
    // and (2, 3) to (-3, 2).
    core::ops::rotateUV(c, 0, 90);
    EXPECT_NEAR(uvAt(s, 0, 0, 0).x, 0.0f, 1e-6f);
    EXPECT_NEAR(uvAt(s, 0, 0, 0).y, 1.0f, 1e-6f);
    EXPECT_NEAR(uvAt(s, 0, 0, 1).x, -1.0f, 1e-6f);
    EXPECT_NEAR(uvAt(s, 0, 0, 2).x, -3.0f, 1e-6f);
    EXPECT_NEAR(uvAt(s, 0, 0, 2).y, 2.0f, 1e-6f);

    core::ops::deleteUV(c, 0);
    EXPECT_TRUE(s.geometry->getMesh(0).uvSets[0].empty());
    // The face indices have to go together with the coordinates, or they would point into an empty
    // set.
    EXPECT_TRUE(s.geometry->getMesh(0).faces[0].uvIndices[0].empty());
    EXPECT_FALSE(shared->getMesh(0).uvSets[0].empty());
    EXPECT_TRUE(c.warnings.empty());
}

TEST(UVEdits, NoPrimitivesMeansNothingSilently) {
    Shape s;
    // A mesh without vertices or faces.
    s.setGeometry(GeometryPtr(new Geometry("empty", std::make_unique<Mesh>("m"))));
    Context c(s);
    // Index 12 would give a warning on a facade. Here none comes, so the test for primitives has
    // to precede the index check.
    core::ops::projectUV(c, 12);
    core::ops::tileUV(c, 12, ABS, 2, ABS, 2);
    EXPECT_TRUE(c.warnings.empty());
    EXPECT_TRUE(s.projectionMatrices.empty());
}

// --- geometry$du and geometry$dv ---

TEST(UVExtent, UVSpaceUnitSpaceAndRefusals) {
    using P = core::ops::SurfaceParameterization;
    Shape s = shapeOf({facade(10, 2)});
    Context c(s);
    // The third argument picks the axis, 0 for u and 1 for v. In uvSpace the extent is the
    // coordinate range, 2 and 1; in unitSpace it is the facade's size in metres, 10 and 3.
    EXPECT_NEAR(core::ops::uvExtent(c, 0, 0, P::of("uvSpace")), 2.0, 1e-6);
    EXPECT_NEAR(core::ops::uvExtent(c, 0, 0, P::of("unitSpace")), 10.0, 1e-4);
    EXPECT_NEAR(core::ops::uvExtent(c, 0, 1, P::of("uvSpace")), 1.0, 1e-6);
    EXPECT_NEAR(core::ops::uvExtent(c, 0, 1, P::of("unitSpace")), 3.0, 1e-4);
    // Unlike the edits, a query with a bad set index returns 0 without a warning.
    EXPECT_EQ(core::ops::uvExtent(c, 10, 0, P::of("uvSpace")), 0.0);
    EXPECT_EQ(core::ops::uvExtent(c, -1, 0, P::of("unitSpace")), 0.0);
    EXPECT_TRUE(c.warnings.empty());

    // A set whose triangles span no area: no range in unit space, 0 instead of -infinity.
    Shape flat = shapeOf({facade(10, 2)});
    flat.geometry->getMesh(0).uvSets[0] = {{1, 1}, {1, 1}, {1, 1}, {1, 1}};
    Context cf(flat);
    EXPECT_EQ(core::ops::uvExtent(cf, 0, 0, P::of("unitSpace")), 0.0);
    EXPECT_EQ(core::ops::uvExtent(cf, 0, 0, P::of("uvSpace")), 0.0);

    // One mesh without the set makes the whole result 0, although the first mesh alone would give
    // 2. The warning names the mesh by its index.
    Mesh bare = facade(10, 2);
    bare.uvSets[0].clear();
    bare.faces[0].uvIndices[0].clear();
    Shape two = shapeOf({facade(10, 2), bare});
    Context ct(two);
    EXPECT_EQ(core::ops::uvExtent(ct, 0, 0, P::of("uvSpace")), 0.0);
    ASSERT_EQ(ct.warnings.size(), 1u);
    EXPECT_EQ(ct.warnings[0], L"Mesh 1 has no texture coords on uv set 0, returning 0.");
}

} // namespace

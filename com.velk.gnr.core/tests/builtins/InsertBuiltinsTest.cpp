// The insert and primitive built-ins through the dispatch: assets filed as built-in geometry,
// scope results, count checks and their messages.

#include "BuiltinTestSupport.h"

#include "assets/BuiltinAssets.h"
#include "extgeometry/GeometryImpl.h"
#include "interpreter/BuiltinHandlers.h"
#include "material/MaterialAttributes.h"
#include "rulefile/SelectorValue.h"

#include "gnrtest/BuiltinGeometrySeam.h"
#include "gnrtest/LogRecorder.h"
#include "gnrx/URIUtils.h"
#include "util/Geometry.h"
#include "util/Matrix.h"
#include "util/Mesh.h"
#include "util/TrimPlane.h"
#include "util/base/StringConversion.h"
#include "util/mesh/FaceNormals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <variant>
#include <vector>

namespace {

using core::Shape;
using srb::builtinId;
using util::Geometry;
using util::GeometryPtr;
using util::Matrixf;
using util::Mesh;
using util::Vector3f;

using builtintest::Arg;
using builtintest::dispatch;
using builtintest::Sel;

// A closed box from lo to hi, faces outward.
GeometryPtr box(const std::string& name, const Vector3f& lo, const Vector3f& hi) {
    // Indices 0 to 3 go round the bottom at lo.y and 4 to 7 sit above them in the same order, so
    // corner i + 4 is directly over corner i. The polygons below depend on this numbering. For
    // example {0, 1, 2, 3} runs +x and then +z, which gives a normal of -y, out of the bottom.
    const std::vector<Vector3f> v{{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z},
                                  {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
    std::vector<Mesh::Polygon> f{Mesh::Polygon({0, 1, 2, 3}), Mesh::Polygon({4, 7, 6, 5}), Mesh::Polygon({0, 4, 5, 1}),
                                 Mesh::Polygon({1, 5, 6, 2}), Mesh::Polygon({2, 6, 7, 3}), Mesh::Polygon({3, 7, 4, 0})};
    auto m = std::make_unique<Mesh>(name, v, f);
    // Normals are computed from the finished polygons, before the mesh is moved into the geometry
    // and m becomes null.
    util::mesh::updateFaceNormals(*m);
    return GeometryPtr(new Geometry(name, std::move(m)));
}

// Files the geometry as "builtin:<name>".
void file(const std::wstring& name, const GeometryPtr& g) {
    // The registration outlives the call and is shared between tests, so the fixture's destructor
    // has to undo it.
    gnrtest::registerBuiltinGeometry(name,
                                     std::make_shared<core::GeometryImpl>(gnrx::URIUtils::createBuiltinURI(name), g));
}

// Every vertex in object coordinates.
std::vector<Vector3f> objectVertices(const Shape& s) {
    // The fit transform is applied to a vertex first and the scope transform second. Both are
    // needed: the mesh alone doesn't tell where the asset landed or how far it was stretched.
    Matrixf m;
    s.getScopeToWorldTrafo(m);
    Matrixf::multiplyInPlace(m, s.geometry->getFitTrafo());
    std::vector<Vector3f> out;
    for (std::size_t i = 0; i < s.geometry->getMeshCount(); ++i)
        for (const Vector3f& v : s.geometry->getMesh(i).vertices) {
            Vector3f r;
            Matrixf::transformPoint(m, v, r);
            out.push_back(r);
        }
    return out;
}

// The tolerance is absolute and applies per component, so checks on large coordinates have to pass
// a wider one.
void expectNear(const Vector3f& a, const Vector3f& b, float tolerance = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// Files a fresh set of small assets before each test and clears them afterwards. The expected
// numbers in the tests are worked out from the extents given here, so changing a box means
// recomputing them.
class InsertOperations : public builtintest::ShapeProcessorTest {
protected:
    InsertOperations() {
        // Extent (2, 4, 2), its own origin inside the x range and at the top of z.
        file(L"tower", box("tower", {1, 0, -1}, {3, 4, 1}));
        // Modelled with z up: 4 high along z.
        file(L"zpost", box("zpost", {0, 0, 0}, {2, 2, 4}));
        // Only 2 wide but 20000 from the origin, which is what brings up the message about large
        // coordinates.
        file(L"far", box("far", {20000, 0, 0}, {20002, 4, 2}));
        // Two vertices and no polygons: the mesh has an extent along x but nothing to draw.
        auto flat =
            std::make_unique<Mesh>("flat", std::vector<Vector3f>{{0, 0, 0}, {1, 0, 0}}, std::vector<Mesh::Polygon>{});
        file(L"flat", GeometryPtr(new Geometry("flat", std::move(flat))));
    }
    ~InsertOperations() override { gnrtest::clearBuiltinGeometries(); }

    // Returns the texts recorded at one level, in order, with everything up to and including the
    // first "(): " cut off; the 4 is the length of that separator. A message without it is
    // returned whole. The tests find rejected counts at level 0, and the notes on far assets and
    // UV sets at level 1.
    std::vector<std::wstring> messages(std::int32_t level) const {
        std::vector<std::wstring> out;
        for (const auto& e : mProcessor->out().record.srlErrors)
            if (e->level == level) {
                const std::size_t end = e->message.find(L"(): ");
                out.push_back(end == std::wstring::npos ? e->message : e->message.substr(end + 4));
            }
        return out;
    }
};

// The second string is the signature that picks the overload: S stands for a string argument, D
// for a number, and selectors go by their type name. The args given to dispatch must match it in
// number, order and kind.
constexpr srb::BuiltinId I = builtinId("i", "(S)V");
constexpr srb::BuiltinId I_UP = builtinId("i", "(S,UpAxisSelector)V");
constexpr srb::BuiltinId I_MODE = builtinId("i", "(S,UpAxisSelector,InsertMode)V");
// These are the indices carried by the selector arguments, so their values have to agree with the
// enumerations named in the signatures.
constexpr std::int32_t Y_UP = 0, Z_UP = 1;
constexpr std::int32_t ALIGN_SIZE_AND_POSITION = 0, KEEP_SIZE_AND_POSITION = 1, KEEP_SIZE_ALIGN_POSITION = 2;

} // namespace

TEST_F(InsertOperations, ScopesOfTheModes) {
    struct Case {
        const char* name;
        // The scope before the insert. A zero component is a thin axis, whose size the insert has
        // to derive.
        Vector3f size, translation;
        srb::BuiltinId id;
        std::vector<Arg> args;
        Vector3f expectedSize, expectedTranslation;
    };
    // The tower is (2, 4, 2) with its minimum at (1, 0, -1). In the first case x and z give 10 / 2
    // = 5, so y becomes 4 * 5 = 20. Aligning the position centres the kept size in x and z and
    // leaves y at the bottom: (10 - 2) / 2 = 4. Keeping the position adds the asset's minimum to
    // the scope's: (5, 0, 0) + (1, 0, -1) = (6, 0, -1). The turned post is (2, 4, 2) too, so
    // stretching it to 5 scales by 2.5 and y becomes 10.
    const std::vector<Case> cases{
        {"one thin axis from the others' ratios", {10, 0, 10}, {}, I, {L"builtin:tower"}, {10, 20, 10}, {}},
        // Scale 2 from x; the asset's origin (z 1 above its minimum, scaled 2) on the old origin.
        {"two thin axes", {4, 0, 0}, {10, 0, 0}, I, {L"builtin:tower"}, {4, 8, 4}, {10, 0, -2}},
        {"no thin axis: stretched", {5, 6, 7}, {1, 2, 3}, I_UP, {L"builtin:tower", Sel{Y_UP}}, {5, 6, 7}, {1, 2, 3}},
        {"keepSizeAlignPosition",
         {10, 3, 10},
         {},
         I_MODE,
         {L"builtin:tower", Sel{Y_UP}, Sel{KEEP_SIZE_ALIGN_POSITION}},
         {2, 4, 2},
         {4, 0, 4}},
        {"keepSizeAndPosition",
         {10, 3, 10},
         {5, 0, 0},
         I_MODE,
         {L"builtin:tower", Sel{Y_UP}, Sel{KEEP_SIZE_AND_POSITION}},
         {2, 4, 2},
         {6, 0, -1}},
        // (x, y, z) -> (x, z, -y): 4 high, z from -2 to 0.
        {"zUp stands the post upright",
         {10, 3, 10},
         {},
         I_MODE,
         {L"builtin:zpost", Sel{Z_UP}, Sel{KEEP_SIZE_AND_POSITION}},
         {2, 4, 2},
         {0, 0, -2}},
        {"zUp stretched",
         {5, 0, 5},
         {},
         I_MODE,
         {L"builtin:zpost", Sel{Z_UP}, Sel{ALIGN_SIZE_AND_POSITION}},
         {5, 10, 5},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shape shape;
        shape.scopeSize = c.size;
        shape.scopeTranslation = c.translation;
        // The processor has to be pointed at the shape before the dispatch, since the built-in
        // works on the current shape.
        srb::Processor& p = on(shape);
        dispatch(p, c.id, c.args);
        expectNear(shape.scopeSize, c.expectedSize);
        expectNear(shape.scopeTranslation, c.expectedTranslation);
        EXPECT_TRUE(messages(0).empty());
        // A value left on the stack would mean the handler took fewer operands than its signature
        // has.
        EXPECT_TRUE(p.operandStack.empty());
    }
}

// The order matters: the z-up insert runs first, so a turn made in the cached mesh itself would
// show in the second insert and in the cached bounds.
TEST_F(InsertOperations, ZUpTurnsAPrivateCopyAndLeavesTheCachedAssetAlone) {
    Shape first;
    first.scopeSize = {1, 0, 1};
    dispatch(on(first), I_MODE, {L"builtin:zpost", Sel{Z_UP}, Sel{KEEP_SIZE_AND_POSITION}});
    Shape second;
    second.scopeSize = {1, 0, 1};
    dispatch(on(second), I_UP, {L"builtin:zpost", Sel{Y_UP}});
    const GeometryPtr cached = mProcessor->getGeometryAsset(L"builtin:zpost");
    // A turned asset needs geometry of its own, whereas the y-up insert can share the cached
    // object, hence the comparison of pointers.
    EXPECT_NE(first.geometry.get(), cached.get());
    EXPECT_EQ(second.geometry.get(), cached.get());
    // Element 5 is the largest z. The untouched post reaches 4 there; turned in place it would
    // reach only 0.
    const std::array<float, 6> b = cached->getBoundingBox();
    EXPECT_EQ(b[5], 4.0f);
    // Starts below any height the upright post can have, so the maximum comes from a vertex.
    float top = -1;
    for (const Vector3f& v : objectVertices(first))
        top = std::max(top, v.y);
    EXPECT_NEAR(top, 4.0f, 1e-5f);
}

TEST_F(InsertOperations, AFarAssetLandsWhereItWouldUncentred) {
    for (const std::int32_t mode : {KEEP_SIZE_AND_POSITION, ALIGN_SIZE_AND_POSITION}) {
        SCOPED_TRACE(mode);
        Shape shape;
        // With all three axes thin there is no size to fit to, so both modes must give the asset's
        // own size and place.
        shape.scopeSize = {0, 0, 0};
        dispatch(on(shape), I_MODE, {L"builtin:far", Sel{Y_UP}, Sel{mode}});
        expectNear(shape.scopeSize, {2, 4, 2});
        // Floats near 20000 are about 0.002 apart, so the tolerance is two such steps; the default
        // 1e-4 would be finer than the type can hold.
        expectNear(shape.scopeTranslation, {20000, 0, 0}, 4e-3f);
        // An assertion rather than an expectation, because the next line indexes the first
        // message.
        ASSERT_EQ(messages(1).size(), 1u);
        EXPECT_NE(messages(1)[0].find(L"Coordinates too large for instancing."), std::wstring::npos);
        // Kept in a named vector because the iterators found below point into it.
        const std::vector<Vector3f> v = objectVertices(shape);
        const auto [lo, hi] = std::minmax_element(v.begin(), v.end(), [](auto& a, auto& b) { return a.x < b.x; });
        EXPECT_NEAR(lo->x, 20000.0f, 4e-3f);
        EXPECT_NEAR(hi->x, 20002.0f, 4e-3f);
    }
}

TEST_F(InsertOperations, TrimPlanesCutTheAsset) {
    Shape shape;
    // The scope equals the tower's extent, so the insert doesn't scale and the tower fills x from
    // 0 to 2. The cut at x = 1 then leaves a width of exactly 1.
    shape.scopeSize = {2, 4, 2};
    shape.scopeTranslation = {0, 0, 0};
    // Keeps x below 1 (the plane's normal points to -x).
    const std::vector<Vector3f> corners{{1, -5, -5}, {1, -5, 5}, {1, 5, 5}, {1, 5, -5}};
    auto plane = std::make_shared<util::TrimPlane>("trim", corners[0], corners[1], corners,
                                                   Mesh::Polygon(std::vector<std::uint32_t>{0, 1, 2, 3}));
    // The normal has no y component, so the plane is upright.
    plane->isVertical = true;
    shape.trimPlanes.push_back(plane);
    dispatch(on(shape), I, {L"builtin:tower"});
    float lo = 1e9f, hi = -1e9f;
    for (const Vector3f& v : objectVertices(shape)) {
        lo = std::min(lo, v.x);
        hi = std::max(hi, v.x);
    }
    EXPECT_NEAR(hi - lo, 1.0f, 1e-4f);
    // The scope must shrink with the cut geometry instead of keeping its old width of 2.
    EXPECT_NEAR(shape.scopeSize.x, 1.0f, 1e-4f);
}

TEST_F(InsertOperations, AnAssetWithoutFacesIsLoggedAndStays) {
    // Has to exist before the dispatch, or the warning would go unrecorded.
    gnrtest::ScopedLogRecorder log;
    Shape shape;
    shape.scopeSize = {3, 0, 3};
    srb::Processor& p = on(shape);
    dispatch(p, I, {L"builtin:flat"});
    ASSERT_TRUE(shape.geometry);
    EXPECT_EQ(shape.geometry->getName(), "flat");
    // Nothing is derived from an asset without faces: y stays 0, even though the mesh has an
    // extent in x.
    expectNear(shape.scopeSize, {3, 0, 3});
    // This text goes to the log, not to the rule errors that messages() reads, and it contains the
    // current rule's name, which is converted to wide characters first.
    const std::wstring expected =
        L"Rule '" + util::toUTF16FromUTF8(p.ruleName()) + L"' : insert : asset 'builtin:flat' is empty.";
    // The line is searched for among the warnings, so others may be logged beside it.
    const std::vector<std::wstring> lines = log.lines(gnr::LOG_WARNING);
    EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end());
}

namespace {

constexpr srb::BuiltinId CUBE = builtinId("primitiveCube", "()V");
constexpr srb::BuiltinId CUBE_SIZED = builtinId("primitiveCube", "(D,D,D)V");
constexpr srb::BuiltinId CONE_SIDES = builtinId("primitiveCone", "(D)V");
constexpr srb::BuiltinId CYLINDER = builtinId("primitiveCylinder", "()V");
constexpr srb::BuiltinId CYLINDER_SIDES = builtinId("primitiveCylinder", "(D)V");
constexpr srb::BuiltinId CYLINDER_SIZED = builtinId("primitiveCylinder", "(D,D,D)V");
constexpr srb::BuiltinId DISK = builtinId("primitiveDisk", "()V");
constexpr srb::BuiltinId DISK_SIZED = builtinId("primitiveDisk", "(D,D)V");
constexpr srb::BuiltinId QUAD = builtinId("primitiveQuad", "()V");
constexpr srb::BuiltinId QUAD_SIZED = builtinId("primitiveQuad", "(D,D)V");
constexpr srb::BuiltinId SPHERE = builtinId("primitiveSphere", "()V");
constexpr srb::BuiltinId SPHERE_COUNTS = builtinId("primitiveSphere", "(D,D)V");
constexpr srb::BuiltinId SPHERE_SIZED = builtinId("primitiveSphere", "(D,D,D)V");

// Begins with a space because it is appended directly to the sentence about the count.
const std::wstring KEEP = L" Keeping original geometry.";

} // namespace

TEST_F(InsertOperations, PrimitiveKeysCountsAndPlacing) {
    struct Case {
        const char* name;
        Vector3f size;
        srb::BuiltinId id;
        std::vector<Arg> args;
        std::wstring error; // the rule error; the shape is then unchanged
        // The key carries the rounded counts and, for disks and quads, the plane, but no sizes: a
        // disk of radius 1 with 4 vertices is still disk_zx_4.
        std::wstring key;   // the asset the shape then holds
        // Left empty, these skip the check, as in the cases that are only about which asset is
        // chosen.
        std::optional<Vector3f> expectedSize = std::nullopt, expectedTranslation = std::nullopt;
    };
    // Counts are rounded half to even before the check: 2.5 becomes 2 and is refused, 3.5 becomes
    // 4 and passes. 1e300 doesn't fit an integer and turns into the smallest one, so the lower
    // limit refuses it. The thin axis selects the plane, and with x and z both thin zx is chosen.
    // Explicit sizes are centred: a quad of 2 by 3 in 10 by 10 starts at 4 and 3.5. The sized cube
    // is centred in x and z but stays at the bottom in y. A cube with thin y gets the mean of its
    // neighbours, (2 + 4) / 2 = 3.
    const std::vector<Case> cases{
        {"2 sides", {1, 1, 1}, CYLINDER_SIDES, {2.0}, L"Illegal number of sides: 2, must be at least 3!" + KEEP, L""},
        {"-4 sides",
         {1, 1, 1},
         CYLINDER_SIDES,
         {-4.0},
         L"Illegal number of sides: -4, must be at least 3!" + KEEP,
         L""},
        {"2.5 to even",
         {1, 1, 1},
         CYLINDER_SIZED,
         {2.5, 1.0, 1.0},
         L"Illegal number of sides: 2, must be at least 3!" + KEEP,
         L""},
        {"3.5 to even", {1, 1, 1}, CYLINDER_SIDES, {3.5}, L"", L"builtin:cylinder_4", Vector3f{1, 1, 1}},
        {"1e300",
         {1, 1, 1},
         CONE_SIDES,
         {1e300},
         L"Illegal number of sides: -2147483648, must be at least 3!" + KEEP,
         L""},
        {"sphere divisions",
         {1, 1, 1},
         SPHERE_COUNTS,
         {8.0, 1.0},
         L"Illegal number of divisions: 1, must be at least 2!" + KEEP,
         L""},
        {"sphere sides before divisions",
         {1, 1, 1},
         SPHERE_SIZED,
         {2.0, 1.0, 1.0},
         L"Illegal number of sides: 2, must be at least 3!" + KEEP,
         L""},
        {"disk vertices",
         {1, 0, 1},
         DISK_SIZED,
         {2.0, 1.0},
         L"Illegal number of vertices: 2, must be at least 3!" + KEEP,
         L""},
        {"defaults", {1, 1, 1}, CYLINDER, {}, L"", L"builtin:cylinder_16", Vector3f{1, 1, 1}},
        {"sphere default", {1, 1, 1}, SPHERE, {}, L"", L"builtin:sphere_16_16", Vector3f{1, 1, 1}},
        {"sphere counts", {1, 1, 1}, SPHERE_COUNTS, {6.0, 4.0}, L"", L"builtin:sphere_6_4", Vector3f{1, 1, 1}},
        {"disk zx", {4, 0, 2}, DISK, {}, L"", L"builtin:disk_zx_16", Vector3f{4, 0, 2}},
        {"disk yz", {0, 3, 2}, DISK, {}, L"", L"builtin:disk_yz_16", Vector3f{0, 3, 2}},
        {"disk xy", {4, 3, 0}, DISK, {}, L"", L"builtin:disk_xy_16", Vector3f{4, 3, 0}},
        {"disk thin x and z", {0, 3, 0}, DISK, {}, L"", L"builtin:disk_zx_16"},
        {"quad xy", {4, 3, 0}, QUAD, {}, L"", L"builtin:quad_xy", Vector3f{4, 3, 0}},
        {"quad sized",
         {10, 0, 10},
         QUAD_SIZED,
         {2.0, 3.0},
         L"",
         L"builtin:quad_zx",
         Vector3f{2, 0, 3},
         Vector3f{4, 0, 3.5f}},
        {"quad sized yz",
         {0, 10, 10},
         QUAD_SIZED,
         {2.0, 3.0},
         L"",
         L"builtin:quad_yz",
         Vector3f{0, 2, 3},
         Vector3f{0, 4, 3.5f}},
        {"cube", {2, 3, 4}, CUBE, {}, L"", L"builtin:cube", Vector3f{2, 3, 4}, Vector3f{}},
        {"cube thin y", {2, 0, 4}, CUBE, {}, L"", L"builtin:cube", Vector3f{2, 3, 4}, Vector3f{}},
        {"cube sized",
         {5, 5, 5},
         CUBE_SIZED,
         {1.0, 2.0, 3.0},
         L"",
         L"builtin:cube",
         Vector3f{1, 2, 3},
         Vector3f{2, 0, 1}},
        {"disk sized", {4, 0, 2}, DISK_SIZED, {4.0, 1.0}, L"", L"builtin:disk_zx_4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shape shape;
        shape.scopeSize = c.size;
        // Gives the shape known geometry, so a refused count can be told from a replacement by
        // comparing pointers.
        const GeometryPtr before = box("before", {0, 0, 0}, {1, 1, 1});
        shape.setGeometry(before);
        srb::Processor& p = on(shape);
        dispatch(p, c.id, c.args);
        EXPECT_TRUE(p.operandStack.empty());
        if (!c.error.empty()) {
            // Comparing with a one-element list also rules out a second error, such as one for the
            // divisions after the sides have already failed. It relies on the record starting
            // empty for each case.
            EXPECT_EQ(messages(0), std::vector<std::wstring>{c.error});
            EXPECT_EQ(shape.geometry.get(), before.get());
            // Exact equality on purpose: after an error the scope must not have been written at
            // all.
            EXPECT_EQ(shape.scopeSize, c.size);
            EXPECT_EQ(shape.scopeTranslation, Vector3f());
            continue;
        }
        EXPECT_TRUE(messages(0).empty());
        // Primitives come from the asset cache, so asking for the key again must return the very
        // same object.
        EXPECT_EQ(shape.geometry.get(), p.getGeometryAsset(c.key).get());
        if (c.expectedSize)
            expectNear(shape.scopeSize, *c.expectedSize);
        if (c.expectedTranslation)
            expectNear(shape.scopeTranslation, *c.expectedTranslation);
    }
}

TEST_F(InsertOperations, CountsBeyondTheAssetCapsGiveTheSubstitute) {
    core::defineBuiltinShader(); // the substitute's material
    Shape shape;
    shape.scopeSize = {1, 1, 1};
    srb::Processor& p = on(shape);
    // 5000 is above the minimum, so the count check lets it through and the limit is met only when
    // the asset is requested.
    dispatch(p, CYLINDER_SIDES, {5000.0});
    const auto unknown = core::BuiltinAssets::getBuiltinGeometry(core::BuiltinAssets::getUnknownAssetURI());
    // The cast is to a reference, so an asset of another class throws and fails the test instead
    // of yielding null.
    EXPECT_EQ(shape.geometry.get(), dynamic_cast<const core::GeometryImpl&>(*unknown).getCoreGeometry(nullptr).get());
    std::size_t vertices = 0;
    for (std::size_t i = 0; i < shape.geometry->getMeshCount(); ++i)
        vertices += shape.geometry->getMesh(i).vertices.size();
    // One ring of the requested cylinder would already have 5000 vertices, so a lower total shows
    // that it wasn't built.
    EXPECT_LT(vertices, 5000u);
    EXPECT_EQ(messages(0).size(), 1u);
}

// An odd-sided polygon isn't centred in its bounding box. With a corner at angle 0, a pentagon of
// radius 1 spans x from about -0.81 to 1, so centring the box would shift the circle by about 0.1.
// The circle's centre is what must land in the middle of the scope; 24 sides is the symmetric
// counterpart.
TEST_F(InsertOperations, FewSidedPrimitivesKeepTheirCircleCentred) {
    for (const double sides : {5.0, 24.0}) {
        SCOPED_TRACE(sides);
        Shape shape;
        shape.scopeSize = {10, 0, 10};
        shape.scopeTranslation = {1, 2, 3};
        dispatch(on(shape), CYLINDER_SIZED, {sides, 1.0, 1.0});
        EXPECT_TRUE(messages(0).empty());
        EXPECT_NEAR(shape.scopeSize.y, 1.0f, 1e-5f);
        EXPECT_NEAR(shape.scopeTranslation.y, 2.0f, 1e-5f);
        float lo = 1e9f, hi = -1e9f;
        for (const Vector3f& v : objectVertices(shape)) {
            // The scope's centre: 1 + 10 / 2 = 6 in x and 3 + 10 / 2 = 8 in z.
            const float dx = v.x - 6, dz = v.z - 8;
            const float r = std::sqrt(dx * dx + dz * dz);
            // Holds for every vertex, so the caps may not have one in the middle.
            EXPECT_NEAR(r, 1.0f, 1e-4f);
            lo = std::min(lo, v.y);
            hi = std::max(hi, v.y);
        }
        // The height of 1 starts at the scope's own y of 2, so in y the cylinder stands on the
        // scope's origin and isn't centred.
        EXPECT_NEAR(lo, 2.0f, 1e-5f);
        EXPECT_NEAR(hi, 3.0f, 1e-5f);
    }
    // A 3-sided disk of radius 2 in the xy plane: every corner 2 from the scope centre.
    Shape disk;
    // Thin z puts the disk in the xy plane, with the scope's centre at (5, 5).
    disk.scopeSize = {10, 10, 0};
    dispatch(on(disk), DISK_SIZED, {3.0, 2.0});
    EXPECT_NEAR(disk.scopeSize.z, 0.0f, 1e-6f);
    for (const Vector3f& v : objectVertices(disk)) {
        EXPECT_NEAR(std::hypot(v.x - 5, v.y - 5), 2.0f, 1e-4f);
        EXPECT_NEAR(v.z, 0.0f, 1e-6f);
    }
}

TEST(InsertBuiltins, EveryIdIsBuilt) {
    const auto ids = srb::builtBuiltinIds();
    // Both ranges include their last id, and a missing id is printed with the failure.
    for (srb::BuiltinId id = 113; id <= 115; ++id)
        EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
    for (srb::BuiltinId id = 260; id <= 275; ++id)
        EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
}

TEST_F(InsertOperations, InsertAlongUVEntriesReachTheOperation) {
    // A lot facing up whose UVs are its plane coordinates, covered by two copies of the tower.
    const auto lot = [] {
        // Wound so that the normal is +y: the first edge runs along z and the next along x. The
        // UVs below repeat x as u and z as v.
        const std::vector<Vector3f> v{{0, 0, 0}, {0, 0, 1}, {2, 0, 1}, {2, 0, 0}};
        Mesh::Polygon p({0, 1, 2, 3});
        // One UV index per corner, in the order of the vertex indices. It fills set 0, the set
        // that the first argument of the passing cases selects.
        p.uvIndices[0] = {0, 1, 2, 3};
        auto m = std::make_unique<Mesh>("lot", v, std::vector<Mesh::Polygon>{p});
        m->uvSets[0] = {{0, 0}, {0, 1}, {2, 1}, {2, 0}};
        util::mesh::updateFaceNormals(*m);
        return GeometryPtr(new Geometry("lot", std::move(m)));
    };
    constexpr srb::BuiltinId ALONG = builtinId("insertAlongUV", "(D,S,D)V");
    constexpr srb::BuiltinId ALONG_FULL = builtinId("insertAlongUV", "(D,S,D,HeightDirection,HeightAlignment)V");
    // Selector indices for the long form; with these two it must give the same result as the short
    // form.
    constexpr std::int32_t SCOPE_Y = 0, KEEP_POSITION = 1;
    const struct {
        srb::BuiltinId id;
        std::vector<Arg> args;
        float height;
    } cases[] = {
        {ALONG, {0.0, L"builtin:tower", 3.0}, 3},
        {ALONG_FULL, {0.0, L"builtin:tower", 3.0, Sel{SCOPE_Y}, Sel{KEEP_POSITION}}, 3},
    };
    for (const auto& c : cases) {
        Shape shape;
        shape.setGeometry(lot());
        // Takes the scope from the lot just assigned, (2, 0, 1), which the expected size below
        // builds on.
        shape.fitScopeToGeometry();
        srb::Processor& p = on(shape);
        dispatch(p, c.id, c.args);
        EXPECT_TRUE(messages(1).empty());
        EXPECT_TRUE(p.operandStack.empty());
        ASSERT_TRUE(shape.geometry);
        EXPECT_EQ(shape.geometry->getName(), "InsertAlongUVMesh");
        // The footprint stays that of the lot, and the height argument becomes the scope's y.
        expectNear(shape.scopeSize, {2, c.height, 1});
    }
    Shape shape;
    shape.setGeometry(lot());
    shape.fitScopeToGeometry();
    // The set arrives as the number -1.0 but is reported as the integer -1, and the refusal is
    // recorded at level 1 instead of level 0.
    dispatch(on(shape), ALONG, {-1.0, L"builtin:tower", 1.0});
    EXPECT_EQ(messages(1),
              (std::vector<std::wstring>{L"insertAlongUV operation: Illegal uvset -1! Keeping original geometry."}));
}

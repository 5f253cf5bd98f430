// The geometry$ queries, getMaterial and getTreeKey through the dispatch: measures in the
// scope-fitted frame, selector values mapped onto Comp values, UV set numbers and their error.

#include "BuiltinTestSupport.h"

#include "interpreter/BuiltinHandlers.h"
#include "material/MaterialAttributes.h"
#include "operations/component/FaceFilters.h"
#include "rulefile/SelectorTable.h"
#include "rulefile/SelectorValue.h"

#include "gnrtest/TestMeshes.h"
#include "util/Geometry.h"
#include "util/Mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace {

using builtintest::narrow;
using builtintest::texts;
using core::Shape;
using srb::builtinId;
using util::Geometry;
using util::GeometryPtr;
using util::Mesh;
using util::Vector3f;

using builtintest::Arg;
using builtintest::pushArgs;
using builtintest::Sel;

// Pushes the arguments, dispatches and pops the one result, so the operand stack is left as it was
// found. The empty default serves the queries that take no argument.
double floatOf(srb::Processor& p, srb::BuiltinId id, const std::vector<Arg>& args = {}) {
    pushArgs(p, args);
    p.callBuiltin(id);
    return p.operandStack.popFloat();
}

// For ids whose signature ends in Z; the boolean is popped as an integer.
bool boolOf(srb::Processor& p, srb::BuiltinId id, const std::vector<Arg>& args = {}) {
    pushArgs(p, args);
    p.callBuiltin(id);
    return p.operandStack.popInt() != 0;
}

// For ids whose signature ends in SA. The cast is unchecked, and the returned pointer keeps the
// array alive after the popped reference is gone.
GC::StringArrayPtr stringsOf(srb::Processor& p, srb::BuiltinId id, const std::vector<Arg>& args = {}) {
    pushArgs(p, args);
    p.callBuiltin(id);
    srb::Ref r = p.operandStack.popReference();
    return std::static_pointer_cast<const GC::StringArray>(r.ptr);
}

// The signature is part of the id: geometry$area without an argument and with a selector are two
// built-ins, and so are geometry$uMin with and without a set number.
constexpr srb::BuiltinId N_VERTICES = builtinId("geometry$nVertices", "()D");
constexpr srb::BuiltinId N_FACES = builtinId("geometry$nFaces", "()D");
constexpr srb::BuiltinId N_HOLES = builtinId("geometry$nHoles", "()D");
constexpr srb::BuiltinId N_EDGES = builtinId("geometry$nEdges", "()D");
constexpr srb::BuiltinId AREA = builtinId("geometry$area", "()D");
constexpr srb::BuiltinId AREA_OF = builtinId("geometry$area", "(AreaSelector)D");
constexpr srb::BuiltinId VOLUME = builtinId("geometry$volume", "()D");
constexpr srb::BuiltinId BOUNDARY = builtinId("geometry$boundaryLength", "()D");
constexpr srb::BuiltinId HEIGHT = builtinId("geometry$height", "()D");
constexpr srb::BuiltinId ANGLE = builtinId("geometry$angle", "(AngleSelector)D");
constexpr srb::BuiltinId IS_RECTANGULAR = builtinId("geometry$isRectangular", "(D)Z");
constexpr srb::BuiltinId IS_PLANAR = builtinId("geometry$isPlanar", "(D)Z");
constexpr srb::BuiltinId IS_CLOSED = builtinId("geometry$isClosedSurface", "()Z");
constexpr srb::BuiltinId IS_CONCAVE = builtinId("geometry$isConcave", "()Z");
constexpr srb::BuiltinId IS_INSTANCED = builtinId("geometry$isInstanced", "()Z");
constexpr srb::BuiltinId IS_ORIENTED = builtinId("geometry$isOriented", "(OrientationSelector)Z");
constexpr srb::BuiltinId GROUPS = builtinId("geometry$groups", "()SA");
constexpr srb::BuiltinId MATERIALS = builtinId("geometry$materials", "()SA");
constexpr srb::BuiltinId U_MIN = builtinId("geometry$uMin", "()D");
constexpr srb::BuiltinId U_MIN_OF = builtinId("geometry$uMin", "(D)D");
constexpr srb::BuiltinId U_MAX_OF = builtinId("geometry$uMax", "(D)D");
constexpr srb::BuiltinId V_MIN_OF = builtinId("geometry$vMin", "(D)D");
constexpr srb::BuiltinId V_MAX = builtinId("geometry$vMax", "()D");
constexpr srb::BuiltinId GET_MATERIAL = builtinId("getMaterial", "(MaterialSelector,MaterialMode)SA");

// The unit cube, every face wound counter-clockwise seen from outside (vertex x + 2y + 4z).
std::unique_ptr<Mesh> unitCube(bool inward = false) {
    // The index holds the coordinates in its bits, so vertex 5 (binary 101) is (1, 0, 1).
    std::vector<Vector3f> v;
    for (int i = 0; i < 8; ++i)
        v.push_back({float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)});
    // The faces come in opposite pairs: y = 0 and 1, x = 0 and 1, z = 0 and 1.
    std::vector<std::vector<std::uint32_t>> f{{0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2},
                                              {1, 3, 7, 5}, {0, 2, 3, 1}, {4, 5, 7, 6}};
    // Reversing each ring turns every normal inward without moving a vertex, so only results that
    // depend on the orientation change.
    if (inward) {
        for (auto& face : f)
            std::reverse(face.begin(), face.end());
    }
    return gnrtest::meshOf(v, f);
}

// A 4 x 4 x 4 box with a 2 x 2 tunnel along z: the end faces hold the openings as holes, the
// four tunnel walls face the tunnel.
std::unique_ptr<Mesh> tunnelBox() {
    // Vertices 0 to 7 are the outer corners, at 0 or 4 on each axis.
    std::vector<Vector3f> v;
    for (int i = 0; i < 8; ++i)
        v.push_back({4.0f * float(i & 1), 4.0f * float((i >> 1) & 1), 4.0f * float((i >> 2) & 1)});
    // Vertices 8 to 15 are the tunnel's corners, at 1 or 3 in x and y and on the end planes z = 0
    // and z = 4.
    for (int i = 0; i < 8; ++i)
        v.push_back({1.0f + 2.0f * float(i & 1), 1.0f + 2.0f * float((i >> 1) & 1), 4.0f * float((i >> 2) & 1)});
    const std::vector<std::vector<std::uint32_t>> f{
        {0, 1, 5, 4},    {2, 6, 7, 3},    {0, 4, 6, 2},   {1, 3, 7, 5},      // outer walls
        {0, 2, 3, 1},    {8, 9, 11, 10},  {4, 5, 7, 6},   {12, 14, 15, 13},  // ends, holes
        {8, 10, 14, 12}, {9, 13, 15, 11}, {8, 12, 13, 9}, {10, 11, 15, 14}}; // tunnel
    // Each group names an outer face, then its holes, then the end mark: face 5 is the hole of
    // face 4, and face 7 that of face 6. The numbers are positions in f, so reordering the faces
    // means changing this list too. The holes are wound against their outer faces.
    return gnrtest::meshOf(v, f, {4, 5, util::HOLE_GROUP_END, 6, 7, util::HOLE_GROUP_END});
}

// A 4 x 4 quad in the xz plane, facing up, with a 2 x 2 hole; UVs (0.5 .. 2, 1 .. 3) in set 0.
std::unique_ptr<Mesh> quadWithHole() {
    // Vertices 0 to 3 form the outer ring and 4 to 7 the hole, wound the other way round.
    const std::vector<Vector3f> v{{0, 0, 0}, {0, 0, 4}, {4, 0, 4}, {4, 0, 0},
                                  {1, 0, 1}, {3, 0, 1}, {3, 0, 3}, {1, 0, 3}};
    auto m = gnrtest::meshOf(v, {{0, 1, 2, 3}, {4, 5, 6, 7}}, {0, 1, util::HOLE_GROUP_END});
    // Only the outer face gets UV indices; the hole face has none.
    m->uvSets[0] = {{0.5f, 1}, {2, 1}, {2, 3}, {0.5f, 3}};
    m->faces[0].uvIndices[0] = {0, 1, 2, 3};
    return m;
}

// The current shape of the fixture on the mesh: scope fitted to it, then sized.
Shape& place(builtintest::ProcessorFixture& f, std::unique_ptr<Mesh> mesh, const Vector3f* size = nullptr) {
    // The order matters: fitting sets the scope from the mesh, so a wanted size has to be written
    // afterwards. The built-ins then measure the mesh stretched to that scope, and a unit cube
    // with size (2, 3, 4) counts as a 2 x 3 x 4 box.
    Shape& shape = *f.processor().topShape();
    shape.setGeometry(GeometryPtr(new Geometry("g", std::move(mesh))));
    shape.fitScopeToGeometry();
    if (size != nullptr)
        shape.scopeSize = *size;
    return shape;
}

} // namespace

TEST(GeometryQueryBuiltins, EveryIdButTheUnwarpedExtentsIsBuilt) {
    const auto ids = srb::builtBuiltinIds();
    // The range holds 32 ids, of which three are left out, so 29 are checked.
    for (srb::BuiltinId id = 81; id <= 112; ++id) {
        if (id == 85 || id == 86 || id == 110)
            continue;
        EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
    }
}

TEST(GeometryQueryBuiltins, BoxMeasuresInTheSizedScope) {
    const Vector3f size{2, 3, 4};
    for (const bool inward : {false, true}) {
        SCOPED_TRACE(inward);
        // Each pass has its own fixture, so the message check at the end concerns this winding
        // alone.
        builtintest::ProcessorFixture f;
        place(f, unitCube(inward), &size);
        srb::Processor& p = f.processor();
        EXPECT_EQ(floatOf(p, N_FACES), 6.0);
        EXPECT_EQ(floatOf(p, N_HOLES), 0.0);
        EXPECT_EQ(floatOf(p, N_VERTICES), 8.0);
        EXPECT_EQ(floatOf(p, N_EDGES), 12.0);
        // Twice the sum of the three side areas: 2 * (2 * 3 + 3 * 4 + 2 * 4) = 52. The winding
        // does not change it.
        EXPECT_NEAR(floatOf(p, AREA), 52.0, 1e-9);
        // The volume is signed: 2 * 3 * 4 = 24 with faces turned outward, -24 with all of them
        // turned inward.
        EXPECT_NEAR(floatOf(p, VOLUME), inward ? -24.0 : 24.0, 1e-5);
        EXPECT_NEAR(floatOf(p, HEIGHT), 3.0, 1e-6);
        // Every edge lies between two faces, so none counts as boundary.
        EXPECT_NEAR(floatOf(p, BOUNDARY), 0.0, 1e-9);
        EXPECT_TRUE(boolOf(p, IS_CLOSED));
        EXPECT_TRUE(boolOf(p, IS_RECTANGULAR, {1.0}));
        EXPECT_TRUE(boolOf(p, IS_PLANAR, {1.0}));
        EXPECT_FALSE(boolOf(p, IS_CONCAVE));
        EXPECT_FALSE(boolOf(p, IS_INSTANCED)); // computed geometry
        EXPECT_TRUE(f.messages().empty());
    }
}

// The openings cut out by the hole terms: 64 - 16.
TEST(GeometryQueryBuiltins, TunnelVolumeLeavesTheTunnelOut) {
    builtintest::ProcessorFixture f;
    place(f, tunnelBox());
    srb::Processor& p = f.processor();
    // The mesh lists 12 faces; the two used as holes are counted by nHoles and not here.
    EXPECT_EQ(floatOf(p, N_FACES), 10.0);
    EXPECT_EQ(floatOf(p, N_HOLES), 2.0);
    EXPECT_NEAR(floatOf(p, VOLUME), 48.0, 1e-4);
    // Four outer walls of 4 * 4, two ends of 16 - 4 = 12, and four tunnel walls of 2 * 4: 120 in
    // all.
    EXPECT_NEAR(floatOf(p, AREA), 4 * 16 + 2 * 12 + 4 * 8, 1e-4);
    // The edges of the holes meet the tunnel walls, so the surface has no open edge.
    EXPECT_TRUE(boolOf(p, IS_CLOSED));
}

TEST(GeometryQueryBuiltins, QuadWithAHole) {
    builtintest::ProcessorFixture f;
    place(f, quadWithHole());
    srb::Processor& p = f.processor();
    EXPECT_EQ(floatOf(p, N_FACES), 1.0);
    EXPECT_EQ(floatOf(p, N_HOLES), 1.0);
    // The outer ring is a plain square, so the hole alone makes the face concave and, below, not
    // rectangular.
    EXPECT_TRUE(boolOf(p, IS_CONCAVE));
    EXPECT_FALSE(boolOf(p, IS_RECTANGULAR, {1.0}));
    EXPECT_FALSE(boolOf(p, IS_CLOSED));
    // 4 * 4 less the 2 * 2 hole.
    EXPECT_NEAR(floatOf(p, AREA), 12.0, 1e-6);
    // The hole's edges count as boundary too: 4 * 4 outside plus 4 * 2 inside.
    EXPECT_NEAR(floatOf(p, BOUNDARY), 24.0, 1e-5);
    EXPECT_NEAR(floatOf(p, ANGLE, {Sel{0}}), 0.0, 1e-6);
    EXPECT_NEAR(floatOf(p, ANGLE, {Sel{2}}), 90.0, 1e-6);
    // An unknown selector gives -1 and no message, as the check below shows.
    EXPECT_EQ(floatOf(p, ANGLE, {Sel{7}}), -1.0);
    EXPECT_TRUE(f.messages().empty());
}

// Every AreaSelector and OrientationSelector value against the component query of the Comp
// value of its name; all, surface and values out of range against all.
TEST(GeometryQueryBuiltins, SelectorValuesMapOntoCompByName) {
    builtintest::ProcessorFixture f;
    const Vector3f size{2, 3, 4};
    place(f, unitCube(), &size);
    srb::Processor& p = f.processor();
    // The number of a Comp value is its position among the Comp rows of the selector table; rows
    // of other types are skipped. A name that is not there gives -1, which the callers refuse with
    // ASSERT_GE.
    const auto compNumber = [](std::string_view name) {
        std::int32_t number = 0;
        for (const srb::sel::Row& row : srb::sel::kRows) {
            if (row.type != "Comp")
                continue;
            if (row.value == name)
                return number;
            ++number;
        }
        return -1;
    };
    const std::int32_t all = compNumber("all");
    // The selector numbers are counted the same way, by the order of the rows of each type, so
    // every matching row has to advance its counter exactly once.
    std::size_t areaValues = 0, orientationValues = 0;
    std::int32_t areaNumber = 0, orientationNumber = 0;
    for (const srb::sel::Row& row : srb::sel::kRows) {
        SCOPED_TRACE(std::string(row.type) + " " + std::string(row.value));
        if (row.type == "AreaSelector") {
            // These two names are sent to all directly; every other area name has to exist among
            // the Comp values.
            const std::int32_t comp = row.value == "all" || row.value == "surface" ? all : compNumber(row.value);
            ASSERT_GE(comp, 0);
            // The expected value comes from the component query on the same processor and shape,
            // so the comparison is exact and needs no tolerance.
            EXPECT_EQ(floatOf(p, AREA_OF, {Sel{areaNumber++}}), core::ops::getSelectedArea(p, comp));
            ++areaValues;
        } else if (row.type == "OrientationSelector") {
            const std::int32_t comp = compNumber(row.value);
            ASSERT_GE(comp, 0);
            EXPECT_EQ(boolOf(p, IS_ORIENTED, {Sel{orientationNumber++}}), core::ops::hasSelectedComponent(p, comp));
            ++orientationValues;
        }
    }
    // Without these counts the test would also pass if the loop had met no row of either type.
    EXPECT_EQ(areaValues, 30u);
    EXPECT_EQ(orientationValues, 28u);
    const double whole = floatOf(p, AREA);
    EXPECT_NEAR(floatOf(p, AREA_OF, {Sel{srb::sel::Selector<"AreaSelector">::of("surface").value()}}), whole, 1e-9);
    EXPECT_NEAR(floatOf(p, AREA_OF, {Sel{srb::sel::Selector<"AreaSelector">::of("all").value()}}), whole, 1e-9);
    // -1 and 30 lie just outside the valid numbers 0 to 29.
    EXPECT_NEAR(floatOf(p, AREA_OF, {Sel{-1}}), whole, 1e-9);
    EXPECT_NEAR(floatOf(p, AREA_OF, {Sel{30}}), whole, 1e-9);
    // The top of the 2 x 3 x 4 box measures 2 * 4.
    EXPECT_NEAR(floatOf(p, AREA_OF, {Sel{srb::sel::Selector<"AreaSelector">::of("top").value()}}), 8.0, 1e-6);
    // An orientation out of range is treated as all, which any face satisfies.
    EXPECT_TRUE(boolOf(p, IS_ORIENTED, {Sel{-1}}));
}

TEST(GeometryQueryBuiltins, UVRangesAndSetNumbers) {
    builtintest::ProcessorFixture f;
    place(f, quadWithHole());
    srb::Processor& p = f.processor();
    EXPECT_EQ(floatOf(p, U_MIN), 0.5);
    // The set number is a float and is rounded, so 0.4 means set 0.
    EXPECT_EQ(floatOf(p, U_MAX_OF, {0.4}), 2.0);
    EXPECT_EQ(floatOf(p, V_MIN_OF, {-0.5}), 1.0); // rounds half to even: set 0
    EXPECT_EQ(floatOf(p, V_MAX), 3.0);
    EXPECT_TRUE(f.messages().empty());
    // A set without coordinates: the starting values, silently.
    EXPECT_EQ(floatOf(p, U_MIN_OF, {1.0}), 3.4028234663852886e38);
    // The search for a maximum starts at the lowest float, the one for a minimum at the highest,
    // and both remain when the set is empty. Set 9 is the last one accepted; 10 is an error below.
    EXPECT_EQ(floatOf(p, U_MAX_OF, {9.0}), -3.4028234663852886e38);
    EXPECT_TRUE(f.messages().empty());

    struct Case {
        double set;
        const wchar_t* number;
    };
    // 9.5 rounds to the even 10 and is already out of range. The message prints the number as an
    // unsigned 64-bit value, so -1 appears as 2^64 - 1, and the huge 1e300 appears as 2^63.
    for (const Case& c : {Case{10.0, L"10"}, Case{9.5, L"10"}, Case{-1.0, L"18446744073709551615"},
                          Case{1e300, L"9223372036854775808"}}) {
        SCOPED_TRACE(c.set);
        // A new fixture for each case, since exactly one message is expected.
        builtintest::ProcessorFixture g;
        place(g, quadWithHole());
        EXPECT_EQ(floatOf(g.processor(), U_MIN_OF, {c.set}), 0.0);
        const auto messages = g.messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find(L"geometry$uMin(): Illegal uvset " + std::wstring(c.number) + L", returning 0!"),
                  std::wstring::npos)
            << narrow(messages[0]);
    }
}

TEST(GeometryQueryBuiltins, GroupsAndDistinctMaterialsInFirstMetOrder) {
    core::defineBuiltinShader();
    builtintest::ProcessorFixture f;
    Shape& shape = *f.processor().topShape();
    const std::uint64_t nameKey = core::builtinShaderKeyIndex()[21];
    // Copies the shape's material and changes only the name, so the materials differ in nothing
    // else.
    const auto named = [&](const wchar_t* name) {
        util::Material m = shape.material;
        m.setString(nameKey, name);
        return m;
    };
    std::vector<std::unique_ptr<Mesh>> meshes;
    meshes.push_back(unitCube());
    // The name is UTF-8 bytes, while the expected group below is wide text, so the query has to
    // decode it.
    meshes.back()->name = "b\xc3\xa4u";
    meshes.back()->material = named(L"wall");
    meshes.push_back(quadWithHole());
    meshes.back()->name = "b\xc3\xa4u";
    meshes.back()->faceMaterials = {named(L"roof"), named(L"wall")};
    // Each start is the first face its material covers: roof from face 0, wall from face 1.
    meshes.back()->faceMaterialStarts = {0, 1};
    meshes.push_back(unitCube());
    meshes.back()->name = "";
    meshes.back()->material = named(L"glass");
    shape.setGeometry(GeometryPtr(new Geometry("g", std::move(meshes))));
    srb::Processor& p = f.processor();
    const GC::StringArrayPtr groups = stringsOf(p, GROUPS);
    // Groups are listed once for each mesh, so the repeated name appears twice.
    EXPECT_EQ(texts(groups), (std::vector<std::wstring>{L"b\u00e4u", L"b\u00e4u", L""}));
    EXPECT_EQ(groups->getRows(), 1u);
    // Materials are listed once each: wall comes from the first mesh, and its second use on the
    // quad adds nothing after roof.
    EXPECT_EQ(texts(stringsOf(p, MATERIALS)), (std::vector<std::wstring>{L"wall", L"roof", L"glass"}));

    // A geometry without meshes answers every query with a fixed value instead of an error: no
    // rows, false, and the angles 0 and 90 that the quad facing up gives as well.
    shape.setGeometry(GeometryPtr(new Geometry("empty", std::vector<std::unique_ptr<Mesh>>{})));
    EXPECT_EQ(stringsOf(p, GROUPS)->getRows(), 0u);
    EXPECT_EQ(stringsOf(p, MATERIALS)->size(), 0u);
    EXPECT_FALSE(boolOf(p, IS_RECTANGULAR, {1.0}));
    EXPECT_FALSE(boolOf(p, IS_CLOSED));
    EXPECT_EQ(floatOf(p, ANGLE, {Sel{0}}), 0.0);
    EXPECT_EQ(floatOf(p, ANGLE, {Sel{2}}), 90.0);
}

TEST(GeometryQueryBuiltins, GetMaterialPairsBySelectorAndMode) {
    core::defineBuiltinShader();
    builtintest::ProcessorFixture f;
    Shape& shape = *f.processor().topShape();
    srb::Processor& p = f.processor();
    // The selector says whose material is read, the mode whether only changed values or all of
    // them are listed.
    constexpr std::int32_t USED = 0, SHAPE = 1, GEOMETRY = 2, CHANGED = 0, ALL = 1;
    // Nothing set: changed is the shared empty array.
    const GC::StringArrayPtr none = stringsOf(p, GET_MATERIAL, {Sel{SHAPE}, Sel{CHANGED}});
    EXPECT_EQ(none->size(), 0u);
    EXPECT_EQ(none->getRows(), 0u);
    const GC::StringArrayPtr every = stringsOf(p, GET_MATERIAL, {Sel{SHAPE}, Sel{ALL}});
    ASSERT_GT(every->size(), 0u);
    // Each row is one pair of a name and its value.
    EXPECT_EQ(every->getRows() * 2, every->size());

    const std::uint64_t nameKey = core::builtinShaderKeyIndex()[21];
    shape.material.setString(nameKey, L"own");
    auto mesh = unitCube();
    // Built on the shape's shader, so that the same key means the same attribute in both
    // materials.
    mesh->material = util::Material(shape.material.getShader());
    mesh->material.setString(nameKey, L"mesh");
    shape.setGeometry(GeometryPtr(new Geometry("g", std::move(mesh))));
    const auto pairs = [&](std::int32_t selector) {
        return texts(stringsOf(p, GET_MATERIAL, {Sel{selector}, Sel{CHANGED}}));
    };
    EXPECT_EQ(pairs(SHAPE), (std::vector<std::wstring>{L"name", L"own"}));
    EXPECT_EQ(pairs(GEOMETRY), (std::vector<std::wstring>{L"name", L"mesh"}));
    // The mesh's own values over the shape's.
    EXPECT_EQ(pairs(USED), (std::vector<std::wstring>{L"name", L"mesh"}));
    EXPECT_EQ(stringsOf(p, GET_MATERIAL, {Sel{SHAPE}, Sel{CHANGED}})->getRows(), 1u);
    // An unknown selector gives nothing, even in the mode that lists all values.
    EXPECT_EQ(stringsOf(p, GET_MATERIAL, {Sel{7}, Sel{ALL}})->size(), 0u);

    // Without a mesh: used is the shape's own material, geometry the empty array.
    shape.setGeometry(GeometryPtr(new Geometry("empty", std::vector<std::unique_ptr<Mesh>>{})));
    EXPECT_EQ(pairs(USED), (std::vector<std::wstring>{L"name", L"own"}));
    EXPECT_EQ(stringsOf(p, GET_MATERIAL, {Sel{GEOMETRY}, Sel{ALL}})->size(), 0u);
}

// getTreeKey in an assembled rule: the run shape's path, root first.
TEST(GeometryQueryBuiltins, TreeKeyOfTheRunShape) {
    srbasm::RuleFile rf;
    // The rule asks for its key and prints it; print gives the string back, so it is popped before
    // the return.
    rf.startRule("Lot").code().builtin("getTreeKey", "()S").builtin("print", "(S)S").pop().ret();
    const interptest::Loaded l = interptest::load(rf);
    srb::Processor p(l.context, false, false);
    const auto* lot = l.method("Default$Lot", "()V");
    const srb::RunOutput root = p.run(l.shape(), lot, nullptr, 1);
    ASSERT_EQ(root.error, 0) << narrow(interptest::errorText(root));
    EXPECT_EQ(root.record.print.substr(0, 2), L"0;");
    // The root's key is a single step, so no second step may follow in the printed text.
    EXPECT_EQ(root.record.print.find(L"0;0;"), std::wstring::npos);

    Shape parent;
    std::vector<std::unique_ptr<Shape>> children;
    for (int i = 0; i < 3; ++i) {
        children.push_back(std::make_unique<Shape>(parent));
        // The links are set by hand in both directions: the parent pointer leads upward, and the
        // place in the parent's list gives the step. The vector owns the children, while the
        // parent only points to them.
        children.back()->parent = &parent;
        parent.children.push_back(children.back().get());
    }
    const srb::RunOutput third = p.run(children[2].get(), lot, nullptr, 1);
    ASSERT_EQ(third.error, 0) << narrow(interptest::errorText(third));
    // Root first, then the position counted from zero: the third child gives "0;2;".
    EXPECT_EQ(third.record.print.substr(0, 4), L"0;2;");

    builtintest::ProcessorFixture outside;
    // Called directly on the processor and not within run(), so no shape is being run and the key
    // is empty.
    outside.processor().callBuiltin(builtinId("getTreeKey", "()S"));
    const srb::Ref key = outside.processor().operandStack.popReference();
    EXPECT_TRUE(std::static_pointer_cast<const std::wstring>(key.ptr)->empty());
}

// The shape utilities for encoders on shape views of an assembled rule file: world matrices and
// boxes, rule names and arguments, material combination.
#include "GenerateTestSupport.h"

#include "material/MaterialAttributes.h"
#include "material/MaterialImpl.h"
#include "shapeview/ShapeImpl.h"
#include "texture/TextureImpl.h"

#include "gnrtest/LogRecorder.h"
#include "gnrx/MaterialBuilder.h"
#include "gnrx/Shape.h"
#include "util/Geometry.h"
#include "util/GeometryPtr.h"
#include "util/SimpleTexture.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace interptest;
using srbasm::VT;
namespace SU = gnrx::ShapeUtils;

namespace {

// The unit cube's corners with one face: its fit matrix is the identity.
util::GeometryPtr unitCube() {
    std::vector<util::Vector3f> v{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                  {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    // The polygon uses corners 0 to 3 alone, the side at z = 0. Corners 4 to 7 belong to no face
    // but are still vertices, which is how the world box below reaches z = 4.
    auto mesh =
        std::make_unique<util::Mesh>("cube", v, std::vector<util::Mesh::Polygon>{util::Mesh::Polygon({0, 1, 2, 3})});
    return util::GeometryPtr(new util::Geometry("cube", std::move(mesh)));
}

class ShapeUtils : public testing::Test {
protected:
    ShapeUtils() {
        core::defineBuiltinShader();
        addLot(rf);
        rf.import("imp", "imp.srb");
        roof = &rf.importedRule("imp", "Roof", {});
        roof->code().ret();
        building = &rf.rule("Building");
        building->code().ret();
        facade = &rf.rule("Facade", {{"h", {VT::Float}}, {"c", {VT::Str}}, {"B", {VT::BoolArr}}});
        facade->code().ret();
        wall = &rf.rule("Wall", {{"h", {VT::Float}}, {"c", {VT::Str}}, {"open", {VT::Bool}}});
        wall->code().ret();
        heights = &rf.rule("Heights", {{"hs", {VT::FloatArr}}});
        heights->code().ret();
        // Loading comes after the last rule is declared, and the tree is built on the context that
        // loading yields. The rule pointers are kept because the tests later ask rf for their
        // entry indices.
        l = load(rf);
        tree = std::make_shared<core::ShapeTree>(l.context);
        // The tree takes ownership and hands back a plain pointer, so shape is valid only while
        // tree lives. Tests change the core shape through it.
        shape = tree->addShape(tree->root, std::make_unique<core::Shape>(*tree->root, true));
        shape->geometry = unitCube();
        // Unplaced: the unit scope at the origin of the initial shape's frame.
        shape->scopeSize = {1, 1, 1};
        shape->scopeTranslation = shape->scopeRotation = {0, 0, 0};
        shape->pivotPosition = shape->pivotRotation = {0, 0, 0};
        l.context->worldOrigin = {0, 0, 0};
        l.context->worldOrientation = {0, 0, 0};
        l.context->worldRotation = util::Matrixf::identity();
    }

    // Each call makes a new view, so a test that changes the shape or the context between two
    // calls cannot read something an earlier view has kept.
    std::shared_ptr<core::ShapeImpl> view() const { return std::make_shared<core::ShapeImpl>(*shape, l.context, tree); }

    std::vector<double> geometryToWorld() const {
        std::vector<double> m;
        SU::getGeometryToWorldTrafo(*view(), m);
        return m;
    }

    srbasm::RuleFile rf;
    srbasm::Method* roof = nullptr;
    srbasm::Method* building = nullptr;
    srbasm::Method* facade = nullptr;
    srbasm::Method* wall = nullptr;
    srbasm::Method* heights = nullptr;
    Loaded l;
    std::shared_ptr<core::ShapeTree> tree;
    core::Shape* shape = nullptr;
};

TEST_F(ShapeUtils, ScopeSizeScalesAndStaysAwayFromZero) {
    shape->scopeSize = {2, 3, 4};
    // The matrix is column-major: the scale sits at 0, 5 and 10, and the translation at 12 to 14.
    // With the unit cube as geometry the scope size appears there unchanged.
    EXPECT_EQ(geometryToWorld(), (std::vector<double>{2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1}));

    // The limit is a float widened to double, which differs slightly from the double 0.00001. The
    // exact comparisons below need the same route.
    const double e = static_cast<double>(0.00001f);
    // The limit keeps the sign: 0 becomes +e, -1e-9 becomes -e, and the size of 1 is left alone. A
    // zero on the diagonal would make the matrix singular.
    shape->scopeSize = {0, -1e-9f, 1};
    const std::vector<double> m = geometryToWorld();
    EXPECT_EQ(m[0], e);
    EXPECT_EQ(m[5], -e);
    EXPECT_EQ(m[10], 1.0);
}

TEST_F(ShapeUtils, RotationsAndOrigin) {
    // A quarter turn about y takes (1, 0, 0) to (0, 0, -1). The checks allow a tolerance because
    // the cosine of 90 degrees does not come out as an exact zero in floating point.
    shape->scopeRotation = {0, 90, 0};
    std::vector<double> m = geometryToWorld();
    std::vector<double> x;
    SU::transformPoint(m, {1, 0, 0}, x);
    EXPECT_NEAR(x[0], 0, 1e-7);
    EXPECT_NEAR(x[1], 0, 1e-7);
    EXPECT_NEAR(x[2], -1, 1e-7);

    l.context->worldOrigin = {10, 0, 5};
    m = geometryToWorld();
    EXPECT_EQ((std::vector<double>{m[12], m[13], m[14]}), (std::vector<double>{10, 0, 5}));

    // The origin rotation turns object, pivot and geometry alike; the pivot adds its position.
    l.context->worldOrientation = {0, 90, 0};
    // The context holds the angles and the matrix as two fields, so a test that changes one has to
    // set the other to match.
    util::Matrixf::fromEulerAngles(l.context->worldRotation, 0, 90, 0);
    // The scope's own turn is taken back so that only the origin's rotation acts. All three points
    // then meet: (1, 0, 0) turns to (0, 0, -1), and the origin (10, 0, 5) moves it to (10, 0, 4).
    shape->scopeRotation = {0, 0, 0};
    shape->pivotPosition = {1, 0, 0};
    std::vector<double> object, pivot, p;
    SU::getObjectToWorldTrafo(*view(), object);
    SU::getPivotToWorldTrafo(*view(), pivot);
    m = geometryToWorld();
    SU::transformPoint(object, {1, 0, 0}, p);
    EXPECT_NEAR(p[0], 10, 1e-6);
    EXPECT_NEAR(p[2], 4, 1e-6);
    // The zero point of the pivot frame is the pivot position (1, 0, 0), so it lands where the
    // object point (1, 0, 0) did. The geometry's zero point follows it, as scope translation and
    // rotation are zero.
    SU::transformPoint(pivot, {0, 0, 0}, p);
    EXPECT_NEAR(p[0], 10, 1e-6);
    EXPECT_NEAR(p[2], 4, 1e-6);
    SU::transformPoint(m, {0, 0, 0}, p);
    EXPECT_NEAR(p[0], 10, 1e-6);
    EXPECT_NEAR(p[2], 4, 1e-6);
    ASSERT_EQ(object.size(), 16u);
    EXPECT_EQ(object[15], 1.0);
}

TEST_F(ShapeUtils, BoundingBoxWorld) {
    shape->scopeSize = {2, 3, 4};
    shape->scopeTranslation = {1, 0, 0};
    std::vector<double> box;
    SU::getBoundingBoxWorld(*view(), box);
    // The box is stored as minimum x, y, z, then maximum x, y, z. On x the corners 0 and 1 scale
    // to 0 and 2 and move by 1, giving 1 to 3.
    EXPECT_EQ(box, (std::vector<double>{1, 0, 0, 3, 3, 4}));

    // A mesh without vertices is skipped with one warning each; without any vertex the box
    // stays empty.
    std::vector<std::unique_ptr<util::Mesh>> meshes;
    meshes.push_back(
        std::make_unique<util::Mesh>("empty", std::vector<util::Vector3f>{}, std::vector<util::Mesh::Polygon>{}));
    shape->geometry = util::GeometryPtr(new util::Geometry("empty", std::move(meshes)));
    gnrtest::ScopedLogRecorder recorder;
    SU::getBoundingBoxWorld(*view(), box);
    constexpr double largest = std::numeric_limits<double>::max();
    // The empty box is inside out, with its minimum at the largest double and its maximum at the
    // smallest, so a first point would replace both. The vector still held the previous box, so
    // the call must overwrite it and not extend it.
    EXPECT_EQ(box, (std::vector<double>{largest, largest, largest, -largest, -largest, -largest}));
    EXPECT_EQ(recorder.lines(gnr::LOG_WARNING),
              (std::vector<std::wstring>{
                  L"ShapeUtils::getBoundingBoxWorld() : mesh with no vertices encountered, ignoring."}));
}

TEST_F(ShapeUtils, RuleNames) {
    struct Case {
        std::int32_t ruleIndex;
        std::wstring name, styled, parameters, signature;
    };
    // In (fsB) there is one letter per parameter: f for Float, s for Str, B for BoolArr. A rule
    // without parameters gives "()", while an index with no rule gives empty text everywhere, even
    // for the signature. An imported rule has its import name between the style and the rule name.
    const std::vector<Case> cases{
        {rf.entryIndex(*building), L"Building", L"Default$Building", L"()", L"Default$Building()"},
        {rf.entryIndex(*roof), L"imp.Roof", L"Default$imp.Roof", L"()", L"Default$imp.Roof()"},
        {rf.entryIndex(*facade), L"Facade", L"Default$Facade", L"(fsB)", L"Default$Facade(fsB)"},
        {0, L"", L"", L"", L""},
        {-1, L"", L"", L"", L""},
        {1000000, L"", L"", L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ruleIndex);
        shape->ruleIndex = c.ruleIndex;
        const auto v = view();
        EXPECT_EQ(SU::getRuleName(*v), c.name);
        EXPECT_EQ(SU::getStyledRuleName(*v), c.styled);
        EXPECT_EQ(SU::getRuleParameters(*v), c.parameters);
        EXPECT_EQ(SU::getStyledRuleSignature(*v), c.signature);
    }
}

TEST_F(ShapeUtils, RuleArguments) {
    srb::OperandStack wallArgs;
    wallArgs.pushFloat(2.5);
    wallArgs.pushReference(srb::RefKind::String, std::make_shared<std::wstring>(L"red"));
    // The boolean is pushed as the integer 1 and prints as true. It does so even for the index
    // outside the table, where the string reference becomes <?> because no parameter type tells
    // what it is.
    wallArgs.pushInt(1);
    srb::OperandStack arrayArgs;
    // The array holds two numbers, yet the expected text is just "[]": elements are not written
    // out.
    arrayArgs.pushReference(srb::Ref(srb::RefKind::FloatArray, GC::makeArray<double>({1, 2}, 1)));
    struct Case {
        std::int32_t ruleIndex;
        // The cases point at the stacks above, which therefore have to outlive the list. The loop
        // copies a stack into the shape, so wallArgs can serve two cases.
        const srb::OperandStack* arguments;
        std::wstring text;
    };
    const srb::OperandStack none;
    const std::vector<Case> cases{
        {rf.entryIndex(*wall), &wallArgs, L"(2.5, red, true)"},
        {rf.entryIndex(*heights), &arrayArgs, L"([])"},
        {rf.entryIndex(*building), &none, L"()"},
        // Outside the rule table: objects are unknown.
        {1000000, &wallArgs, L"(2.5, <?>, true)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ruleIndex);
        shape->ruleIndex = c.ruleIndex;
        shape->pendingArgs = *c.arguments;
        EXPECT_EQ(SU::getRuleArguments(*view()), c.text);
    }
}

TEST_F(ShapeUtils, CombineMaterials) {
    gnrx::MaterialBuilder texturedBuilder;
    texturedBuilder.setTexture(L"diffuseMap",
                               std::make_shared<core::TextureImpl>(std::make_shared<const util::SimpleTexture>(
                                   L"c.png", 1, 1, 1, std::make_unique<std::uint8_t[]>(1))),
                               L"c.png");
    const auto textured = texturedBuilder.createShared();
    gnrx::MaterialBuilder redBuilder;
    redBuilder.color_r(1);
    redBuilder.color_g(0);
    redBuilder.color_b(0);
    const auto red = redBuilder.createShared();

    // Values set in the first material win and the second fills in the rest: the red channels come
    // from the first, the diffuse map from the second. Both the texture object and its string
    // under the same key have to survive.
    const auto combined = SU::combineMaterials(*red, *textured);
    EXPECT_EQ(combined->color_r(), 1.0);
    EXPECT_EQ(combined->color_g(), 0.0);
    ASSERT_NE(combined->getTexture(L"diffuseMap"), nullptr);
    EXPECT_EQ(combined->getString(L"diffuseMap"), L"c.png");
    EXPECT_NE(combined, textured);

    // A material setting nothing, of the other's shader: the other's interned values.
    const auto nothing = gnrx::MaterialBuilder().createShared();
    const auto same = SU::combineMaterials(*nothing, *textured);
    // The comparison goes down to the core materials, since combining may return a new wrapper
    // around the same values. The casts rely on both materials being core::MaterialImpl objects.
    EXPECT_TRUE(static_cast<const core::MaterialImpl&>(*same).getCoreMaterial() ==
                static_cast<const core::MaterialImpl&>(*textured).getCoreMaterial());
}

} // namespace

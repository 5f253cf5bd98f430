// "/QN/addShapesToRenderer": decorations of selected shapes, in the order of the mask's bits.
#include "AppHooksTestSupport.h"
#include "GenerateTestSupport.h"

#include "material/MaterialAttributes.h"
#include "shapeview/ShapeImpl.h"

#include "util/BuiltinMaterialKeys.h"
#include "util/Geometry.h"
#include "util/MaterialRegistry.h"
#include "util/TrimPlane.h"
#include "util/base/RuntimeErrorST.h"

#include <gtest/gtest.h>

using namespace interptest;
using hookstest::RecordingShapeRenderData;

namespace {

// Material values are looked up by a 64-bit key. The slot is first mapped to its row, and the row
// then indexes the table of keys.
std::uint64_t key(util::BuiltinMaterialKeys::Slot slot) {
    return util::detail::builtinShaderKeyIndex()[util::BuiltinMaterialKeys::rowOf(slot)];
}

// A missing colour gives an empty vector, so a comparison fails with a readable message instead of
// reading through a null pointer.
std::vector<double> colorOf(const util::Material& material) {
    std::size_t count = 0;
    const double* values = material.getFloats(key(util::BuiltinMaterialKeys::DIFFUSE_COLOR), &count);
    return values != nullptr ? std::vector<double>(values, values + count) : std::vector<double>{};
}

// A square plane of side 10 in the z = 0 plane, made from its edge along x.
std::shared_ptr<util::TrimPlane> plane(const std::string& name, bool limited, bool horizontal, bool vertical) {
    auto p = std::make_shared<util::TrimPlane>(
        name, util::Vector3f{0, 0, 0}, util::Vector3f{10, 0, 0},
        std::vector<util::Vector3f>{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}},
        util::Mesh::Polygon(std::vector<std::uint32_t>{0, 1, 2, 3}, util::Vector3f{0, 0, 1}));
    p->isLimited = limited;
    p->isHorizontal = horizontal;
    p->isVertical = vertical;
    return p;
}

// Sets up a tree whose root has two child shapes with plain, known scopes, and a recording
// renderer that keeps each draw call. Tests choose ids and mask, call decorate() and read
// data.calls.
class Decorations : public testing::Test {
protected:
    Decorations() {
        core::defineBuiltinShader();
        addLot(rf);
        l = load(rf);
        // With the world at the origin and unrotated, the transformations in the calls hold just
        // the scope's own numbers.
        l.context->worldOrigin = {0, 0, 0};
        l.context->worldRotation = util::Matrixf::identity();
        tree = std::make_shared<core::ShapeTree>(l.context);
        for (int i = 0; i < 2; ++i) {
            core::Shape* s = tree->addShape(tree->root, std::make_unique<core::Shape>(*tree->root, true));
            // Three different sizes, so that a mixed-up axis shows in the matrix.
            s->scopeSize = {2, 3, 4};
            s->scopeTranslation = s->scopeRotation = s->pivotPosition = s->pivotRotation = {0, 0, 0};
            // Starts without trim planes, so a test sees just the ones it sets itself.
            s->trimPlanes.clear();
            shapes.push_back(s);
        }
        data.origin = origin;
        data.pivotSize = 2.0f;
        data.trimPlanesSize = 1.0f;
        // data keeps the address of ids, so a test can assign a new selection to ids without
        // touching data.
        data.shapeIds = &ids;
    }

    // The request travels inside the key, and the answer is null; the results come back through
    // data.calls. These add up over several requests, so a test that decorates again must clear
    // them first.
    void decorate() {
        const core::ShapeImpl view(*tree->root, l.context, tree);
        EXPECT_EQ(view.getBlindData(hookstest::commandKey(L"/QN/addShapesToRenderer", &data)), nullptr);
    }

    std::vector<std::string> meshes() const {
        std::vector<std::string> names;
        for (const auto& c : data.calls)
            names.push_back(c.mesh);
        return names;
    }

    srbasm::RuleFile rf;
    Loaded l;
    std::shared_ptr<core::ShapeTree> tree;
    std::vector<core::Shape*> shapes;
    double origin[3] = {0, 0, 0};
    std::vector<std::int32_t> ids;
    RecordingShapeRenderData data;
};

TEST_F(Decorations, MaskSelectsAndOrdersTheCalls) {
    // Three ids, but id 0 draws nothing: mask 1 gives two groups of five meshes, one for each real
    // shape.
    ids = {shapes[0]->id, 0, shapes[1]->id};
    data.matBitMask = 0;
    decorate();
    EXPECT_TRUE(data.calls.empty());

    data.matBitMask = 1;
    decorate();
    const std::vector<std::string> scope{"outerscopemesh", "innerscopemesh", "sxMesh", "syMesh", "szMesh"};
    std::vector<std::string> twice = scope;
    twice.insert(twice.end(), scope.begin(), scope.end());
    EXPECT_EQ(meshes(), twice);
    // In a group of five, call 0 is the outer scope mesh and call 3 is "syMesh", the y axis in
    // green.
    EXPECT_EQ(data.calls[0].materialName, L"/qn/decoration/scope");
    EXPECT_EQ(colorOf(data.calls[0].material), (std::vector<double>{1, 0.65, 0}));
    EXPECT_EQ(colorOf(data.calls[3].material), (std::vector<double>{0, 1, 0}));
    // The scope matrix: S(2, 3, 4) at the origin; the outer cube just outside the unit cube.
    EXPECT_EQ(data.calls[0].transformation.m[0], 2.0f);
    EXPECT_EQ(data.calls[0].transformation.m[10], 4.0f);
    // Repeats the renderer's float arithmetic so that the exact comparison holds. The cube runs
    // from -0.00005 to 1.0001 - 0.00005 = 1.00005, which is 0.00005 beyond the unit cube on both
    // sides.
    EXPECT_EQ(data.calls[0].vertices.front().x, 0.0f * 1.0001f - 0.00005f);

    data.calls.clear();
    // Even with nothing selected, mask 16 draws the six axis meshes, once.
    ids.clear();
    data.matBitMask = 16;
    decorate();
    EXPECT_EQ(meshes(), (std::vector<std::string>{"pxMesh", "pyMesh", "pzMesh", "oxMesh", "oyMesh", "ozMesh"}));
    EXPECT_EQ(data.calls[3].materialName, L"/qn/decoration/origin");
    // "pyMesh" ends at y = 2, the pivotSize set in the fixture.
    EXPECT_EQ(data.calls[1].vertices.back().y, 2.0f);
    // The arrow head of x: apex at L, base 0.08 L wide at 0.85 L.
    ASSERT_EQ(data.calls[3].vertices.size(), 5u);
    EXPECT_EQ(data.calls[3].vertices[0].x, 2.0f);
    EXPECT_EQ(data.calls[3].vertices[1].x, 0.85f * 2.0f);
    EXPECT_EQ(data.calls[3].vertices[1].y, 2.0f * 0.08f * 0.5f);
}

TEST_F(Decorations, ModelsAndHighlightsDrawTheMeshesWithFaces) {
    // One mesh with a face and one that has an edge but no face. Neither bit draws the second.
    std::vector<std::unique_ptr<util::Mesh>> parts;
    parts.push_back(std::make_unique<util::Mesh>(
        "face", std::vector<util::Vector3f>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
        std::vector<util::Mesh::Polygon>{util::Mesh::Polygon(std::vector<std::uint32_t>{0, 1, 2})}));
    parts.push_back(std::make_unique<util::Mesh>("edges", std::vector<util::Vector3f>{{0, 0, 0}, {1, 0, 0}},
                                                 std::vector<util::Mesh::Polygon>{util::Mesh::Polygon(0, 1, {0, 0, 1})},
                                                 std::vector<util::Mesh::Polygon>{}, util::Material()));
    shapes[1]->geometry = util::GeometryPtr(new util::Geometry("g", std::move(parts)));
    ids = {shapes[1]->id};
    // The bits are handled from low to high: bit 4 draws the model in call 0, then bit 32 draws
    // the highlight in call 1.
    data.matBitMask = 4 | 32;
    decorate();
    EXPECT_EQ(meshes(), (std::vector<std::string>{"face", "face"}));
    EXPECT_NE(data.calls[0].materialName, L"/qn/specialAlpha");
    EXPECT_EQ(data.calls[1].materialName, L"/qn/decoration/localEditsHighlightBorder");
    EXPECT_TRUE(colorOf(data.calls[1].material) != (std::vector<double>{1, 0.65, 0}));
}

TEST_F(Decorations, ActiveTrimPlanesFollowTheNearestUnlimitedPlaneBefore) {
    ids = {shapes[0]->id};
    data.matBitMask = 8;
    struct Case {
        std::vector<std::shared_ptr<util::TrimPlane>> planes;
        bool horizontal;
        bool vertical;
        std::vector<std::string> drawn;
    };
    // The list acts as a ring. In the first row p1 is unlimited and drawn, so p2 after it is
    // drawn, and so is p0, for which the search backwards wraps round to p1. In the two rows
    // without an unlimited plane, the limited ones appear when both switches are on and not when
    // one is off.
    const std::vector<Case> cases{
        {{plane("p0", true, false, false), plane("p1", false, true, false), plane("p2", true, false, false)},
         true,
         false,
         {"p1", "p2", "p0"}},
        {{plane("p0", true, false, false), plane("p1", true, false, false)}, false, true, {}},
        {{plane("p0", true, false, false), plane("p1", true, false, false)}, true, true, {"p0", "p1"}},
        // A plane the switches do not draw turns off the limited ones after it.
        {{plane("p0", false, false, true), plane("p1", true, false, false), plane("p2", false, true, false)},
         true,
         false,
         {"p2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drawn.size());
        data.calls.clear();
        shapes[0]->trimPlanes = c.planes;
        shapes[0]->trimHorizontal = c.horizontal;
        shapes[0]->trimVertical = c.vertical;
        decorate();
        // Each plane takes two calls, the area and then its border, so call 2 * i belongs to the
        // area of plane i. An ASSERT, because the loop indexes by this count.
        ASSERT_EQ(data.calls.size(), 2 * c.drawn.size());
        for (std::size_t i = 0; i < c.drawn.size(); ++i) {
            const auto& first = data.calls[2 * i];
            const auto& second = data.calls[2 * i + 1];
            EXPECT_EQ(first.mesh, c.drawn[i]);
            // Both calls must pass the very same mesh object and differ in the material only.
            EXPECT_EQ(first.address, second.address);
            EXPECT_EQ(first.materialName, L"/qn/decoration/trimPlane");
            EXPECT_EQ(second.materialName, L"/qn/decoration/trimPlaneBorder");
            // The colour is a float widened to double, and 0.7f isn't equal to 0.7 there, hence
            // the cast. The opacity below is compared with the double 0.7.
            EXPECT_EQ(colorOf(second.material), (std::vector<double>{0, static_cast<double>(0.7f), 0}));
            EXPECT_EQ(*first.material.findFloat(key(util::BuiltinMaterialKeys::OPACITY)), 0.7);
            // Cut to within 1 of the edge, across it.
            for (const util::Vector3f& v : first.vertices)
                EXPECT_LE(std::abs(v.y), 1.0f + 1e-4f);
            // Without this check an empty mesh would pass the loop above without a single
            // comparison.
            EXPECT_FALSE(first.vertices.empty());
        }
    }
}

TEST_F(Decorations, AnIllegalIdEndsTheRequest) {
    // A valid id stands before the illegal one, yet no call is recorded for it: the error ends the
    // request before anything is drawn.
    ids = {shapes[0]->id, 99};
    data.matBitMask = 16;
    try {
        decorate();
        ADD_FAILURE() << "no error";
    } catch (const util::RuntimeErrorST& e) {
        EXPECT_STREQ(e.what(), "ShapeTree::visitSelectedShapes : illegal id 99");
    }
    EXPECT_TRUE(data.calls.empty());
}

} // namespace

// Material groups and unit lists: the material order, per-stride capacities, routing of entries
// to lists, and what the lists report.
#include "GLFixture.h"
#include "TestTextures.h"
#include "glstate/StateTracker.h"
#include "gltextures/TextureCache.h"
#include "materialgroups/MaterialGroup.h"

#include <GL/glew.h>

#include <cmath>
#include <limits>

namespace {

using renderer::GLCombinedVBORenderUnit;
using renderer::GLMesh;
using renderer::MaterialGroup;
using renderer::RenderMaterial;

const float IDENTITY[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// A point cloud of n vertices without triangles or lines.
std::shared_ptr<GLMesh> points(std::size_t n) {
    // All positions are zero, as the tests care about the number of vertices alone. Without
    // indices the vertex capacity is what decides when a unit is full.
    return std::make_shared<GLMesh>(std::make_unique<util::TriangleMesh>(std::vector<float>(3 * n, 0.0f), std::nullopt,
                                                                         util::TriangleMesh::UVLists{},
                                                                         std::vector<std::uint32_t>{}, std::nullopt),
                                    false);
}

// Returned as a unique_ptr because a group takes over its material. Other fields keep their
// defaults, so two calls with the same opacity give equal materials.
std::unique_ptr<RenderMaterial> material(float opacity = 1.0f) {
    auto m = std::make_unique<RenderMaterial>();
    m->opacity = opacity;
    return m;
}

class MaterialGroupsGL : public gltest::GLFixture {
protected:
    // The tracker reads the current GL state, so the context of the base class must exist first;
    // the state is captured before the push.
    void SetUp() override {
        GLFixture::SetUp();
        tracker.captureCurrent();
        tracker.push();
    }
    // Materials and groups are locals of the test body and already gone here, so their textures
    // count as unused and can be deleted while the context still exists.
    void TearDown() override {
        renderer::purgeUnusedTextures();
        GLFixture::TearDown();
    }

    // A single pixel with the value in all three channels. Tests pass a different value for each
    // texture they want to tell apart.
    std::shared_ptr<renderer::GLTexture> texture(std::uint8_t value) {
        const double identity[5] = {1, 1, 0, 0, 0};
        return renderer::getOrCreateTexture(
            tracker, options, gltest::makeTexture(1, 1, 3, std::vector<std::uint8_t>(3, value)), identity, true);
    }

    RenderOptions options = gltest::defaultRenderOptions();
    renderer::StateTracker tracker;
    // A member and not a literal, because addEntry takes the address of an entry's bits.
    const std::uint32_t enabled = Renderer::ENABLED;
};

TEST_F(MaterialGroupsGL, MaterialOrder) {
    // Under a plain less-than a NaN would seem equal to every number, which breaks the strict
    // ordering that sorted lookup needs. The order therefore puts NaNs before all numbers and
    // treats them as equal to each other.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    RenderMaterial plain, textured, redder, lessRed, nanRed, nanRed2, mask;
    textured.textures[0] = texture(10);
    redder.ambient[0] = 0.5f;
    lessRed.ambient[0] = 0.25f;
    nanRed.ambient[0] = nan;
    nanRed2.ambient[0] = nan;
    mask.opacityMode = 1;
    // Materials are held by reference. The last case binds one to a temporary, whose life the
    // brace initialisation extends to that of the array.
    struct Case {
        const char* name;
        const RenderMaterial& a;
        const RenderMaterial& b;
        bool less, greater;
    };
    const Case cases[] = {
        {"no texture before a colour map", plain, textured, true, false},
        {"smaller ambient red first", lessRed, redder, true, false},
        {"a NaN before numbers", nanRed, plain, true, false},
        {"two NaNs are equal", nanRed, nanRed2, false, false},
        {"the opacity mode after the values", plain, mask, true, false},
        {"equal materials", plain, RenderMaterial{}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(renderer::materialLess(c.a, c.b), c.less);
        // Testing both directions tells equal materials, false both ways, from ordered ones and
        // catches an order that says yes twice.
        EXPECT_EQ(renderer::materialLess(c.b, c.a), c.greater);
    }

    // Equal materials share one group; the list walks in material order.
    renderer::RenderUnitList list;
    MaterialGroup* a = list.getMaterialGroup(material(0.5f));
    MaterialGroup* b = list.getMaterialGroup(material(0.25f));
    EXPECT_EQ(list.getMaterialGroup(material(0.5f)), a);
    // The group with 0.25 comes first although it was created second, so the list is sorted and
    // not in order of creation.
    EXPECT_EQ(list.groups(), (std::vector<MaterialGroup*>{b, a}));
    // Removal goes by the identity of the group: one that merely has an equal material must not
    // take the list's own group away.
    MaterialGroup stranger(material(0.5f));
    EXPECT_FALSE(list.removeMaterialGroup(&stranger)) << "an equal but different group";
    EXPECT_TRUE(list.removeMaterialGroup(a));
    EXPECT_EQ(list.groups(), (std::vector<MaterialGroup*>{b}));
}

// Capacity and stride are in the same unit, so the quotient is a number of vertices. The reference
// cast throws std::bad_cast if the unit isn't a combined one.
std::uint64_t vertexCapacity(const renderer::GLRenderUnit& unit) {
    const auto& combined = dynamic_cast<const GLCombinedVBORenderUnit&>(unit);
    return combined.vertices().capacity / combined.vertices().layout.stride;
}

TEST_F(MaterialGroupsGL, CapacitiesDoubleUpToTheMaximumAndHalveAsUnitsGo) {
    options.minVboSize = 1000;
    options.maxVboSize = 5000;
    MaterialGroup group(material());
    std::vector<std::vector<std::uint64_t>> handlesOfUnit;
    std::uint64_t handle = 0;
    // A cloud of 1000 vertices fills the first unit alone; the next ones have room for 2, 4 and 8
    // clouds. The loop ends when the fifth unit appears, which then holds a single cloud.
    while (group.units().size() < 5) {
        const std::size_t before = group.units().size();
        const auto unit = group.addEntry(options, ++handle, IDENTITY, points(1000), &enabled);
        if (group.units().size() > before)
            handlesOfUnit.emplace_back();
        EXPECT_EQ(unit, group.units().back());
        handlesOfUnit.back().push_back(handle);
    }
    std::vector<std::uint64_t> capacities;
    for (const auto& unit : group.units())
        capacities.push_back(vertexCapacity(*unit));
    // Doubling goes on while the capacity is below the maximum of 5000, so 4000 still becomes
    // 8000. The maximum can thus be exceeded once, and from then on the size stays.
    EXPECT_EQ(capacities, (std::vector<std::uint64_t>{1000, 2000, 4000, 8000, 8000}));
    EXPECT_EQ(group.capacities().at(6), 8000u);

    // Dropping units: 8000, 4000, 2000, 1000, then the stride is forgotten.
    const std::uint64_t expected[] = {4000, 2000, 1000};
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        // This copy keeps the unit alive while the group drops it from its list.
        const std::shared_ptr<renderer::GLRenderUnit> unit = group.units().back();
        bool mayBeEmpty = false;
        // Handles are taken from the back to match units().back(). Only the last result counts, as
        // the unit is empty once its last handle is gone.
        for (std::uint64_t h : handlesOfUnit[handlesOfUnit.size() - 1 - i])
            mayBeEmpty = unit->disposeEntries(h);
        EXPECT_TRUE(mayBeEmpty);
        // True is returned when the group has no unit left, which is after the fifth removal.
        EXPECT_EQ(group.removeEmptyUnits(options), i == 4);
        if (i < 3)
            EXPECT_EQ(group.capacities().at(6), expected[i]);
        else
            EXPECT_EQ(group.capacities().count(6), 0u);
    }
    // With the stride forgotten, sizing starts again at the minimum: this unit gets 1000 vertices,
    // and 2000 is noted for the next.
    group.addEntry(options, ++handle, IDENTITY, points(10), &enabled);
    EXPECT_EQ(vertexCapacity(*group.units().back()), 1000u);
    EXPECT_EQ(group.capacities().at(6), 2000u);

    // Values below 1 count as the defaults.
    options.minVboSize = -5;
    options.maxVboSize = 0;
    MaterialGroup defaults(material());
    defaults.addEntry(options, 1, IDENTITY, points(4), &enabled);
    EXPECT_EQ(vertexCapacity(*defaults.units().back()), 128u);
    EXPECT_EQ(defaults.capacities().at(6), 256u);
}

TEST_F(MaterialGroupsGL, EntriesGoToTheirLists) {
    RenderMaterial opaque, blendMapped;
    opaque.opacity = 1.0f;
    blendMapped.opacity = 1.0f;
    // An opacity map makes a material transparent even at opacity 1, unless the opacity mode is 1:
    // then it stays in the opaque list.
    blendMapped.textures[renderer::OPACITY_SLOT] = texture(20);
    RenderMaterial maskMapped = blendMapped;
    maskMapped.opacityMode = 1;
    struct Case {
        const wchar_t* name;
        float opacity;
        std::size_t list;
    };
    // Names must match in full: scopeX falls back to routing by opacity. The quantised opacity
    // decides, so 0.999 still counts as transparent while 0.9999 is treated as opaque.
    const Case cases[] = {
        {L"/qn/decoration/scope", 1, 2},
        {L"/qn/decoration/pivot", 1, 3},
        {L"/qn/decoration/origin", 1, 4},
        {L"/qn/decoration/trimPlane", 1, 5},
        {L"/qn/decoration/trimPlaneBorder", 1, 6},
        {L"/qn/decoration/localEditsHighlightBorder", 1, 7},
        {L"/qn/specialAlpha", 0.5f, 8},
        {L"/qn/decoration/scopeX", 1, 0},
        {L"/qn/decoration/scopeX", 0.5f, 1},
        {L"model", renderer::quantizeMaterialValue(0.99f), 1},
        {L"model", renderer::quantizeMaterialValue(0.999f), 1},
        {L"model", renderer::quantizeMaterialValue(0.9999f), 0},
        {L"model", 1.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.name)) + " " + std::to_string(c.opacity));
        RenderMaterial m;
        m.opacity = c.opacity;
        EXPECT_EQ(renderer::unitListFor(c.name, m), c.list);
    }
    EXPECT_EQ(renderer::unitListFor(L"model", blendMapped), 1u);
    EXPECT_EQ(renderer::unitListFor(L"model", maskMapped), 0u);
}

TEST_F(MaterialGroupsGL, TheSpecialAlphaListIsNeverReported) {
    renderer::RenderUnitLists lists;
    EXPECT_EQ(lists.specialAlpha, 0.5f);
    // The handle is the list index plus one, so each list has its own and none is 0.
    const auto add = [&](std::size_t list, std::uint8_t textureValue) {
        auto m = material();
        m->textures[0] = texture(textureValue);
        MaterialGroup* group = lists.lists[list]->getMaterialGroup(std::move(m));
        group->addEntry(options, list + 1, IDENTITY, points(4), &enabled);
    };
    add(renderer::SPECIAL_ALPHA_LIST, 30);
    add(renderer::OPAQUE_LIST, 31);
    add(renderer::ORIGIN_LIST, 32);
    // The -7 in front must survive: names are appended to what the caller already has.
    std::vector<std::int32_t> textures = {-7};
    lists.getTextureNames(textures);
    const auto nameOf = [&](std::size_t list) {
        return static_cast<std::int32_t>(lists.lists[list]->groups()[0]->material().textures[0]->name);
    };
    // Names come in the order of the lists, not of the additions, and the special alpha texture is
    // absent although it was added first.
    EXPECT_EQ(textures, (std::vector<std::int32_t>{-7, nameOf(0), nameOf(4)}));
    std::vector<std::int32_t> buffers;
    lists.getBufferNames(buffers);
    // Two reported lists with one unit of three buffers each.
    EXPECT_EQ(buffers.size(), 6u);
    std::vector<std::int32_t> special;
    // The unit is asked directly here, which still yields its names; leaving them out is the work
    // of the lists as a whole.
    lists.lists[renderer::SPECIAL_ALPHA_LIST]->groups()[0]->units()[0]->getBufferNames(special);
    for (std::int32_t name : special)
        EXPECT_EQ(std::count(buffers.begin(), buffers.end(), name), 0);
}

} // namespace

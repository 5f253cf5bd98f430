/*
 * Checks the builtins that read material attributes, called directly and through assembled
 * bytecode. A getter takes a value set on the shape's own material first, then the one of the
 * geometry's first mesh, and last a default, so the tests place different values at each level and
 * see which comes back. The fixture gives the shape a geometry with a mesh before each test, which
 * the helper for the geometry's material relies on.
 */
#include "BuiltinTestSupport.h"

#include "interpreter/BuiltinSignature.h"
#include "material/BuiltinMaterialSetters.h"
#include "material/MaterialAttributes.h"

#include "util/Geometry.h"
#include "util/Mesh.h"
#include "util/SimpleTexture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using builtintest::call;
using srb::builtinId;

namespace {

std::uint64_t keyOf(std::size_t keyDefRow) {
    return core::builtinShaderKeyIndex()[keyDefRow];
}

// A one-pixel texture; its name is what the map getters may return, so only that varies.
std::shared_ptr<const util::Texture> texture(const std::wstring& name) {
    return std::make_shared<util::SimpleTexture>(name, 1, 1, 1, std::make_unique<std::uint8_t[]>(1));
}

class MaterialGetters : public ::testing::Test {
protected:
    void SetUp() override {
        core::defineBuiltinShader();
        mFixture = std::make_unique<builtintest::ProcessorFixture>();
        shape().geometry = interptest::squareLot();
    }
    srb::Processor& processor() { return mFixture->processor(); }
    core::Shape& shape() { return *processor().topShape(); }
    util::Material& geometryMaterial() { return shape().geometry->getMesh(0).material; }

    std::unique_ptr<builtintest::ProcessorFixture> mFixture;
};

// The choice is made for each element, not for the whole colour: with only red set on the shape,
// ambient reads 0.9 from the shape, then 0.2 and 0.3 from the geometry.
TEST_F(MaterialGetters, EachElementFromTheShapeWhenSetElseFromTheGeometry) {
    // Edits a copy and hands it back through setMaterial below.
    util::Material g = geometryMaterial();
    g.setFloatArray(keyOf(7), {0.1, 0.2, 0.3});
    g.setFloat(keyOf(2), 0.4);
    shape().geometry->getMesh(0).setMaterial(g);
    core::builtin::ambient_r(shape().material, 0.9);

    srb::Processor& p = processor();
    EXPECT_EQ((call<builtinId("material$ambient$r", "()D")>(p)), 0.9);
    EXPECT_EQ((call<builtinId("material$ambient$g", "()D")>(p)), 0.2);
    EXPECT_EQ((call<builtinId("material$ambient$b", "()D")>(p)), 0.3);
    EXPECT_EQ((call<builtinId("material$color$a", "()D")>(p)), 0.4);
    EXPECT_EQ((call<builtinId("material$opacity", "()D")>(p)), 0.4);
    // Alpha and opacity are two names for one stored value, so this single write changes both
    // results.
    core::builtin::opacity(shape().material, 0.7);
    EXPECT_EQ((call<builtinId("material$color$a", "()D")>(p)), 0.7);
    EXPECT_EQ((call<builtinId("material$opacity", "()D")>(p)), 0.7);
    // Defaults where neither holds a value.
    EXPECT_EQ((call<builtinId("material$colormap$su", "()D")>(p)), 1.0);
    EXPECT_EQ((call<builtinId("material$opacitymap$cutoff", "()D")>(p)), 0.5);
    EXPECT_EQ(*(call<builtinId("material$name", "()S")>(p)), L"QuarnelMaterial");
    EXPECT_EQ(*(call<builtinId("material$opacitymap$mode", "()S")>(p)), L"blend");

    // Channels are scaled to 255 and rounded: 0.5 gives 127.5, which becomes 128, or 80 in
    // hexadecimal.
    core::builtin::diffuseColor(shape().material, {1, 0.5, 0});
    EXPECT_EQ(*(call<builtinId("material$color$rgb", "()S")>(p)), L"#ff8000");
}

TEST_F(MaterialGetters, MapNamesShaderAndAShapeWithoutMeshes) {
    srb::Processor& p = processor();
    util::Material& m = shape().material;
    const std::uint64_t diffuseMap = keyOf(25);
    // The texture's name and the stored text differ on purpose. For this unknown-texture
    // placeholder the getter returns the texture's name, while the dirt and normal maps return the
    // stored text and not the name.
    m.setValue(diffuseMap, 0, texture(L"builtin:unknowntexture.png"), L"missing.png");
    m.setValue(diffuseMap, 1, texture(L"dirt.png"), L"assets/dirt.png");
    m.setValue(keyOf(28), 0, texture(L"n.png"), L"assets/n.png");
    EXPECT_EQ(*(call<builtinId("material$colormap", "()S")>(p)), L"builtin:unknowntexture.png");
    EXPECT_EQ(*(call<builtinId("material$dirtmap", "()S")>(p)), L"assets/dirt.png");
    EXPECT_EQ(*(call<builtinId("material$normalmap", "()S")>(p)), L"assets/n.png");
    EXPECT_EQ(*(call<builtinId("material$bumpmap", "()S")>(p)), L"");

    util::Material g = geometryMaterial();
    core::builtin::shader(g, L"GeometryShader");
    core::builtin::name(g, L"geometry material");
    shape().geometry->getMesh(0).setMaterial(g);
    EXPECT_EQ(*(call<builtinId("material$shader", "()S")>(p)), L"GeometryShader");
    EXPECT_EQ(*(call<builtinId("material$name", "()S")>(p)), L"geometry material");
    core::builtin::shader(m, L"OwnShader");
    EXPECT_EQ(*(call<builtinId("material$shader", "()S")>(p)), L"OwnShader");

    // With no mesh there is no geometry material to fall back on. Own values must still be
    // returned, and ambient green, which is set nowhere, gives the default 0.
    shape().geometry = util::GeometryPtr(new util::Geometry("empty", std::vector<std::unique_ptr<util::Mesh>>{}));
    core::builtin::name(m, L"own");
    EXPECT_EQ(*(call<builtinId("material$name", "()S")>(p)), L"own");
    EXPECT_EQ(*(call<builtinId("material$shader", "()S")>(p)), L"OwnShader");
    EXPECT_EQ((call<builtinId("material$ambient$g", "()D")>(p)), 0.0);
}

TEST_F(MaterialGetters, AllEightyFourRunThroughTheDispatch) {
    const auto ids = srb::builtBuiltinIds();
    // Both ends are included: 234 - 151 + 1 = 84 ids.
    for (srb::BuiltinId id = 151; id <= 234; ++id)
        EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id;

    srbasm::RuleFile rf;
    interptest::addLot(rf);
    // Each print leaves its argument's value on the stack, so a pop follows to empty it before the
    // return.
    rf.function("rgb", {}, {srbasm::VT::Void})
        .code()
        .builtin("material$color$rgb", "()S")
        .builtin("print", "(S)S")
        .pop()
        .builtin("material$color$g", "()D")
        .builtin("print", "(D)D")
        .pop()
        .ret();
    const interptest::Loaded l = interptest::load(rf);
    // Set on the start shape before the run. Blue becomes 0.2 * 255 = 51, which is 33 in
    // hexadecimal, and green prints as plain 1.
    core::builtin::diffuseColor(l.shape()->material, {0, 1, 0.2});
    srb::Processor proc(l.context, false, false);
    const srb::RunOutput out = proc.run(l.shape(), l.method("Default$rgb", "()V"), nullptr, 1);
    ASSERT_EQ(out.error, 0) << builtintest::narrow(interptest::errorText(out));
    EXPECT_EQ(out.record.print, L"#00ff33\n1\n");
}

} // namespace

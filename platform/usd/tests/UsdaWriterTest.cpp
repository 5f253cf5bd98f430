/*
 * Checks the USDA writer against exact text, against layers it must refuse, and value by value.
 * The sampleLayer function builds a fresh layer with the attribute helper; one test compares its
 * output with the expected text, and another damages one detail at a time and expects
 * std::invalid_argument. The last test skips layers and calls formatValue and typeNameOf on single
 * values. A change to sampleLayer therefore affects both the expected text and the edits, which
 * reach into it by index.
 */
#include "usdl/UsdaWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <stdexcept>
#include <string>

namespace {

using namespace usdl;

// Type and value are passed separately and not compared here, so the caller must keep them in
// agreement. Variability and custom are left at their defaults and are set afterwards on the
// stored property.
SdfAttributeSpec attribute(const std::string& name, const SdfValueTypeName& type, VtValue value,
                           MetadataList metadata = {}) {
    SdfAttributeSpec spec;
    spec.name = name;
    spec.typeName = type;
    spec.defaultValue = std::move(value);
    spec.metadata = std::move(metadata);
    return spec;
}

SdfLayerData sampleLayer() {
    SdfLayerData layer;
    layer.metersPerUnit = 1.0;
    layer.defaultPrim = TfToken("root");

    SdfPrimSpec mesh;
    mesh.name = "mesh";
    mesh.typeName = "Mesh";
    mesh.apiSchemas.prependedItems = {TfToken("MaterialBindingAPI")};
    mesh.properties.emplace_back(attribute("subdivisionScheme", SdfValueTypeNames->Token, VtValue(TfToken("none"))));
    // This must directly follow the append, since back() is the property just added; std::get
    // throws if that is a relationship.
    std::get<SdfAttributeSpec>(mesh.properties.back()).variability = SdfVariability::UNIFORM;
    // These floats are hard to print: 0.1f must come out as 0.1 and not with the digits of its
    // nearest binary value, negative zero keeps its sign, and the infinities and nan are written
    // as bare words.
    mesh.properties.emplace_back(attribute(
        "points", SdfValueTypeNames->Point3fArray,
        VtValue(VtArray<GfVec3f>{GfVec3f{{0.1f, 1e-30f, -0.0f}}, GfVec3f{{std::numeric_limits<float>::infinity(),
                                                                          -std::numeric_limits<float>::infinity(),
                                                                          std::numeric_limits<float>::quiet_NaN()}}})));
    mesh.properties.emplace_back(attribute("normals", SdfValueTypeNames->Normal3fArray,
                                           VtValue(VtArray<GfVec3f>{GfVec3f{{0, 0, 1}}}),
                                           {{"interpolation", VtValue(TfToken("faceVarying"))}}));
    mesh.properties.emplace_back(
        attribute("faceVertexCounts", SdfValueTypeNames->IntArray, VtValue(VtArray<std::int32_t>{3})));
    SdfRelationshipSpec binding;
    binding.name = "material:binding";
    // The first two members are the explicit flag and the explicit items; the remaining lists stay
    // empty, so the line is written without a word such as prepend.
    binding.targets = SdfListOp<SdfPath>{true, {SdfPath("/Materials/m0")}, {}, {}, {}, {}};
    mesh.properties.emplace_back(binding);
    // The line break makes the writer choose triple quotes, and the inner quotes are still escaped
    // within them.
    mesh.properties.emplace_back(
        attribute("Quarnel:Object:name", SdfValueTypeNames->String, VtValue(std::string("say \"hi\"\n\u00e9"))));
    std::get<SdfAttributeSpec>(mesh.properties.back()).custom = true;

    SdfPrimSpec root;
    root.name = "root";
    root.typeName = "Xform";
    root.kind = TfToken("component");
    root.instanceable = true;
    // A single reference is written without brackets, while the single entry in apiSchemas keeps
    // them.
    root.references.prependedItems = {{"layers/x.usda", SdfPath("/x"), {}}};
    root.properties.emplace_back(attribute("xformOp:transform", SdfValueTypeNames->Matrix4d, VtValue(GfMatrix4d())));
    root.properties.emplace_back(attribute("xformOpOrder", SdfValueTypeNames->TokenArray,
                                           VtValue(VtArray<TfToken>{TfToken("xformOp:transform")})));
    std::get<SdfAttributeSpec>(root.properties.back()).variability = SdfVariability::UNIFORM;
    // This stores a copy, so the mesh must be complete by now; later changes to the local variable
    // would not reach the layer. The same holds for root and materials.
    root.children.push_back(mesh);
    layer.rootPrims.push_back(root);

    SdfPrimSpec shader;
    shader.name = "PBRShader";
    shader.typeName = "Shader";
    SdfAttributeSpec input;
    input.name = "inputs:diffuseColor";
    input.typeName = SdfValueTypeNames->Color3f;
    // Only connections are set, so the output has a .connect line and no line for a default value.
    input.connections = SdfListOp<SdfPath>{true, {SdfPath("/Materials/m0/tex.outputs:rgb")}, {}, {}, {}, {}};
    shader.properties.emplace_back(input);
    // The @ inside the path forces the triple form, as a single @ would end the path early.
    shader.properties.emplace_back(
        attribute("inputs:file", SdfValueTypeNames->Asset, VtValue(SdfAssetPath{"textures/a@b.png"})));
    SdfPrimSpec materials;
    materials.name = "Materials";
    materials.specifier = SdfSpecifier::OVER;
    materials.children.push_back(shader);
    layer.rootPrims.push_back(materials);
    return layer;
}

TEST(UsdaWriter, WritesTheLayerDeterministically) {
    // The literal is split around the accented letter because a raw string would keep \xc3\xa9 as
    // backslashes and letters; the ordinary literal in between yields the two UTF-8 bytes. Layer
    // metadata has a fixed order: defaultPrim comes first although sampleLayer sets metersPerUnit
    // before it.
    const std::string expected = R"(#usda 1.0
(
    defaultPrim = "root"
    metersPerUnit = 1
)

def Xform "root" (
    kind = "component"
    instanceable = true
    prepend references = @layers/x.usda@</x>
)
{
    matrix4d xformOp:transform = ( (1, 0, 0, 0), (0, 1, 0, 0), (0, 0, 1, 0), (0, 0, 0, 1) )
    uniform token[] xformOpOrder = ["xformOp:transform"]

    def Mesh "mesh" (
        prepend apiSchemas = ["MaterialBindingAPI"]
    )
    {
        uniform token subdivisionScheme = "none"
        point3f[] points = [(0.1, 1e-30, -0), (inf, -inf, nan)]
        normal3f[] normals = [(0, 0, 1)] (
            interpolation = "faceVarying"
        )
        int[] faceVertexCounts = [3]
        rel material:binding = </Materials/m0>
        custom string Quarnel:Object:name = """say \"hi\"
)"
                                 "\xc3\xa9"
                                 R"("""
    }
}

over "Materials"
{
    def Shader "PBRShader"
    {
        color3f inputs:diffuseColor.connect = </Materials/m0/tex.outputs:rgb>
        asset inputs:file = @@@textures/a@b.png@@@
    }
}
)";
    const SdfLayerData layer = sampleLayer();
    EXPECT_EQ(writeUsda(layer), expected);
    // The second layer is built separately, so the text may not depend on addresses or on an
    // earlier call.
    EXPECT_EQ(writeUsda(layer), writeUsda(sampleLayer()));
}

TEST(UsdaWriter, RefusesWhatTheTextCannotHold) {
    // Each edit starts from a new sample layer, which the writer accepts unedited, so a throw is
    // due to that edit alone.
    const auto refused = [](const std::function<void(SdfLayerData&)>& edit) {
        SdfLayerData layer = sampleLayer();
        edit(layer);
        EXPECT_THROW(writeUsda(layer), std::invalid_argument);
    };
    refused([](SdfLayerData& l) { l.rootPrims[0].name = "9root"; });
    refused([](SdfLayerData& l) { l.rootPrims[0].typeName = "X form"; });
    // A trailing colon leaves the last part of the name empty.
    refused([](SdfLayerData& l) { std::get<SdfAttributeSpec>(l.rootPrims[0].properties[0]).name = "xformOp:"; });
    // The attribute is still declared as matrix4d, so a float value contradicts its type.
    refused(
        [](SdfLayerData& l) { std::get<SdfAttributeSpec>(l.rootPrims[0].properties[0]).defaultValue = VtValue(1.0f); });
    // The last property of the mesh is the custom string. The length of 4 keeps the zero byte,
    // which a plain C string would lose.
    refused([](SdfLayerData& l) {
        std::get<SdfAttributeSpec>(l.rootPrims[0].children[0].properties.back()).defaultValue =
            VtValue(std::string("nul\0", 4));
    });
    refused([](SdfLayerData& l) { l.rootPrims[0].otherMetadata.push_back({"bad key", VtValue(1)}); });
}

TEST(UsdaWriter, ValuesAndTheirTypeNames) {
    struct Case {
        VtValue value;
        std::string text;
        std::string type;
    };
    // Entries are written in key order, not in the order given here, so "a key" comes before b. It
    // is quoted because of its space.
    VtDictionary dictionary{{"b", VtValue(true)}, {"a key", VtValue(2.5)}};
    // The largest uint64 would lose digits in a double and overflow a signed integer. The uchar
    // must come out as a number, not as a character, and a quaternion starts with its real part.
    const std::vector<Case> cases{
        {VtValue(true), "1", "bool"},
        {VtValue(std::uint8_t(200)), "200", "uchar"},
        {VtValue(std::int64_t(-5)), "-5", "int64"},
        {VtValue(std::uint64_t(18446744073709551615u)), "18446744073709551615", "uint64"},
        {VtValue(GfHalf(0.5f)), "0.5", "half"},
        {VtValue(16777217.0), "16777217", "double"},
        {VtValue(SdfTimeCode{24}), "24", "timecode"},
        {VtValue(GfVec2i{{1, -2}}), "(1, -2)", "int2"},
        {VtValue(GfQuatf{1, {0, 0.5f, 0}}), "(1, 0, 0.5, 0)", "quatf"},
        {VtValue(VtArray<bool>{true, false}), "[1, 0]", "bool[]"},
        {VtValue(VtArray<std::string>{"a", "b\tc"}), "[\"a\", \"b\\tc\"]", "string[]"},
        {VtValue(VtArray<float>{}), "[]", "float[]"},
        {VtValue(SdfValueBlock{}), "None", ""},
        {VtValue(dictionary), "{\n    double \"a key\" = 2.5\n    bool b = 1\n}", "dictionary"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatValue(c.value), c.text);
        EXPECT_EQ(typeNameOf(c.value), c.type);
    }
    // An empty VtValue has no text form, unlike SdfValueBlock, which is written as None.
    EXPECT_THROW(formatValue(VtValue()), std::invalid_argument);
}

} // namespace

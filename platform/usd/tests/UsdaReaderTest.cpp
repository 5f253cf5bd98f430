/*
 * Checks the USDA reader from three sides: one large text whose parsed layer is inspected field by
 * field, a round trip through the writer, and a table of malformed texts with their exact
 * messages. The read helper parses under the fixed name t.usda, which is why that name starts the
 * positioned errors. The errorOf helper wraps read for failing input, and attributeOf picks a
 * property out of a parsed prim. The last part builds very long or deeply nested texts to pin down
 * the limits.
 */
#include "usdl/UsdaReader.h"
#include "usdl/UsdaWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace usdl;

SdfLayerData read(const std::string& text) {
    return readUsda(text, "t.usda");
}

// Discards the parsed layer, so a result of "(none)" says only that the text was accepted.
std::string errorOf(const std::string& text) {
    try {
        read(text);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "(none)";
}

// The index counts attributes and relationships together, in the order of the text. A wrong index
// or a relationship at that place throws instead of returning. The result refers into prim, which
// must outlive it.
const SdfAttributeSpec& attributeOf(const SdfPrimSpec& prim, std::size_t index) {
    return std::get<SdfAttributeSpec>(prim.properties.at(index));
}

// The expectations address properties by position, from 0 for empty to 10 for normals, so a
// property inserted into the text shifts the indexes after it.
TEST(UsdaReader, GrammarTable) {
    const SdfLayerData layer = read(R"(#usda 1.0
(
    "the layer's doc"
    defaultPrim = "root" # a comment
    metersPerUnit = 0.01
    upAxis = "Z"
    subLayers = [@a.usda@ (offset = 10; scale = 2), @b.usda@]
    customLayerData = {
        string creator = 'hand'
        dictionary inner = {
            int[] counts = [1, 2]
        }
    }
    startTimeCode = 1
)

def Xform "root" (
    kind = "component"
    instanceable = false
    active = true
    delete apiSchemas = ["A"]
    add apiSchemas = ["B"]
    prepend apiSchemas = ["C", "D"]
    append apiSchemas = ["E"]
    references = [@x.usda@</x>, </local> (offset = 1)]
    payload = None
    inherits = </_class>
    variants = {
        string look = "red"
    }
    prepend variantSets = "look"
    customData = {
        bool flag = 1
    }
    hidden = true
)
{
    float[] empty = []
    float blocked = None
    double3 moving.timeSamples = {
        1: (1, 2, 3),
        2.5: None,
    }
    uniform token info:id = "UsdPreviewSurface"
    custom asset file = @@@a@b.png@@@
    string quoted = """three "quotes"
and a newline"""
    string single = '''it's "
'''
    color3f inputs:c.connect = [</M/t.outputs:rgb>, </M/u.outputs:rgb>]
    rel material:binding = </Materials/m0> (
        bindMaterialAs = "strongerThanDescendants"
    )
    rel empty
    normal3f[] normals = [(0, 0, 1)] (
        interpolation = "faceVarying"
        elementSize = 1
    )

    variantSet "look" = {
        "red" {
            color3f color = (1, 0, 0)
        }
        "blue" (
            doc = "blue"
        ) {
        }
    }

    over "child"
    {
    }
}
)");
    EXPECT_EQ(layer.doc, "the layer's doc");
    EXPECT_EQ(layer.defaultPrim, TfToken("root"));
    EXPECT_EQ(layer.metersPerUnit, 0.01);
    EXPECT_EQ(layer.upAxis, TfToken("Z"));
    ASSERT_EQ(layer.subLayers.size(), 2u);
    EXPECT_EQ(layer.subLayers[0].assetPath, "a.usda");
    EXPECT_EQ(layer.subLayers[0].layerOffset.offset, 10);
    EXPECT_EQ(layer.subLayers[0].layerOffset.scale, 2);
    // A sublayer without parentheses gets the identity offset.
    EXPECT_TRUE(layer.subLayers[1].layerOffset.IsIdentity());
    EXPECT_EQ(layer.customLayerData.at("creator").Get<std::string>(), "hand");
    EXPECT_EQ(layer.customLayerData.at("inner").Get<VtDictionary>().at("counts").Get<VtArray<std::int32_t>>(),
              (VtArray<std::int32_t>{1, 2}));
    // startTimeCode is kept in the general list rather than in a field of its own. It has no
    // declared type in the text, so the literal decides: 1 becomes an int32.
    ASSERT_EQ(layer.otherMetadata.size(), 1u);
    EXPECT_EQ(layer.otherMetadata[0].first, "startTimeCode");
    EXPECT_EQ(layer.otherMetadata[0].second.Get<std::int32_t>(), 1);

    ASSERT_EQ(layer.rootPrims.size(), 1u);
    const SdfPrimSpec& root = layer.rootPrims[0];
    EXPECT_EQ(root.typeName, "Xform");
    EXPECT_EQ(root.kind, TfToken("component"));
    EXPECT_EQ(root.instanceable, false);
    EXPECT_EQ(root.active, true);
    EXPECT_EQ(root.apiSchemas.deletedItems, std::vector<TfToken>{TfToken("A")});
    EXPECT_EQ(root.apiSchemas.addedItems, std::vector<TfToken>{TfToken("B")});
    EXPECT_EQ(root.apiSchemas.prependedItems, (std::vector<TfToken>{TfToken("C"), TfToken("D")}));
    EXPECT_EQ(root.apiSchemas.appendedItems, std::vector<TfToken>{TfToken("E")});
    ASSERT_TRUE(root.references.isExplicit);
    ASSERT_EQ(root.references.explicitItems.size(), 2u);
    EXPECT_EQ(root.references.explicitItems[0].assetPath, "x.usda");
    EXPECT_EQ(root.references.explicitItems[0].primPath, SdfPath("/x"));
    // A reference with only a path in angle brackets points into the same layer, which shows as an
    // empty asset path.
    EXPECT_EQ(root.references.explicitItems[1].assetPath, "");
    EXPECT_EQ(root.references.explicitItems[1].layerOffset.offset, 1);
    // None gives an explicit list with no items, which differs from a payload that was not
    // mentioned.
    EXPECT_TRUE(root.payloads.isExplicit);
    EXPECT_TRUE(root.payloads.explicitItems.empty());
    EXPECT_EQ(root.inherits.explicitItems, std::vector<SdfPath>{SdfPath("/_class")});
    EXPECT_EQ(root.variantSelections.at("look"), "red");
    EXPECT_EQ(root.variantSetNames.prependedItems, std::vector<std::string>{"look"});
    EXPECT_EQ(root.customData.at("flag").Get<bool>(), true);
    // A size of 1 also proves that the other entries, such as kind and customData, did not land
    // here as well.
    ASSERT_EQ(root.otherMetadata.size(), 1u);
    EXPECT_EQ(root.otherMetadata[0].second.Get<bool>(), true); // kept, though unknown

    EXPECT_TRUE(attributeOf(root, 0).defaultValue->Get<VtArray<float>>().empty());
    // A value of None is stored as a block, so defaultValue is set; it is not the same as having
    // no default.
    EXPECT_TRUE(attributeOf(root, 1).defaultValue->IsBlock());
    const auto& samples = attributeOf(root, 2).timeSamples;
    ASSERT_EQ(samples.size(), 2u);
    EXPECT_EQ(samples.at(1.0).Get<GfVec3d>(), (GfVec3d{{1, 2, 3}}));
    EXPECT_TRUE(samples.at(2.5).IsBlock());
    // Time samples leave the default alone, so an attribute may have samples and no default value.
    EXPECT_FALSE(attributeOf(root, 2).defaultValue.has_value());
    EXPECT_EQ(attributeOf(root, 3).variability, SdfVariability::UNIFORM);
    EXPECT_EQ(attributeOf(root, 3).defaultValue->Get<TfToken>(), TfToken("UsdPreviewSurface"));
    EXPECT_TRUE(attributeOf(root, 4).custom);
    EXPECT_EQ(attributeOf(root, 4).defaultValue->Get<SdfAssetPath>().path, "a@b.png");
    EXPECT_EQ(attributeOf(root, 5).defaultValue->Get<std::string>(), "three \"quotes\"\nand a newline");
    EXPECT_EQ(attributeOf(root, 6).defaultValue->Get<std::string>(), "it's \"\n");
    EXPECT_EQ(attributeOf(root, 7).connections->explicitItems,
              (std::vector<SdfPath>{SdfPath("/M/t.outputs:rgb"), SdfPath("/M/u.outputs:rgb")}));
    const auto& binding = std::get<SdfRelationshipSpec>(root.properties.at(8));
    EXPECT_EQ(binding.targets->explicitItems, std::vector<SdfPath>{SdfPath("/Materials/m0")});
    // The key decides the type of a quoted metadata value: bindMaterialAs and interpolation give
    // tokens, while doc on the blue variant gives a plain string.
    EXPECT_EQ(binding.metadata.at(0).second.Get<TfToken>(), TfToken("strongerThanDescendants"));
    // Without an equals sign the targets stay unset, as opposed to being an empty list.
    EXPECT_FALSE(std::get<SdfRelationshipSpec>(root.properties.at(9)).targets.has_value());
    EXPECT_EQ(attributeOf(root, 10).metadata.at(0).second.Get<TfToken>(), TfToken("faceVarying"));
    EXPECT_EQ(attributeOf(root, 10).metadata.at(1).second.Get<std::int32_t>(), 1);

    ASSERT_EQ(root.variantSets.size(), 1u);
    ASSERT_EQ(root.variantSets[0].variants.size(), 2u);
    EXPECT_EQ(root.variantSets[0].variants[0].name, "red");
    EXPECT_EQ(attributeOf(root.variantSets[0].variants[0], 0).defaultValue->Get<GfVec3f>(), (GfVec3f{{1, 0, 0}}));
    EXPECT_EQ(root.variantSets[0].variants[1].otherMetadata.at(0).second.Get<std::string>(), "blue");
    // The prims and properties inside variants are held in the variant sets, so "child" is the
    // only child here.
    ASSERT_EQ(root.children.size(), 1u);
    EXPECT_EQ(root.children[0].specifier, SdfSpecifier::OVER);
}

TEST(UsdaReader, ReadsWhatTheWriterWrites) {
    // In a raw literal C++ leaves backslashes alone, so the reader itself has to decode \t, \xc3
    // and the others. The expected string further down is an ordinary literal, where C++ has
    // already turned them into bytes.
    SdfLayerData layer = read(R"(#usda 1.0
def Mesh "m" (
    prepend apiSchemas = ["MaterialBindingAPI"]
    prepend references = @a.usda@</a>
)
{
    point3f[] points = [(0.1, 1e-30, -0), (16777216, 3.4028235e38, 1e-45)]
    double d = 16777217
    int[] faceVertexIndices = [0, 1, 2]
    texCoord2f[] primvars:uv0 = [(0, 1)] (
        interpolation = "faceVarying"
    )
    matrix4d xformOp:transform = ( (1, 0, 0, 0), (0, 1, 0, 0), (0, 0, 1, 0), (5, 6, 7, 1) )
    string s = "tab\t \\ \" caf\xc3\xa9 \xf0\x9f\x98\x80"
    asset a = @@@x@@@@
    half h = 0.5
    quatf q = (1, 0, 0, 0)
    bool b = 1
}
)");
    const std::string written = writeUsda(layer);
    const SdfLayerData again = read(written);
    // Equal layers show that no data was lost, and equal text shows that writing again changes
    // nothing.
    EXPECT_EQ(again, layer);
    EXPECT_EQ(writeUsda(again), written);
    const auto& points = attributeOf(layer.rootPrims[0], 0).defaultValue->Get<VtArray<GfVec3f>>();
    EXPECT_EQ(points[0][0], 0.1f);
    EXPECT_EQ(points[0][1], 1e-30f);
    // Zero and negative zero compare equal, so the sign has to be tested by itself.
    EXPECT_TRUE(std::signbit(points[0][2]));
    EXPECT_EQ(points[1][2], 1e-45f);
    // 16777217 is 2^24 + 1, the first whole number a float cannot hold, so a detour through float
    // would give 16777216.
    EXPECT_EQ(attributeOf(layer.rootPrims[0], 1).defaultValue->Get<double>(), 16777217.0);
    EXPECT_EQ(attributeOf(layer.rootPrims[0], 5).defaultValue->Get<std::string>(),
              "tab\t \\ \" caf\xc3\xa9 \xf0\x9f\x98\x80");
    // Four closing @ signs: the last three end the path and the first belongs to it.
    EXPECT_EQ(attributeOf(layer.rootPrims[0], 6).defaultValue->Get<SdfAssetPath>().path, "x@");
}

TEST(UsdaReader, MalformedInputIsAPositionedError) {
    struct Case {
        std::string text;
        std::string error;
    };
    // Positions point at the offending token, or just past the text when it ends too early: def
    // "a" { has 9 characters, hence 2:10. In the last case the first parenthesis is at column 21,
    // so column 85 is the 65th, one more than the 64 levels allowed.
    const std::vector<Case> cases{
        {"#usda 1.0\ndef \"a\" {", "t.usda:2:10: expected '}', found the end of the file"},
        {"#usda 1.0\ndef \"9a\" {}", "t.usda:2:5: invalid prim name \"9a\""},
        {"#usda 1.0\nfoo \"a\" {}", "t.usda:2:1: expected def, over or class, found \"foo\""},
        {"#usda 1.0\ndef \"a\" { float x = \"s\" }", "t.usda:2:21: expected a number, found \"s\""},
        {"#usda 1.0\ndef \"a\" { float3 x = (1, 2) }", "t.usda:2:22: expected a tuple of 3"},
        {"#usda 1.0\ndef \"a\" { flot x = 1 }", "t.usda:2:11: unknown value type \"flot\""},
        {"#usda 1.0\ndef \"a\" { int x = 1.5 }", "t.usda:2:19: expected an integer, found \"1.5\""},
        {"#usda 1.0\ndef \"a\" { uchar x = 256 }", "t.usda:2:21: number out of range for uchar"},
        {"#usda 1.0\ndef \"a\" { int x = 99999999999 }", "t.usda:2:19: number out of range: 99999999999"},
        {"#usda 1.0\ndef \"a\" { rel r = </a/> }", "t.usda:2:19: ill-formed path: /a/"},
        {"#usda 1.0\ndef \"a\" { int[] x = [1, 2 }", "t.usda:2:27: expected ',' or ']', found \"}\""},
        {"#usda 1.0\n(\n  subLayers = [@a@ (offset = x)]\n)", "t.usda:3:30: expected a number, found \"x\""},
        {std::string("PXR-USDC\x08\0\0\0", 12), "binary USD (crate) layers are not supported by this build"},
        {"#usda 1.0\ndef \"a\" { float x = " + std::string(10000, '(') + " }",
         "t.usda:2:85: values nested deeper than 64"},
    };
    // The text is cut in the failure output because one case holds 10,000 parentheses.
    for (const Case& c : cases)
        EXPECT_EQ(errorOf(c.text), c.error) << c.text.substr(0, 60);

    // Numbers of 10,000 digits and prims nested 1,001 deep.
    EXPECT_EQ(errorOf("#usda 1.0\ndef \"a\" { int x = " + std::string(10000, '9') + " }").substr(0, 40),
              "t.usda:2:19: number out of range: 999999");
    // The same digits that are an error for an int become infinity for a double.
    const SdfLayerData huge = read("#usda 1.0\ndef \"a\" { double x = " + std::string(10000, '9') + " }");
    EXPECT_TRUE(std::isinf(attributeOf(huge.rootPrims[0], 0).defaultValue->Get<double>()));
    std::string deep = "#usda 1.0\n";
    for (int i = 0; i < 1001; ++i)
        deep += "def \"p\" {\n";
    deep += std::string(1001, '}');
    EXPECT_EQ(errorOf(deep), "t.usda:1002:1: prims nested deeper than 1000");
    std::string variants = "#usda 1.0\ndef \"p\" {\n";
    for (int i = 0; i < 1000; ++i)
        variants += "variantSet \"v\" = { \"x\" {\n";
    // Each round opened two braces, one for the set and one for the variant, and the last brace
    // closes the prim.
    variants += std::string(2000, '}') + "}";
    EXPECT_EQ(errorOf(variants), "t.usda:1002:24: prims nested deeper than 1000");
    // Exactly 1,000 levels are still accepted, so the limit is inclusive.
    std::string fine = "#usda 1.0\n";
    for (int i = 0; i < 1000; ++i)
        fine += "def \"p\" {\n";
    fine += std::string(1000, '}');
    EXPECT_EQ(errorOf(fine), "(none)");
}

} // namespace

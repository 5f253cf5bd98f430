// Composed stages against real OpenUSD: the usdcheck run flattens each root of the layer sets
// below with OpenUSD; the round trip then opens the root with this stage and OpenUSD's flattened
// output with this stage, and their canonical dumps must be equal. Roots with instances are
// compared with OpenUSD's flattening of a copy without `instanceable`.

#include "StageTestSupport.h"

#include "gnrtest/KeptFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace usdl;
namespace fs = std::filesystem;

// One root layer with the files it needs. The root has to be listed among the files too, because
// only that list is written to disk; each pair is a relative path and the file's text.
struct LayerSet {
    const char* root;
    std::vector<std::pair<const char*, const char*>> files; // beside the root, under a folder of its own
    // Decides which flattened copy the root is compared with and whether it is named in the
    // manifest.
    bool instanced = false;
};

// Built once on first use and shared by the writing test and the round trip, so both go through
// the same roots. In the sublayer set the layers rank root, a, c, b, as c is a sublayer of a. For
// "thing" this gives v = 1 from the root, w = 2 from a, and x = 4 from c, which beats the 3 in b.
const std::vector<LayerSet>& layerSets() {
    // In the variant set the root's selection "red" beats "blue" in the weaker layer. That gives v
    // = 2, while base stays 1, because a prim's own opinion is stronger than one from its variant.
    // In the shading set, connections written under /Looks have to be carried through two
    // references to /root/x/Looks, and the texture path is relative to materials.usda, not to the
    // root.
    static const std::vector<LayerSet> sets = {
        {"sublayers.usda",
         {{"sublayers.usda", R"(#usda 1.0
(
    subLayers = [@sublayers/a.usda@, @sublayers/b.usda@]
)
over "thing"
{
    double v = 1
}
)"},
          {"sublayers/a.usda", R"(#usda 1.0
(
    subLayers = [@deeper/c.usda@]
)
def Xform "thing"
{
    double v = 2
    double w = 2
}
)"},
          {"sublayers/b.usda", "#usda 1.0\ndef \"thing\"\n{\n    double v = 3\n    double w = 3\n    double x = "
                               "3\n}\ndef \"other\"\n{\n}\n"},
          {"sublayers/deeper/c.usda", "#usda 1.0\nover \"thing\"\n{\n    double x = 4\n}\n"}}},
        {"references.usda",
         {{"references.usda", R"(#usda 1.0
def "byDefault" (
    references = @references/asset.usda@
)
{
}
def "byPath" (
    references = @references/asset.usda@</second>
)
{
    double s = 1
}
def "both" (
    prepend references = [@references/asset.usda@</second>, @references/asset.usda@]
)
{
}
def "appended" (
    prepend references = @references/asset.usda@</second>
    append references = @references/asset.usda@
)
{
}
def "deleted" (
    delete references = @references/asset.usda@</second>
    prepend references = [@references/asset.usda@</second>, @references/asset.usda@]
)
{
}
def "internal" (
    references = </byPath>
)
{
    double i = 2
}
def "payloaded" (
    payload = @references/payload.usda@</load>
    references = @references/asset.usda@
)
{
}
def "local" (
    references = @references/asset.usda@
)
{
    double v = 1
}
over "onlyOver"
{
    double o = 1
}
def "off" (
    active = false
)
{
    def "child"
    {
    }
}
class "template"
{
    def "inside"
    {
    }
}
)"},
          {"references/asset.usda", R"(#usda 1.0
(
    defaultPrim = "asset"
)
def Xform "asset"
{
    double v = 10
    double onlyRef = 11
    rel self = </asset/child>
    def "child"
    {
        double c = 12
    }
}
def "second"
{
    double v = 20
    double s = 21
}
)"},
          {"references/payload.usda", "#usda 1.0\ndef \"load\"\n{\n    double v = 30\n    double p = 31\n}\n"}}},
        {"variants.usda",
         {{"variants.usda", R"(#usda 1.0
(
    subLayers = [@variants/model.usda@]
)
over "model" (
    variants = {
        string look = "red"
    }
)
{
}
)"},
          {"variants/model.usda", R"(#usda 1.0
def "model" (
    variants = {
        string look = "blue"
    }
    prepend variantSets = "look"
)
{
    double base = 1
    variantSet "look" = {
        "blue" {
            double v = 1
            def "blueChild"
            {
            }
        }
        "red" {
            double v = 2
            double base = 5
            def "redChild"
            {
            }
        }
    }
}
)"}}},
        {"instances.usda",
         {{"instances.usda", R"(#usda 1.0
def Xform "forest"
{
    def Xform "a" (
        instanceable = true
        references = @instances/tree.usda@</tree>
    )
    {
    }
    def Xform "b" (
        instanceable = true
        references = @instances/tree.usda@</tree>
    )
    {
    }
    def Xform "c" (
        instanceable = true
        references = @instances/tree.usda@</tree>
    )
    {
    }
}
)"},
          {"instances/tree.usda", R"(#usda 1.0
def Xform "tree"
{
    def Mesh "trunk"
    {
        point3f[] points = [(0, 0, 0), (1, 0, 0), (1, 1, 0)]
        int[] faceVertexCounts = [3]
        int[] faceVertexIndices = [0, 1, 2]
    }
}
)"}},
         true},
        {"shading.usda",
         {{"shading.usda", R"(#usda 1.0
def "root"
{
    def "x" (
        references = @shading/generated.usda@</generated>
    )
    {
    }
}
)"},
          {"shading/generated.usda", R"(#usda 1.0
def Xform "generated"
{
    def "Looks" (
        references = @./materials.usda@</Looks>
    )
    {
    }
    def Mesh "mesh"
    {
        rel material:binding = </generated/Looks/mat>
    }
}
)"},
          {"shading/materials.usda", R"(#usda 1.0
def "Looks"
{
    def Material "mat"
    {
        token outputs:surface.connect = </Looks/mat/surface.outputs:surface>
        def Shader "surface"
        {
            uniform token info:id = "UsdPreviewSurface"
            color3f inputs:diffuseColor.connect = </Looks/mat/texture.outputs:rgb>
            token outputs:surface
        }
        def Shader "texture"
        {
            uniform token info:id = "UsdUVTexture"
            asset inputs:file = @textures/wall.png@
            float3 outputs:rgb
        }
    }
}
)"},
          {"shading/textures/wall.png", "png"}}},
        {"zup.usda", {{"zup.usda", R"(#usda 1.0
(
    upAxis = "Z"
    metersPerUnit = 0.5
)
def Xform "z"
{
    double3 xformOp:translate = (0, 0, 1)
    uniform token[] xformOpOrder = ["xformOp:translate"]
}
)"}}},
    };
    return sets;
}

// Kept out of the layer sets because it is written as an entry of a package. Its reference and its
// texture path are relative to this layer, so both must be found inside the same package.
const char* const PACKAGE_ROOT = R"(#usda 1.0
def "scene" (
    references = @parts/part.usda@</part>
)
{
    def Material "mat"
    {
        token outputs:surface.connect = </scene/mat/texture.outputs:rgb>
        def Shader "texture"
        {
            uniform token info:id = "UsdUVTexture"
            asset inputs:file = @textures/wall.png@
            float3 outputs:rgb
        }
    }
}
)";

// Both tests depend on this layout: the first opens these files, and the round trip later looks
// for them under the same names.
void writeLayerSets(const fs::path& folder) {
    for (const LayerSet& set : layerSets())
        for (const auto& [name, text] : set.files)
            usdtest::writeText(folder / name, text);
    // The root layer has to come first, as the first file of a usdz package is the one opened by
    // default.
    usdtest::writePackage(
        folder / "package.usdz",
        {{"root.usda", PACKAGE_ROOT},
         {"parts/part.usda", "#usda 1.0\ndef \"part\"\n{\n    double v = 1\n    def \"sub\"\n    {\n    }\n}\n"},
         {"textures/wall.png", "png"}});
    // Lists just the instanced roots. With the sets above that is one, so the file reads { "load":
    // { "instances.usda": 3 } }.
    std::string manifest = R"({ "load": {)";
    bool first = true;
    for (const LayerSet& set : layerSets())
        if (set.instanced) {
            // The std::string is needed because two C strings cannot be joined with +. The flag
            // puts a comma before each entry but the first.
            manifest += std::string(first ? " " : ", ") + "\"" + set.root + "\": 3";
            first = false;
        }
    usdtest::writeText(folder / "usdcheck.json", manifest + " } }\n");
}

// Gives a text that can be compared for any root, even one that does not open. The failure text
// contains the path, so two failed opens of different files do not pass as equal dumps.
std::string dumpOf(const fs::path& root) {
    const UsdStageRefPtr stage = UsdStage::Open(root.string());
    if (stage == nullptr)
        return "(no stage: " + root.string() + ")";
    std::ostringstream out;
    // Missing metadata is written as an empty axis and 0, so a flattened layer that lost it
    // differs from the source: zup.usda starts with "upAxis Z metersPerUnit 0.5".
    out << "upAxis " << stage->GetRootLayer()->data().upAxis.value_or(TfToken()).GetString() << " metersPerUnit "
        << stage->GetRootLayer()->data().metersPerUnit.value_or(0) << "\n"
        << usdtest::dumpStage(*stage);
    return out.str();
}

TEST(UsdCheck, ComposedLayerSets) {
    // The folder name must stay the same as the one the round trip appends to GNR_USDCHECK_OUTPUT,
    // or that test will not find these files.
    const gnrtest::KeptFolder folder("GNR_USDCHECK_OUTPUT", "UsdCheck.ComposedLayerSets");
    writeLayerSets(folder.path());
    // Without OpenUSD: each root opens without a warning.
    usdtest::Warnings warnings;
    // Searching backwards from position 0 can match only at the start, so npos means that the dump
    // does not begin with the failure text.
    for (const LayerSet& set : layerSets())
        EXPECT_EQ(dumpOf(folder / set.root).rfind("(no stage", 0), std::string::npos) << set.root;
    EXPECT_EQ(dumpOf(folder / "package.usdz").rfind("(no stage", 0), std::string::npos);
    // The streamed part is evaluated only if the expectation fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(warnings.messages.empty()) << warnings.messages.front();
}

// Writes nothing itself: it needs the files of the test above and the flattened output made from
// them between the two runs.
TEST(UsdCheckRoundTrip, ComposedLayerSets) {
    const char* out = std::getenv("GNR_USDCHECK_OUTPUT");
    // Both variables have to be set. The second is only tested for being there; its value is not
    // used.
    if (out == nullptr || std::getenv("GNR_USDCHECK_FLATTENED") == nullptr)
        GTEST_SKIP() << "outside the usdcheck run";
    const fs::path folder = fs::path(out) / "UsdCheck.ComposedLayerSets";
    for (const LayerSet& set : layerSets()) {
        // So references.usda is compared with flattened/references.usda, but instances.usda with
        // flattened/uninstanced/instances.usda. The explicit fs::path gives both branches of the
        // choice one type.
        const fs::path flat =
            folder / "flattened" / (set.instanced ? fs::path("uninstanced") / set.root : fs::path(set.root));
        // A missing file ends the whole test here, with its path shown, instead of turning up as a
        // long difference between dumps.
        ASSERT_TRUE(fs::exists(flat)) << flat;
        EXPECT_EQ(dumpOf(folder / set.root), dumpOf(flat)) << set.root;
    }
    // The package is flattened to a single text layer, hence the other file ending.
    EXPECT_EQ(dumpOf(folder / "package.usdz"), dumpOf(folder / "flattened" / "package.usda"));
}

} // namespace

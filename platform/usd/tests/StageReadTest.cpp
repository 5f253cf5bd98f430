// Opened stages: composition arcs in strength order, list ops, variants, instances, mapped targets,
// layer errors and cycles.

#include "StageTestSupport.h"

#include "usdl/PrimRange.h"
#include "usdl/Schemas.h"

#include "gnrtest/TempDir.h"

#include <gtest/gtest.h>

namespace {

using namespace usdl;
using usdtest::writeText;
namespace fs = std::filesystem;

// Reads at the default time and returns text, so expected values can stand in a table as strings;
// a double 1 reads "1". A missing attribute and one without a value both give "(none)", so a case
// that expects it doesn't tell the two apart.
std::string valueOf(UsdStage& stage, const std::string& path, const std::string& name) {
    VtValue value;
    const UsdAttribute attribute = stage.GetPrimAtPath(SdfPath(path)).GetAttribute(TfToken(name));
    if (!attribute.Get(&value))
        return "(none)";
    return formatValue(value);
}

std::vector<std::string> childNames(UsdStage& stage, const std::string& path) {
    std::vector<std::string> names;
    for (const UsdPrim& child : stage.GetPrimAtPath(SdfPath(path)).GetAllChildren())
        names.push_back(child.GetName().GetString());
    return names;
}

// The layers have to be written before open, since sublayers, references and payloads are read
// while the stage is composed. Trouble with those shows up in warnings and not in the returned
// stage, which is null only if the root itself can't be read.
class StageRead : public ::testing::Test {
protected:
    UsdStageRefPtr open(const std::string& root) { return UsdStage::Open((dir / root).string()); }
    gnrtest::TempDir dir;
    usdtest::Warnings warnings;
};

// A layer's own sublayers come right after it and before its next sibling, so the order is root,
// a, c, b. Hence x is 4: c, nested below a, beats the 3 in b, although b is listed directly in the
// root.
TEST_F(StageRead, SubLayersStrongestFirstWithOverrides) {
    writeText(dir / "root.usda", R"(#usda 1.0
(
    subLayers = [@layers/a.usda@, @layers/b.usda@]
)
over "thing" { double v = 1 }
)");
    writeText(dir / "layers/a.usda", R"(#usda 1.0
(
    subLayers = [@deeper/c.usda@]
)
def Xform "thing" { double v = 2  double w = 2 }
)");
    writeText(dir / "layers/b.usda",
              "#usda 1.0\ndef \"thing\" { double v = 3  double w = 3  double x = 3 }\ndef \"other\" {}\n");
    writeText(dir / "layers/deeper/c.usda", "#usda 1.0\nover \"thing\" { double x = 4 }\n");
    const UsdStageRefPtr stage = open("root.usda");
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(valueOf(*stage, "/thing", "v"), "1");
    EXPECT_EQ(valueOf(*stage, "/thing", "w"), "2");
    EXPECT_EQ(valueOf(*stage, "/thing", "x"), "4");
    const UsdPrim thing = stage->GetPrimAtPath(SdfPath("/thing"));
    // The root only says over, without a type, so both the type and the defined state have to come
    // from weaker layers, here from the def Xform in a.usda.
    EXPECT_EQ(thing.GetTypeName().GetString(), "Xform");
    EXPECT_TRUE(thing.IsDefined());
    // Names from weaker layers first.
    EXPECT_EQ(childNames(*stage, "/"), (std::vector<std::string>{"thing", "other"}));
    const SdfPrimSpecHandleVector stack = thing.GetPrimStack();
    ASSERT_EQ(stack.size(), 4u);
    EXPECT_EQ(fs::path(stack[0]->GetLayer()->GetRealPath()).filename(), "root.usda");
    EXPECT_EQ(fs::path(stack[1]->GetLayer()->GetRealPath()).filename(), "a.usda");
    EXPECT_EQ(fs::path(stack[2]->GetLayer()->GetRealPath()).filename(), "c.usda");
    EXPECT_EQ(fs::path(stack[3]->GetLayer()->GetRealPath()).filename(), "b.usda");
    EXPECT_EQ(stack[0]->GetLayer()->GetFileFormat()->GetFormatId().GetString(), "usda");
    EXPECT_TRUE(warnings.messages.empty());
}

// One layer set per arc; each case names a prim, an attribute and the value that wins.
TEST_F(StageRead, ArcsComposeInStrengthOrder) {
    writeText(dir / "assets/asset.usda", R"(#usda 1.0
(
    defaultPrim = "asset"
)
def Xform "asset" {
    double v = 10
    double onlyRef = 11
    def "child" { double c = 12 }
}
def "second" { double v = 20  double s = 21 }
)");
    writeText(dir / "assets/payload.usda", R"(#usda 1.0
def "load" { double v = 30  double p = 31 }
)");
    writeText(dir / "root.usda", R"(#usda 1.0
def "byDefault" ( references = @assets/asset.usda@ ) {}
def "byPath" ( references = @assets/asset.usda@</second> ) { double s = 1 }
def "both" ( prepend references = [@assets/asset.usda@</second>, @assets/asset.usda@] ) {}
def "appended" ( prepend references = @assets/asset.usda@</second>
                 append references = @assets/asset.usda@ ) {}
def "internal" ( references = </byPath> ) {}
def "internalDefault" ( references = <> ) {}
def "payloaded" ( payload = @assets/payload.usda@</load> references = @assets/asset.usda@ ) {}
def "local" ( references = @assets/asset.usda@ ) { double v = 1 }
)");
    writeText(dir / "weak.usda", "");
    const UsdStageRefPtr stage = open("root.usda");
    ASSERT_NE(stage, nullptr);
    struct Case {
        const char* prim;
        const char* attribute;
        const char* value;
    };
    // A reference without a path takes the asset's default prim, so /byDefault gets 10 and /byPath
    // 20. Earlier references are stronger and prepended ones precede appended ones, but the weaker
    // still fills gaps, hence onlyRef 11 on /both. /internal goes through /byPath and meets its
    // local s of 1 before the 21 behind it. <> asks for this layer's default prim, and root.usda
    // names none. /payloaded writes its payload first, yet the reference's 10 beats the payload's
    // 30.
    const Case cases[] = {
        {"/byDefault", "v", "10"},  {"/byDefault/child", "c", "12"},  {"/byPath", "v", "20"},
        {"/byPath", "s", "1"},      {"/byPath", "onlyRef", "(none)"}, {"/both", "v", "20"},
        {"/both", "onlyRef", "11"}, {"/appended", "v", "20"},         {"/appended", "onlyRef", "11"},
        {"/internal", "s", "1"},    {"/internal", "v", "20"},         {"/internalDefault", "v", "(none)"},
        {"/payloaded", "v", "10"},  {"/payloaded", "p", "31"},        {"/local", "v", "1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(valueOf(*stage, c.prim, c.attribute), c.value) << c.prim << "." << c.attribute;
    EXPECT_EQ(stage->GetPrimAtPath(SdfPath("/byDefault")).GetTypeName().GetString(), "Xform");
}

// List edits are applied from the weakest layer up. The references start as [/a, /b] in sub.usda,
// become [/a, /b, /d] with mid.usda and [/c, /b, /d] with the root. So attribute a is 3 from /c,
// and b is 2 because /b stands before /d. The relationship s goes the same way: [/t1, /t2], then
// [/t2], then [/t9, /t2].
TEST_F(StageRead, ListOpsAcrossLayers) {
    writeText(dir / "root.usda", R"(#usda 1.0
(
    subLayers = [@mid.usda@, @sub.usda@]
)
over "p" ( delete references = </a> prepend references = </c> ) {
    prepend rel s = </t9>
    rel r = [</t3>]
}
)");
    writeText(dir / "mid.usda", R"(#usda 1.0
over "p" ( append references = </d> ) {
    delete rel s = </t1>
}
)");
    writeText(dir / "sub.usda", R"(#usda 1.0
def "a" { double a = 1 }
def "b" { double b = 2 }
def "c" { double a = 3 }
def "d" { double d = 4  double b = 5 }
def "p" ( references = [</a>, </b>] ) {
    rel s = [</t1>, </t2>]
}
)");
    const UsdStageRefPtr stage = open("root.usda");
    ASSERT_NE(stage, nullptr);
    // What follows << is evaluated only when the check fails, so front() isn't called on an empty
    // list.
    EXPECT_TRUE(warnings.messages.empty()) << warnings.messages.front();
    EXPECT_EQ(valueOf(*stage, "/p", "a"), "3");
    EXPECT_EQ(valueOf(*stage, "/p", "b"), "2");
    EXPECT_EQ(valueOf(*stage, "/p", "d"), "4");
    std::vector<SdfPath> targets;
    const UsdPrim p = stage->GetPrimAtPath(SdfPath("/p"));
    EXPECT_TRUE(p.GetRelationship(TfToken("s")).GetTargets(&targets));
    EXPECT_EQ(targets, (std::vector<SdfPath>{SdfPath("/t9"), SdfPath("/t2")}));
    // targets still holds the two paths from above, so GetTargets has to replace the content and
    // not append to it.
    EXPECT_TRUE(p.GetRelationship(TfToken("r")).GetTargets(&targets));
    EXPECT_EQ(targets, std::vector<SdfPath>{SdfPath("/t3")});
}

// A selection composes like other opinions, so the root's "red" beats the "blue" in model.usda.
// The chosen variant is weaker than the prim's own opinions: base stays 1 though "red" says 5. On
// /unselected nothing is chosen, and its single variant is not taken by default.
TEST_F(StageRead, VariantSelectionFromAStrongerLayer) {
    writeText(dir / "root.usda", R"(#usda 1.0
(
    subLayers = [@model.usda@]
)
over "model" ( variants = { string look = "red" } ) {}
)");
    writeText(dir / "model.usda", R"(#usda 1.0
def "model" (
    variants = { string look = "blue" }
    prepend variantSets = "look"
) {
    double base = 1
    variantSet "look" = {
        "blue" { double v = 1  def "blueChild" {} }
        "red" { double v = 2  double base = 5  def "redChild" {} }
    }
}
def "unselected" ( prepend variantSets = "look" ) {
    variantSet "look" = { "red" { double v = 2 } }
}
)");
    const UsdStageRefPtr stage = open("root.usda");
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(valueOf(*stage, "/model", "v"), "2");
    EXPECT_EQ(valueOf(*stage, "/model", "base"), "1"); // local opinions over variants
    EXPECT_EQ(childNames(*stage, "/model"), std::vector<std::string>{"redChild"});
    EXPECT_EQ(valueOf(*stage, "/unselected", "v"), "(none)");
}

// Three prims each miss one condition of the plain traversal: /off is inactive, /onlyOver has no
// def and /template is a class. The state passes down: /off/child isn't there, /onlyOver/below
// isn't defined in spite of its own def, and /template/inside is abstract. That leaves /visible as
// the one prim visited.
TEST_F(StageRead, InactiveOverAndClassPrims) {
    writeText(dir / "root.usda", R"(#usda 1.0
def "off" ( active = false ) { def "child" {} }
over "onlyOver" { def "below" {} }
class "template" { def "inside" {} }
def Mesh "visible" {}
)");
    const UsdStageRefPtr stage = open("root.usda");
    ASSERT_NE(stage, nullptr);
    EXPECT_FALSE(stage->GetPrimAtPath(SdfPath("/off")).IsActive());
    EXPECT_FALSE(stage->GetPrimAtPath(SdfPath("/off/child")).IsValid());
    EXPECT_FALSE(stage->GetPrimAtPath(SdfPath("/onlyOver")).IsDefined());
    EXPECT_FALSE(stage->GetPrimAtPath(SdfPath("/onlyOver/below")).IsDefined());
    EXPECT_TRUE(stage->GetPrimAtPath(SdfPath("/template/inside")).IsAbstract());
    std::vector<std::string> visited;
    for (const UsdPrim& prim : UsdPrimRange::Stage(stage))
        visited.push_back(prim.GetPath().GetString());
    EXPECT_EQ(visited, std::vector<std::string>{"/visible"});
    EXPECT_TRUE(stage->GetPrimAtPath(SdfPath("/visible")).IsA<UsdGeomMesh>());
}

// Three instances share one asset, but its prims are addressed under each instance's own path.
// Traversal stops at the instances unless proxies are asked for: four prims without them, ten with
// them.
TEST_F(StageRead, InstancesShowThePrototypeAsInstanceProxies) {
    writeText(dir / "assets/tree.usda", R"(#usda 1.0
def Xform "tree" { def Mesh "trunk" { int[] faceVertexCounts = [3] } def "leaves" {} }
)");
    writeText(dir / "root.usda", R"(#usda 1.0
def "forest" {
    def "a" ( instanceable = true references = @assets/tree.usda@</tree> ) {}
    def "b" ( instanceable = true references = @assets/tree.usda@</tree> ) {}
    def "c" ( instanceable = true references = @assets/tree.usda@</tree> ) {}
}
)");
    const UsdStageRefPtr stage = open("root.usda");
    ASSERT_NE(stage, nullptr);
    std::vector<std::string> withProxies;
    for (const UsdPrim& prim : UsdPrimRange::Stage(stage, UsdTraverseInstanceProxies()))
        withProxies.push_back(prim.GetPath().GetString());
    EXPECT_EQ(withProxies, (std::vector<std::string>{"/forest", "/forest/a", "/forest/a/trunk", "/forest/a/leaves",
                                                     "/forest/b", "/forest/b/trunk", "/forest/b/leaves", "/forest/c",
                                                     "/forest/c/trunk", "/forest/c/leaves"}));
    std::vector<std::string> plain;
    for (const UsdPrim& prim : UsdPrimRange::Stage(stage))
        plain.push_back(prim.GetPath().GetString());
    EXPECT_EQ(plain, (std::vector<std::string>{"/forest", "/forest/a", "/forest/b", "/forest/c"}));
    // Lookup by path reaches a proxy without a traversal flag, and it works through the second
    // instance as well as the first.
    const UsdPrim trunk = stage->GetPrimAtPath(SdfPath("/forest/b/trunk"));
    EXPECT_TRUE(trunk.IsInstanceProxy());
    EXPECT_TRUE(stage->GetPrimAtPath(SdfPath("/forest/b")).IsInstance());
    EXPECT_TRUE(trunk.IsA<UsdGeomMesh>());

    // Pruning skips a subtree.
    std::vector<std::string> pruned;
    // Pruning needs the iterator, so the loop is written out. PruneChildren has to come before the
    // ++ that would step into the subtree. The prim itself has been visited by then, which is why
    // /forest/a and /forest/b are listed without their children.
    UsdPrimRange range = UsdPrimRange::Stage(stage, UsdTraverseInstanceProxies());
    for (auto it = range.begin(); it != range.end(); ++it) {
        pruned.push_back(it->GetPath().GetString());
        if (it->GetName().GetString() == "a" || it->GetName().GetString() == "b")
            it.PruneChildren();
    }
    EXPECT_EQ(pruned, (std::vector<std::string>{"/forest", "/forest/a", "/forest/b", "/forest/c", "/forest/c/trunk",
                                                "/forest/c/leaves"}));
}

// Paths are translated at each hop: /Looks/mat/surface in materials.usda becomes
// /generated/Looks/mat/surface in generated.usda and /root/x/Looks/mat/surface on the stage. Left
// as written, bindings and connections would name prims the stage doesn't have.
TEST_F(StageRead, TargetsAndConnectionsAreMappedAcrossReferences) {
    writeText(dir / "assets/materials.usda", R"(#usda 1.0
def "Looks" {
    def Material "mat" {
        token outputs:surface.connect = </Looks/mat/surface.outputs:surface>
        def Shader "surface" { uniform token info:id = "UsdPreviewSurface" token outputs:surface }
    }
}
def "outside" {}
)");
    writeText(dir / "assets/generated.usda", R"(#usda 1.0
def Xform "generated" {
    def "Looks" ( references = @./materials.usda@</Looks> ) {}
    def Mesh "mesh" {
        rel material:binding = </generated/Looks/mat>
        rel elsewhere = [</outside>, </generated/mesh>]
    }
}
)");
    writeText(dir / "root.usda", R"(#usda 1.0
def "root" { def "x" ( references = @assets/generated.usda@</generated> ) {} }
)");
    const UsdStageRefPtr stage = open("root.usda");
    ASSERT_NE(stage, nullptr);
    std::vector<SdfPath> targets;
    stage->GetPrimAtPath(SdfPath("/root/x/mesh")).GetRelationship(TfToken("material:binding")).GetTargets(&targets);
    EXPECT_EQ(targets, std::vector<SdfPath>{SdfPath("/root/x/Looks/mat")});
    stage->GetPrimAtPath(SdfPath("/root/x/mesh")).GetRelationship(TfToken("elsewhere")).GetTargets(&targets);
    EXPECT_EQ(targets, std::vector<SdfPath>{SdfPath("/root/x/mesh")}); // outside the referenced prim: dropped
    std::vector<SdfPath> sources;
    stage->GetPrimAtPath(SdfPath("/root/x/Looks/mat"))
        .GetAttribute(TfToken("outputs:surface"))
        .GetConnections(&sources);
    EXPECT_EQ(sources, std::vector<SdfPath>{SdfPath("/root/x/Looks/mat/surface.outputs:surface")});
}

TEST_F(StageRead, UnreadableLayersAreDroppedWithAWarning) {
    writeText(dir / "bad.usda", "#usda 1.0\ndef \"x\" {\n");
    // A .usd file may be text or binary, so the leading bytes have to mark this one as a crate
    // file; the zeros after them read as version 0.0.0.
    writeText(dir / "crate.usd", std::string("PXR-USDC") + std::string(80, '\0'));
    writeText(dir / "root.usda", R"(#usda 1.0
(
    subLayers = [@missing.usda@, @bad.usda@]
)
def "a" ( references = @crate.usd@</x> ) { double v = 1 }
def "b" ( payload = @missing.usda@</x> ) {}
)");
    // A sublayer, reference or payload that can't be read costs the stage only the opinions it
    // would have brought: /a keeps its own v and /b stays a valid prim.
    const UsdStageRefPtr stage = open("root.usda");
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(valueOf(*stage, "/a", "v"), "1");
    EXPECT_TRUE(stage->GetPrimAtPath(SdfPath("/b")).IsValid());
    EXPECT_TRUE(warnings.has("USD layer could not be read: " + (dir / "missing.usda").generic_string()));
    EXPECT_TRUE(warnings.has("USD layer could not be read: " + (dir / "bad.usda").generic_string()));
    EXPECT_TRUE(warnings.has("unsupported USD crate file version 0.0.0"));

    // From here on the root layer itself is unreadable, and Open returns null instead of an empty
    // stage. The list is emptied so that the crate warning checked below can't be the one from the
    // first part.
    warnings.messages.clear();
    EXPECT_EQ(UsdStage::Open((dir / "nothing.usda").string()), nullptr);
    EXPECT_TRUE(warnings.has("USD layer could not be read: " + (dir / "nothing.usda").string()));
    EXPECT_EQ(UsdStage::Open((dir / "bad.usda").string()), nullptr);
    EXPECT_EQ(UsdStage::Open((dir / "crate.usd").string()), nullptr);
    EXPECT_TRUE(warnings.has("unsupported USD crate file version 0.0.0"));
}

// Composition could run on in three ways: a real cycle, a long chain without one, and a graph that
// is shallow but doubles at each level. All three must end with a stage and the same warning.
TEST_F(StageRead, CyclesAndTheDepthLimitAreDropped) {
    writeText(dir / "a.usda", "#usda 1.0\n(\n subLayers = [@b.usda@]\n)\ndef \"p\" ( references = @b.usda@</q> ) {}\n");
    writeText(dir / "b.usda",
              "#usda 1.0\n(\n subLayers = [@a.usda@]\n)\ndef \"q\" ( references = @a.usda@</p> ) { double v = 1 }\n");
    // Each layer references the next; the 70th is never reached.
    for (int i = 0; i < 70; ++i)
        writeText(dir / "chain" / ("l" + std::to_string(i) + ".usda"),
                  "#usda 1.0\ndef \"p\" ( references = @l" + std::to_string(i + 1) + ".usda@</p> ) { double d" +
                      std::to_string(i) + " = 1 }\n");
    // Two references of one asset at every level: many nodes, no cycle.
    for (int i = 0; i < 30; ++i)
        writeText(dir / "wide" / ("w" + std::to_string(i) + ".usda"),
                  "#usda 1.0\ndef \"p\" ( references = [@w" + std::to_string(i + 1) + ".usda@</p>, @w" +
                      std::to_string(i + 1) + ".usda@</q>] ) {}\ndef \"q\" ( references = [@w" + std::to_string(i + 1) +
                      ".usda@</p>, @w" + std::to_string(i + 1) + ".usda@</q>] ) {}\n");
    // The two layers name each other both as sublayers and through /p and /q. Only the repeated
    // step is dropped, so /p still reaches /q and gets its v.
    const UsdStageRefPtr stage = open("a.usda");
    ASSERT_NE(stage, nullptr);
    EXPECT_TRUE(warnings.has("USD composition cycle or depth limit at "));
    EXPECT_EQ(valueOf(*stage, "/p", "v"), "1");

    warnings.messages.clear();
    const UsdStageRefPtr chain = open("chain/l0.usda");
    ASSERT_NE(chain, nullptr);
    EXPECT_TRUE(warnings.has("USD composition cycle or depth limit at /p"));
    // Each chain layer adds its number to the attribute name, so the names show how deep
    // composition went. l63 is still composed and l66 is not; the exact limit between them is left
    // open.
    EXPECT_EQ(valueOf(*chain, "/p", "d63"), "1");
    EXPECT_EQ(valueOf(*chain, "/p", "d66"), "(none)");

    warnings.messages.clear();
    // /p and /q each reference both prims of the next layer, so level n holds 2^n nodes, and w29
    // alone would need 2^29, over 500 million. The 30 levels are fewer than the chain got through,
    // so a limit on depth wouldn't stop this; the number of nodes has to be bounded too.
    const UsdStageRefPtr wide = open("wide/w0.usda");
    ASSERT_NE(wide, nullptr);
    EXPECT_TRUE(warnings.has("USD composition cycle or depth limit at /p"));
}

TEST_F(StageRead, InheritsAndSpecializesAreReportedOncePerPrim) {
    writeText(dir / "root.usda", R"(#usda 1.0
class "base" { double v = 1 }
def "a" ( inherits = </base> specializes = </base> ) { def "child" {} }
)");
    const UsdStageRefPtr stage = open("root.usda");
    ASSERT_NE(stage, nullptr);
    // Both arcs name the same class, yet each kind gets its own warning, and just one although /a
    // also has a child. The arcs bring no opinions, so v from /base is absent.
    EXPECT_EQ(warnings.count("USD composition arc not supported (inherits) at /a"), 1u);
    EXPECT_EQ(warnings.count("USD composition arc not supported (specializes) at /a"), 1u);
    EXPECT_EQ(valueOf(*stage, "/a", "v"), "(none)");
}

TEST_F(StageRead, PackagesReadTheirMembers) {
    // The first member of a package is its root layer, c.usda here and root.usda in the outer one,
    // so the order of these lists matters. The inner package is built in memory because it becomes
    // a member of the outer one.
    const std::string inner = usdtest::packageBytes({
        {"c.usda", "#usda 1.0\ndef \"c\" { asset tex = @tex/c.png@ }\n"},
        {"tex/c.png", "png"},
    });
    usdtest::writePackage(
        dir / "pkg.usdz",
        {
            {"root.usda",
             "#usda 1.0\n(\n subLayers = [@layers/sub.usda@]\n)\ndef \"a\" ( references = @inner.usdz@</c> ) {}\n"},
            {"layers/sub.usda",
             "#usda 1.0\ndef \"tex\" ( references = @../parts/p.usda@</p> ) { asset file = @../tex/wall.png@ }\n"},
            {"parts/p.usda", "#usda 1.0\ndef \"p\" { double v = 1 }\n"},
            {"tex/wall.png", "png"},
            {"inner.usdz", inner},
            {"packed.usda", "#usda 1.0\ndef \"z\" {}\n", true},
        });
    // Asset paths in a member are resolved from that member's own folder inside the package:
    // ../parts/p.usda, seen from layers/sub.usda, is parts/p.usda, which gives /tex its v.
    const UsdStageRefPtr stage = open("pkg.usdz");
    // The stage could be null with no warning collected, so here the message has to test for an
    // empty list before calling front().
    ASSERT_NE(stage, nullptr) << (warnings.messages.empty() ? "" : warnings.messages.front());
    EXPECT_EQ(stage->GetRootLayer()->GetFileFormat()->GetFormatId().GetString(), "usdz");
    const std::string pkg = (dir / "pkg.usdz").generic_string();
    // The root layer goes by the path of the package file alone. Other members are written
    // pkg[member], and a package referenced as a whole is pkg[inner.usdz], without naming c.usda.
    EXPECT_EQ(stage->GetRootLayer()->GetRealPath(), pkg);
    EXPECT_EQ(valueOf(*stage, "/tex", "v"), "1");
    const SdfPrimSpecHandleVector stack = stage->GetPrimAtPath(SdfPath("/tex")).GetPrimStack();
    ASSERT_EQ(stack.size(), 2u);
    EXPECT_EQ(stack[0]->GetLayer()->GetRealPath(), pkg + "[layers/sub.usda]");
    EXPECT_EQ(stack[1]->GetLayer()->GetRealPath(), pkg + "[parts/p.usda]");
    const SdfPrimSpecHandleVector nested = stage->GetPrimAtPath(SdfPath("/a")).GetPrimStack();
    ASSERT_EQ(nested.size(), 2u);
    EXPECT_EQ(nested[1]->GetLayer()->GetRealPath(), pkg + "[inner.usdz]");
    EXPECT_EQ(nested[1]->GetLayer()->GetFileFormat()->GetFormatId().GetString(), "usdz");
    EXPECT_TRUE(warnings.messages.empty()) << warnings.messages.front();

    // A nested member by its full path; a compressed member cannot be read.
    writeText(dir / "outer.usda", "#usda 1.0\ndef \"n\" ( references = @pkg.usdz[inner.usdz[c.usda]]@</c> ) {}\n"
                                  "def \"z\" ( references = @pkg.usdz[packed.usda]@</z> ) {}\n");
    const UsdStageRefPtr outer = open("outer.usda");
    ASSERT_NE(outer, nullptr);
    const SdfPrimSpecHandleVector c = outer->GetPrimAtPath(SdfPath("/n")).GetPrimStack();
    ASSERT_EQ(c.size(), 2u);
    // This reference names the member itself, so the layer's path keeps the full nesting, unlike
    // the same prim reached through the inner package above.
    EXPECT_EQ(c[1]->GetLayer()->GetRealPath(), pkg + "[inner.usdz[c.usda]]");
    EXPECT_TRUE(warnings.has("the member \"packed.usda\" is compressed or encrypted"));
    // Specs go dormant with their stage.
    const SdfPrimSpecHandle handle = c[1];
    const_cast<UsdStageRefPtr&>(outer).reset();
    EXPECT_TRUE(handle.IsDormant());
    EXPECT_EQ(handle.GetLayer(), nullptr);
}

TEST_F(StageRead, SupportedFiles) {
    // None of these files is created, so the answer comes from the name alone. Only the last
    // extension counts and its case doesn't: dir/a.UsdZ passes, a.usd.bak fails, and usda without
    // a dot has no extension.
    for (const char* name : {"a.usd", "a.USDA", "a.usdc", "dir/a.UsdZ"})
        EXPECT_TRUE(UsdStage::IsSupportedFile(name)) << name;
    for (const char* name : {"a.obj", "a.usd.bak", "usda", "a."})
        EXPECT_FALSE(UsdStage::IsSupportedFile(name)) << name;
}

} // namespace

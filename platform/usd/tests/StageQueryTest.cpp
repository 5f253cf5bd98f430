// What the decoder asks of an opened stage: transforms, stage metadata, mesh and cube attributes,
// primvars, bindings and shading, and the confinement of the default resolver.

#include "StageTestSupport.h"

#include "usdl/PrimRange.h"
#include "usdl/Schemas.h"
#include "usdl/XformCache.h"
#include "usdl/ZipFile.h"

#include "gnrtest/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace usdl;
using usdtest::writeText;
namespace fs = std::filesystem;

// GoogleTest builds a new fixture for each test, so the folder and the collected warnings are
// never shared between tests. Warnings pile up within a test, so one that wants to look at a
// single step has to clear messages first.
class StageQuery : public ::testing::Test {
protected:
    // The header is added here, so the text passed in starts with stage metadata or with prims. A
    // second call in one test overwrites the same root.usda while the first stage may still be
    // held, and the new stage must come from the new bytes: StageMetadataAndGeometry expects up
    // axis Y, then Z.
    UsdStageRefPtr openText(const std::string& text) {
        writeText(dir / "root.usda", "#usda 1.0\n" + text);
        return UsdStage::Open((dir / "root.usda").string());
    }
    gnrtest::TempDir dir;
    usdtest::Warnings warnings;
};

// With row vectors the first three rows are the images of x, y and z and the fourth is the
// translation, so a move by (5, 6, 7) ends in {5, 6, 7, 1}.
GfMatrix4d rows(std::array<std::array<double, 4>, 4> r) {
    GfMatrix4d m;
    m.rows = r;
    return m;
}

void expectNear(const GfMatrix4d& actual, const GfMatrix4d& expected, const std::string& what) {
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = 0; j < 4; ++j)
            EXPECT_NEAR(actual[i][j], expected[i][j], 1e-9) << what << " [" << i << "][" << j << "]";
}

// Each prim's world transform at the earliest time, worked out by hand (row vectors).
TEST_F(StageQuery, TransformsInOpOrder) {
    // The op listed last acts on a point first. For /trs the point (0, 1, 0) is scaled to (0, 2,
    // 0), turned about X to (0, 0, 2) and moved to (1, 2, 5).
    const UsdStageRefPtr stage = openText(R"(
def Xform "trs" {
    double3 xformOp:translate = (1, 2, 3)
    float3 xformOp:rotateXYZ = (90, 0, 0)
    float3 xformOp:scale = (2, 2, 2)
    uniform token[] xformOpOrder = ["xformOp:translate", "xformOp:rotateXYZ", "xformOp:scale"]
}
def Xform "rotZ" {
    float xformOp:rotateZ = 90
    uniform token[] xformOpOrder = ["xformOp:rotateZ"]
}
def Xform "zyx" {
    float3 xformOp:rotateZYX = (90, 90, 0)
    uniform token[] xformOpOrder = ["xformOp:rotateZYX"]
}
def Xform "orient" {
    quatf xformOp:orient = (0.70710678, 0, 0, 0.70710678)
    uniform token[] xformOpOrder = ["xformOp:orient"]
}
def Xform "matrix" {
    matrix4d xformOp:transform = ((1, 0, 0, 0), (0, 1, 0, 0), (0, 0, 1, 0), (5, 6, 7, 1))
    uniform token[] xformOpOrder = ["xformOp:transform"]
}
def Xform "inverted" {
    double3 xformOp:translate:pivot = (1, 0, 0)
    float xformOp:rotateY = 90
    uniform token[] xformOpOrder = ["xformOp:translate:pivot", "xformOp:rotateY", "!invert!xformOp:translate:pivot"]
}
def Xform "parent" {
    double3 xformOp:translate = (10, 0, 0)
    uniform token[] xformOpOrder = ["xformOp:translate"]
    def Xform "reset" {
        double3 xformOp:translate = (0, 1, 0)
        uniform token[] xformOpOrder = ["!resetXformStack!", "xformOp:translate"]
    }
    def Xform "inherits" {
        double3 xformOp:translate = (0, 1, 0)
        uniform token[] xformOpOrder = ["xformOp:translate"]
    }
}
def Xform "sampled" {
    double3 xformOp:translate.timeSamples = { 5: (7, 0, 0), 1: (3, 0, 0) }
    uniform token[] xformOpOrder = ["xformOp:translate"]
}
def Xform "none" {}
)");
    ASSERT_NE(stage, nullptr);
    struct Case {
        const char* path;
        GfMatrix4d world;
    };
    // /zyx needs two non-zero angles to pin the order: applied as XYZ, x would go to -z and not to
    // y. The /orient quaternion has its real part first and is rounded to eight digits, so its
    // squared length misses 1 by about 3e-9; it meets the 1e-9 tolerance only if the conversion
    // normalises it. /sampled lists time 5 before time 1, so the earliest sample has to be found
    // by time, not by position.
    const Case cases[] = {
        // scale 2, then 90 degrees about X (y to z), then the translation
        {"/trs", rows({{{2, 0, 0, 0}, {0, 0, 2, 0}, {0, -2, 0, 0}, {1, 2, 3, 1}}})},
        {"/rotZ", rows({{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}})},
        // Z first (x to y), then Y (z to x): x to y, y to -x... as Rz * Ry
        {"/zyx", rows({{{0, 1, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}}})},
        {"/orient", rows({{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}})},
        {"/matrix", rows({{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {5, 6, 7, 1}}})},
        // about the pivot (1, 0, 0): the origin goes to (1, 0, 1)
        {"/inverted", rows({{{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {1, 0, 1, 1}}})},
        {"/parent/reset", rows({{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 1, 0, 1}}})},
        {"/parent/inherits", rows({{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {10, 1, 0, 1}}})},
        {"/sampled", rows({{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {3, 0, 0, 1}}})},
        {"/none", GfMatrix4d()},
    };
    // One cache serves all cases. /parent/reset and /parent/inherits share a parent at (10, 0, 0),
    // yet the first must come out at (0, 1, 0) and the second at (10, 1, 0).
    UsdGeomXformCache cache(UsdTimeCode::EarliestTime());
    for (const Case& c : cases)
        expectNear(cache.GetLocalToWorldTransform(stage->GetPrimAtPath(SdfPath(c.path))), c.world, c.path);
    // Starts false so that only the call can make it true. A caller that multiplies local
    // transforms itself needs this flag to know that the parent's must be left out.
    bool resets = false;
    cache.GetLocalTransformation(stage->GetPrimAtPath(SdfPath("/parent/reset")), &resets);
    EXPECT_TRUE(resets);
    // At the default time the samples are not seen.
    UsdGeomXformCache defaults;
    expectNear(defaults.GetLocalToWorldTransform(stage->GetPrimAtPath(SdfPath("/sampled"))), GfMatrix4d(), "default");
}

// A bare cube first shows the fallbacks, then a second stage gives authored values. size and
// orientation are reused between checks, so a Get that returned true without writing would leave a
// stale value and fail.
TEST_F(StageQuery, StageMetadataAndGeometry) {
    const UsdStageRefPtr plain = openText("def Cube \"c\" {}\n");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(UsdGeomGetStageUpAxis(plain).GetString(), "Y");
    EXPECT_DOUBLE_EQ(UsdGeomGetStageMetersPerUnit(plain), 0.01);
    double size = 0;
    const UsdPrim cube = plain->GetPrimAtPath(SdfPath("/c"));
    EXPECT_TRUE(cube.IsA<UsdGeomCube>());
    EXPECT_TRUE(UsdGeomCube(cube).GetSizeAttr().Get(&size));
    EXPECT_EQ(size, 2.0);
    // Get succeeds on the schema fallback of 2, so its return value can't tell whether the file
    // gave a size; this call can.
    EXPECT_FALSE(UsdGeomCube(cube).GetSizeAttr().HasAuthoredValue());

    const UsdStageRefPtr stage = openText(R"(
(
    upAxis = "Z"
    metersPerUnit = 1
)
def Mesh "m" {
    point3f[] points = [(0, 0, 0), (1, 0, 0), (1, 1, 0)]
    int[] faceVertexIndices = [0, 1, 2]
    int[] faceVertexCounts = [3]
    uniform token orientation = "leftHanded"
    normal3f[] normals = [(0, 0, 1)] ( interpolation = "uniform" )
    color3f[] primvars:displayColor = [(1, 0, 0)] ( interpolation = "constant" )
    float[] primvars:displayOpacity = [0.5]
    texCoord2f[] primvars:st = [(0, 0), (1, 0), (1, 1)] ( interpolation = "faceVarying" elementSize = 1 )
    int[] primvars:st:indices = [0, 1, 2]
    float2[] primvars:uv2 = [(0, 0)] ( interpolation = "vertex" elementSize = 2 )
    double3 xformOp:translate.timeSamples = { 1: (0, 0, 0) }
}
def Mesh "bare" { point3f[] points = [] }
def Cube "sized" { double size = 4 }
)");
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(UsdGeomGetStageUpAxis(stage).GetString(), "Z");
    EXPECT_DOUBLE_EQ(UsdGeomGetStageMetersPerUnit(stage), 1.0);
    const UsdGeomMesh mesh(stage->GetPrimAtPath(SdfPath("/m")));
    VtArray<GfVec3f> points;
    EXPECT_TRUE(mesh.GetPointsAttr().Get(&points));
    EXPECT_EQ(points.size(), 3u);
    // Points and colours are both read into GfVec3f arrays, so the type name is what keeps their
    // roles apart.
    EXPECT_EQ(mesh.GetPointsAttr().GetTypeName(), SdfValueTypeNames->Point3fArray);
    VtArray<std::int32_t> indices;
    EXPECT_TRUE(mesh.GetFaceVertexIndicesAttr().Get(&indices));
    EXPECT_EQ(indices, (VtArray<std::int32_t>{0, 1, 2}));
    TfToken orientation;
    EXPECT_TRUE(mesh.GetOrientationAttr().Get(&orientation));
    EXPECT_EQ(orientation.GetString(), "leftHanded");
    EXPECT_EQ(mesh.GetNormalsInterpolation().GetString(), "uniform");
    EXPECT_EQ(UsdGeomMesh(stage->GetPrimAtPath(SdfPath("/bare"))).GetNormalsInterpolation().GetString(), "vertex");
    EXPECT_TRUE(UsdGeomMesh(stage->GetPrimAtPath(SdfPath("/bare"))).GetOrientationAttr().Get(&orientation));
    EXPECT_EQ(orientation.GetString(), "rightHanded");
    VtArray<GfVec3f> colors;
    EXPECT_TRUE(mesh.GetDisplayColorAttr().Get(&colors));
    VtArray<float> opacity;
    EXPECT_TRUE(mesh.GetDisplayOpacityAttr().Get(&opacity));
    EXPECT_EQ(opacity, VtArray<float>{0.5f});
    EXPECT_TRUE(UsdGeomCube(stage->GetPrimAtPath(SdfPath("/sized"))).GetSizeAttr().Get(&size));
    EXPECT_EQ(size, 4.0);
    // A value authored only as time samples is not seen at the default time.
    VtValue value;
    EXPECT_FALSE(mesh.GetPrim().GetAttribute(TfToken("xformOp:translate")).Get(&value));

    const UsdGeomPrimvarsAPI primvars(mesh.GetPrim());
    // The name is accepted with or without its primvars: prefix; uv2 below is looked up by the
    // full name.
    const UsdGeomPrimvar st = primvars.GetPrimvar(TfToken("st"));
    EXPECT_TRUE(st.IsPrimvar());
    EXPECT_EQ(st.GetInterpolation().GetString(), "faceVarying");
    EXPECT_EQ(st.GetElementSize(), 1);
    EXPECT_EQ(st.GetTypeName(), SdfValueTypeNames->TexCoord2fArray);
    EXPECT_TRUE(st.GetIndices(&indices));
    EXPECT_EQ(indices, (VtArray<std::int32_t>{0, 1, 2}));
    VtArray<GfVec2f> uvs;
    EXPECT_TRUE(st.Get(&uvs));
    EXPECT_EQ(uvs.size(), 3u);
    const UsdGeomPrimvar uv2 = primvars.GetPrimvar(TfToken("primvars:uv2"));
    EXPECT_TRUE(uv2.IsPrimvar());
    EXPECT_EQ(uv2.GetElementSize(), 2);
    EXPECT_FALSE(uv2.GetIndices(&indices));
    EXPECT_FALSE(primvars.GetPrimvar(TfToken("missing")).IsPrimvar());
    // primvars:st:indices exists as an attribute in the primvars namespace, but it belongs to st.
    // Without this exclusion the index array would pass for a primvar of its own.
    EXPECT_FALSE(primvars.GetPrimvar(TfToken("st:indices")).IsPrimvar());
    // No interpolation is authored here. The fallback for a primvar is constant, while for mesh
    // normals it is vertex.
    EXPECT_EQ(primvars.GetPrimvar(TfToken("displayOpacity")).GetInterpolation().GetString(), "constant");
}

TEST_F(StageQuery, BindingsAndShading) {
    const UsdStageRefPtr stage = openText(R"(
def "Looks" {
    def Material "a" {
        token outputs:surface.connect = </Looks/a/surface.outputs:surface>
        asset inputs:tex = @t.png@
        def Shader "surface" {
            uniform token info:id = "UsdPreviewSurface"
            color3f inputs:diffuseColor.connect = </Looks/a/texture.outputs:rgb>
            float inputs:roughness = 0.5
            token outputs:surface
        }
        def Shader "texture" {
            uniform token info:id = "UsdUVTexture"
            asset inputs:file.connect = </Looks/a.inputs:tex>
            float2 inputs:st.connect = </Looks/a/reader.outputs:result>
            float3 outputs:rgb
        }
        def Shader "reader" {
            uniform token info:id = "UsdPrimvarReader_float2"
            token inputs:varname.connect = </Looks/a.inputs:stName>
            float2 outputs:result
        }
        token inputs:stName = "st"
    }
    def Material "b" {
        token outputs:surface.connect = </Looks/b/graph.outputs:out>
        def NodeGraph "graph" {
            token outputs:out.connect = </Looks/b/graph/inner.outputs:surface>
            def Shader "inner" { uniform token info:id = "UsdPreviewSurface" token outputs:surface }
        }
    }
    def Material "c" {}
    def "notAMaterial" {}
}
def "world" {
    rel material:binding = </Looks/a>
    def Mesh "direct" { rel material:binding = </Looks/b> }
    def Mesh "inherited" {}
    def Mesh "purposeOnly" { rel material:binding:preview = </Looks/b> }
    def Mesh "toNothing" { rel material:binding = </Looks/notAMaterial> }
    def Mesh "collection" { rel material:binding:collection:set = [</world.collection:x>, </Looks/b>] }
    def Mesh "subsets" {
        def GeomSubset "s1" ( prepend apiSchemas = ["MaterialBindingAPI"] ) {
            uniform token elementType = "face"
            uniform token familyName = "materialBind"
            int[] indices = [0]
            rel material:binding = </Looks/c>
        }
        def GeomSubset "other" { uniform token familyName = "normals" int[] indices = [1] }
    }
}
def "strong" {
    rel material:binding = </Looks/c> ( bindMaterialAs = "strongerThanDescendants" )
    def "mid" {
        rel material:binding = </Looks/b> ( bindMaterialAs = "strongerThanDescendants" )
        def Mesh "leaf" { rel material:binding = </Looks/a> }
    }
}
)");
    ASSERT_NE(stage, nullptr);
    struct Case {
        const char* prim;
        const char* material; // "" for none
    };
    // The nearest usable binding on the way up wins. A preview-only binding, a target that is no
    // Material and a collection binding don't count here, so those meshes get /Looks/a from
    // /world. Under /strong the rule turns round: strongerThanDescendants lets an ancestor win
    // over what lies below it, and the outermost such prim decides, so the leaf gets /Looks/c
    // rather than /Looks/b or its own /Looks/a.
    const Case cases[] = {
        {"/world/direct", "/Looks/b"},      {"/world/inherited", "/Looks/a"},
        {"/world/purposeOnly", "/Looks/a"}, {"/world/toNothing", "/Looks/a"},
        {"/world/collection", "/Looks/a"},  {"/strong/mid/leaf", "/Looks/c"},
        {"/world/subsets/s1", "/Looks/c"},  {"/Looks/a", ""},
    };
    UsdShadeMaterialBindingAPI::BindingsCache bindings;
    UsdShadeMaterialBindingAPI::CollectionQueryCache collections;
    for (const Case& c : cases) {
        const UsdShadeMaterial material = UsdShadeMaterialBindingAPI(stage->GetPrimAtPath(SdfPath(c.prim)))
                                              .ComputeBoundMaterial(&bindings, &collections);
        // An invalid material is compared as an empty string, which is how the table writes no
        // binding.
        EXPECT_EQ(material ? material.GetPath().GetString() : std::string(), c.material) << c.prim;
    }
    // A query for a named purpose does not fall back to the all-purpose binding: /world/direct has
    // /Looks/b and its parent has /Looks/a, and the answer is still none.
    EXPECT_FALSE(UsdShadeMaterialBindingAPI(stage->GetPrimAtPath(SdfPath("/world/direct")))
                     .ComputeBoundMaterial(TfToken("preview")));
    // The loop has already asked about this prim. Asking again, this time without caches, must not
    // add a second warning, or a mesh looked up repeatedly would fill the log.
    UsdShadeMaterialBindingAPI(stage->GetPrimAtPath(SdfPath("/world/collection"))).ComputeBoundMaterial();
    EXPECT_EQ(warnings.count("USD collection material binding not supported at /world/collection"), 1u);

    // Both children are GeomSubset prims, so going by type alone would return two; the one in the
    // "normals" family is left out.
    const std::vector<UsdGeomSubset> subsets =
        UsdShadeMaterialBindingAPI(stage->GetPrimAtPath(SdfPath("/world/subsets"))).GetMaterialBindSubsets();
    ASSERT_EQ(subsets.size(), 1u);
    EXPECT_EQ(subsets[0].GetPath().GetString(), "/world/subsets/s1");

    // The surface through outputs:surface, and through a node graph.
    TfToken name;
    const UsdShadeShader surface =
        UsdShadeMaterial(stage->GetPrimAtPath(SdfPath("/Looks/a"))).ComputeSurfaceSource(TfToken(), &name);
    ASSERT_TRUE(surface);
    EXPECT_EQ(surface.GetPrim().GetPath().GetString(), "/Looks/a/surface");
    EXPECT_EQ(name.GetString(), "surface");
    TfToken id;
    EXPECT_TRUE(surface.GetShaderId(&id));
    EXPECT_EQ(id.GetString(), "UsdPreviewSurface");
    // The connection first lands on a node graph's output, which is itself connected. The search
    // goes on from /Looks/b/graph.outputs:out to inner.outputs:surface and ends at the Shader.
    EXPECT_EQ(UsdShadeMaterial(stage->GetPrimAtPath(SdfPath("/Looks/b")))
                  .ComputeSurfaceSource()
                  .GetPrim()
                  .GetPath()
                  .GetString(),
              "/Looks/b/graph/inner");
    EXPECT_FALSE(UsdShadeMaterial(stage->GetPrimAtPath(SdfPath("/Looks/c"))).ComputeSurfaceSource());

    // Inputs and their sources.
    const UsdShadeInput diffuse = surface.GetInput(TfToken("diffuseColor"));
    EXPECT_TRUE(UsdShadeInput::IsInput(diffuse.GetAttr()));
    UsdShadeConnectableAPI source;
    TfToken sourceName;
    UsdShadeAttributeType sourceType = UsdShadeAttributeType::Invalid;
    // The target /Looks/a/texture.outputs:rgb comes back in three parts: the prim, the name
    // without its prefix, and the kind that the prefix stands for. sourceType starts as Invalid,
    // so a result left unset fails the check.
    ASSERT_TRUE(diffuse.GetConnectedSource(&source, &sourceName, &sourceType));
    EXPECT_EQ(source.GetPath().GetString(), "/Looks/a/texture");
    EXPECT_EQ(sourceName.GetString(), "rgb");
    EXPECT_EQ(sourceType, UsdShadeAttributeType::Output);
    float roughness = 0;
    EXPECT_FALSE(surface.GetInput(TfToken("roughness")).HasConnectedSource());
    EXPECT_TRUE(surface.GetInput(TfToken("roughness")).Get(&roughness));
    EXPECT_EQ(roughness, 0.5f);
    EXPECT_FALSE(surface.GetInput(TfToken("missing")));

    // A texture's varname from the material's interface input.
    const UsdShadeShader reader(stage->GetPrimAtPath(SdfPath("/Looks/a/reader")));
    // This connection ends at an input of the material, not at a shader's output, so the value
    // lies on the source prim itself. A Material is also a node graph, hence the UsdShadeNodeGraph
    // wrapper below, where sourceName "stName" leads to "st".
    ASSERT_TRUE(reader.GetInput(TfToken("varname")).GetConnectedSource(&source, &sourceName, &sourceType));
    EXPECT_EQ(sourceType, UsdShadeAttributeType::Input);
    EXPECT_EQ(source.GetPath().GetString(), "/Looks/a");
    TfToken varname;
    EXPECT_TRUE(UsdShadeNodeGraph(source.GetPrim()).GetInput(sourceName).Get(&varname));
    EXPECT_EQ(varname.GetString(), "st");
}

// What the default resolver refuses, and what it resolves inside the root's folder.
TEST_F(StageQuery, DefaultResolverConfinement) {
    // The prim names tell the outcome: /b comes from inside the root's folder, while /o would mean
    // that the relative path, the link or the absolute path had led to outside.usda.
    writeText(dir / "inside/sub/b.usda", "#usda 1.0\ndef \"b\" { double v = 1 }\n");
    writeText(dir / "outside.usda", "#usda 1.0\ndef \"o\" { double v = 2 }\n");
    fs::create_symlink(dir / "outside.usda", dir / "inside/link.usda");
    writeText(dir / "inside/root.usda", R"(#usda 1.0
(
    subLayers = [@/etc/passwd@, @sub/b.usda@, @../outside.usda@, @link.usda@, @)" +
                                            (dir / "outside.usda").string() + R"(@]
)
def "r" ( references = @file:///etc/hostname@ ) {}
def "s" ( references = @./sub/../sub/b.usda@</b> ) {}
)");
    const UsdStageRefPtr stage = UsdStage::Open((dir / "inside/root.usda").string());
    ASSERT_NE(stage, nullptr);
    EXPECT_TRUE(stage->GetPrimAtPath(SdfPath("/b")).IsValid());
    EXPECT_FALSE(stage->GetPrimAtPath(SdfPath("/o")).IsValid());
    // A path is judged by where it ends, not by its dot-dot steps: ./sub/../sub/b.usda stays
    // within the folder, so /s gets its v.
    EXPECT_TRUE(stage->GetPrimAtPath(SdfPath("/s")).GetAttribute(TfToken("v")).IsValid());
    // The warning names the path after anchoring, so @../outside.usda@ and the absolute path give
    // the same text. The link is named by its place in the folder, although it is refused for
    // where it points.
    for (const std::string& refused :
         {std::string("/etc/passwd"), (dir / "outside.usda").generic_string(), std::string("file:///etc/hostname"),
          (dir / "inside/link.usda").generic_string()})
        EXPECT_TRUE(warnings.has("asset path refused: " + refused)) << refused;
    for (const auto& layer : {"passwd", "hostname", "outside.usda"})
        for (const std::string& message : warnings.messages)
            EXPECT_EQ(message.find(std::string("could not be read: ") + layer), std::string::npos) << message;

    // A texture beyond the folder, through the context the stage adds.
    ArDefaultResolver resolver;
    ArResolverContext confined(ArDefaultResolverContext{(dir / "inside").string()});
    const std::string anchor = (dir / "inside/root.usda").generic_string();
    // Without this the refusals from opening the stage would satisfy the next warning check on
    // their own.
    warnings.messages.clear();
    EXPECT_EQ(resolver.Resolve(resolver.AnchorRelativePath(anchor, "../../x.png", confined), confined), "");
    EXPECT_TRUE(warnings.has("asset path refused: "));
    // The result has links resolved. The temporary folder may itself lie behind a link, so the
    // expected value goes through canonical too.
    EXPECT_EQ(resolver.Resolve(resolver.AnchorRelativePath(anchor, "sub/b.usda", confined), confined),
              fs::canonical(dir / "inside/sub/b.usda").generic_string());
    // A root with no folder (a copy of a stream) resolves nothing.
    EXPECT_EQ(resolver.Resolve(anchor, ArResolverContext(ArDefaultResolverContext{})), "");
    EXPECT_FALSE(resolver.IsRelativePath("/a", confined));
    EXPECT_FALSE(resolver.IsRelativePath("file:a", confined));
    EXPECT_TRUE(resolver.IsRelativePath("a/b", confined));
}

// The context holds one value per type and finds it again by that type. Equality, ordering and
// hash have to agree if contexts are to serve as keys: equal contents hash alike, and an empty
// context sorts before one with a value.
TEST(ArResolverContextTest, HoldsValuesWithEqualityOrderingAndHash) {
    const ArResolverContext empty;
    const ArResolverContext a(ArDefaultResolverContext{"a"});
    ArResolverContext b(ArDefaultResolverContext{"b"});
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(a, ArResolverContext(ArDefaultResolverContext{"a"}));
    EXPECT_NE(a, b);
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);
    EXPECT_TRUE(empty < a);
    EXPECT_EQ(std::hash<ArResolverContext>()(a),
              std::hash<ArResolverContext>()(ArResolverContext(ArDefaultResolverContext{"a"})));
    // A value of another type is added beside the first, which still reads "b" below; a second
    // value of the same type replaces the earlier one, as "c" does.
    b.Set(std::string("more"));
    ASSERT_NE(b.Get<std::string>(), nullptr);
    EXPECT_EQ(*b.Get<std::string>(), "more");
    EXPECT_EQ(b.Get<ArDefaultResolverContext>()->rootFolder, "b");
    EXPECT_EQ(a.Get<std::string>(), nullptr);
    b.Set(ArDefaultResolverContext{"c"});
    EXPECT_EQ(b.Get<ArDefaultResolverContext>()->rootFolder, "c");
}

TEST(UsdZipFileTest, MembersInDirectoryOrderWithTheirData) {
    const gnrtest::TempDir dir;
    usdtest::writePackage(dir / "p.usdz",
                          {{"b/root.usda", "#usda 1.0\n"}, {"a.png", "png!"}, {"z.txt", std::string(200, 'z'), true}});
    const UsdZipFile zip = UsdZipFile::Open((dir / "p.usdz").string());
    ASSERT_TRUE(zip);
    std::vector<std::string> names;
    for (auto it = zip.begin(); it != zip.end(); ++it)
        names.push_back(*it);
    // The order is that of writing, not alphabetical. It matters because a USD package takes its
    // first file as the root layer.
    EXPECT_EQ(names, (std::vector<std::string>{"b/root.usda", "a.png", "z.txt"}));
    const auto png = zip.Find("a.png");
    ASSERT_NE(png, zip.end());
    EXPECT_EQ(png.GetFileInfo().size, 4u);
    EXPECT_EQ(png.GetFileInfo().compressionMethod, 0);
    EXPECT_FALSE(png.GetFileInfo().encrypted);
    // dataOffset counts from the start of the archive to the member's first data byte. The member
    // is stored uncompressed, so its four bytes can be read straight from the file.
    EXPECT_EQ(usdtest::readText(dir / "p.usdz").substr(png.GetFileInfo().dataOffset, 4), "png!");
    ASSERT_TRUE(png.GetFile());
    EXPECT_EQ(*png.GetFile(), "png!");
    const auto packed = zip.Find("z.txt");
    EXPECT_NE(packed.GetFileInfo().compressionMethod, 0);
    EXPECT_EQ(packed.GetFileInfo().uncompressedSize, 200u);
    // A compressed member is listed with its sizes, but its data isn't handed out, so a caller
    // must test GetFile before dereferencing the result.
    EXPECT_FALSE(packed.GetFile());
    EXPECT_EQ(zip.Find("missing"), zip.end());
    EXPECT_FALSE(UsdZipFile::Open((dir / "none.usdz").string()));
    EXPECT_FALSE(UsdZipFile::OpenBytes(std::make_shared<const std::string>("not a zip")));
    // Cut short: no member reads beyond the bytes.
    const std::string bytes = usdtest::readText(dir / "p.usdz");
    // The end record of a zip file takes at least 22 bytes, so both cuts damage it. Where no
    // member is listed the loop runs zero times; what the check rules out is data longer than the
    // bytes that are left.
    for (std::size_t cut : {bytes.size() / 2, bytes.size() - 10}) {
        const UsdZipFile cutZip = UsdZipFile::OpenBytes(std::make_shared<const std::string>(bytes.substr(0, cut)));
        for (auto it = cutZip.begin(); it != cutZip.end(); ++it) {
            if (const auto data = it.GetFile()) {
                EXPECT_LE(data->size(), cut);
            }
        }
    }
}

} // namespace

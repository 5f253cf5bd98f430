/*
 * Authors a small asset through the schema classes, with a transformed mesh, a primvar, a material
 * network and face subsets, and compares the written text with an exact expected file. Reading
 * that text back must give the same layer data, so writer and reader are checked against each
 * other as well. A second test runs the mesh topology check over valid and invalid index lists and
 * compares its messages.
 */
#include "usdl/Schemas.h"
#include "usdl/UsdaReader.h"
#include "usdl/UsdaWriter.h"

#include "gnrtest/TempDir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace usdl;

TEST(UsdSchemas, MeshMaterialAndBindingAsTheEncoderAuthorsThem) {
    gnrtest::TempDir dir;
    const UsdStageRefPtr stage = UsdStage::CreateNew((dir / "asset.usda").string());
    const UsdGeomXform xform = UsdGeomXform::Define(stage, SdfPath("/generated"));
    GfMatrix4d matrix;
    // The last row holds the translation, as vectors are rows in this convention; it comes out as
    // (5, 6, 7, 1) in the text.
    matrix[3] = {5, 6, 7, 1};
    EXPECT_TRUE(xform.MakeMatrixXform().Set(matrix));

    const UsdGeomMesh mesh = UsdGeomMesh::Define(stage, SdfPath("/generated/mesh"));
    // Properties are written in the order they are created, so moving one of these calls changes
    // the expected text.
    EXPECT_TRUE(mesh.CreateSubdivisionSchemeAttr().Set(VtValue(TfToken("none"))));
    EXPECT_TRUE(mesh.CreatePointsAttr().Set(VtValue(VtArray<GfVec3f>{{{0, 0, 0}}, {{1, 0, 0}}, {{1, 1, 0}}})));
    EXPECT_TRUE(mesh.CreateNormalsAttr().Set(VtValue(VtArray<GfVec3f>{{{0, 0, 1}}})));
    EXPECT_TRUE(mesh.SetNormalsInterpolation(TfToken("faceVarying")));
    EXPECT_TRUE(mesh.CreateFaceVertexIndicesAttr().Set(VtValue(VtArray<std::int32_t>{0, 1, 2})));
    EXPECT_TRUE(mesh.CreateFaceVertexCountsAttr().Set(VtValue(VtArray<std::int32_t>{3})));
    EXPECT_TRUE(mesh.CreateExtentAttr().Set(VtValue(VtArray<GfVec3f>{{{0, 0, 0}}, {{1, 1, 0}}})));
    const UsdGeomPrimvar uv =
        UsdGeomPrimvarsAPI(mesh.GetPrim())
            .CreatePrimvar(TfToken("uv0"), SdfValueTypeNames->TexCoord2fArray, TfToken("faceVarying"));
    EXPECT_TRUE(uv.Set(VtValue(VtArray<GfVec2f>{{{0, 0}}, {{1, 0}}})));
    // Three corners share two stored values: the indices 0, 1, 1 give (0, 0), (1, 0), (1, 0). They
    // are written to a separate attribute, primvars:uv0:indices.
    EXPECT_TRUE(uv.SetIndices({0, 1, 1}));

    // Only m0 is defined as a Material; its parent /Materials comes into being as a def without a
    // type.
    const UsdShadeMaterial material = UsdShadeMaterial::Define(stage, SdfPath("/Materials/m0"));
    const UsdShadeShader shader = UsdShadeShader::Define(stage, SdfPath("/Materials/m0/PBRShader"));
    shader.CreateIdAttr(TfToken("UsdPreviewSurface"));
    const UsdShadeShader texture = UsdShadeShader::Define(stage, SdfPath("/Materials/m0/tex"));
    texture.CreateIdAttr(TfToken("UsdUVTexture"));
    EXPECT_TRUE(texture.CreateInput(TfToken("file"), SdfValueTypeNames->Asset).Set(VtValue(SdfAssetPath{"a.png"})));
    const UsdShadeInput diffuse = shader.CreateInput(TfToken("diffuseColor"), SdfValueTypeNames->Color3f);
    EXPECT_TRUE(diffuse.ConnectToSource(texture.GetPrim(), TfToken("rgb"))); // makes color3f outputs:rgb
    EXPECT_TRUE(material.CreateSurfaceOutput().ConnectToSource(
        shader.CreateOutput(TfToken("surface"), SdfValueTypeNames->Token)));

    const UsdShadeMaterialBindingAPI binding(mesh.GetPrim());
    // Besides the subset this writes the family type on the mesh, ahead of the mesh's own binding,
    // which is made last.
    const UsdPrim subset = binding.CreateMaterialBindSubset(TfToken("subset_0"), {0});
    EXPECT_TRUE(subset.IsValid());
    // Binding also adds MaterialBindingAPI to the prim: subset_0 has it in the text, subset_1,
    // which is never bound, does not.
    EXPECT_TRUE(UsdShadeMaterialBindingAPI(subset).Bind(material));
    binding.CreateMaterialBindSubset(TfToken("subset_1"), {}); // the family type is set once
    EXPECT_TRUE(binding.Bind(material));

    const std::string expected = R"(#usda 1.0

def Xform "generated"
{
    matrix4d xformOp:transform = ( (1, 0, 0, 0), (0, 1, 0, 0), (0, 0, 1, 0), (5, 6, 7, 1) )
    uniform token[] xformOpOrder = ["xformOp:transform"]

    def Mesh "mesh" (
        prepend apiSchemas = ["MaterialBindingAPI"]
    )
    {
        uniform token subdivisionScheme = "none"
        point3f[] points = [(0, 0, 0), (1, 0, 0), (1, 1, 0)]
        normal3f[] normals = [(0, 0, 1)] (
            interpolation = "faceVarying"
        )
        int[] faceVertexIndices = [0, 1, 2]
        int[] faceVertexCounts = [3]
        float3[] extent = [(0, 0, 0), (1, 1, 0)]
        texCoord2f[] primvars:uv0 = [(0, 0), (1, 0)] (
            interpolation = "faceVarying"
        )
        int[] primvars:uv0:indices = [0, 1, 1]
        uniform token subsetFamily:materialBind:familyType = "nonOverlapping"
        rel material:binding = </Materials/m0>

        def GeomSubset "subset_0" (
            prepend apiSchemas = ["MaterialBindingAPI"]
        )
        {
            uniform token elementType = "face"
            uniform token familyName = "materialBind"
            int[] indices = [0]
            rel material:binding = </Materials/m0>
        }

        def GeomSubset "subset_1"
        {
            uniform token elementType = "face"
            uniform token familyName = "materialBind"
            int[] indices = []
        }
    }
}

def "Materials"
{
    def Material "m0"
    {
        token outputs:surface.connect = </Materials/m0/PBRShader.outputs:surface>

        def Shader "PBRShader"
        {
            uniform token info:id = "UsdPreviewSurface"
            color3f inputs:diffuseColor.connect = </Materials/m0/tex.outputs:rgb>
            token outputs:surface
        }

        def Shader "tex"
        {
            uniform token info:id = "UsdUVTexture"
            asset inputs:file = @a.png@
            color3f outputs:rgb
        }
    }
}
)";
    const std::string written = writeUsda(stage->GetRootLayer()->data());
    EXPECT_EQ(written, expected);
    // Comparing the data and not just the text shows that nothing authored was lost or changed in
    // writing.
    EXPECT_EQ(readUsda(written, "asset.usda"), stage->GetRootLayer()->data());
}

TEST(UsdSchemas, TopologyValidation) {
    // An empty reason stands for a valid topology, so one field gives both the expected result and
    // the message.
    struct Case {
        VtArray<std::int32_t> indices, counts;
        std::size_t points;
        std::string reason;
    };
    // Faces are checked for size before the sum: {2} matches its two indices and still fails as
    // below 3. Indices must lie from 0 to points - 1, so 3 is outside 3 points, and -1 has to be
    // reported as itself rather than as a huge unsigned number. The position in the message is the
    // place in the index list.
    const std::vector<Case> cases{
        {{0, 1, 2}, {3}, 3, ""},
        {{0, 1, 2, 2, 1, 3}, {3, 3}, 4, ""},
        {{}, {}, 0, ""},
        {{0, 1}, {2}, 3, "Face vertex count 2 at face 0 is below 3."},
        {{0, 1, 2}, {4}, 3, "Face vertex counts add up to 4, not the 3 face vertex indices."},
        {{0, 1, 3}, {3}, 3, "Face vertex index 3 at 2 is outside the 3 points."},
        {{0, -1, 2}, {3}, 3, "Face vertex index -1 at 1 is outside the 3 points."},
    };
    for (const Case& c : cases) {
        std::string reason;
        EXPECT_EQ(UsdGeomMesh::ValidateTopology(c.indices, c.counts, c.points, &reason), c.reason.empty());
        // A valid mesh must leave the reason empty.
        EXPECT_EQ(reason, c.reason);
    }
}

} // namespace

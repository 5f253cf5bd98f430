/*
 * Drives the stage from creation to saved file and checks what reaches the disk. The long test
 * authors one prim tree step by step, tries calls that must be refused, then saves and compares
 * the file with exact text and with the data parsed back from it. Its steps build on each other:
 * the expected text holds every accepted edit in the order it was made. The shorter tests check
 * the file form chosen for an extension and the error for a path that cannot be created.
 */
#include "usdl/Stage.h"
#include "usdl/UsdaReader.h"

#include "gnrtest/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

using namespace usdl;

// Binary mode keeps the bytes as they are on disk, with no line ending translated, so the result
// can be compared with what Save returns. A file that cannot be opened gives an empty string
// instead of an error.
std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(UsdStage, AuthorsAndSavesTheEncodersForms) {
    gnrtest::TempDir dir;
    const std::string path = (dir / "root.usda").string();
    const UsdStageRefPtr stage = UsdStage::CreateNew(path);
    EXPECT_EQ(fileText(path), "#usda 1.0\n"); // written at once
    EXPECT_EQ(stage->GetRootLayer()->GetRealPath(), path);
    ASSERT_TRUE(UsdGeomSetStageMetersPerUnit(stage, 1.0));

    // One call with a three-part path; the saved text shows the two ancestors as plain def prims
    // and the type only on the last.
    const UsdPrim root = stage->DefinePrim(SdfPath("/base/layers/north"), TfToken("Xform"));
    ASSERT_TRUE(root.IsValid());
    EXPECT_TRUE(stage->GetPrimAtPath(SdfPath("/base")).IsValid()); // ancestors, typeless
    EXPECT_EQ(stage->GetPrimAtPath(SdfPath("/base")).spec()->typeName, "");
    EXPECT_FALSE(stage->GetPrimAtPath(SdfPath("/nothing")).IsValid());
    EXPECT_TRUE(UsdModelAPI(root).SetKind(TfToken("component")));
    EXPECT_TRUE(root.SetInstanceable(true));
    EXPECT_TRUE(root.GetReferences().AddReference("layers/north.usda", SdfPath("/north")));
    EXPECT_TRUE(root.GetReferences().AddReference("../assets/generated.usda"));

    const UsdPrim mesh = stage->DefinePrim(SdfPath("/base/layers/north/mesh"), TfToken("Mesh"));
    const UsdAttribute points = mesh.CreateAttribute(TfToken("points"), SdfValueTypeNames->Point3fArray, false);
    ASSERT_TRUE(points.IsValid());
    EXPECT_TRUE(points.Set(VtValue(VtArray<GfVec3f>{GfVec3f{{0.1f, 2, 3}}})));
    // Both refusals return false without throwing, and the points authored above must survive
    // them: the expected text still has (0.1, 2, 3), not (9, 9, 9).
    EXPECT_FALSE(points.Set(VtValue(VtArray<GfVec3d>{GfVec3d{{9, 9, 9}}}))); // another type: unchanged
    EXPECT_FALSE(points.Set(VtValue(1.0f)));
    const UsdAttribute scheme =
        mesh.CreateAttribute(TfToken("subdivisionScheme"), SdfValueTypeNames->Token, false, SdfVariability::UNIFORM);
    EXPECT_TRUE(scheme.Set(VtValue(TfToken("none"))));
    const UsdAttribute normals = mesh.CreateAttribute(TfToken("normals"), SdfValueTypeNames->Normal3fArray, false);
    EXPECT_TRUE(normals.Set(VtValue(VtArray<GfVec3f>{GfVec3f{{0, 0, 1}}})));
    EXPECT_TRUE(normals.SetMetadata("interpolation", VtValue(TfToken("faceVarying"))));
    EXPECT_TRUE(mesh.ApplyAPI(TfToken("MaterialBindingAPI")));
    EXPECT_TRUE(mesh.ApplyAPI(TfToken("MaterialBindingAPI"))); // once
    const UsdRelationship binding = mesh.CreateRelationship(TfToken("material:binding"), false);
    EXPECT_TRUE(binding.SetTargets({SdfPath("/Materials/m0")}));
    // The last argument marks the attribute as custom, which puts the word custom before its type
    // in the saved text; the attributes created with false have no such word.
    const UsdAttribute name = mesh.CreateAttribute(TfToken("Quarnel:Object:name"), SdfValueTypeNames->String, true);
    EXPECT_TRUE(name.Set(VtValue(std::string("caf\xc3\xa9 \"1\""))));

    // Refused before anything is stored.
    EXPECT_THROW(mesh.CreateAttribute(TfToken("bad name"), SdfValueTypeNames->Int), std::invalid_argument);
    // A property path such as /base.x does not name a prim.
    EXPECT_THROW(stage->DefinePrim(SdfPath("/base").AppendProperty(TfToken("x"))), std::invalid_argument);
    // The length of 4 keeps the zero byte inside the string. Built from the literal alone, the
    // string would end at "nul" and be a valid value.
    EXPECT_THROW(name.Set(VtValue(std::string("nul\0", 4))), std::invalid_argument);
    EXPECT_THROW(normals.SetMetadata("bad key", VtValue(1)), std::invalid_argument);
    EXPECT_EQ(name.spec()->defaultValue->Get<std::string>(), "caf\xc3\xa9 \"1\"");
    // The five are points, subdivisionScheme, normals, material:binding and Quarnel:Object:name.
    // Relationships share the list with attributes, and the refused "bad name" must not have left
    // an entry.
    EXPECT_EQ(mesh.spec()->properties.size(), 5u);
    // A name taken by a relationship makes no attribute.
    EXPECT_FALSE(mesh.CreateAttribute(TfToken("material:binding"), SdfValueTypeNames->Int).IsValid());

    const std::string saved = stage->Save();
    EXPECT_EQ(saved, fileText(path)); // the bytes written
    // Properties and prims stand in the order they were authored, not sorted. The literal is in
    // three pieces because a raw string does not interpret \xc3\xa9; the middle piece is an
    // ordinary literal that supplies those two bytes, and the compiler joins the three.
    const std::string expected = R"(#usda 1.0
(
    metersPerUnit = 1
)

def "base"
{
    def "layers"
    {
        def Xform "north" (
            kind = "component"
            instanceable = true
            prepend references = [@layers/north.usda@</north>, @../assets/generated.usda@]
        )
        {
            def Mesh "mesh" (
                prepend apiSchemas = ["MaterialBindingAPI"]
            )
            {
                point3f[] points = [(0.1, 2, 3)]
                uniform token subdivisionScheme = "none"
                normal3f[] normals = [(0, 0, 1)] (
                    interpolation = "faceVarying"
                )
                rel material:binding = </Materials/m0>
                custom string Quarnel:Object:name = "caf)"
                                 "\xc3\xa9"
                                 R"( \"1\""
            }
        }
    }
}
)";
    EXPECT_EQ(fileText(path), expected);
    // Parsing the file must give back the stage's own data, so neither the writer nor the reader
    // may lose or reorder a field used above.
    EXPECT_EQ(readUsda(fileText(path), path), stage->GetRootLayer()->data());
}

// Save answers the bytes it wrote, in the form of the file's extension.
TEST(UsdStage, SaveAnswersTheBytesOfEachForm) {
    // The plain .usd extension is expected to give the binary form, and .USDC checks that upper
    // case is recognised too.
    for (const char* extension : {".usdc", ".usd", ".usda", ".USDC"}) {
        SCOPED_TRACE(extension);
        gnrtest::TempDir dir;
        const std::string path = (dir / (std::string("layer") + extension)).string();
        const UsdStageRefPtr stage = UsdStage::CreateNew(path);
        const UsdPrim mesh = stage->DefinePrim(SdfPath("/model/mesh"), TfToken("Mesh"));
        mesh.CreateAttribute(TfToken("faceVertexCounts"), SdfValueTypeNames->IntArray, false)
            .Set(VtValue(VtArray<std::int32_t>(40, 3)));
        const std::string bytes = stage->Save();
        EXPECT_EQ(bytes, fileText(path));
        // The comparison is case sensitive, which is enough here: ".USDC" differs from ".usda" and
        // so counts as crate, as it should.
        const bool crate = std::string(extension) != ".usda";
        // rfind with position 0 can match only at the start, so this is a prefix test. Each form
        // is checked for its own header and for the absence of the other.
        EXPECT_EQ(bytes.rfind("PXR-USDC", 0) == 0, crate);
        EXPECT_EQ(bytes.rfind("#usda 1.0", 0) == 0, !crate);
    }
}

TEST(UsdStage, CreateNewFailsWhereNoFileCanBeMade) {
    gnrtest::TempDir dir;
    // The folder "missing" is never made, so the file cannot be created in it.
    const std::string path = (dir / "missing" / "root.usda").string();
    try {
        UsdStage::CreateNew(path);
        // Reached only when nothing was thrown. An exception of a type not derived from
        // std::runtime_error passes the handler and fails the test as well.
        ADD_FAILURE() << "created";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "cannot create the layer \"" + path + "\"");
    }
}

} // namespace
